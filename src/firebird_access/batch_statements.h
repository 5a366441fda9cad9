#pragma once

#include "firebird_access/values.h"

#include <QString>
#include <QStringList>
#include <vector>

// The text of the batch writer's statements (batch_writer.h): the statement
// of one row, and the EXECUTE BLOCK that reads a pack of rows out of its text
// parameters and runs that statement on each. How the rows are packed into
// those parameters is the writer's own.
namespace db {

// A pack is one execution of its kind's statement: kPackParts parameters of
// at most kPartBytes each. Firebird 3 takes input messages far larger than
// this (4 MB were measured), a text parameter holds at most 32765 bytes,
// and what a part leaves unused costs nothing on the wire: a VARCHAR
// travels with its length.
inline constexpr int kPackParts = 8;
inline constexpr qsizetype kPartBytes = 32000;
// Each value is a tag, then, but for a null, its length in two bytes (high
// byte first) and its text. The tag says how the block reads the text: as
// m * 2^e, as text in the connection's character set (converted to the
// column's as a marker's is), or cast to the column's type as it is.
inline constexpr int kTagNull = 0;
inline constexpr int kTagFloating = 1;
inline constexpr int kTagText = 2;
inline constexpr int kTagPlain = 3;

// One kind of statement: the table, the columns it sets and the key columns
// it finds its rows by, with its single-statement form and its pack form.
struct Shape {
  QString table;
  bool isUpdate = false;
  QStringList valueColumns;
  QStringList keyColumns;              // compared with "= ?"
  QStringList nullKeyColumns;          // compared with "IS NULL"
  QStringList uniqueColumns;           // of an insert skipped when a row holds their values
  QString singleSql;                   // the statement of one row, as a query would post it
  std::vector<detail::Column> inputs;  // of singleSql: values, then keys
  QString packSql;                     // empty when a column's type cannot travel in a pack

  QString markerColumn(int marker) const {
    return marker < valueColumns.size() ? valueColumns[marker]
                                        : keyColumns[marker - valueColumns.size()];
  }
};

// The statement of one row, with a marker for each value and key.
QString singleRowStatement(const Shape& shape);

// The block that writes a pack of `shape`'s rows; a text value is read as at
// most `textChars` characters of `characterSet`, the connection's.
QString packStatement(const Shape& shape, int textChars, const QString& characterSet);

// The single statement of an insert guarded by its unique columns: a block
// of its one statement, its parameters typed as `shape.inputs` describe them.
QString guardedSingleStatement(const Shape& shape, const QString& characterSet);

}  // namespace db
