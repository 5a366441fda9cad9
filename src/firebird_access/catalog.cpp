/*
 * Answers questions about tables, columns, text widths and primary keys by querying Firebird's
 * system tables, and keeps two kinds of answer in memory. The static readers go to the server on
 * each call, while primaryKey asks once per table name and then serves its own cache. For widths,
 * reading and keeping are separate steps: Connection::textColumnWidths tries the kept widths first
 * but does not store what it reads, so a later call is spared the query only after
 * rememberTextColumnWidths. Both caches last until forget() clears them.
 */
#include "firebird_access/catalog.h"

#include "firebird_access/connection.h"
#include "firebird_access/connection_impl.h"
#include "firebird_access/query.h"

namespace db {

namespace detail {

namespace {

// The first column of every row of an open query, trimmed.
QStringList firstColumn(Query& q) {
  QStringList names;
  for (; !q.eof(); q.next()) names << q.field(0).asText().trimmed();
  return names;
}

}  // namespace

QStringList Catalog::tableNames(Connection& connection) {
  Query q(connection);
  // The coalesce makes a null system flag count as 0, so such a table is listed as a user's.
  q.setSql({QStringLiteral("select rdb$relation_name from rdb$relations"),
            QStringLiteral("where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"),
            QStringLiteral("order by rdb$relation_name")});
  q.open();
  return firstColumn(q);
}

QStringList Catalog::columnNames(Connection& connection, const QString& table) {
  Query q(connection);
  q.setSql({QStringLiteral("select rdb$field_name from rdb$relation_fields"),
            QStringLiteral("where rdb$relation_name = ?"),
            QStringLiteral("order by rdb$field_position")});
  // One query serves both spellings of the name; only its parameter changes between the two opens.
  auto read = [&q](const QString& name) {
    q.param(0).setText(name);
    q.open();
    return firstColumn(q);
  };
  QStringList names = read(table);
  // Asked for "items", the second read looks for "ITEMS". A name already in upper case is not
  // asked for twice.
  if (names.isEmpty() && table != table.toUpper()) names = read(table.toUpper());
  return names;
}

QHash<QString, int> Catalog::textColumnWidths(Connection& connection, const QStringList& tables) {
  QHash<QString, int> widths;
  // Without a table the statement would end in "IN ()", which is not valid SQL.
  if (tables.isEmpty()) return widths;
  QStringList marks;
  // Two tables give ":Par0, :Par1": a parameter of its own for each, so parameter i below takes
  // table i and no name becomes SQL text.
  for (qsizetype i = 0; i < tables.size(); ++i) marks << QStringLiteral(":Par%1").arg(i);
  Query q(connection);
  q.setSql({"SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH",
            "FROM RDB$RELATION_FIELDS RF",
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE",
            "WHERE F.RDB$FIELD_TYPE IN (14, 37) AND RF.RDB$RELATION_NAME IN (" +
                marks.join(QStringLiteral(", ")) + ")"});
  for (qsizetype i = 0; i < tables.size(); ++i)
    q.param(static_cast<int>(i)).setText(tables[i].toUpper());
  q.open();
  for (; !q.eof(); q.next())
    widths.insert(q.field(0).asText() + QLatin1Char('.') + q.field(1).asText(), q.field(2).asInt());
  return widths;
}

QStringList Catalog::primaryKey(Connection& connection, const QString& table) {
  // The cache is keyed by the name exactly as given, the same spelling the query compares. An
  // empty answer is kept too, so a table without a primary key is also asked about once.
  auto found = primaryKeys_.find(table);
  if (found != primaryKeys_.end()) return *found;
  Query q(connection);
  q.setSql({QStringLiteral("select trim(s.rdb$field_name) from rdb$relation_constraints rc"),
            QStringLiteral("join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name"),
            QStringLiteral("where rc.rdb$constraint_type = 'PRIMARY KEY'"),
            QStringLiteral("and rc.rdb$relation_name = ?"),
            QStringLiteral("order by s.rdb$field_position")});
  q.param(0).setText(table);
  q.open();
  return *primaryKeys_.insert(table, firstColumn(q));
}

std::optional<QHash<QString, int>> Catalog::keptWidths(const QStringList& tables) const {
  QHash<QString, int> widths;
  for (const QString& table : tables) {
    const auto kept = widths_.constFind(table.toUpper());
    // All or nothing: one table not kept sends the caller to the server for the whole list.
    if (kept == widths_.constEnd()) return std::nullopt;
    widths.insert(*kept);
  }
  return widths;
}

void Catalog::keepWidths(const QStringList& tables, const QHash<QString, int>& widths) {
  for (const QString& table : tables) {
    const QString name = table.toUpper();
    // The dot ends the table's name, so "ITEM." does not take in "ITEMS.NAME".
    const QString prefix = name + QLatin1Char('.');
    // The entry is made even when no width matches, so a table without text columns counts as kept
    // and does not make keptWidths fail.
    QHash<QString, int>& columns = widths_[name];
    columns.clear();
    for (auto w = widths.constBegin(); w != widths.constEnd(); ++w)
      if (w.key().startsWith(prefix)) columns.insert(w.key(), w.value());
  }
}

}  // namespace detail

QStringList Connection::tableNames() {
  return detail::Catalog::tableNames(*this);
}

QStringList Connection::columnNames(const QString& table) {
  return detail::Catalog::columnNames(*this, table);
}

QHash<QString, int> Connection::textColumnWidths(const QStringList& tables) {
  if (std::optional<QHash<QString, int>> kept = impl().catalog.keptWidths(tables)) return *kept;
  return detail::Catalog::textColumnWidths(*this, tables);
}

void Connection::rememberTextColumnWidths(const QStringList& tables,
                                          const QHash<QString, int>& widths) {
  // Read on this attachment: a connection that is not open has no schema to
  // keep them for.
  if (!connected()) return;
  impl().catalog.keepWidths(tables, widths);
}

}  // namespace db
