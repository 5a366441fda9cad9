#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace db {

class Query;

// Column types as the layer knows them.
enum class FieldType {
  SmallInt,
  Integer,
  BigInt,
  Numeric,  // scaled integer (NUMERIC/DECIMAL)
  Float,    // single precision
  Double,
  Date,
  Time,
  DateTime,
  FixedText,  // CHAR(n)
  Text,       // VARCHAR(n)
  Blob,       // BLOB (binary or text)
  Boolean,
};

// A field declared at design time; bound by name when the query is opened.
struct FieldDef {
  QString name;
  FieldType type = FieldType::Text;
  int size = 0;  // characters, for text fields
  bool key = false;
  bool readOnly = false;
  bool autoIncrement = false;
};

// A handle on one column of a query's current row. Cheap to copy; valid while
// the query stays open.
//
// Text form: numbers use the connection locale's decimal separator and no
// thousands separator; a floating-point value is the shortest decimal that
// reads back as the same value in the column's own precision (a FLOAT 0.1 is
// "0,1" under Brazilian Portuguese settings). Dates are "yyyy-MM-dd", times
// "HH:mm:ss.zzz", date-times "yyyy-MM-dd HH:mm:ss.zzz", whatever the locale.
// A null field reads as "" (text), 0 (numbers) and invalid dates.
// Assigning an empty text to a date or number field makes it null.
class Field {
 public:
  Field(Query* query, int column) : query_(query), column_(column) {}

  QString name() const;
  FieldType type() const;
  int size() const;  // declared size when declared, else the column's
  bool isNull() const;

  QString asText() const;
  int asInt() const;
  qint64 asInt64() const;
  double asDouble() const;
  QDate asDate() const;
  QDateTime asDateTime() const;
  QTime asTime() const;
  QByteArray asBytes() const;

  // Only in insert or edit state. Each converts to the column's own type;
  // a value the type cannot take is an Error naming the field.
  void setText(const QString& value);
  void setInt(int value);
  void setInt64(qint64 value);
  void setDouble(double value);
  void setDate(const QDate& value);
  void setDateTime(const QDateTime& value);
  void setTime(const QTime& value);
  void setBytes(const QByteArray& value);
  void setNull();

 private:
  Query* query_;
  int column_;
};

}  // namespace db
