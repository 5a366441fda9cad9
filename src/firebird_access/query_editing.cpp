/*
 * Lets the rows of an open query be changed through one pending row and writes that row to the
 * table on post. Insert and edit fill the pending row, assign changes its cells and marks them,
 * and posting turns the marked cells into an INSERT or UPDATE. The stored rows and the locate
 * indexes are touched only after the statement has succeeded. Moving, refreshing or starting
 * another insert posts a pending row by itself, while closing the query or cancelling discards it.
 */
#include "firebird_access/query.h"

#include "firebird_access/connection_impl.h"
#include "firebird_access/error.h"
#include "firebird_access/message.h"
#include "firebird_access/query_impl.h"
#include "firebird_access/rows_written.h"

#include <algorithm>

// Row editing on an open query: insert and edit states, and the INSERT or
// UPDATE a post sends.

namespace db {

using detail::CellRef;
using detail::Column;
using detail::Row;
using detail::RowBuilder;

namespace {

// Quoting keeps case and special characters of a name, and an inner quote is doubled: a"b becomes
// "a""b".
QString quoted(const QString& identifier) {
  QString q = identifier;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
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
      // Decimals travel as text because a double carries only 53 significant bits and could lose
      // digits of a long number.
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
      // A binary blob is passed on as bytes; a text blob continues into the text case below.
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
  // The scale has to match as well, because the same stored integer means different values: 150 is
  // 1.50 with two decimals but 0.0150 with four.
  const bool alike = source.sqlType == target.sqlType && source.scale == target.scale &&
                     source.type == target.type;
  // A null needs no conversion, whatever the two types are.
  if (alike || cell.null) return cells.set(index, cell, target.holdsBytes());
  // Between two columns that store bytes the content is copied unchanged, even where their SQL
  // types differ.
  if (source.holdsBytes() && target.holdsBytes()) return cells.set(index, cell, true);
  detail::assignValue(target, QStringLiteral("field ") + source.name, variantOf(source, cell, ctx),
                      cells, index, ctx);
}

}  // namespace

// Despite its name this does not merely test the state: it posts whatever is pending. If the post
// throws, the state stays Insert or Edit, so the assigned values are kept and the caller's next
// step does not happen.
void Query::Impl::checkBrowseMode() {
  if (state == State::Insert || state == State::Edit) {
    if (state == State::Insert) {
      postInsert();
    } else {
      postUpdate();
    }
  }
}

// Changes only the pending row, and nothing reaches the server until the post. The field number is
// turned into a column number first, since the pending cells and marks are kept per column.
void Query::Impl::assign(int field, const QVariant& value) {
  requireActive();
  const int c = fieldColumn(field);
  if (state != State::Insert && state != State::Edit) {
    throw Error(QStringLiteral("Field %1 cannot be set: the query is not in insert or edit state")
                    .arg(fieldNames[static_cast<size_t>(field)]));
  }
  // Columns without a declared field have -1 here and are not subject to the read-only flag.
  const int def = declaredIndex[static_cast<size_t>(c)];
  if (def >= 0 && declared[def].readOnly) {
    throw Error(QStringLiteral("Field %1 is read-only").arg(declared[def].name));
  }
  detail::assignValue(column(c), QStringLiteral("field ") + fieldNames[static_cast<size_t>(field)],
                      value, pending, c, conn().valueContext());
  // Marked after the conversion, so a value that is refused with an error does not mark the
  // column.
  assigned[static_cast<size_t>(c)] = 1;
}

// Finds the one table the columns come from. Computed columns have no relation or field name and
// are passed over, so a query for A and A + 1 of one table is accepted, while a join showing
// columns of two tables is not.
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

// Returns the column numbers that identify a row. Declared key fields take precedence, and the
// primary key from the catalog is consulted only when there are none.
std::vector<int> Query::Impl::keyColumns(const QString& table) {
  std::vector<int> keys;
  for (qsizetype k = 0; k < declared.size(); ++k) {
    if (!declared[k].key) continue;
    const int f = findField(declared[k].name);
    if (f >= 0) keys.push_back(visible[static_cast<size_t>(f)]);
  }
  if (!keys.empty()) return keys;
  for (const QString& name : conn().catalog.primaryKey(*owner, table)) {
    int found = -1;
    for (int i = 0; i < columnCount() && found < 0; ++i) {
      if (column(i).relation == table && column(i).field == name) found = i;
    }
    // Every part of a composite key is required, because the remaining parts alone could match
    // several rows.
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
        // With two changed columns and one key, markers 0 and 1 take pending cells and marker 2
        // takes the first of `oldColumns`. An insert has no old columns, so all its markers stay
        // in the first branch and the null `old` is not touched.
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

// Sends the assigned columns and reads the table's columns back, so defaults and generated keys
// show up in the new row. The row joins the result only after the run has returned.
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
    // A table column selected twice, perhaps under an alias, is named once in each list.
    if (std::find(returned.begin(), returned.end(), i) == returned.end() &&
        !returnNames.contains(quoted(col.field))) {
      returned.push_back(i);
      returnNames << quoted(col.field);
    }
    // Unassigned columns are left out rather than sent as null, since an explicit null would keep
    // the column's default from applying.
    if (assigned[static_cast<size_t>(i)] && !insertNames.contains(quoted(col.field))) {
      inserted.push_back(i);
      insertNames << quoted(col.field);
    }
  }
  QString sql = QStringLiteral("INSERT INTO ") + quoted(table);
  // With nothing assigned there would be an empty column list, which is not valid SQL.
  if (inserted.empty()) {
    sql += QStringLiteral(" DEFAULT VALUES");
  } else {
    QStringList marks;
    for (size_t i = 0; i < inserted.size(); ++i) marks << QStringLiteral("?");
    sql += QStringLiteral(" (") + insertNames.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  // The names follow the order of `returned`, so output k belongs to column returned[k] when the
  // values are read back below.
  sql += QStringLiteral(" RETURNING ") + returnNames.join(QStringLiteral(", "));

  c.run([&](Firebird::ITransaction* tra) {
    detail::PreparedStatement& ps = c.prepare(sql, tra);
    detail::BlobAccess blobs{c.attachment.get(), tra, *c.status};
    const detail::ValueContext ctx = c.valueContext();
    detail::InputMessage in;
    buildEditInput(ps, blobs, in, inserted);
    std::vector<unsigned char> out(ps.outLength);
    ps.statement->execute(c.status.get(), tra, in.metadata(), in.data(), ps.outMeta.get(),
                          out.data());
    detail::countRowsWritten(1);
    // The values are read into a builder of their own first, because an output column of this
    // statement may be stored differently from the query's column; copyCell then converts where
    // needed.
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
  // The new row goes to the end wherever the query stood before and becomes the current one. It is
  // indexed after being added because indexRow takes only a row number.
  rows.push_back(Row::from(pending, [this](int i) { return isBytes(i); }));
  current = static_cast<int>(rows.size()) - 1;
  atEof = false;
  state = State::Browse;
  indexRow(current);
}

// Sends only the columns whose value really changed and finds the row by the key values it had
// before the edit. The stored row is replaced once the server has confirmed the update.
void Query::Impl::postUpdate() {
  Connection::Impl& c = conn();
  const QString table = editTable();
  const Row& old = rows[static_cast<size_t>(editRow)];
  std::vector<int> changed;
  QStringList sets;
  for (int i = 0; i < columnCount(); ++i) {
    const Column& col = column(i);
    if (!assigned[static_cast<size_t>(i)] || col.relation != table || col.field.isEmpty()) continue;
    // Assigning a value equal to the old one does not count as a change, so writing 5 over 5
    // leaves the column out of the UPDATE.
    if (detail::sameCell(col, old.cell(i, isBytes(i)), pending.cell(i, isBytes(i))) &&
        old.cell(i, isBytes(i)).bytes == pending.cell(i, isBytes(i)).bytes) {
      continue;
    }
    changed.push_back(i);
    sets << quoted(col.field) + QStringLiteral(" = ?");
  }
  // Keys are looked up only after this exit, so an edit that changes nothing ends quietly even for
  // a table without a key.
  if (changed.empty()) {
    state = State::Browse;
    return;
  }
  const std::vector<int> keys = keyColumns(table);
  std::vector<int> keyMarkers;
  QStringList where;
  for (int k : keys) {
    // In SQL a comparison with null is never true, so a null key part is written as IS NULL and
    // takes no marker. Keys A = 7 and B null give "A" = ? AND "B" IS NULL, with only A in
    // `keyMarkers`.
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
    detail::BlobAccess blobs{c.attachment.get(), tra, *c.status};
    detail::InputMessage in;
    // The key cells come from the old row, because the edit may have changed the key itself.
    buildEditInput(ps, blobs, in, changed, &old, keyMarkers);
    ps.statement->execute(c.status.get(), tra, in.metadata(), in.data(), nullptr, nullptr);
    const ISC_UINT64 updated = ps.statement->getAffectedRecords(c.status.get());
    // Throwing inside the run leaves the stored row as it was and the query in edit state.
    if (updated == 0) {
      throw Error(QStringLiteral("The row to update was not found in table %1: it was changed "
                                 "or deleted meanwhile")
                      .arg(table));
    }
    detail::countRowsWritten(static_cast<qint64>(updated));
  });
  // The order matters: unindexRow gets only the row number, so it must run while the row still
  // holds the values it was indexed under. The new values are indexed after the replacement.
  unindexRow(editRow);
  rows[static_cast<size_t>(editRow)] = Row::from(pending, [this](int i) { return isBytes(i); });
  indexRow(editRow);
  current = editRow;
  state = State::Browse;
}

Query::State Query::state() const {
  return d->state;
}

// An earlier pending row is posted before the builder is reset, or its values would be lost. The
// new row is not part of `rows` until the post, so rowCount does not include it.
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

// Copies the current row into the pending one, leaving the stored row as the old version for
// comparison and keys. A second call during an insert or edit does nothing and so keeps the values
// already assigned.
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

// With nothing pending this has no effect beyond requiring an open query.
void Query::post() {
  d->requireActive();
  d->checkBrowseMode();
}

// Nothing has to be restored: the stored rows were not touched and `current` did not move, so
// leaving the state is enough to read the former row again.
void Query::cancel() {
  if (d->state == State::Insert || d->state == State::Edit) d->state = State::Browse;
}

}  // namespace db
