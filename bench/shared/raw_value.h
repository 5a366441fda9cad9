#pragma once

#include <firebird/Interface.h>

#include <QDate>
#include <QTime>
#include <cstdint>
#include <string>
#include <vector>

// The values the floors carry from a result of one database into the
// parameters of another, converted as the program's copies in text form
// convert them, so that both leave the same rows.
namespace bench {

struct RawValue {
  enum class Type { Null, Integer, Real, Date, Time, Text } type = Type::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;

  static RawValue ofInteger(std::int64_t v) { return {Type::Integer, v, 0, {}}; }
  static RawValue ofReal(double v) { return {Type::Real, 0, v, {}}; }
  static RawValue ofText(std::string v) { return {Type::Text, 0, 0, std::move(v)}; }
  // In Firebird's own encodings: days since 17 November 1858, and tenths of
  // a millisecond since midnight.
  static RawValue ofDate(const QDate& d) { return {Type::Date, d.toJulianDay() - 2400001, 0, {}}; }
  static RawValue ofTime(const QTime& t) {
    return {Type::Time, t.msecsSinceStartOfDay() * 10LL, 0, {}};
  }

  bool isNull() const { return type == Type::Null; }
  std::int64_t asInteger() const;
  double asReal() const { return type == Type::Real ? real : double(integer); }
  // Without the blanks a CHAR column pads with.
  std::string trimmedText() const;
};

using RawRow = std::vector<RawValue>;

// Where a column or parameter stands in its message, and what it holds.
struct RawColumn {
  unsigned type, length, offset, nullOffset;
  int scale;
  std::string name;  // upper case, as the benchmarks look columns up
};

std::vector<RawColumn> columnsOf(Firebird::ThrowStatusWrapper& status,
                                 Firebird::IMessageMetadata* metadata);

RawValue readValue(const RawColumn& column, const unsigned char* buffer);

// A null copied into a text column arrives as an empty text, as in the
// program's copies in text form. Throws std::runtime_error for a type no
// benchmark writes.
void writeValue(const RawColumn& column, unsigned char* buffer, const RawValue& value);

}  // namespace bench
