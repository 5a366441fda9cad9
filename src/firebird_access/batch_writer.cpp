#include "firebird_access/batch_writer.h"

#include "firebird_access/connection_impl.h"
#include "firebird_access/error.h"
#include "firebird_access/message.h"
#include "firebird_access/rows_written.h"
#include "firebird_access/statement.h"
#include "firebird_access/transaction.h"
#include "firebird_access/values.h"

#include <ibase.h>

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace db {

using detail::CellRef;
using detail::Column;
using detail::kTimeUnitsPerDay;

namespace {

// A pack is one execution of its kind's statement: kPackParts parameters of
// at most kPartBytes each. Firebird 3 takes input messages far larger than
// this (4 MB were measured), a text parameter holds at most 32765 bytes,
// and what a part leaves unused costs nothing on the wire: a VARCHAR
// travels with its length.
constexpr int kPackParts = 8;
constexpr qsizetype kPartBytes = 32000;
// Each value is a tag, then, but for a null, its length in two bytes (high
// byte first) and its text. The tag says how the block reads the text: as
// m * 2^e, as text in the connection's character set (converted to the
// column's as a marker's is), or cast to the column's type as it is.
constexpr int kTagNull = 0;
constexpr int kTagFloating = 1;
constexpr int kTagText = 2;
constexpr int kTagPlain = 3;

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

bool batchWritesOff(const ConnectionSettings& settings) {
  for (const QString& p : settings.parameters) {
    const QStringList parts = p.split(QLatin1Char('='));
    if (parts.size() == 2 &&
        parts[0].trimmed().compare(QLatin1String("batch_writes"), Qt::CaseInsensitive) == 0) {
      return parts[1].trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
    }
  }
  return false;
}

bool packable(const Column& c) {
  switch (c.sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return c.scale <= 0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
    case SQL_BOOLEAN:
      return true;
    default:
      return false;
  }
}

// The unscaled integer with its decimal point: exact in a CAST to the
// scaled type, unlike any floating form.
std::string scaledText(std::int64_t value, int scale) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (scale < 0) {
    const auto fraction = static_cast<size_t>(-scale);
    if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
    digits.insert(digits.size() - fraction, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

std::optional<std::string> dateText(std::int64_t julianDay) {
  const QDate d = QDate::fromJulianDay(julianDay);
  if (!d.isValid() || d.year() < 1 || d.year() > 9999) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
  return text;
}

std::optional<std::string> timeText(std::int64_t units) {
  if (units < 0 || units >= kTimeUnitsPerDay) return std::nullopt;
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%04d", static_cast<int>(units / 36000000),
                static_cast<int>(units / 600000 % 60), static_cast<int>(units / 10000 % 60),
                static_cast<int>(units % 10000));
  return text;
}

// A double as m * 2^e with an odd integer m: the server's reading of a
// decimal text is not always the nearest double, while its product of an
// integer and a power of two is exact. Infinities, NaN and a negative zero
// have no such form.
std::optional<std::string> doubleText(double value) {
  if (!std::isfinite(value) || (value == 0 && std::signbit(value))) return std::nullopt;
  if (value == 0) return std::string("0 0");
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  while (mantissa % 2 == 0) {
    mantissa /= 2;
    ++exponent;
  }
  return std::to_string(mantissa) + ' ' + std::to_string(exponent);
}

// The exact text of a cell as its kind's statement reads it back; none for
// a value only the single statement can carry.
std::optional<std::string> packedText(const Column& c, const CellRef& cell) {
  switch (c.sqlType) {
    case SQL_TEXT:
      // Blanks fill it, as in the message, where the server would fill a
      // binary text with zeros.
      if (c.charSet <= 1 && cell.bytes.size() < c.length) {
        return std::string(cell.bytes) + std::string(c.length - cell.bytes.size(), ' ');
      }
      return std::string(cell.bytes);
    case SQL_VARYING:
      return std::string(cell.bytes);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return scaledText(cell.i64(), c.scale);
    case SQL_FLOAT:
      // The column keeps a float: what the message would carry.
      if (!(std::fabs(cell.f64()) <= std::numeric_limits<float>::max())) return std::nullopt;
      return doubleText(static_cast<double>(static_cast<float>(cell.f64())));
    case SQL_DOUBLE:
      return doubleText(cell.f64());
    case SQL_TYPE_DATE:
      return dateText(cell.i64());
    case SQL_TYPE_TIME:
      return timeText(cell.i64());
    case SQL_TIMESTAMP: {
      if (cell.i64() < 0) return std::nullopt;
      const auto date = dateText(cell.i64() / kTimeUnitsPerDay);
      const auto time = timeText(cell.i64() % kTimeUnitsPerDay);
      if (!date || !time) return std::nullopt;
      return *date + ' ' + *time;
    }
    case SQL_BOOLEAN:
      return std::string(cell.raw ? "TRUE" : "FALSE");
    default:
      return std::nullopt;
  }
}

int tagOf(const Column& c) {
  if (c.sqlType == SQL_FLOAT || c.sqlType == SQL_DOUBLE) return kTagFloating;
  if ((c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) && c.charSet > 1) return kTagText;
  return kTagPlain;
}

}  // namespace

// One kind of statement: the table, the columns it sets and the key columns
// it finds its rows by, with its single-statement form and its pack form.
struct Shape {
  QString table;
  bool isUpdate = false;
  QStringList valueColumns;
  QStringList keyColumns;      // compared with "= ?"
  QStringList nullKeyColumns;  // compared with "IS NULL"
  QStringList uniqueColumns;   // of an insert skipped when a row holds their values
  QString singleSql;           // the statement of one row, as a query would post it
  std::vector<Column> inputs;  // of singleSql: values, then keys
  QString packSql;             // empty when a column's type cannot travel in a pack

  QString markerColumn(int marker) const {
    return marker < valueColumns.size() ? valueColumns[marker]
                                        : keyColumns[marker - valueColumns.size()];
  }
};

struct Queued {
  const Shape* shape = nullptr;
  QVariantList values;                // values, then the non-null keys
  std::optional<std::string> packed;  // the row in its pack; none: it goes alone
};

struct BatchWriter::Impl {
  Connection& owner;
  std::map<QString, std::unique_ptr<Shape>> shapes;
  std::vector<Queued> queue;
  bool rowByRow;
  int requests = 0;

  explicit Impl(Connection& c) : owner(c), rowByRow(batchWritesOff(c.settings())) {}
  Connection::Impl& conn() { return owner.impl(); }

  const Shape& shapeOf(const QString& table, bool isUpdate, const QList<ColumnValue>& values,
                       const QList<ColumnValue>& keys, const QStringList& unique = {});
  void prepareShape(Shape& shape);
  int enqueue(const Shape& shape, const QList<ColumnValue>& values, const QList<ColumnValue>& keys);
  std::optional<std::string> convert(const Shape& shape, const QVariantList& values);

  void flush(const std::vector<Queued>& sending);
  void sendPack(const Shape& shape, const std::vector<std::string>& parts, qint64 rows);
  void sendSingle(const Queued& statement);
  void executeImmediate(const char* sql);
};

const Shape& BatchWriter::Impl::shapeOf(const QString& table, bool isUpdate,
                                        const QList<ColumnValue>& values,
                                        const QList<ColumnValue>& keys, const QStringList& unique) {
  if (values.isEmpty()) throw Error(QStringLiteral("A row to write needs at least one column"));
  QStringList valueColumns, keyColumns, nullKeyColumns;
  for (const ColumnValue& v : values) valueColumns << v.column;
  for (const ColumnValue& k : keys) (k.value.isNull() ? nullKeyColumns : keyColumns) << k.column;
  const QString signature = QStringList{isUpdate ? QStringLiteral("U") : QStringLiteral("I"),
                                        table,
                                        valueColumns.join(QLatin1Char(',')),
                                        keyColumns.join(QLatin1Char(',')),
                                        nullKeyColumns.join(QLatin1Char(',')),
                                        unique.join(QLatin1Char(','))}
                                .join(QLatin1Char('|'));
  auto found = shapes.find(signature);
  if (found != shapes.end()) return *found->second;

  auto shape = std::make_unique<Shape>();
  shape->table = table;
  shape->isUpdate = isUpdate;
  shape->valueColumns = valueColumns;
  shape->keyColumns = keyColumns;
  shape->nullKeyColumns = nullKeyColumns;
  for (const QString& u : unique) {
    if (!valueColumns.contains(u))
      throw Error(QStringLiteral("A unique column of an insert must be among its values"));
  }
  shape->uniqueColumns = unique;
  prepareShape(*shape);
  return *(shapes[signature] = std::move(shape));
}

void BatchWriter::Impl::prepareShape(Shape& s) {
  // The statement of one row, its values and keys as `value(n)` gives them.
  auto statement = [&s](const std::function<QString(int)>& value) {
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
  };
  s.singleSql = statement([](int) { return QStringLiteral("?"); });
  auto variable = [](int n) { return QStringLiteral("pk_v%1").arg(n); };
  QString write =
      statement([&](int n) { return QLatin1Char(':') + variable(n); }) + QLatin1Char(';');
  if (!s.uniqueColumns.isEmpty()) {
    QStringList same;
    for (const QString& u : s.uniqueColumns) {
      same << QStringLiteral("x.%1 = :%2")
                  .arg(u, variable(static_cast<int>(s.valueColumns.indexOf(u))));
    }
    write = QStringLiteral("IF (NOT EXISTS (SELECT 1 FROM %1 x WHERE %2)) THEN ")
                .arg(s.table, same.join(QStringLiteral(" AND "))) +
            write;
  }
  Connection::Impl& c = conn();

  if (rowByRow) {
    c.run([&](Firebird::ITransaction* tra) { s.inputs = c.prepare(s.singleSql, tra).inputs; });
  } else {
    // Each row of a pack is read into the variables of its values and keys,
    // then written by the statement of one row, in one loop: one context,
    // and one text for every pack of the kind, prepared once. The variables
    // are parameters typed as the columns, always sent null: the server
    // describes them as it describes the single statement's markers, so the
    // one prepare tells the columns' types too. How a value is read depends
    // on its tag, not on the column, so the text is written before they are
    // known.
    QStringList parameters, reads, parts;
    for (int p = 0; p < kPackParts; ++p) {
      parameters
          << QStringLiteral("pk_p%1 VARCHAR(%2) CHARACTER SET OCTETS = ?").arg(p).arg(kPartBytes);
      parts << QStringLiteral("WHEN %1 THEN :pk_p%1").arg(p);
    }
    const int texts = 32765 / c.charset->maxBytesPerChar();
    for (int m = 0; m < static_cast<int>(s.valueColumns.size() + s.keyColumns.size()); ++m) {
      const QString v = variable(m);
      parameters
          << QStringLiteral("%1 TYPE OF COLUMN %2.%3 = ?").arg(v, s.table, s.markerColumn(m));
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
                   .arg(c.settings.characterSet, s.table, s.markerColumn(m));
    }
    QString packWrite = write;
    if (s.isUpdate) {
      // A row count of zero fails the pack, so that the rows are sent again
      // alone and this one fails with its own message.
      packWrite += QStringLiteral(
          " IF (ROW_COUNT = 0) THEN pk_missing = CAST('row to update not found' AS INTEGER);");
    }
    const QString packSql =
        QStringLiteral("EXECUTE BLOCK (") + parameters.join(QStringLiteral(", ")) +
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
    c.run([&](Firebird::ITransaction* tra) {
      const std::vector<Column>& inputs = c.prepare(packSql, tra).inputs;
      s.inputs.assign(inputs.begin() + kPackParts, inputs.end());
    });
    if (std::all_of(s.inputs.begin(), s.inputs.end(), packable)) s.packSql = packSql;
  }

  if (!s.uniqueColumns.isEmpty()) {
    // The guard exists only inside a block: the single statement of such a
    // row is a block of its one statement.
    QStringList typed;
    for (int m = 0; m < static_cast<int>(s.inputs.size()); ++m) {
      QString type = declaredType(s.inputs[static_cast<size_t>(m)], c.settings.characterSet);
      if (type.isEmpty())
        type = QStringLiteral("TYPE OF COLUMN %1.%2").arg(s.table, s.markerColumn(m));
      typed << QStringLiteral("%1 %2 = ?").arg(variable(m), type);
    }
    s.singleSql = QStringLiteral("EXECUTE BLOCK (") + typed.join(QStringLiteral(", ")) +
                  QStringLiteral(")\nAS\nBEGIN\n") + write + QStringLiteral("\nEND");
  }
}

std::optional<std::string> BatchWriter::Impl::convert(const Shape& shape,
                                                      const QVariantList& values) {
  Connection::Impl& c = conn();
  const detail::ValueContext ctx = c.valueContext();
  detail::RowBuilder cells;
  cells.reset(static_cast<int>(shape.inputs.size()));
  std::optional<std::string> packed;
  if (!shape.packSql.isEmpty()) packed.emplace();
  for (int i = 0; i < static_cast<int>(shape.inputs.size()); ++i) {
    const Column& column = shape.inputs[static_cast<size_t>(i)];
    detail::assignValue(column, QStringLiteral("field ") + shape.markerColumn(i), values.value(i),
                        cells, i, ctx);
    if (!packed) continue;
    const detail::CellRef cell = cells.cell(i, column.holdsBytes());
    if (cell.null) {
      *packed += static_cast<char>(kTagNull);
      continue;
    }
    const std::optional<std::string> text = packedText(column, cell);
    if (!text || static_cast<qsizetype>(text->size()) > kPartBytes) {
      packed.reset();
      continue;
    }
    *packed += static_cast<char>(tagOf(column));
    *packed += static_cast<char>((text->size() >> 8) & 0xFF);
    *packed += static_cast<char>(text->size() & 0xFF);
    *packed += *text;
  }
  if (packed && static_cast<qsizetype>(packed->size()) > kPartBytes) packed.reset();
  return packed;
}

int BatchWriter::Impl::enqueue(const Shape& shape, const QList<ColumnValue>& values,
                               const QList<ColumnValue>& keys) {
  Queued q;
  q.shape = &shape;
  for (const ColumnValue& v : values) q.values << v.value;
  for (const ColumnValue& k : keys) {
    if (!k.value.isNull()) q.values << k.value;
  }
  q.packed = convert(shape, q.values);
  queue.push_back(std::move(q));
  return static_cast<int>(queue.size()) - 1;
}

void BatchWriter::Impl::sendSingle(const Queued& q) {
  Connection::Impl& c = conn();
  const Shape& shape = *q.shape;
  ++requests;
  c.run([&](Firebird::ITransaction* tra) {
    detail::PreparedStatement& ps = c.prepare(shape.singleSql, tra);
    const detail::ValueContext ctx = c.valueContext();
    detail::BlobAccess blobs{c.attachment.get(), tra, *c.status};
    detail::InputMessage in;
    in.build(
        ps,
        [&](int marker, const Column& target, detail::RowBuilder& cells) {
          detail::assignValue(target, QStringLiteral("field ") + shape.markerColumn(marker),
                              q.values.value(marker), cells, marker, ctx);
        },
        blobs, *c.status);
    ps.statement->execute(c.status.get(), tra, in.metadata(), in.data(), nullptr, nullptr);
    if (shape.isUpdate && ps.statement->getAffectedRecords(c.status.get()) == 0) {
      throw Error(QStringLiteral("The row to update was not found in table %1: it was changed "
                                 "or deleted meanwhile")
                      .arg(shape.table));
    }
    detail::countRowsWritten(1);
  });
}

void BatchWriter::Impl::sendPack(const Shape& shape, const std::vector<std::string>& parts,
                                 qint64 rows) {
  Connection::Impl& c = conn();
  ++requests;
  c.run([&](Firebird::ITransaction* tra) {
    detail::PreparedStatement& ps = c.prepare(shape.packSql, tra);
    detail::BlobAccess blobs{c.attachment.get(), tra, *c.status};
    detail::InputMessage in;
    in.build(
        ps,
        [&](int marker, const Column&, detail::RowBuilder& cells) {
          // After the parts, the variables: null.
          if (marker < kPackParts) {
            cells.setBytes(marker, parts[static_cast<size_t>(marker)]);
          } else {
            cells.setNull(marker);
          }
        },
        blobs, *c.status);
    ps.statement->execute(c.status.get(), tra, in.metadata(), in.data(), nullptr, nullptr);
    // Each row of the pack is written, or skipped by its guard, or the pack
    // fails.
    detail::countRowsWritten(rows);
  });
}

void BatchWriter::Impl::executeImmediate(const char* sql) {
  Connection::Impl& c = conn();
  c.run([&](Firebird::ITransaction* tra) {
    c.attachment->execute(c.status.get(), tra, 0, sql, SQL_DIALECT_V6, nullptr, nullptr, nullptr,
                          nullptr);
  });
}

void BatchWriter::Impl::flush(const std::vector<Queued>& sending) {
  if (sending.empty()) return;
  if (rowByRow) {
    for (const Queued& q : sending) sendSingle(q);
    return;
  }
  // The kinds in the order their first rows were queued, each with its rows
  // in their order.
  std::vector<const Shape*> kinds;
  std::map<const Shape*, std::vector<size_t>> rowsOf;
  for (size_t i = 0; i < sending.size(); ++i) {
    std::vector<size_t>& rows = rowsOf[sending[i].shape];
    if (rows.empty()) kinds.push_back(sending[i].shape);
    rows.push_back(i);
  }
  std::vector<size_t> order;
  order.reserve(sending.size());
  for (const Shape* kind : kinds)
    order.insert(order.end(), rowsOf[kind].begin(), rowsOf[kind].end());
  bool interleaved = false;
  for (size_t i = 0; i < order.size() && !interleaved; ++i) interleaved = order[i] != i;

  // Outside an explicit transaction the flush is one transaction of its own.
  Transaction own(owner);
  // Sent out of their order, the rows before a failing one are found again
  // from the start: the savepoint lets the packs sent so far be undone.
  if (interleaved) executeImmediate("SAVEPOINT BATCH_WRITER_FLUSH");
  size_t sent = 0;  // of `order`
  try {
    while (sent < order.size()) {
      const Queued& first = sending[order[sent]];
      if (!first.packed) {
        sendSingle(first);
        ++sent;
        continue;
      }
      std::vector<std::string> parts(kPackParts);
      size_t part = 0;
      size_t end = sent;
      for (; end < order.size(); ++end) {
        const Queued& q = sending[order[end]];
        if (q.shape != first.shape || !q.packed) break;
        if (static_cast<qsizetype>(parts[part].size() + q.packed->size()) > kPartBytes &&
            ++part == parts.size()) {
          break;
        }
        parts[part] += *q.packed;
      }
      sendPack(*first.shape, parts, static_cast<qint64>(end - sent));
      sent = end;
    }
  } catch (const Error& e) {
    if (e.category() == ErrorCategory::ConnectionLost) throw;
    // What failed was undone as a whole; row by row the failing row is
    // found, fails with its own message, and the rows before it are kept.
    size_t from = sent;
    if (interleaved) {
      executeImmediate("ROLLBACK TO SAVEPOINT BATCH_WRITER_FLUSH");
      from = 0;
    }
    try {
      for (size_t i = from; i < sending.size(); ++i) sendSingle(sending[i]);
    } catch (const Error&) {
      own.commit();
      throw;
    }
  }
  own.commit();
}
// ---------------------------------------------------------------------------

BatchWriter::BatchWriter(Connection& connection) : d(std::make_unique<Impl>(connection)) {}
BatchWriter::~BatchWriter() = default;

int BatchWriter::insert(const QString& table, const QList<ColumnValue>& values) {
  return d->enqueue(d->shapeOf(table, false, values, {}), values, {});
}

int BatchWriter::insertNew(const QString& table, const QList<ColumnValue>& values,
                           const QStringList& unique) {
  return d->enqueue(d->shapeOf(table, false, values, {}, unique), values, {});
}

int BatchWriter::update(const QString& table, const QList<ColumnValue>& values,
                        const QList<ColumnValue>& keys) {
  return d->enqueue(d->shapeOf(table, true, values, keys), values, keys);
}

void BatchWriter::replace(int place, const QList<ColumnValue>& values) {
  if (place < 0 || place >= static_cast<int>(d->queue.size())) {
    throw Error(QStringLiteral("No statement is queued at %1").arg(place));
  }
  Queued& q = d->queue[static_cast<size_t>(place)];
  if (values.size() != q.shape->valueColumns.size()) {
    throw Error(QStringLiteral("A queued statement takes new values for the same columns"));
  }
  QVariantList replaced = q.values;
  for (qsizetype i = 0; i < values.size(); ++i) replaced[i] = values[i].value;
  q.packed = d->convert(*q.shape, replaced);
  q.values = std::move(replaced);
}

int BatchWriter::queued() const {
  return static_cast<int>(d->queue.size());
}

void BatchWriter::discard() {
  d->queue.clear();
}

void BatchWriter::setRowByRow(bool rowByRow) {
  d->rowByRow = rowByRow;
}

int BatchWriter::requests() const {
  return d->requests;
}

void BatchWriter::flush() {
  std::vector<Queued> sending;
  sending.swap(d->queue);
  d->flush(sending);
}

}  // namespace db
