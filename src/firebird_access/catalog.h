#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {

class Connection;

namespace detail {

// Every question the layer asks the database's system tables. Names come as
// stored, trimmed. Primary keys are kept per connection until the schema may
// have changed.
class Catalog {
 public:
  // User tables (no system tables, no views), by name.
  static QStringList tableNames(Connection& connection);
  // A table's columns in column order; none for a table that does not exist.
  // A name that matches as written (a quoted one) comes before its upper
  // case form (how unquoted names are stored).
  static QStringList columnNames(Connection& connection, const QString& table);
  // The width in characters of every CHAR and VARCHAR column of `tables`, in
  // one statement, keyed "TABLE.COLUMN" in upper case.
  static QHash<QString, int> textColumnWidths(Connection& connection, const QStringList& tables);

  // The primary key columns of a table as stored, in key order; none when it
  // has no primary key.
  QStringList primaryKey(Connection& connection, const QString& table);
  // The widths of text columns kept for some tables (by upper-case name), as
  // textColumnWidths reads them; none when any of `tables` is not kept.
  std::optional<QHash<QString, int>> keptWidths(const QStringList& tables) const;
  void keepWidths(const QStringList& tables, const QHash<QString, int>& widths);

  // The schema changed or the attachment ended.
  void forget() {
    primaryKeys_.clear();
    widths_.clear();
  }

 private:
  QHash<QString, QStringList> primaryKeys_;
  QHash<QString, QHash<QString, int>> widths_;  // table -> "TABLE.COLUMN" -> width
};

}  // namespace detail
}  // namespace db
