#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// A text of the sales database changed on its way into the list.
struct TextAdjustment {
  QString table;   // as the list names it, e.g. "CadClientesEnt7"
  QString column;  // upper case, e.g. "NOME"
  QString where;   // whose text, e.g. "cliente 12"
  bool cut = false;
  bool replaced = false;
  int width = 0;  // the column's, in characters
};

// Makes the texts copied into the delivery list fit their columns: a text
// longer than its column is cut to the column's width, and a character the
// list's character set cannot hold becomes '?'. Only the copy changes; the
// sales database never does. Every change is logged and kept for the notice
// after the list. One instance serves one list generation, every copying path
// alike (row by row or in batches).
class ListTextFit {
 public:
  // Reads the text columns' widths of `tables` from the list's catalog, in
  // one statement; done once per generation, before the first copy.
  void readWidths(db::Connection& list, const QStringList& tables);

  // `text` as column `column` of `table` takes it. Columns that are not text
  // columns of the tables read pass their value unchanged.
  QString fit(const QString& table, const QString& column, const QString& text,
              const QString& where);

  const QList<TextAdjustment>& adjustments() const { return adjustments_; }

 private:
  QString characterSet_;
  QHash<QString, int> widths_;
  QList<TextAdjustment> adjustments_;
};

// The notice's lines, one per change, in Portuguese: "cliente 12, nome:
// cortado em 54 caracteres".
QStringList describeAdjustments(const QList<TextAdjustment>& adjustments);
