/*
 * Queues rows as typed values and writes them in few requests, packing rows of one kind into the
 * text parameters of a prepared block. Queuing finds or prepares the row's Shape, converts the
 * values against its column types and, where possible, builds the row's packed text; the values
 * are kept beside it for a single statement. Flushing takes the whole queue, groups it by Shape
 * and fills packs, falling back to single statements in queue order when a request fails. Queued
 * rows point into the cache of shapes, which lives as long as the writer, and a row's place is
 * valid only until the queue is flushed or discarded.
 */
#include "firebird_access/batch_writer.h"

#include "firebird_access/batch_statements.h"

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

// The first well-formed batch_writes entry decides, and later ones are not looked at. Case and
// blanks around name and value do not matter, so " Batch_Writes = OFF " turns packs off, while any
// value other than "off" leaves them on. An entry without exactly one '=' is passed over.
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

// Tells whether packedText has a form for the column's type. One column that fails this leaves its
// whole kind without a pack statement, so a type added here needs its case in packedText too.
bool packable(const Column& c) {
  switch (c.sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      // scaledText only places a decimal point for a negative scale; with a positive one it would
      // print the bare digits and lose the factor.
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
  // Negating in unsigned arithmetic keeps the smallest 64-bit integer correct, whose magnitude
  // does not fit the signed type.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (scale < 0) {
    const auto fraction = static_cast<size_t>(-scale);
    // Pads so that at least one digit stands before the point. For -5 at scale -2, "5" becomes
    // "005", then "0.05", and the sign makes it "-0.05".
    if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
    digits.insert(digits.size() - fraction, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

std::optional<std::string> dateText(std::int64_t julianDay) {
  const QDate d = QDate::fromJulianDay(julianDay);
  // Only years 1 to 9999 fit the four-digit form; a row with another date has no packed text and
  // goes as a single statement.
  if (!d.isValid() || d.year() < 1 || d.year() > 9999) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
  return text;
}

// The units are ten-thousandths of a second since midnight: 452965000 gives 12 hours, 34 minutes,
// 56 seconds and 5000 units, written "12:34:56.5000". A count outside one day has no text.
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
  // Zero must leave here: its mantissa would stay even for good and the halving loop below would
  // not end.
  if (value == 0) return std::string("0 0");
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  // The fraction holds at most 53 significant bits, so scaling it by 2^53 gives a whole number and
  // the cast loses nothing.
  auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  // Halving until odd gives the shortest form without changing the value. For 6.0 the fraction is
  // 0.75 and the exponent 3, so the mantissa starts at 3 * 2^51 with exponent -50, and 51 halvings
  // leave "3 1", that is 3 * 2^1.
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
      // Narrowing can turn a tiny negative double into a negative zero, which doubleText refuses,
      // so that row goes alone.
      return doubleText(static_cast<double>(static_cast<float>(cell.f64())));
    case SQL_DOUBLE:
      return doubleText(cell.f64());
    case SQL_TYPE_DATE:
      return dateText(cell.i64());
    case SQL_TYPE_TIME:
      return timeText(cell.i64());
    case SQL_TIMESTAMP: {
      // Division and remainder truncate toward zero, so a negative count would not split into a
      // day and a time within it.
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

// The tag is the first byte of a packed value. Text in a character set numbered above 1 is told
// apart from the plain kinds, which include text with a lower number; floating columns have their
// own tag for the mantissa and exponent form.
int tagOf(const Column& c) {
  if (c.sqlType == SQL_FLOAT || c.sqlType == SQL_DOUBLE) return kTagFloating;
  if ((c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) && c.charSet > 1) return kTagText;
  return kTagPlain;
}

}  // namespace

// One row waiting to be sent. The shape pointer stays valid while the map grows, because the map
// holds each Shape through a unique_ptr.
struct Queued {
  const Shape* shape = nullptr;
  QVariantList values;                // values, then the non-null keys
  std::optional<std::string> packed;  // the row in its pack; none: it goes alone
};

// The writer's state. The connection is held by reference and must outlive it. Shapes are kept
// across flushes, so a kind is described once per writer.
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

// Finds the kind by a signature of everything that shapes its statement, and prepares it on first
// use. Column order counts: the same columns in another order are another kind. Updating X in T by
// A = 1 and B null gives "U|T|X|A|B|".
const Shape& BatchWriter::Impl::shapeOf(const QString& table, bool isUpdate,
                                        const QList<ColumnValue>& values,
                                        const QList<ColumnValue>& keys, const QStringList& unique) {
  if (values.isEmpty()) throw Error(QStringLiteral("A row to write needs at least one column"));
  QStringList valueColumns, keyColumns, nullKeyColumns;
  for (const ColumnValue& v : values) valueColumns << v.column;
  // Null keys go in a list of their own since they take no marker: enqueue leaves their values
  // out, and both sides must agree on that.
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
  // Stored only after prepareShape has succeeded, so a failed prepare is not cached and the next
  // row of the kind tries again.
  return *(shapes[signature] = std::move(shape));
}

// Builds the kind's statements and learns the column types from one prepare. In row-by-row mode no
// pack statement is made, so packSql stays empty and convert gives its rows no packed text.
void BatchWriter::Impl::prepareShape(Shape& s) {
  Connection::Impl& c = conn();
  s.singleSql = singleRowStatement(s);
  if (rowByRow) {
    c.run([&](Firebird::ITransaction* tra) { s.inputs = c.prepare(s.singleSql, tra).inputs; });
  } else {
    // The variables the pack's rows are read into are parameters typed as the
    // columns, always sent null: the server describes them as it describes
    // the single statement's markers, so the one prepare tells the columns'
    // types too.
    const QString packSql =
        packStatement(s, 32765 / c.charset->maxBytesPerChar(), c.settings.characterSet);
    c.run([&](Firebird::ITransaction* tra) {
      const std::vector<Column>& inputs = c.prepare(packSql, tra).inputs;
      // The first kPackParts inputs are the parts themselves. Dropping them lines s.inputs[i] up
      // with marker i of the single statement, the index that convert and markerColumn use.
      s.inputs.assign(inputs.begin() + kPackParts, inputs.end());
    });
    if (std::all_of(s.inputs.begin(), s.inputs.end(), packable)) s.packSql = packSql;
  }
  // The guard exists only inside a block: the single statement of such a
  // row is a block of its one statement.
  if (!s.uniqueColumns.isEmpty()) s.singleSql = guardedSingleStatement(s, c.settings.characterSet);
}

// Checks every value against its column and builds the row's packed text along the way. A null is
// its tag alone; any other value is a tag, two length bytes with the high one first, and the text.
// A text of 300 bytes has length bytes 1 and 44, and "AB" takes five bytes in all.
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
    // The loop goes on without a pack so that the remaining values are still converted, and a bad
    // one fails while queuing, not at flush.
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
  // A row is not split between parts, so its whole text has to fit into one; the flush relies on
  // this.
  if (packed && static_cast<qsizetype>(packed->size()) > kPartBytes) packed.reset();
  return packed;
}

// The values follow the order of the statement's markers: columns first, then the keys that are
// not null. Conversion comes before the push, so a value that throws leaves the queue as it was.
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

// Converts the row again from its kept values, since the packed text may be absent. The request is
// counted before it runs, so failed and repeated ones count too.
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
    // Only an update has to find its row; a guarded insert may rightly write nothing.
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
            // All parts are sent, and those the rows did not reach are empty strings, not nulls.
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
    // The length 0 tells the library that the text ends at its terminating zero. These statements
    // are not counted in requests.
    c.attachment->execute(c.status.get(), tra, 0, sql, SQL_DIALECT_V6, nullptr, nullptr, nullptr,
                          nullptr);
  });
}

// Sends the rows grouped by kind. Row-by-row mode keeps the queue's order and opens no transaction
// of its own here.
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
  // Tells whether grouping moved any row. Kinds queued as A, B, A give the order 0, 2, 1 and count
  // as interleaved; A, A, B stays 0, 1, 2 and needs no savepoint.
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
      // A row without a packed text also ends the pack before it, so it is sent at its own place
      // among the rows of its kind.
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
        // A row that does not fit moves on to the next part, and when no part is left it opens the
        // next pack. Rows of 20,000 bytes take one part each, so eight fill a pack. An empty part
        // can hold any packed row, so a pack has at least one row and the outer loop advances.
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
    // With the link gone, neither the rollback to the savepoint nor the single statements could be
    // sent.
    if (e.category() == ErrorCategory::ConnectionLost) throw;
    // What failed was undone as a whole; row by row the failing row is
    // found, fails with its own message, and the rows before it are kept.
    size_t from = sent;
    // Without interleaving, order[i] equals i, so `sent` is also the place in the queue of the
    // failing pack's first row. Otherwise it counts in grouped order and says nothing about the
    // queue, so the work is undone and begun again at 0.
    if (interleaved) {
      executeImmediate("ROLLBACK TO SAVEPOINT BATCH_WRITER_FLUSH");
      from = 0;
    }
    try {
      // If every row goes through this time, the flush ends normally and the first error is not
      // reported.
      for (size_t i = from; i < sending.size(); ++i) sendSingle(sending[i]);
    } catch (const Error&) {
      // Commits before rethrowing, so that the rows ahead of the failing one are kept.
      own.commit();
      throw;
    }
  }
  own.commit();
}
// ---------------------------------------------------------------------------

BatchWriter::BatchWriter(Connection& connection) : d(std::make_unique<Impl>(connection)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
BatchWriter::~BatchWriter() = default;

int BatchWriter::insert(const QString& table, const QList<ColumnValue>& values) {
  return d->enqueue(d->shapeOf(table, false, values, {}), values, {});
}

// The unique columns are part of the signature, so guarded and plain inserts of the same columns
// are separate kinds and do not share a pack.
int BatchWriter::insertNew(const QString& table, const QList<ColumnValue>& values,
                           const QStringList& unique) {
  return d->enqueue(d->shapeOf(table, false, values, {}, unique), values, {});
}

int BatchWriter::update(const QString& table, const QList<ColumnValue>& values,
                        const QList<ColumnValue>& keys) {
  return d->enqueue(d->shapeOf(table, true, values, keys), values, keys);
}

// Only the number of values is checked, not their column names: they are taken by position. Keys
// stand behind the values and stay; with two columns and one key, entries 0 and 1 change and entry
// 2 remains.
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
  // Converted from a copy first, so a value that the column refuses leaves the queued statement
  // unchanged.
  q.packed = d->convert(*q.shape, replaced);
  q.values = std::move(replaced);
}

int BatchWriter::queued() const {
  return static_cast<int>(d->queue.size());
}

void BatchWriter::discard() {
  // The shapes are kept, so later rows of the same kinds need no new description. Places start
  // again at 0.
  d->queue.clear();
}

void BatchWriter::setRowByRow(bool rowByRow) {
  // The mode is read at flush, so it also covers rows already queued. A kind first prepared in
  // row-by-row mode has no pack statement, and its rows still go singly after switching back.
  d->rowByRow = rowByRow;
}

int BatchWriter::requests() const {
  return d->requests;
}

void BatchWriter::flush() {
  std::vector<Queued> sending;
  // The queue is emptied before anything is sent, so a failure cannot leave rows behind to be sent
  // twice by the next flush.
  sending.swap(d->queue);
  d->flush(sending);
}

}  // namespace db
