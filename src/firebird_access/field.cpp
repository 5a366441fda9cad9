/*
 * Turns reads and writes of one field or parameter into calls on the query's Impl, which holds the
 * rows, the columns and the connection. A Field keeps only a query pointer and an index, so each
 * read looks up the column and the cell afresh and hands them to a conversion function along with
 * the connection's character set and locale. Writes do no conversion here: assign and setParam
 * receive the value as given.
 */
#include "firebird_access/field.h"

#include "firebird_access/query.h"
#include "firebird_access/query_impl.h"
#include "firebird_access/values.h"

namespace db {

namespace {

// What a single read needs. It holds references into the query's Impl, so it is meant to live no
// longer than the accessor that made it.
struct Bound {
  Query::Impl& q;
  int column;
  const QString& name;
};

// Two numberings meet here: field is the position the Field was made with and indexes fieldNames,
// while column is what fieldColumn maps it to and indexes cells and column descriptions. Mixing
// them up would read another column's data. The query is checked for being active before either is
// used.
Bound bind(Query* query, int field) {
  Query::Impl& q = query->impl();
  q.requireActive();
  const int column = q.fieldColumn(field);
  return {q, column, q.fieldNames[static_cast<size_t>(field)]};
}

}  // namespace

// Unlike the value accessors this does not go through bind, so it makes no requireActive call of
// its own.
QString Field::name() const {
  Query::Impl& q = query_->impl();
  q.fieldColumn(column_);
  return q.fieldNames[static_cast<size_t>(column_)];
}

FieldType Field::type() const {
  Bound b = bind(query_, column_);
  // declaredIndex is looked up by column and gives the position in declared, or a negative number
  // for a column without a declaration. A declared type wins over the one the server described.
  const int def = b.q.declaredIndex[static_cast<size_t>(b.column)];
  return def >= 0 ? b.q.declared[def].type : b.q.column(b.column).type;
}

int Field::size() const {
  Bound b = bind(query_, column_);
  const int def = b.q.declaredIndex[static_cast<size_t>(b.column)];
  if (def >= 0) return b.q.declared[def].size;
  // For an undeclared column this is the width in characters, not the length in bytes.
  return b.q.column(b.column).charLength;
}

bool Field::isNull() const {
  Bound b = bind(query_, column_);
  return b.q.cell(b.column).null;
}

QString Field::asText() const {
  Bound b = bind(query_, column_);
  return detail::textOf(b.q.column(b.column), b.q.cell(b.column), b.q.conn().valueContext());
}

int Field::asInt() const {
  const qint64 v = asInt64();
  // The value is read at 64 bits first so that one out of range is reported rather than cut:
  // 2147483648 throws, 2147483647 passes. The Error has no codes and the category Other.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw Error(QStringLiteral("Value %1 of field %2 does not fit an integer").arg(v).arg(name()));
  }
  return static_cast<int>(v);
}

qint64 Field::asInt64() const {
  Bound b = bind(query_, column_);
  return detail::int64Of(b.q.column(b.column), b.name, b.q.cell(b.column),
                         b.q.conn().valueContext());
}

double Field::asDouble() const {
  Bound b = bind(query_, column_);
  return detail::doubleOf(b.q.column(b.column), b.name, b.q.cell(b.column),
                          b.q.conn().valueContext());
}

QDate Field::asDate() const {
  Bound b = bind(query_, column_);
  return detail::dateOf(b.q.column(b.column), b.name, b.q.cell(b.column),
                        b.q.conn().valueContext());
}

QDateTime Field::asDateTime() const {
  Bound b = bind(query_, column_);
  return detail::dateTimeOf(b.q.column(b.column), b.name, b.q.cell(b.column),
                            b.q.conn().valueContext());
}

QTime Field::asTime() const {
  Bound b = bind(query_, column_);
  return detail::timeOf(b.q.column(b.column), b.name, b.q.cell(b.column),
                        b.q.conn().valueContext());
}

QByteArray Field::asBytes() const {
  Bound b = bind(query_, column_);
  return detail::bytesOf(b.q.column(b.column), b.q.cell(b.column), b.q.conn().valueContext());
}

void Field::setText(const QString& value) {
  query_->impl().assign(column_, value);
}
void Field::setInt(int value) {
  query_->impl().assign(column_, value);
}
void Field::setInt64(qint64 value) {
  query_->impl().assign(column_, value);
}
void Field::setDouble(double value) {
  query_->impl().assign(column_, value);
}
void Field::setDate(const QDate& value) {
  query_->impl().assign(column_, value);
}
void Field::setDateTime(const QDateTime& value) {
  query_->impl().assign(column_, value);
}
void Field::setTime(const QTime& value) {
  query_->impl().assign(column_, value);
}
void Field::setBytes(const QByteArray& value) {
  query_->impl().assign(column_, value);
}
void Field::setNull() {
  // An invalid QVariant stands for null, here and in Parameter::setNull. It differs from an empty
  // string, which is a value that assign gets to judge.
  query_->impl().assign(column_, QVariant());
}

void Parameter::setInt(int value) {
  query_->impl().setParam(index_, value);
}
void Parameter::setInt64(qint64 value) {
  query_->impl().setParam(index_, value);
}
void Parameter::setText(const QString& value) {
  query_->impl().setParam(index_, value);
}
void Parameter::setDate(const QDate& value) {
  query_->impl().setParam(index_, value);
}
void Parameter::setDateTime(const QDateTime& value) {
  query_->impl().setParam(index_, value);
}
void Parameter::setTime(const QTime& value) {
  query_->impl().setParam(index_, value);
}
void Parameter::setDouble(double value) {
  query_->impl().setParam(index_, value);
}
void Parameter::setNull() {
  query_->impl().setParam(index_, QVariant());
}
void Parameter::setValue(const QVariant& value) {
  query_->impl().setParam(index_, value);
}

}  // namespace db
