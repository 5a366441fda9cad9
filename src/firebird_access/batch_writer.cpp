#include "firebird_access/batch_writer.h"

#include "firebird_access/connection_impl.h"
#include "firebird_access/error.h"
#include "firebird_access/message.h"
#include "firebird_access/rows_written.h"
#include "firebird_access/statement.h"
#include "firebird_access/values.h"

#include <ibase.h>

#include <QStringList>
#include <algorithm>
#include <map>
#include <vector>

namespace db {

using detail::Column;

namespace {

// A request may use 256 contexts; a DML statement in a block takes two, and
// the guard of an insert that skips present rows one more.
constexpr int kMaxContextsPerBlock = 256;
// Both the block's text and its parameters must stay under 64 KB; the rest
// is room for the block's own words.
constexpr qsizetype kMaxBlockText = 60000;
constexpr size_t kMaxBlockMessage = 60000;

// The parameters of one statement in a message: the value, its null flag and
// the alignment between them.
size_t messageBytes(const Column& column, size_t valueBytes) {
  return std::max<size_t>(column.length, valueBytes) + 2 + 2 + 8;
}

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

}  // namespace

// One kind of statement: the table, the columns it sets and the key columns
// it finds its rows by, with the layout of its single-statement form.
struct Shape {
  QString table;
  bool isUpdate = false;
  QStringList valueColumns;
  QStringList keyColumns;      // compared with "= ?"
  QStringList nullKeyColumns;  // compared with "IS NULL"
  QStringList uniqueColumns;   // of an insert skipped when a row holds their values
  QString singleSql;
  std::vector<Column> inputs;  // of singleSql: values, then keys
  QString body;                // the statement in a block, ":%n" for its n-th parameter
  QStringList types;           // of its parameters in a block
  qsizetype blockText = 0;     // what it adds to a block's text, declarations included
  int contexts() const { return uniqueColumns.isEmpty() ? 2 : 3; }

  QString markerColumn(int marker) const {
    return marker < valueColumns.size() ? valueColumns[marker]
                                        : keyColumns[marker - valueColumns.size()];
  }
};

struct Queued {
  const Shape* shape = nullptr;
  QVariantList values;  // values, then the non-null keys
  size_t messageBytes = 0;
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
  size_t convert(const Shape& shape, const QVariantList& values);

  void sendBlock(const std::vector<Queued>::const_iterator& first,
                 const std::vector<Queued>::const_iterator& last, bool alone = false);
  void sendSingle(const Queued& statement);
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
  int n = 0;
  auto marker = [&n](bool single) {
    return single ? QStringLiteral("?") : QStringLiteral(":%") + QString::number(n++);
  };
  for (bool single : {true, false}) {
    n = 0;
    QString sql;
    if (!s.isUpdate) {
      QStringList marks;
      for (qsizetype i = 0; i < s.valueColumns.size(); ++i) marks << marker(single);
      sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(s.table, s.valueColumns.join(QStringLiteral(", ")),
                     marks.join(QStringLiteral(", ")));
    } else {
      QStringList sets, where;
      for (const QString& c : s.valueColumns) sets << c + QStringLiteral(" = ") + marker(single);
      for (const QString& c : s.keyColumns) where << c + QStringLiteral(" = ") + marker(single);
      for (const QString& c : s.nullKeyColumns) where << c + QStringLiteral(" IS NULL");
      sql = QStringLiteral("UPDATE %1 SET %2").arg(s.table, sets.join(QStringLiteral(", ")));
      if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    if (single) {
      s.singleSql = sql;
    } else {
      // Inside a block a row count of zero must fail the block, so that the
      // statement is sent again alone and fails with its own message.
      s.body = sql + QLatin1Char(';');
      if (!s.uniqueColumns.isEmpty()) {
        QStringList same;
        for (const QString& u : s.uniqueColumns) {
          same << QStringLiteral("x.%1 = :%%2").arg(u).arg(s.valueColumns.indexOf(u));
        }
        s.body = QStringLiteral("IF (NOT EXISTS (SELECT 1 FROM %1 x WHERE %2)) THEN ")
                     .arg(s.table, same.join(QStringLiteral(" AND "))) +
                 s.body;
      }
      if (s.isUpdate) {
        s.body += QStringLiteral(
            " IF (ROW_COUNT = 0) THEN missing = CAST('row to update not found' AS INTEGER);");
      }
    }
  }
  Connection::Impl& c = conn();
  c.run([&](Firebird::ITransaction* tra) { s.inputs = c.prepare(s.singleSql, tra).inputs; });
  s.blockText = s.body.size();
  for (int m = 0; m < static_cast<int>(s.inputs.size()); ++m) {
    QString type = declaredType(s.inputs[static_cast<size_t>(m)], c.settings.characterSet);
    if (type.isEmpty())
      type = QStringLiteral("TYPE OF COLUMN %1.%2").arg(s.table, s.markerColumn(m));
    s.blockText += type.size() + 16;
    s.types << type;
  }
}

size_t BatchWriter::Impl::convert(const Shape& shape, const QVariantList& values) {
  Connection::Impl& c = conn();
  const detail::ValueContext ctx = c.valueContext();
  detail::RowBuilder cells;
  cells.reset(static_cast<int>(shape.inputs.size()));
  size_t bytes = 0;
  for (int i = 0; i < static_cast<int>(shape.inputs.size()); ++i) {
    const Column& column = shape.inputs[static_cast<size_t>(i)];
    detail::assignValue(column, QStringLiteral("field ") + shape.markerColumn(i), values.value(i),
                        cells, i, ctx);
    bytes += messageBytes(column, cells.cell(i, column.holdsBytes()).bytes.size());
  }
  return bytes;
}

int BatchWriter::Impl::enqueue(const Shape& shape, const QList<ColumnValue>& values,
                               const QList<ColumnValue>& keys) {
  Queued q;
  q.shape = &shape;
  for (const ColumnValue& v : values) q.values << v.value;
  for (const ColumnValue& k : keys) {
    if (!k.value.isNull()) q.values << k.value;
  }
  q.messageBytes = convert(shape, q.values);
  queue.push_back(std::move(q));
  return static_cast<int>(queue.size()) - 1;
}

void BatchWriter::Impl::sendSingle(const Queued& q) {
  Connection::Impl& c = conn();
  const Shape& shape = *q.shape;
  // Its guard exists only as a block's statement.
  if (!shape.uniqueColumns.isEmpty()) {
    const std::vector<Queued> one{q};
    sendBlock(one.cbegin(), one.cend(), true);
    return;
  }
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

void BatchWriter::Impl::sendBlock(const std::vector<Queued>::const_iterator& first,
                                  const std::vector<Queued>::const_iterator& last, bool alone) {
  QStringList declarations;
  QString body;
  bool updates = false;
  // Marker k of the block is value `marker[k]` of statement `owner[k]`.
  std::vector<const Queued*> ownerOf;
  std::vector<int> markerOf;
  for (auto it = first; it != last; ++it) {
    const Shape& shape = *it->shape;
    QString statement = shape.body;
    for (int m = static_cast<int>(shape.inputs.size()) - 1; m >= 0; --m) {
      const QString name = QStringLiteral("p") + QString::number(ownerOf.size() + m);
      statement.replace(QStringLiteral(":%") + QString::number(m), QLatin1Char(':') + name);
    }
    for (int m = 0; m < static_cast<int>(shape.inputs.size()); ++m) {
      declarations << QStringLiteral("p%1 %2 = ?").arg(ownerOf.size()).arg(shape.types[m]);
      ownerOf.push_back(&*it);
      markerOf.push_back(m);
    }
    body += statement + QLatin1Char('\n');
    updates = updates || shape.isUpdate;
  }
  const QString text = QStringLiteral("EXECUTE BLOCK (") + declarations.join(QStringLiteral(", ")) +
                       QStringLiteral(")\nAS\n") +
                       (updates ? QStringLiteral("DECLARE missing INTEGER;\n") : QString()) +
                       QStringLiteral("BEGIN\n") + body + QStringLiteral("END");

  Connection::Impl& c = conn();
  ++requests;
  try {
    c.run([&](Firebird::ITransaction* tra) {
      detail::PreparedStatement& ps = c.prepare(text, tra);
      const detail::ValueContext ctx = c.valueContext();
      detail::BlobAccess blobs{c.attachment.get(), tra, *c.status};
      detail::InputMessage in;
      in.build(
          ps,
          [&](int k, const Column& target, detail::RowBuilder& cells) {
            const Queued& q = *ownerOf[static_cast<size_t>(k)];
            const int m = markerOf[static_cast<size_t>(k)];
            detail::assignValue(target, QStringLiteral("field ") + q.shape->markerColumn(m),
                                q.values.value(m), cells, k, ctx);
          },
          blobs, *c.status);
      ps.statement->execute(c.status.get(), tra, in.metadata(), in.data(), nullptr, nullptr);
      // Each statement of the block writes its one row, or the block fails.
      detail::countRowsWritten(last - first);
    });
  } catch (const Error& e) {
    if (alone || e.category() == ErrorCategory::ConnectionLost) throw;
    // The block was undone as a whole; row by row the failing row is found,
    // fails with its own message, and the rows before it are written.
    for (auto it = first; it != last; ++it) sendSingle(*it);
  }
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
  q.messageBytes = d->convert(*q.shape, replaced);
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
  if (d->rowByRow) {
    for (const Queued& q : sending) d->sendSingle(q);
    return;
  }
  auto first = sending.cbegin();
  while (first != sending.cend()) {
    auto last = first;
    int statements = 0;
    int contexts = 0;
    qsizetype text = 0;
    size_t message = 0;
    for (; last != sending.cend(); ++last) {
      const qsizetype more = last->shape->blockText;
      if (statements > 0 &&
          (contexts + last->shape->contexts() > kMaxContextsPerBlock ||
           text + more > kMaxBlockText || message + last->messageBytes > kMaxBlockMessage)) {
        break;
      }
      ++statements;
      contexts += last->shape->contexts();
      text += more;
      message += last->messageBytes;
    }
    d->sendBlock(first, last);
    first = last;
  }
}

}  // namespace db
