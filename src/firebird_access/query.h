#pragma once

#include "firebird_access/field.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace db {

class Connection;
class Query;

// A statement parameter, addressed by position (the first is 0) or by name.
// The value is converted to the type the server expects for it.
class Parameter {
 public:
  Parameter(Query* query, int index) : query_(query), index_(index) {}
  void setInt(int value);
  void setInt64(qint64 value);
  void setText(const QString& value);
  void setDate(const QDate& value);
  void setDateTime(const QDateTime& value);
  void setTime(const QTime& value);
  void setDouble(double value);
  void setNull();
  // Any of the above by the value's type; a null or invalid QVariant is null.
  void setValue(const QVariant& value);

 private:
  Query* query_;
  int index_;
};

// A reusable query object: SQL as lines, parameters written ":Name" in the
// text, results fetched whole into memory.
//
// Opening or executing on a closed connection connects first. A statement's
// preparation is reused while the same text runs again on the same
// connection.
class Query {
 public:
  explicit Query(Connection& connection);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Connection& connection() const;

  // SQL text: lines joined by "\n". Changing it closes the query and drops the
  // parameter values.
  void clearSql();
  void addSql(const QString& line);
  void setSql(const QStringList& lines);
  QStringList sql() const;

  // Fields declared at design time; bound by name (case-insensitive) when the
  // query is opened. A declared field missing from the result is an Error
  // that names it.
  void declareFields(const QList<FieldDef>& fields);
  // The declared size of field `name` (case-insensitive), open or not; -1
  // when no such field is declared.
  int declaredSize(const QString& name) const;

  Parameter param(int index);
  Parameter param(const QString& name);  // case-insensitive; Error when absent
  int paramCount() const;

  void open();     // SELECT (or EXECUTE PROCEDURE/RETURNING); all rows fetched
  void execute();  // any statement without a result set
  void close();    // discards a pending insert or edit
  bool isOpen() const;
  void refresh();  // runs the query again with the same parameter values

  bool eof() const;  // true past the last row, and on an empty result
  void next();
  void first();
  int rowCount() const;

  Field field(const QString& name);  // case-insensitive; Error when absent
  Field field(int index);
  int fieldCount() const;

  // Exact, case-sensitive match on one or several columns ("A;B"), the values
  // compared in each column's type. On success the query is on the row found.
  // Uses a hash index per column set, built on first use and kept current by
  // posts.
  bool locate(const QString& columns, const QVariantList& values);

  // Row editing on an open single-table SELECT. post() sends an INSERT of the
  // assigned columns (database-generated values come back into the row) or an
  // UPDATE of the changed columns keyed by the key fields' old values (the
  // declared key fields, else the table's primary key). A posted row stays in
  // the rows of the query.
  enum class State { Inactive, Browse, Insert, Edit };
  State state() const;
  void insert();
  void append();  // same as insert(): the new row goes to the end
  void edit();
  void post();
  void cancel();

  struct Impl;
  Impl& impl();

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace db
