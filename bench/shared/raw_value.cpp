/*
 * Translates between the fields of a Firebird message and values that carry their own type.
 * columnsOf() describes the layout once, and readValue() and writeValue() use a description to
 * find the field and its null flag in a buffer. Scaled integers become real numbers on reading and
 * are scaled back for the column they are written to, so source and target may differ in scale.
 * Dates and times pass through in the server's encoding.
 */
#include "shared/raw_value.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace bench {

using namespace Firebird;

std::int64_t RawValue::asInteger() const {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A null or a text made by the
  // factories gives 0.
  return type == Type::Real ? std::llround(real) : integer;
}

std::string RawValue::trimmedText() const {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::vector<RawColumn> columnsOf(ThrowStatusWrapper& status, IMessageMetadata* metadata) {
  std::vector<RawColumn> columns;
  for (unsigned i = 0; i < metadata->getCount(&status); ++i) {
    std::string name = metadata->getAlias(&status, i);
    // toupper() is undefined for negative values, which a plain char above 127 may be, hence the
    // cast.
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // The low bit of the type only says whether the column may be null.
    columns.push_back({metadata->getType(&status, i) & ~1u, metadata->getLength(&status, i),
                       metadata->getOffset(&status, i), metadata->getNullOffset(&status, i),
                       metadata->getScale(&status, i), name});
  }
  return columns;
}

RawValue readValue(const RawColumn& c, const unsigned char* buffer) {
  // A set flag yields the default value, whose type is Null; the field's own bytes are not read.
  if (*reinterpret_cast<const short*>(buffer + c.nullOffset)) return {};
  const unsigned char* p = buffer + c.offset;
  // NUMERIC and DECIMAL columns are integers with a negative scale.
  auto scaled = [&](std::int64_t v) {
    // A stored 12345 with scale -2 reads as the real 123.45. With scale 0 the value stays an
    // integer and keeps all 64 bits.
    return c.scale < 0 ? RawValue::ofReal(double(v) * std::pow(10.0, c.scale))
                       : RawValue::ofInteger(v);
  };
  switch (c.type) {
    case SQL_SHORT:
      return scaled(*reinterpret_cast<const std::int16_t*>(p));
    case SQL_LONG:
      return scaled(*reinterpret_cast<const std::int32_t*>(p));
    case SQL_INT64:
      return scaled(*reinterpret_cast<const std::int64_t*>(p));
    case SQL_FLOAT:
      return RawValue::ofReal(*reinterpret_cast<const float*>(p));
    case SQL_DOUBLE:
      return RawValue::ofReal(*reinterpret_cast<const double*>(p));
    case SQL_TYPE_DATE:
      return {RawValue::Type::Date, *reinterpret_cast<const ISC_DATE*>(p), 0, {}};
    case SQL_TYPE_TIME:
      return {RawValue::Type::Time, *reinterpret_cast<const ISC_TIME*>(p), 0, {}};
    case SQL_TEXT:
      // The whole declared length is taken, padding included; trimmedText() removes the blanks
      // where they matter.
      return RawValue::ofText(std::string(reinterpret_cast<const char*>(p), c.length));
    case SQL_VARYING:
      return RawValue::ofText(std::string(reinterpret_cast<const char*>(p + 2),
                                          *reinterpret_cast<const std::uint16_t*>(p)));
    default:
      // A type without a case above, such as a blob, reads as null instead of throwing, unlike in
      // writeValue().
      return {};
  }
}

void writeValue(const RawColumn& c, unsigned char* buffer, const RawValue& v) {
  const bool text = c.type == SQL_TEXT || c.type == SQL_VARYING;
  // The flag is -1 for null and 0 otherwise. A null for a text column goes on with its empty text,
  // so a CHAR becomes all blanks and a VARCHAR gets length 0.
  short* null = reinterpret_cast<short*>(buffer + c.nullOffset);
  *null = v.isNull() && !text ? -1 : 0;
  if (*null) return;
  unsigned char* p = buffer + c.offset;
  auto scaled = [&] {
    // The rounding matters: 1.15 for scale -2 multiplies to just under 115, and cutting off the
    // fraction would store 114.
    return c.scale < 0 ? std::llround(v.asReal() * std::pow(10.0, -c.scale)) : v.asInteger();
  };
  switch (c.type) {
    case SQL_SHORT:
      *reinterpret_cast<std::int16_t*>(p) = std::int16_t(scaled());
      break;
    case SQL_LONG:
      *reinterpret_cast<std::int32_t*>(p) = std::int32_t(scaled());
      break;
    case SQL_INT64:
      *reinterpret_cast<std::int64_t*>(p) = scaled();
      break;
    case SQL_FLOAT:
      *reinterpret_cast<float*>(p) = float(v.asReal());
      break;
    case SQL_DOUBLE:
      *reinterpret_cast<double*>(p) = v.asReal();
      break;
    // The integer is stored as it stands, so the value must already be a day count; a real or text
    // value would store day 0.
    case SQL_TYPE_DATE:
      *reinterpret_cast<ISC_DATE*>(p) = ISC_DATE(v.integer);
      break;
    case SQL_TYPE_TIME:
      *reinterpret_cast<ISC_TIME*>(p) = ISC_TIME(v.integer);
      break;
    case SQL_TEXT: {
      // Length counts bytes. A longer text is cut, a shorter one filled with blanks: "AB" in four
      // bytes becomes "AB" and two blanks.
      const std::size_t n = std::min<std::size_t>(v.text.size(), c.length);
      std::memcpy(p, v.text.data(), n);
      std::memset(p + n, ' ', c.length - n);
      break;
    }
    case SQL_VARYING: {
      // The length goes into the first two bytes; what an earlier, longer text left behind the new
      // one is not part of the value.
      const std::size_t n = std::min<std::size_t>(v.text.size(), c.length);
      *reinterpret_cast<std::uint16_t*>(p) = std::uint16_t(n);
      std::memcpy(p + 2, v.text.data(), n);
      break;
    }
    default:
      throw std::runtime_error("unexpected parameter type in " + c.name);
  }
}

}  // namespace bench
