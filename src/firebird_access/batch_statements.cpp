#include "firebird_access/batch_statements.h"

#include <ibase.h>

#include <algorithm>
#include <functional>

namespace db {

using detail::Column;

namespace {

// The SQL type of a parameter as the single statement's marker has it, for
// the block's declaration; empty where only the column's own type will do.
// Texts travel in the connection's character set, as the markers' do.
QString declaredType(const Column& c, const QString& characterSet) {
  const QString charset = c.charSet == 0   ? QStringLiteral("NONE")
                          : c.charSet == 1 ? QStringLiteral("OCTETS")
                                           : characterSet;
  auto numeric = [&c](int precision, const char* integer) {
    if (c.scale >= 0) return QString::fromLatin1(integer);
    return QStringLiteral("NUMERIC(%1, %2)").arg(std::max(precision, -c.scale)).arg(-c.scale);
  };
  switch (c.sqlType) {
    case SQL_TEXT:
      return QStringLiteral("CHAR(%1) CHARACTER SET %2")
          .arg(std::max(c.charLength, 1))
          .arg(charset);
    case SQL_VARYING:
      return QStringLiteral("VARCHAR(%1) CHARACTER SET %2")
          .arg(std::max(c.charLength, 1))
          .arg(charset);
    case SQL_SHORT:
      return numeric(4, "SMALLINT");
    case SQL_LONG:
      return numeric(9, "INTEGER");
    case SQL_INT64:
      return numeric(18, "BIGINT");
    case SQL_FLOAT:
      return QStringLiteral("FLOAT");
    case SQL_DOUBLE:
      return QStringLiteral("DOUBLE PRECISION");
    case SQL_TYPE_DATE:
      return QStringLiteral("DATE");
    case SQL_TYPE_TIME:
      return QStringLiteral("TIME");
    case SQL_TIMESTAMP:
      return QStringLiteral("TIMESTAMP");
    case SQL_BOOLEAN:
      return QStringLiteral("BOOLEAN");
    default:
      return {};
  }
}

// The statement of one row, its values and keys as `value(n)` gives them.
QString statement(const Shape& s, const std::function<QString(int)>& value) {
  int n = 0;
  QString sql;
  if (!s.isUpdate) {
    QStringList marks;
    for (qsizetype i = 0; i < s.valueColumns.size(); ++i) marks << value(n++);
    sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(s.table, s.valueColumns.join(QStringLiteral(", ")),
                   marks.join(QStringLiteral(", ")));
  } else {
    QStringList sets, where;
    for (const QString& c : s.valueColumns) sets << c + QStringLiteral(" = ") + value(n++);
    for (const QString& c : s.keyColumns) where << c + QStringLiteral(" = ") + value(n++);
    for (const QString& c : s.nullKeyColumns) where << c + QStringLiteral(" IS NULL");
    sql = QStringLiteral("UPDATE %1 SET %2").arg(s.table, sets.join(QStringLiteral(", ")));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  }
  return sql;
}

QString variable(int n) {
  return QStringLiteral("pk_v%1").arg(n);
}

// The statement of one row on the block's variables, behind its guard.
QString write(const Shape& s) {
  QString sql =
      statement(s, [](int n) { return QLatin1Char(':') + variable(n); }) + QLatin1Char(';');
  if (s.uniqueColumns.isEmpty()) return sql;
  QStringList same;
  for (const QString& u : s.uniqueColumns) {
    same << QStringLiteral("x.%1 = :%2")
                .arg(u, variable(static_cast<int>(s.valueColumns.indexOf(u))));
  }
  return QStringLiteral("IF (NOT EXISTS (SELECT 1 FROM %1 x WHERE %2)) THEN ")
             .arg(s.table, same.join(QStringLiteral(" AND "))) +
         sql;
}

}  // namespace

QString singleRowStatement(const Shape& s) {
  return statement(s, [](int) { return QStringLiteral("?"); });
}

// Each row of a pack is read into the variables of its values and keys, then
// written by the statement of one row, in one loop: one context, and one text
// for every pack of the kind, prepared once. How a value is read depends on
// its tag, not on the column, so the text is written before they are known.
QString packStatement(const Shape& s, int texts, const QString& characterSet) {
  QStringList parameters, reads, parts;
  for (int p = 0; p < kPackParts; ++p) {
    parameters
        << QStringLiteral("pk_p%1 VARCHAR(%2) CHARACTER SET OCTETS = ?").arg(p).arg(kPartBytes);
    parts << QStringLiteral("WHEN %1 THEN :pk_p%1").arg(p);
  }
  for (int m = 0; m < static_cast<int>(s.valueColumns.size() + s.keyColumns.size()); ++m) {
    const QString v = variable(m);
    parameters << QStringLiteral("%1 TYPE OF COLUMN %2.%3 = ?").arg(v, s.table, s.markerColumn(m));
    reads << QStringLiteral(
                 "pk_tag = ASCII_VAL(SUBSTRING(pk_data FROM pk_at FOR 1)); pk_at = pk_at + 1; "
                 "IF (pk_tag = %1) THEN %2 = NULL; ELSE BEGIN "
                 "pk_length = ASCII_VAL(SUBSTRING(pk_data FROM pk_at FOR 1)) * 256 + "
                 "ASCII_VAL(SUBSTRING(pk_data FROM pk_at + 1 FOR 1)); pk_at = pk_at + 2; "
                 "IF (pk_tag = %3) THEN BEGIN pk_mark = POSITION(x'20', pk_data, pk_at); "
                 "%2 = CAST(SUBSTRING(pk_data FROM pk_at FOR pk_mark - pk_at) AS BIGINT) * "
                 "POWER(2e0, CAST(SUBSTRING(pk_data FROM pk_mark + 1 FOR pk_at + pk_length - "
                 "pk_mark - 1) AS INTEGER)); END "
                 "ELSE IF (pk_tag = %4) THEN "
                 "%2 = CAST(SUBSTRING(pk_data FROM pk_at FOR pk_length) AS VARCHAR(%5) "
                 "CHARACTER SET %6); "
                 "ELSE %2 = CAST(SUBSTRING(pk_data FROM pk_at FOR pk_length) AS TYPE OF COLUMN "
                 "%7.%8); "
                 "pk_at = pk_at + pk_length; END")
                 .arg(kTagNull)
                 .arg(v)
                 .arg(kTagFloating)
                 .arg(kTagText)
                 .arg(texts)
                 .arg(characterSet, s.table, s.markerColumn(m));
  }
  QString packWrite = write(s);
  if (s.isUpdate) {
    // A row count of zero fails the pack, so that the rows are sent again
    // alone and this one fails with its own message.
    packWrite += QStringLiteral(
        " IF (ROW_COUNT = 0) THEN pk_missing = CAST('row to update not found' AS INTEGER);");
  }
  return QStringLiteral("EXECUTE BLOCK (") + parameters.join(QStringLiteral(", ")) +
         QStringLiteral(
             ")\nAS\nDECLARE pk_data VARCHAR(%1) CHARACTER SET OCTETS;\n"
             "DECLARE pk_part INTEGER = 0;\nDECLARE pk_at INTEGER;\nDECLARE pk_length INTEGER;\n"
             "DECLARE pk_tag INTEGER;\nDECLARE pk_mark INTEGER;\nDECLARE pk_missing INTEGER;\n")
             .arg(kPartBytes) +
         QStringLiteral(
             "BEGIN\nWHILE (pk_part < %1) DO BEGIN\n"
             "pk_data = CASE pk_part %2 END;\npk_part = pk_part + 1;\npk_at = 1;\n"
             "WHILE (pk_at <= COALESCE(OCTET_LENGTH(pk_data), 0)) DO BEGIN\n")
             .arg(kPackParts)
             .arg(parts.join(QLatin1Char(' '))) +
         reads.join(QLatin1Char('\n')) + QLatin1Char('\n') + packWrite +
         QStringLiteral("\nEND\nEND\nEND");
}

QString guardedSingleStatement(const Shape& s, const QString& characterSet) {
  QStringList typed;
  for (int m = 0; m < static_cast<int>(s.inputs.size()); ++m) {
    QString type = declaredType(s.inputs[static_cast<size_t>(m)], characterSet);
    if (type.isEmpty())
      type = QStringLiteral("TYPE OF COLUMN %1.%2").arg(s.table, s.markerColumn(m));
    typed << QStringLiteral("%1 %2 = ?").arg(variable(m), type);
  }
  return QStringLiteral("EXECUTE BLOCK (") + typed.join(QStringLiteral(", ")) +
         QStringLiteral(")\nAS\nBEGIN\n") + write(s) + QStringLiteral("\nEND");
}

}  // namespace db
