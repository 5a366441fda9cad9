#include "firebird_access/query.h"

#include "firebird_access/connection_impl.h"
#include "firebird_access/error.h"
#include "firebird_access/message.h"
#include "firebird_access/query_impl.h"

#include <ibase.h>

#include <algorithm>

namespace db {

using detail::CellRef;
using detail::Column;
using detail::Row;
using detail::RowBuilder;

namespace {

QString quoted(const QString& identifier) {
  QString q = identifier;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

enum class Family { Number, Temporal, Text };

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

// A stored cell as the value of the matching Qt type, for moving it into a
// column of another type.
QVariant variantOf(const Column& c, const CellRef& cell, const detail::ValueContext& ctx) {
  if (cell.null) return {};
  switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
      return QVariant::fromValue<qint64>(cell.i64());
    case FieldType::Numeric:
      return detail::textOf(c, cell, ctx);
    case FieldType::Float:
    case FieldType::Double:
      return cell.f64();
    case FieldType::Date:
      return detail::dateOf(c, c.name, cell, ctx);
    case FieldType::Time:
      return detail::timeOf(c, c.name, cell, ctx);
    case FieldType::DateTime:
      return detail::dateTimeOf(c, c.name, cell, ctx);
    case FieldType::Boolean:
      return cell.raw != 0;
    case FieldType::Blob:
      if (!c.isTextBlob()) return detail::bytesOf(c, cell, ctx);
      [[fallthrough]];
    case FieldType::FixedText:
    case FieldType::Text:
      return detail::textOf(c, cell, ctx);
  }
  return {};
}

// Puts `cell` of column `source` into `cells[index]` in the storage form of
// `target`: as it is when both store alike, converted otherwise.
void copyCell(const Column& source, const CellRef& cell, const Column& target, RowBuilder& cells,
              int index, const detail::ValueContext& ctx) {
  const bool alike = source.sqlType == target.sqlType && source.scale == target.scale &&
                     source.type == target.type;
  if (alike || cell.null) return cells.set(index, cell, target.holdsBytes());
  if (source.holdsBytes() && target.holdsBytes()) return cells.set(index, cell, true);
  detail::assignValue(target, QStringLiteral("field ") + source.name, variantOf(source, cell, ctx),
                      cells, index, ctx);
}

constexpr size_t combine(size_t seed, size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

Query::Impl::Impl(Connection& c) : owner(&c), connection(&c.impl()) {}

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

const detail::ParameterizedSql& Query::Impl::parameters() {
  if (!parsed) {
    parsed = std::make_shared<const detail::ParameterizedSql>(detail::parseParameters(sqlText()));
  }
  return *parsed;
}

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
  if (values.size() < static_cast<size_t>(count)) values.resize(static_cast<size_t>(count));
  values[static_cast<size_t>(index)] = value;
}

detail::PreparedStatement& Query::Impl::statement(Firebird::ITransaction* tra) {
  Connection::Impl& c = conn();
  if (prepared && preparedGeneration == c.statements.generation()) return *prepared;
  parameters();
  prepared = &c.prepare(sqlText(), tra, parsed);
  preparedGeneration = c.statements.generation();
  return *prepared;
}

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

void Query::Impl::fetch(detail::PreparedStatement& ps, Firebird::ITransaction* tra,
                        detail::InputMessage& in, std::vector<Row>& out) {
  Connection::Impl& c = conn();
  detail::Status& st = *c.status;
  detail::BlobAccess blobs{c.attachment, tra, st};
  const std::vector<Column>& cols = *ps.outputs;
  const int n = static_cast<int>(cols.size());
  auto bytes = [&cols](int i) { return cols[static_cast<size_t>(i)].holdsBytes(); };
  std::vector<unsigned char> buffer(ps.outLength);
  RowBuilder b;
  if (ps.isSelect()) {
    Firebird::IResultSet* rs =
        ps.statement->openCursor(&st, tra, in.metadata(), in.data(), ps.outMeta, 0);
    try {
      while (rs->fetchNext(&st, buffer.data()) == Firebird::IStatus::RESULT_OK) {
        b.reset(n);
        for (int i = 0; i < n; ++i) {
          detail::readCell(cols[static_cast<size_t>(i)], buffer.data(), b, i, blobs);
        }
        out.push_back(Row::from(b, bytes));
      }
      rs->close(&st);
    } catch (...) {
      rs->release();
      throw;
    }
    return;
  }
  ps.statement->execute(&st, tra, in.metadata(), in.data(), ps.outMeta, buffer.data());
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
        const size_t p = marker < static_cast<int>(markers.size())
                             ? static_cast<size_t>(markers[static_cast<size_t>(marker)])
                             : static_cast<size_t>(marker);
        detail::assignValue(target, target.name, p < values.size() ? values[p] : QVariant(), cells,
                            marker, ctx);
      },
      blobs, *c.status);
}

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
    detail::BlobAccess blobs{c.attachment, tra, *c.status};
    detail::InputMessage in;
    buildInput(ps, blobs, in);
    fetch(ps, tra, in, fetched);
    shape = ps.outputs;
  });
  columns = std::move(shape);
  rows = std::move(fetched);
  holdsBytes.resize(columns->size());
  for (size_t i = 0; i < columns->size(); ++i) holdsBytes[i] = (*columns)[i].holdsBytes();
  bindFields();
  active = true;
  state = State::Browse;
  current = 0;
  atEof = rows.empty();
}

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
      closeResult();
      throw Error(QStringLiteral("Field %1 not found in the result of the query").arg(name));
    }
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
      schemaChange = c.statements.take(ps->text);
      c.clearStatements();
      c.primaryKeys.clear();
      prepared = nullptr;
    }
    detail::BlobAccess blobs{c.attachment, tra, *c.status};
    detail::InputMessage in;
    buildInput(*ps, blobs, in);
    if (ps->isSelect()) {
      Firebird::IResultSet* rs =
          ps->statement->openCursor(c.status.get(), tra, in.metadata(), in.data(), ps->outMeta, 0);
      try {
        rs->close(c.status.get());
      } catch (...) {
        rs->release();
        throw;
      }
    } else {
      std::vector<unsigned char> out(ps->outLength);
      ps->statement->execute(c.status.get(), tra, in.metadata(), in.data(),
                             ps->returnsRows() ? ps->outMeta : nullptr,
                             ps->returnsRows() ? out.data() : nullptr);
    }
    if (schemaChange) schemaChange->release(c.status.get());
  });
  if (type == isc_info_sql_stmt_commit && c.transaction) owner->commit();
  if (type == isc_info_sql_stmt_rollback && c.transaction) owner->rollback();
}

void Query::Impl::requireActive() const {
  if (!active) throw Error(QStringLiteral("The query is not open"));
}

void Query::Impl::checkBrowseMode() {
  if (state == State::Insert || state == State::Edit) {
    if (state == State::Insert) {
      postInsert();
    } else {
      postUpdate();
    }
  }
}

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

CellRef Query::Impl::cell(int c) const {
  if (state == State::Insert || state == State::Edit) return pending.cell(c, isBytes(c));
  if (rows.empty()) return {};
  return rows[static_cast<size_t>(current)].cell(c, isBytes(c));
}

void Query::Impl::assign(int field, const QVariant& value) {
  requireActive();
  const int c = fieldColumn(field);
  if (state != State::Insert && state != State::Edit) {
    throw Error(QStringLiteral("Field %1 cannot be set: the query is not in insert or edit state")
                    .arg(fieldNames[static_cast<size_t>(field)]));
  }
  const int def = declaredIndex[static_cast<size_t>(c)];
  if (def >= 0 && declared[def].readOnly) {
    throw Error(QStringLiteral("Field %1 is read-only").arg(declared[def].name));
  }
  detail::assignValue(column(c), QStringLiteral("field ") + fieldNames[static_cast<size_t>(field)],
                      value, pending, c, conn().valueContext());
  assigned[static_cast<size_t>(c)] = 1;
}

QString Query::Impl::editTable() const {
  QString table;
  for (const Column& col : *columns) {
    if (col.relation.isEmpty() || col.field.isEmpty()) continue;
    if (table.isEmpty()) {
      table = col.relation;
    } else if (table != col.relation) {
      throw Error(QStringLiteral(
          "Rows of this query cannot be written: its columns come from more than one table"));
    }
  }
  if (table.isEmpty()) {
    throw Error(QStringLiteral("Rows of this query cannot be written: it reads no table"));
  }
  return table;
}

std::vector<int> Query::Impl::keyColumns(const QString& table) {
  std::vector<int> keys;
  for (qsizetype k = 0; k < declared.size(); ++k) {
    if (!declared[k].key) continue;
    const int f = findField(declared[k].name);
    if (f >= 0) keys.push_back(visible[static_cast<size_t>(f)]);
  }
  if (!keys.empty()) return keys;
  Connection::Impl& c = conn();
  if (!c.primaryKeys.contains(table)) {
    Query q(*owner);
    q.setSql({QStringLiteral("select trim(s.rdb$field_name) from rdb$relation_constraints rc"),
              QStringLiteral("join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name"),
              QStringLiteral("where rc.rdb$constraint_type = 'PRIMARY KEY'"),
              QStringLiteral("and rc.rdb$relation_name = ?"),
              QStringLiteral("order by s.rdb$field_position")});
    q.param(0).setText(table);
    q.open();
    QStringList names;
    for (; !q.eof(); q.next()) names << q.field(0).asText().trimmed();
    c.primaryKeys.insert(table, names);
  }
  for (const QString& name : c.primaryKeys.value(table)) {
    int found = -1;
    for (int i = 0; i < columnCount() && found < 0; ++i) {
      if (column(i).relation == table && column(i).field == name) found = i;
    }
    if (found < 0) {
      throw Error(QStringLiteral("Rows of table %1 cannot be updated: the query lacks its key "
                                 "column %2")
                      .arg(table, name));
    }
    keys.push_back(found);
  }
  if (keys.empty()) {
    throw Error(QStringLiteral("Rows of table %1 cannot be updated: it has no primary key and "
                               "the query declares no key fields")
                    .arg(table));
  }
  return keys;
}

// The input of an insert or update: its markers take first the pending cells
// of `newColumns`, then the cells of `oldColumns` in `old`, each converted to
// the marker's type where the column's differs.
void Query::Impl::buildEditInput(detail::PreparedStatement& ps, detail::BlobAccess& blobs,
                                 detail::InputMessage& in, const std::vector<int>& newColumns,
                                 const Row* old, const std::vector<int>& oldColumns) {
  Connection::Impl& c = conn();
  const detail::ValueContext ctx = c.valueContext();
  in.build(
      ps,
      [&](int marker, const Column& target, RowBuilder& cells) {
        const auto m = static_cast<size_t>(marker);
        if (m < newColumns.size()) {
          const int col = newColumns[m];
          copyCell(column(col), pending.cell(col, isBytes(col)), target, cells, marker, ctx);
        } else {
          const int col = oldColumns[m - newColumns.size()];
          copyCell(column(col), old->cell(col, isBytes(col)), target, cells, marker, ctx);
        }
      },
      blobs, *c.status);
}

void Query::Impl::postInsert() {
  Connection::Impl& c = conn();
  const QString table = editTable();
  std::vector<int> inserted;
  std::vector<int> returned;
  QStringList insertNames;
  QStringList returnNames;
  for (int i = 0; i < columnCount(); ++i) {
    const Column& col = column(i);
    if (col.relation != table || col.field.isEmpty()) continue;
    if (std::find(returned.begin(), returned.end(), i) == returned.end() &&
        !returnNames.contains(quoted(col.field))) {
      returned.push_back(i);
      returnNames << quoted(col.field);
    }
    if (assigned[static_cast<size_t>(i)] && !insertNames.contains(quoted(col.field))) {
      inserted.push_back(i);
      insertNames << quoted(col.field);
    }
  }
  QString sql = QStringLiteral("INSERT INTO ") + quoted(table);
  if (inserted.empty()) {
    sql += QStringLiteral(" DEFAULT VALUES");
  } else {
    QStringList marks;
    for (size_t i = 0; i < inserted.size(); ++i) marks << QStringLiteral("?");
    sql += QStringLiteral(" (") + insertNames.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  sql += QStringLiteral(" RETURNING ") + returnNames.join(QStringLiteral(", "));

  c.run([&](Firebird::ITransaction* tra) {
    detail::PreparedStatement& ps = c.prepare(sql, tra);
    detail::BlobAccess blobs{c.attachment, tra, *c.status};
    const detail::ValueContext ctx = c.valueContext();
    detail::InputMessage in;
    buildEditInput(ps, blobs, in, inserted);
    std::vector<unsigned char> out(ps.outLength);
    ps.statement->execute(c.status.get(), tra, in.metadata(), in.data(), ps.outMeta, out.data());
    RowBuilder back;
    back.reset(static_cast<int>(returned.size()));
    for (size_t k = 0; k < returned.size(); ++k) {
      const Column& got = (*ps.outputs)[k];
      detail::readCell(got, out.data(), back, static_cast<int>(k), blobs);
      const int col = returned[k];
      copyCell(got, back.cell(static_cast<int>(k), got.holdsBytes()), column(col), pending, col,
               ctx);
    }
  });
  rows.push_back(Row::from(pending, [this](int i) { return isBytes(i); }));
  current = static_cast<int>(rows.size()) - 1;
  atEof = false;
  state = State::Browse;
  indexRow(current);
}

void Query::Impl::postUpdate() {
  Connection::Impl& c = conn();
  const QString table = editTable();
  const Row& old = rows[static_cast<size_t>(editRow)];
  std::vector<int> changed;
  QStringList sets;
  for (int i = 0; i < columnCount(); ++i) {
    const Column& col = column(i);
    if (!assigned[static_cast<size_t>(i)] || col.relation != table || col.field.isEmpty()) continue;
    if (detail::sameCell(col, old.cell(i, isBytes(i)), pending.cell(i, isBytes(i))) &&
        old.cell(i, isBytes(i)).bytes == pending.cell(i, isBytes(i)).bytes) {
      continue;
    }
    changed.push_back(i);
    sets << quoted(col.field) + QStringLiteral(" = ?");
  }
  if (changed.empty()) {
    state = State::Browse;
    return;
  }
  const std::vector<int> keys = keyColumns(table);
  std::vector<int> keyMarkers;
  QStringList where;
  for (int k : keys) {
    if (old.isNull(k)) {
      where << quoted(column(k).field) + QStringLiteral(" IS NULL");
    } else {
      where << quoted(column(k).field) + QStringLiteral(" = ?");
      keyMarkers.push_back(k);
    }
  }
  const QString sql = QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                      where.join(QStringLiteral(" AND "));
  c.run([&](Firebird::ITransaction* tra) {
    detail::PreparedStatement& ps = c.prepare(sql, tra);
    detail::BlobAccess blobs{c.attachment, tra, *c.status};
    detail::InputMessage in;
    buildEditInput(ps, blobs, in, changed, &old, keyMarkers);
    ps.statement->execute(c.status.get(), tra, in.metadata(), in.data(), nullptr, nullptr);
    if (ps.statement->getAffectedRecords(c.status.get()) == 0) {
      throw Error(QStringLiteral("The row to update was not found in table %1: it was changed "
                                 "or deleted meanwhile")
                      .arg(table));
    }
  });
  unindexRow(editRow);
  rows[static_cast<size_t>(editRow)] = Row::from(pending, [this](int i) { return isBytes(i); });
  indexRow(editRow);
  current = editRow;
  state = State::Browse;
}

size_t Query::Impl::rowHash(const LocateIndex& index, int row) const {
  size_t h = 0;
  const Row& r = rows[static_cast<size_t>(row)];
  for (int col : index.columns)
    h = combine(h, detail::hashCell(column(col), r.cell(col, isBytes(col))));
  return h;
}

void Query::Impl::indexRow(int row) {
  for (auto& [key, index] : indexes) index.rows.emplace(rowHash(index, row), row);
}

void Query::Impl::unindexRow(int row) {
  for (auto& [key, index] : indexes) {
    auto range = index.rows.equal_range(rowHash(index, row));
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == row) {
        index.rows.erase(it);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------

Query::Query(Connection& connection) : d(std::make_unique<Impl>(connection)) {
  connection.impl().queries.push_back(d.get());
}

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

void Query::declareFields(const QList<FieldDef>& fields) {
  d->closeResult();
  d->declared = fields;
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
  const int f = d->findField(name);
  if (f < 0) {
    if (!d->active) throw Error(QStringLiteral("The query is not open"));
    throw Error(QStringLiteral("Field %1 not found").arg(name));
  }
  return Field(this, f);
}

Field Query::field(int index) {
  d->requireActive();
  d->fieldColumn(index);
  return Field(this, index);
}

int Query::fieldCount() const {
  return static_cast<int>(d->visible.size());
}

bool Query::locate(const QString& columnList, const QVariantList& values) {
  d->requireActive();
  d->checkBrowseMode();
  const QStringList names = columnList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  if (names.size() != values.size()) {
    throw Error(QStringLiteral("Locate on %1 got %2 values").arg(columnList).arg(values.size()));
  }
  std::vector<int> cols;
  QStringList keyParts;
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    const int f = d->findField(name);
    if (f < 0) throw Error(QStringLiteral("Field %1 not found").arg(name));
    cols.push_back(d->visible[static_cast<size_t>(f)]);
    keyParts << QString::number(cols.back());
  }
  RowBuilder probe;
  probe.reset(static_cast<int>(cols.size()));
  try {
    const detail::ValueContext ctx = d->conn().valueContext();
    for (size_t k = 0; k < cols.size(); ++k) {
      detail::assignValue(d->column(cols[k]), names[static_cast<qsizetype>(k)],
                          values[static_cast<qsizetype>(k)], probe, static_cast<int>(k), ctx);
    }
  } catch (const Error&) {
    return false;  // a value the column cannot hold matches no row
  }
  const QString key = keyParts.join(QLatin1Char(';'));
  auto found = d->indexes.find(key);
  if (found == d->indexes.end()) {
    Impl::LocateIndex index;
    index.columns = cols;
    index.rows.reserve(d->rows.size());
    found = d->indexes.emplace(key, std::move(index)).first;
    for (int r = 0; r < static_cast<int>(d->rows.size()); ++r) {
      found->second.rows.emplace(d->rowHash(found->second, r), r);
    }
  }
  size_t h = 0;
  for (size_t k = 0; k < cols.size(); ++k) {
    h = combine(h, detail::hashCell(d->column(cols[k]),
                                    probe.cell(static_cast<int>(k), d->isBytes(cols[k]))));
  }
  int best = -1;
  auto range = found->second.rows.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    const int r = it->second;
    if (best >= 0 && r > best) continue;
    const Row& row = d->rows[static_cast<size_t>(r)];
    bool same = true;
    for (size_t k = 0; k < cols.size() && same; ++k) {
      const int col = cols[k];
      same = detail::sameCell(d->column(col), row.cell(col, d->isBytes(col)),
                              probe.cell(static_cast<int>(k), d->isBytes(col)));
    }
    if (same) best = r;
  }
  if (best < 0) return false;
  d->current = best;
  d->atEof = false;
  return true;
}

Query::State Query::state() const {
  return d->state;
}

void Query::insert() {
  d->requireActive();
  d->checkBrowseMode();
  d->pending.reset(d->columnCount());
  d->assigned.assign(static_cast<size_t>(d->columnCount()), 0);
  d->editRow = -1;
  d->state = State::Insert;
}

void Query::append() {
  insert();
}

void Query::edit() {
  d->requireActive();
  if (d->state == State::Insert || d->state == State::Edit) return;
  if (d->rows.empty()) throw Error(QStringLiteral("There is no row to edit"));
  d->rows[static_cast<size_t>(d->current)].copyTo(d->pending,
                                                  [this](int i) { return d->isBytes(i); });
  d->assigned.assign(static_cast<size_t>(d->columnCount()), 0);
  d->editRow = d->current;
  d->state = State::Edit;
}

void Query::post() {
  d->requireActive();
  d->checkBrowseMode();
}

void Query::cancel() {
  if (d->state == State::Insert || d->state == State::Edit) d->state = State::Browse;
}

}  // namespace db
