#pragma once

#include "firebird_access/query.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The sales side of a list read in sets: one request walks every sale or
// client of the list on the server and returns the rows a query per sale or
// per client would, in the same order. Only the rows of the list are read,
// never a whole table.

// A row of such a read, by column name (in any letter case): each value in
// its column's own type, numbers as numbers, dates as dates, texts as texts.
// A null text is the empty text, as the list's columns take it; any other
// null stays null.
class SalesRow {
 public:
  void insert(const QString& column, const QVariant& value);
  QVariant value(const QString& column) const;
  QString text(const QString& column) const { return value(column).toString(); }
  int number(const QString& column) const { return value(column).toInt(); }
  double amount(const QString& column) const { return value(column).toDouble(); }
  QDate date(const QString& column) const;

 private:
  // By the name the read gives the column (its text shared by every row);
  // another letter case is found too.
  QHash<QString, QVariant> values_;
};

// The current row of `query`: its `columns`, each in its own type.
SalesRow salesRowOf(db::Query& query, const QStringList& columns);

// A read per number: `body` is the PSQL run for each number (held in the
// variable :numero_lido), which selects INTO the outputs by their names and
// SUSPENDs each row.
struct PerNumberRead {
  // A column of a sales table, whose type it takes; or, with `type`, a
  // value of that SQL type.
  struct Output {
    QString table;
    QString column;
    QString type = {};
  };
  QList<Output> outputs;
  QString body;
};

// The rows of `read` for `numbers`, in their order. A text the connection
// cannot carry (a character outside its character set) fails no read: the
// rows of that number are read again with their texts as the bytes the
// table holds, decoded in the column's own character set, so that only the
// characters themselves are lost later, where the list's columns take the
// texts. Every other failure is the caller's.
QList<SalesRow> readPerNumber(db::Query& query, const PerNumberRead& read,
                              const QList<int>& numbers);
