/*
 * Runs a statement and keeps its whole result in memory, so moving between rows needs the server
 * only to post a pending edit. Opening goes from the SQL lines through the parsed parameters to a
 * prepared statement, fills its input message, reads the rows into storage form and then binds
 * field names to columns. The outcome reaches the members of Impl only after the server work has
 * succeeded, so a failed open leaves the query closed. Changing the SQL drops the parameter
 * values, so the text has to be complete before values are set.
 */
#include "firebird_access/query.h"

#include "firebird_access/connection_impl.h"
#include "firebird_access/error.h"
#include "firebird_access/message.h"
#include "firebird_access/query_impl.h"

#include <ibase.h>

#include <algorithm>

// Running a query: its text and parameters, execution, the binding of its
// fields and the navigation of its rows. Row editing is in query_editing.cpp,
// locate in query_locate.cpp.

namespace db {

using detail::CellRef;
using detail::Column;
using detail::Row;
using detail::RowBuilder;

namespace {

enum class Family { Number, Temporal, Text };

// Boolean falls into the default group together with the integer, decimal and floating types. An
// Integer declared over a Double column therefore passes the check in bindFields, while one
// declared over a Text column does not.
Family familyOf(FieldType t) {
  switch (t) {
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
      return Family::Temporal;
    case FieldType::FixedText:
    case FieldType::Text:
    case FieldType::Blob:
      return Family::Text;
    default:
      return Family::Number;
  }
}

}  // namespace

Query::Impl::Impl(Connection& c) : owner(&c), connection(&c.impl()) {}

// Server work gets the connection through here, so a query that outlives its connection ends in an
// Error instead of a null dereference.
Connection::Impl& Query::Impl::conn() {
  if (!connection) throw Error(QStringLiteral("The connection of this query no longer exists"));
  return *connection;
}

const QString& Query::Impl::sqlText() {
  if (!textValid) {
    text = lines.join(QLatin1Char('\n'));
    textValid = true;
  }
  return text;
}

// Parsed on first demand and held by shared pointer, because statement() hands the same parse to
// the connection's prepare. Resetting it in sqlChanged gives up just this query's share.
const detail::ParameterizedSql& Query::Impl::parameters() {
  if (!parsed) {
    parsed = std::make_shared<const detail::ParameterizedSql>(detail::parseParameters(sqlText()));
  }
  return *parsed;
}

// Everything derived from the text goes at once. The values go too because they are stored by
// parameter position, which has no meaning for another text.
void Query::Impl::sqlChanged() {
  closeResult();
  textValid = false;
  parsed.reset();
  values.clear();
  prepared = nullptr;
}

void Query::Impl::setParam(int index, const QVariant& value) {
  const int count = static_cast<int>(parameters().names.size());
  if (index < 0 || index >= count) {
    throw Error(QStringLiteral("Parameter index %1 is out of range: the statement has %2")
                    .arg(index)
                    .arg(count));
  }
  // The list grows on the first value set. With three parameters and only index 1 assigned, it has
  // three entries, and 0 and 2 stay invalid variants, which count as null.
  if (values.size() < static_cast<size_t>(count)) values.resize(static_cast<size_t>(count));
  values[static_cast<size_t>(index)] = value;
}

// The pointer kept in `prepared` is not owned, so it is reused only while the cache's generation
// is the one it was obtained under. Otherwise the statement is asked for again by its text.
detail::PreparedStatement& Query::Impl::statement(Firebird::ITransaction* tra) {
  Connection::Impl& c = conn();
  if (prepared && preparedGeneration == c.statements.generation()) return *prepared;
  // Called for its side effect: it fills `parsed`, which the next line passes on.
  parameters();
  prepared = &c.prepare(sqlText(), tra, parsed);
  preparedGeneration = c.statements.generation();
  return *prepared;
}

// Drops the result and any pending insert or edit without posting it. SQL text, parameter values,
// declared fields and the prepared statement stay, which is what lets refresh run the same query
// again.
void Query::Impl::closeResult() {
  active = false;
  columns.reset();
  holdsBytes.clear();
  rows.clear();
  rows.shrink_to_fit();
  current = 0;
  atEof = true;
  visible.clear();
  declaredIndex.clear();
  fieldNames.clear();
  state = State::Inactive;
  assigned.clear();
  editRow = -1;
  indexes.clear();
}

// Appends the rows to `out`. One message buffer and one row builder serve all rows, so each row
// has to be turned into a Row of its own before the next fetch overwrites them.
void Query::Impl::fetch(detail::PreparedStatement& ps, Firebird::ITransaction* tra,
                        detail::InputMessage& in, std::vector<Row>& out) {
  Connection::Impl& c = conn();
  detail::Status& st = *c.status;
  detail::BlobAccess blobs{c.attachment.get(), tra, st};
  const std::vector<Column>& cols = *ps.outputs;
  const int n = static_cast<int>(cols.size());
  auto bytes = [&cols](int i) { return cols[static_cast<size_t>(i)].holdsBytes(); };
  std::vector<unsigned char> buffer(ps.outLength);
  RowBuilder b;
  if (ps.isSelect()) {
    detail::Handle<Firebird::IResultSet> rs(
        ps.statement->openCursor(&st, tra, in.metadata(), in.data(), ps.outMeta.get(), 0));
    // Any result other than RESULT_OK ends the loop, the normal one being the end of the data.
    while (rs->fetchNext(&st, buffer.data()) == Firebird::IStatus::RESULT_OK) {
      b.reset(n);
      for (int i = 0; i < n; ++i) {
        detail::readCell(cols[static_cast<size_t>(i)], buffer.data(), b, i, blobs);
      }
      out.push_back(Row::from(b, bytes));
    }
    // A successful close also releases the cursor interface, so the handle must let go of it
    // afterwards or it would be released twice. If an exception leaves the loop earlier, the
    // handle still owns the cursor.
    rs->close(&st);
    rs.giveUp();
    return;
  }
  // Without a cursor, as with EXECUTE PROCEDURE or RETURNING, the values come back in the output
  // message of the call itself and make exactly one row.
  ps.statement->execute(&st, tra, in.metadata(), in.data(), ps.outMeta.get(), buffer.data());
  b.reset(n);
  for (int i = 0; i < n; ++i) {
    detail::readCell(cols[static_cast<size_t>(i)], buffer.data(), b, i, blobs);
  }
  out.push_back(Row::from(b, bytes));
}

// The parameter values go to the statement's input message in the order of
// its markers; a name used twice feeds every marker it stands for.
void Query::Impl::buildInput(detail::PreparedStatement& ps, detail::BlobAccess& blobs,
                             detail::InputMessage& in) {
  Connection::Impl& c = conn();
  const detail::ValueContext ctx = c.valueContext();
  const auto& markers = ps.sql->markers;
  in.build(
      ps,
      [&](int marker, const Column& target, RowBuilder& cells) {
        // For a text using :A, :B, :A the markers hold 0, 1, 0, so the third marker reads value 0
        // again. A marker beyond that list uses its own number as the position, and a position
        // without a value sends null.
        const size_t p = marker < static_cast<int>(markers.size())
                             ? static_cast<size_t>(markers[static_cast<size_t>(marker)])
                             : static_cast<size_t>(marker);
        detail::assignValue(target, target.name, p < values.size() ? values[p] : QVariant(), cells,
                            marker, ctx);
      },
      blobs, *c.status);
}

// The old result is dropped first, so after an error the query is closed rather than showing
// earlier rows.
void Query::Impl::runOpen() {
  closeResult();
  Connection::Impl& c = conn();
  std::vector<Row> fetched;
  std::shared_ptr<const std::vector<Column>> shape;
  c.run([&](Firebird::ITransaction* tra) {
    detail::PreparedStatement& ps = statement(tra);
    if (!ps.returnsRows()) {
      throw Error(QStringLiteral("The statement returns no rows; it cannot be opened"));
    }
    detail::BlobAccess blobs{c.attachment.get(), tra, *c.status};
    detail::InputMessage in;
    buildInput(ps, blobs, in);
    fetch(ps, tra, in, fetched);
    // Sharing the column list keeps it alive for the rows even if the prepared statement is
    // discarded later.
    shape = ps.outputs;
  });
  columns = std::move(shape);
  rows = std::move(fetched);
  holdsBytes.resize(columns->size());
  for (size_t i = 0; i < columns->size(); ++i) holdsBytes[i] = (*columns)[i].holdsBytes();
  // Binding needs `columns` to be in place already, and it comes before `active` is set because it
  // may throw.
  bindFields();
  active = true;
  state = State::Browse;
  current = 0;
  atEof = rows.empty();
}

// Builds the maps between field numbers and result columns. With no declared fields they match one
// to one. With result columns A, B, C and declared fields c, a, `visible` becomes 2, 0 and
// `declaredIndex` becomes 1, -1, 0. If two columns share a name, the first one is bound.
void Query::Impl::bindFields() {
  const int n = columnCount();
  declaredIndex.assign(static_cast<size_t>(n), -1);
  visible.clear();
  fieldNames.clear();
  if (declared.isEmpty()) {
    for (int i = 0; i < n; ++i) {
      visible.push_back(i);
      fieldNames.push_back(column(i).name);
    }
    return;
  }
  for (qsizetype k = 0; k < declared.size(); ++k) {
    const FieldDef& def = declared[k];
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i) {
      if (column(i).name.compare(def.name, Qt::CaseInsensitive) == 0) found = i;
    }
    if (found < 0) {
      const QString name = def.name;
      // Columns and rows are already stored at this point, so they are cleared before the error
      // leaves.
      closeResult();
      throw Error(QStringLiteral("Field %1 not found in the result of the query").arg(name));
    }
    // The groups must agree, with one exception: a field declared as Blob accepts a column of
    // another group unless that column is Boolean.
    if (familyOf(def.type) != familyOf(column(found).type) &&
        !(def.type == FieldType::Blob && column(found).type != FieldType::Boolean)) {
      const QString name = def.name;
      closeResult();
      throw Error(QStringLiteral("Field %1 is declared with a type its result column does not have")
                      .arg(name));
    }
    declaredIndex[static_cast<size_t>(found)] = static_cast<int>(k);
    visible.push_back(found);
    fieldNames.push_back(def.name);
  }
}

// Closes an open result first, then runs the statement and discards whatever rows it yields.
// COMMIT and ROLLBACK are only recognised inside the run and carried out after it.
void Query::Impl::runExecute() {
  closeResult();
  Connection::Impl& c = conn();
  unsigned type = 0;
  c.run([&](Firebird::ITransaction* tra) {
    detail::PreparedStatement* ps = &statement(tra);
    type = ps->type;
    if (type == isc_info_sql_stmt_commit || type == isc_info_sql_stmt_rollback) return;
    if (type == isc_info_sql_stmt_start_trans) {
      throw Error(QStringLiteral("Transactions are started through the connection"));
    }
    // A prepared statement can keep the tables it reads in use, so that
    // DROP or ALTER of them fails; schema changes also make their layouts
    // stale. Schema statements therefore run with the cache empty, and are
    // not kept themselves.
    std::unique_ptr<detail::PreparedStatement> schemaChange;
    if (ps->isDdl()) {
      // From here schemaChange owns the statement and keeps `ps` usable for the rest of the run.
      // `prepared` is cleared because the object is gone once the run ends.
      schemaChange = c.statements.take(ps->text);
      c.forgetSchema();
      prepared = nullptr;
    }
    detail::BlobAccess blobs{c.attachment.get(), tra, *c.status};
    detail::InputMessage in;
    buildInput(*ps, blobs, in);
    // A SELECT is run by opening its cursor and closing it again without fetching a row.
    if (ps->isSelect()) {
      detail::Handle<Firebird::IResultSet> rs(ps->statement->openCursor(
          c.status.get(), tra, in.metadata(), in.data(), ps->outMeta.get(), 0));
      rs->close(c.status.get());
      rs.giveUp();
    } else {
      // A statement that returns values needs an output message even though nobody reads it here.
      std::vector<unsigned char> out(ps->outLength);
      ps->statement->execute(c.status.get(), tra, in.metadata(), in.data(),
                             ps->returnsRows() ? ps->outMeta.get() : nullptr,
                             ps->returnsRows() ? out.data() : nullptr);
    }
    if (schemaChange) schemaChange->free(c.status.get());
  });
  // These end the transaction itself, so they go through the connection and outside the run that
  // was using it. Without a current transaction they do nothing.
  if (type == isc_info_sql_stmt_commit && c.transaction) owner->commit();
  if (type == isc_info_sql_stmt_rollback && c.transaction) owner->rollback();
}

void Query::Impl::requireActive() const {
  if (!active) throw Error(QStringLiteral("The query is not open"));
}

// Turns a field number, which follows the declared order, into a column number of the result.
// Pending cells, `assigned` and `holdsBytes` are all indexed by the latter.
int Query::Impl::fieldColumn(int field) const {
  if (field < 0 || field >= static_cast<int>(visible.size())) {
    throw Error(QStringLiteral("Field index %1 is out of range").arg(field));
  }
  return visible[static_cast<size_t>(field)];
}

int Query::Impl::findField(const QString& name) const {
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (fieldNames[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

// While inserting or editing, reads come from the pending row, so values just assigned are visible
// before the post. An empty result gives a default cell.
CellRef Query::Impl::cell(int c) const {
  if (state == State::Insert || state == State::Edit) return pending.cell(c, isBytes(c));
  if (rows.empty()) return {};
  return rows[static_cast<size_t>(current)].cell(c, isBytes(c));
}

// ---------------------------------------------------------------------------

Query::Query(Connection& connection) : d(std::make_unique<Impl>(connection)) {
  connection.impl().queries.push_back(d.get());
}

// The connection's list holds a plain pointer to the Impl, which must be removed before the Impl
// is destroyed. Once the connection is gone there is no list left to clean.
Query::~Query() {
  if (d->connection) {
    auto& list = d->connection->queries;
    list.erase(std::remove(list.begin(), list.end(), d.get()), list.end());
  }
}

Query::Impl& Query::impl() {
  return *d;
}
Connection& Query::connection() const {
  return *d->owner;
}

void Query::clearSql() {
  d->lines.clear();
  d->sqlChanged();
}

void Query::addSql(const QString& line) {
  d->lines << line;
  d->sqlChanged();
}

void Query::setSql(const QStringList& lines) {
  d->lines = lines;
  d->sqlChanged();
}

QStringList Query::sql() const {
  return d->lines;
}

// The result is closed because `declaredIndex` holds positions in the old list.
void Query::declareFields(const QList<FieldDef>& fields) {
  d->closeResult();
  d->declared = fields;
}

int Query::declaredSize(const QString& name) const {
  for (const FieldDef& def : d->declared) {
    if (def.name.compare(name, Qt::CaseInsensitive) == 0) return def.size;
  }
  return -1;
}

Parameter Query::param(int index) {
  return Parameter(this, index);
}

Parameter Query::param(const QString& name) {
  const int index = d->parameters().indexOf(name);
  if (index < 0) throw Error(QStringLiteral("Parameter %1 not found").arg(name));
  return Parameter(this, index);
}

int Query::paramCount() const {
  return static_cast<int>(d->parameters().names.size());
}

void Query::open() {
  d->runOpen();
}
void Query::execute() {
  d->runExecute();
}
void Query::close() {
  d->closeResult();
}
bool Query::isOpen() const {
  return d->active;
}

// A pending edit is posted first, since running the query again would discard it. The position is
// kept by number and not by key: from row 9, a new result of 5 rows leads to row 4.
void Query::refresh() {
  d->requireActive();
  d->checkBrowseMode();
  const int at = d->current;
  d->runOpen();
  if (!d->rows.empty()) d->current = std::min(at, static_cast<int>(d->rows.size()) - 1);
}

bool Query::eof() const {
  return !d->active || d->atEof;
}

// At the end `current` stays on the last row and only `atEof` changes, so it remains a valid
// index. An insert posted by this call puts the query on its new last row, and the step then
// reaches the end.
void Query::next() {
  d->requireActive();
  d->checkBrowseMode();
  if (d->current + 1 < static_cast<int>(d->rows.size())) {
    ++d->current;
  } else {
    d->atEof = true;
  }
}

void Query::first() {
  d->requireActive();
  d->checkBrowseMode();
  d->current = 0;
  d->atEof = d->rows.empty();
}

int Query::rowCount() const {
  return d->active ? static_cast<int>(d->rows.size()) : 0;
}

Field Query::field(const QString& name) {
  // A closed query has no field names, so the lookup fails there too, and the active flag decides
  // which error is given.
  const int f = d->findField(name);
  if (f < 0) {
    if (!d->active) throw Error(QStringLiteral("The query is not open"));
    throw Error(QStringLiteral("Field %1 not found").arg(name));
  }
  return Field(this, f);
}

Field Query::field(int index) {
  d->requireActive();
  // Called only for its range check; the result is not needed.
  d->fieldColumn(index);
  return Field(this, index);
}

int Query::fieldCount() const {
  return static_cast<int>(d->visible.size());
}

}  // namespace db
