/*
 * Finds a row by column values through hash indexes that are built the first time a column set is
 * asked for and reused afterwards. locate turns the wanted values into cells of the same storage
 * form as the rows, hashes them the way rowHash does, and confirms each candidate cell by cell
 * because different values can share a hash. unindexRow recomputes the hash from the stored row,
 * so it has to run while the row still holds the cells it was indexed with; indexRow runs once the
 * new cells are in place.
 */
#include "firebird_access/query.h"

#include "firebird_access/error.h"
#include "firebird_access/query_impl.h"

// Locate: finding a row by the values of some of its columns, through a hash
// index per column set that posts keep current.

namespace db {

using detail::Row;
using detail::RowBuilder;

namespace {

constexpr size_t combine(size_t seed, size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

// Folds the cells in index.columns order, starting from 0. locate repeats this computation on its
// probe, so a change to the seed, order or cell hash must be made in both places.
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
        // The erased iterator is no longer valid, and a row has one entry per index, so the loop
        // must stop here.
        break;
      }
    }
  }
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
    // The key is made of column numbers in the order given: columns 2 and 0 give "2;0", and the
    // reverse order gets a separate index "0;2".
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
    // Rows with equal hashes come in no useful order, so the lowest matching row number is kept
    // and higher ones skip the comparison.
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
  // On failure the current row and the end flag stay as they were.
  if (best < 0) return false;
  d->current = best;
  d->atEof = false;
  return true;
}

}  // namespace db
