#pragma once

#include "firebird_access/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace db {

// A column of a row to write, with its value. The value is converted to the
// column's type exactly as a query field converts what it is given (text in
// the connection's locale, an empty text null for anything but text).
struct ColumnValue {
  QString column;
  QVariant value;
};

// Writes rows into the tables of one connection in few requests: Firebird 3
// has no batch interface, and a request per row costs a round trip per row
// against a remote server. The rows of one kind (same table, same columns,
// same statement: insert, insertNew or update by the same keys) travel as
// packs: each value's exact text behind its length, in the text parameters
// of one EXECUTE BLOCK whose loop cuts the values out, casts them to the
// columns' types and runs the statement of one row on them. No value ever
// becomes SQL text. The block's text is the same for every pack of its kind,
// so it is prepared once per connection and kept with its statements; a pack
// carries up to 8 parts of 32,000 bytes of rows, a row (with a tag and two
// bytes of length a value) no more than one part. Parameters typed as the
// columns, always null, are the loop's variables: the server describes them
// as the single statement's markers, so the pack's one prepare also tells
// the types the values are converted to.
//
// Every value is converted on the client when it is queued, as a query's
// insert or edit converts it, so the rows written are the rows that posting
// them one by one through a query would write; a value the column cannot
// take fails at once, naming the field. The pack's text of a value is exact:
// integers and scaled numerics with their digits, doubles as an integer
// times a power of two (the server's reading of a decimal text is not always
// the nearest double), dates and times to the ten-thousandth, texts byte for
// byte in the connection's character set, a null apart from an empty text. A
// value with no such text (a negative zero, an infinity, a blob) is sent in
// its place as the single statement of its row.
//
// At flush() the kinds go in the order their first rows were queued, each
// kind's rows in the order they were queued. Rows of different kinds must
// not depend on one another within a flush (an update finding a row that an
// insert of the same flush writes): a caller that needs that order flushes
// in between. A failure keeps the order of the queue: the rows are sent
// again row by row from the failing pack (from the start of the flush, after
// undoing it to a savepoint, when kinds were interleaved), so the failure is
// the failing row's own, with its message, the rows queued before it are
// written and none after it is sent. A failure that broke the connection is
// not retried. Outside an explicit transaction the flush is one transaction
// of its own, committed at its end and after a failing row, with what was
// written before it; inside one, what was written is the transaction's to
// keep or undo.
//
// Table and column names are written into the statements unquoted (the
// server takes them in upper case). They come from the program, never from
// outside input.
class BatchWriter {
 public:
  explicit BatchWriter(Connection& connection);
  ~BatchWriter();  // what was not flushed is dropped
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Queues an INSERT of the columns given; returns its place in the queue.
  int insert(const QString& table, const QList<ColumnValue>& values);
  // Queues an INSERT that the server skips when the table holds a row whose
  // `unique` columns (among `values`) hold the row's values already: checked
  // in the same statement against the rows committed by then and this
  // transaction's own, so a row this writer or an earlier one wrote is not
  // written twice. Two writers at the same moment do not see each other's
  // uncommitted rows and may both insert: keeping a second writer out is the
  // caller's (the salesperson lock's) work.
  int insertNew(const QString& table, const QList<ColumnValue>& values, const QStringList& unique);
  // Queues an UPDATE of the rows whose `keys` columns hold the key values (a
  // null key value matches a null). At flush, a statement that finds no row
  // fails as a query's post of an edit does.
  int update(const QString& table, const QList<ColumnValue>& values,
             const QList<ColumnValue>& keys);
  // New values for the statement queued at `place` and not yet sent: the
  // same columns, in the same order.
  void replace(int place, const QList<ColumnValue>& values);

  int queued() const;
  // Sends the queue and empties it. On a failure the queue is emptied too.
  void flush();
  void discard();

  // Each statement as a request of its own, as a query posts a row: the
  // reference the packs are measured and compared against. The connection's
  // parameter "batch_writes=off" sets it for every writer.
  void setRowByRow(bool rowByRow);

  // Requests sent since the writer was made (packs and single statements).
  int requests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace db
