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

// Writes rows into the tables of one connection in few requests. INSERTs and
// UPDATEs are queued and, at flush(), sent in the order they were queued as
// EXECUTE BLOCKs of up to 128 statements, each block text and its parameters
// under 64 KB: Firebird 3 has no batch interface, and a request per row
// costs a round trip per row against a remote server.
//
// Every value is converted on the client when it is queued, as a query's
// insert or edit converts it, so the rows written are the rows that posting
// them one by one through a query would write; a value the column cannot
// take fails at once, naming the field.
//
// A block that fails is sent again row by row: the failure is then the
// failing row's own, with its message, the rows before it are written and
// none after it is sent. A failure that broke the connection is not retried.
// Outside an explicit transaction every request commits on its own; inside
// one, what was written is the transaction's to keep or undo.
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
  // in the same statement, so a row cannot be written twice, whatever
  // another writer did since this one last read the table.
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
  // reference the blocks are measured and compared against. The connection's
  // parameter "batch_writes=off" sets it for every writer.
  void setRowByRow(bool rowByRow);

  // Requests sent since the writer was made (blocks and single statements).
  int requests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace db
