/*
 * Converts between Qt values and the raw cells of a row, in both directions. assignValue picks a
 * path by the variant's type, and the assign functions then go by the column's type, ending in a
 * RowBuilder cell or an Error. The reading functions from textOf on undo the same encoding. Both
 * sides share it: numerics as unscaled integers, floats as doubles, dates as Julian days, times
 * and timestamps as counts of 1/10000 second. sameCell and hashCell work on cells in that form
 * without converting them.
 */
#include "firebird_access/values.h"

#include "firebird_access/error.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace db::detail {

namespace {

// The index is the exponent. The table ends at 10^18 because that is the largest power of ten an
// int64 holds.
constexpr std::int64_t kPowersOf10[] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000,
                                        100000000000,
                                        1000000000000,
                                        10000000000000,
                                        100000000000000,
                                        1000000000000000,
                                        10000000000000000,
                                        100000000000000000,
                                        1000000000000000000};

std::int64_t power10(int n) {
  // Callers pass the negated scale: scale -2 asks for power10(2) and gets 100. The clamp keeps the
  // index inside the table, so a positive scale gives the factor 1.
  return kPowersOf10[qBound(0, n, 18)];
}

bool isIntegerType(FieldType t) {
  // NUMERIC counts as an integer because its cell holds the value without the decimal point: 12.34
  // at scale -2 is 1234.
  return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::BigInt ||
         t == FieldType::Numeric;
}

bool isFloatType(FieldType t) {
  return t == FieldType::Float || t == FieldType::Double;
}

const char* typeName(const Column& c) {
  switch (c.type) {
    case FieldType::SmallInt:
      return "SMALLINT";
    case FieldType::Integer:
      return "INTEGER";
    case FieldType::BigInt:
      return "BIGINT";
    case FieldType::Numeric:
      return "NUMERIC";
    case FieldType::Float:
      return "FLOAT";
    case FieldType::Double:
      return "DOUBLE PRECISION";
    case FieldType::Date:
      return "DATE";
    case FieldType::Time:
      return "TIME";
    case FieldType::DateTime:
      return "TIMESTAMP";
    case FieldType::FixedText:
      return "CHAR";
    case FieldType::Text:
      return "VARCHAR";
    case FieldType::Blob:
      return "BLOB";
    case FieldType::Boolean:
      return "BOOLEAN";
  }
  // Reached when c.type holds a value outside the enumerators above. The switch has no default, so
  // a compiler can warn about an enumerator left out.
  return "?";
}

// Being noreturn, it lets callers use a parsed value right after the check. The text in what is
// put into the message as it stands, so callers pass it quoted or worded, as in "the date
// 2024-03-05".
[[noreturn]] void cannotConvert(const Column& c, const QString& field, const QString& what) {
  throw Error(QStringLiteral("Cannot convert %1 to %2 for %3")
                  .arg(what, QString::fromLatin1(typeName(c)), field),
              ErrorCategory::ValueRefused);
}

[[noreturn]] void outOfRange(const Column& c, const QString& field, const QString& what) {
  throw Error(QStringLiteral("Value %1 is out of range for %2 (%3)")
                  .arg(what, field, QString::fromLatin1(typeName(c))),
              ErrorCategory::ValueRefused);
}

// A value of another kind goes into a text column in its text form; any
// other column refuses it, naming it as `what`.
void storeText(const Column& c, const QString& field, const QString& text, const QString& what,
               RowBuilder& row, int index, const ValueContext& ctx) {
  if (!c.holdsBytes()) cannotConvert(c, field, what);
  // encode throws an Error for a character the set cannot hold, and the cell is then not written.
  row.setBytes(index, ctx.charset.encode(text));
}

// Limits of the unscaled integer a column holds.
void integerLimits(const Column& c, std::int64_t& lo, std::int64_t& hi) {
  // The storage type decides, not c.type, because a NUMERIC can sit in integers of different
  // widths. One kept as SQL_SHORT at scale -2 ends at 32767, which is 327.67.
  switch (c.sqlType) {
    case 500:  // SQL_SHORT
      lo = std::numeric_limits<std::int16_t>::min();
      hi = std::numeric_limits<std::int16_t>::max();
      return;
    case 496:  // SQL_LONG
      lo = std::numeric_limits<std::int32_t>::min();
      hi = std::numeric_limits<std::int32_t>::max();
      return;
    default:
      lo = std::numeric_limits<std::int64_t>::min();
      hi = std::numeric_limits<std::int64_t>::max();
  }
}

void storeInteger(const Column& c, const QString& field, std::int64_t unscaled, RowBuilder& row,
                  int index, const QString& what) {
  std::int64_t lo, hi;
  integerLimits(c, lo, hi);
  // The check is on the unscaled number, but the message shows what, the value as the caller gave
  // it. For 400 at scale -2 it names 400 and not 40000.
  if (unscaled < lo || unscaled > hi) outOfRange(c, field, what);
  row.setRaw(index, rawOf(unscaled));
}

// value * 10^-scale, rounded half away from zero, as Firebird casts do.
void storeScaledDouble(const Column& c, const QString& field, double value, RowBuilder& row,
                       int index) {
  // std::round goes half away from zero whatever the rounding mode: at scale -2, 1.125 becomes
  // 112.5 and then 113, and -1.125 becomes -113.
  const double scaled = std::round(value * static_cast<double>(power10(-c.scale)));
  // This must come before the cast, which is undefined for a double outside int64. The upper bound
  // is excluded because it is 2^63, one more than the int64 maximum; the lower bound is exactly
  // the minimum and is allowed. NaN and infinities fail the isfinite test.
  if (!std::isfinite(scaled) || scaled < -9.2233720368547758e18 ||
      scaled >= 9.2233720368547758e18) {
    outOfRange(c, field, QString::number(value));
  }
  storeInteger(c, field, static_cast<std::int64_t>(scaled), row, index, QString::number(value));
}

void storeScaledInteger(const Column& c, const QString& field, std::int64_t value, RowBuilder& row,
                        int index) {
  const std::int64_t factor = power10(-c.scale);
  std::int64_t unscaled;
  // The product can leave int64 before storeInteger gets to compare it with the column's limits:
  // 10^17 at scale -2 would need 10^19.
  if (__builtin_mul_overflow(value, factor, &unscaled)) {
    outOfRange(c, field, QString::number(value));
  }
  storeInteger(c, field, unscaled, row, index, QString::number(value));
}

// The text with the locale's decimal separator turned into '.'. A '.' is
// taken as the separator too when the text has none of the locale's, so
// values written in C notation also convert.
std::string normalizedNumber(const QString& text, const QLocale& locale) {
  QString t = text.trimmed();
  const QString point = locale.decimalPoint();
  // With a comma locale "1,5" becomes "1.5". Group separators are not removed: "1.234,5" becomes
  // "1.234.5", which both parsers refuse.
  if (point != QLatin1String(".") && t.contains(point)) t.replace(point, QLatin1String("."));
  // std::from_chars takes a leading minus but no plus, and parseDecimal looks for a minus alone.
  if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  return t.toStdString();
}

bool parseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  // The whole text has to be used up, so "12abc" fails. A number beyond the range of double sets
  // ec and fails too.
  return ec == std::errc() && ptr == end;
}

// Exact decimal to an unscaled integer at `scale` (<= 0), rounding half
// away from zero. False when the text is no plain decimal number.
bool parseDecimal(const std::string& s, int scale, std::int64_t& out, bool& overflow) {
  overflow = false;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  const int decimals = -scale;
  // Accumulated as a negative number, which reaches the int64 minimum.
  std::int64_t value = 0;
  auto push = [&](int digit) {
    // Once set, overflow stays set and value no longer means anything. The scan still goes on, to
    // learn whether the text is a number at all.
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value)) {
      overflow = true;
    }
  };
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    push(s[i] - '0');
    digits = true;
  }
  int fraction = 0;
  bool roundUp = false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      digits = true;
      if (fraction < decimals) {
        push(s[i] - '0');
        ++fraction;
      } else if (fraction == decimals) {
        // The first digit past the scale decides the rounding, and raising fraction once more
        // makes the digits after it count for nothing. At scale -2, "12.345" leaves -1234 in value
        // and sets roundUp.
        roundUp = s[i] >= '5';
        ++fraction;
      }
    }
  }
  // "-", "." and "1e3" end here: either no digit was seen or characters are left over.
  // assignNumberText then gives the text a second try as a double, which takes "1e3".
  if (!digits || i != s.size()) return false;
  // Fills up missing decimals: "7.5" at scale -2 stands at -75 here and needs one zero to become
  // -750.
  for (int k = std::min(fraction, decimals); k < decimals; ++k) push(0);
  // The value is still held as a negative number, so subtracting 1 moves it away from zero for
  // both signs: -1234 becomes -1235, read later as 12.35 or -12.35.
  if (roundUp && __builtin_sub_overflow(value, 1, &value)) overflow = true;
  // The text is a number, only too large. out is not written in this case, so the caller has to
  // look at overflow before using it.
  if (overflow) return true;
  if (negative) {
    out = value;
  } else if (value == std::numeric_limits<std::int64_t>::min()) {
    // 9223372036854775808 was accumulated without overflow, but it has no positive int64; with a
    // minus sign the same digits are valid.
    overflow = true;
  } else {
    out = -value;
  }
  return true;
}

void assignNumberText(const Column& c, const QString& field, const QString& text, RowBuilder& row,
                      int index, const ValueContext& ctx) {
  const std::string s = normalizedNumber(text, ctx.locale);
  const QString what = QStringLiteral("\"%1\"").arg(text);
  if (isIntegerType(c.type)) {
    std::int64_t unscaled = 0;
    bool overflow = false;
    // Plain decimals stay exact on this path. Through a double, a BIGINT such as 9007199254740993
    // would come out as 9007199254740992.
    if (parseDecimal(s, c.scale, unscaled, overflow)) {
      if (overflow) outOfRange(c, field, what);
      storeInteger(c, field, unscaled, row, index, what);
      return;
    }
    // Exponent forms such as "1.5e3" arrive here and accept the precision of a double.
    double d;
    if (!parseDouble(s, d)) cannotConvert(c, field, what);
    storeScaledDouble(c, field, d, row, index);
    return;
  }
  double d;
  if (!parseDouble(s, d)) cannotConvert(c, field, what);
  // Narrowing first keeps in the row a value that a FLOAT can hold; the cell itself is still
  // written as a double, which is how the readers take it.
  if (c.type == FieldType::Float) d = static_cast<float>(d);
  row.setRaw(index, rawOf(d));
}

QDate parseDate(const QString& text, const QLocale& locale) {
  const QString t = text.trimmed();
  // The form formatDate writes is tried before the locale's, so text made here reads back the same
  // under a different locale.
  QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
  // A valid date means at least ten characters, and the size test comes first, so t[10] exists
  // when it is read. What follows the blank or T is not looked at.
  if (d.isValid() && (t.size() == 10 || t[10] == ' ' || t[10] == 'T')) return d;
  d = locale.toDate(t, QLocale::ShortFormat);
  if (d.isValid()) return d;
  // When this fails as well, the date is invalid, and callers have to test for that.
  return locale.toDateTime(t, QLocale::ShortFormat).date();
}

QTime parseTime(const QString& text) {
  const QString t = text.trimmed();
  for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
    const QTime time = QTime::fromString(t, QLatin1String(format));
    if (time.isValid()) return time;
  }
  // Finer fractions than milliseconds are cut.
  const qsizetype dot = t.indexOf(QLatin1Char('.'));
  // "12:34:56.78912" is cut to "12:34:56.789" and parsed again. The shorter text ends three digits
  // after the dot, so this branch is not taken a second time.
  if (dot > 0 && t.size() > dot + 4) return parseTime(t.left(dot + 4));
  return {};
}

QDateTime parseDateTime(const QString& text, const QLocale& locale) {
  const QString t = text.trimmed();
  if (t.size() >= 10) {
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
      if (t.size() == 10) return QDateTime(date, QTime(0, 0));
      if (t[10] == ' ' || t[10] == 'T') {
        const QTime time = parseTime(t.mid(11));
        // If the part after the date is no time, nothing is returned yet and the forms below get
        // their turn.
        if (time.isValid()) return QDateTime(date, time);
      }
    }
  }
  const QTime time = parseTime(t);
  // A time without a date is placed on timeOnlyDate(), the same day assignTime uses for a
  // timestamp column.
  if (time.isValid()) return QDateTime(timeOnlyDate(), time);
  // The locale's date with time goes before its date alone, which stands for midnight.
  QDateTime dt = locale.toDateTime(t, QLocale::ShortFormat);
  if (dt.isValid()) return dt;
  const QDate date = locale.toDate(t, QLocale::ShortFormat);
  return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

std::int64_t timeUnits(const QTime& t) {
  // A millisecond is ten units: 00:00:01.500 is 1500 ms and becomes 15000.
  return std::int64_t{t.msecsSinceStartOfDay()} * 10;
}

QTime timeFromUnits(std::int64_t units) {
  // The division drops what is finer than a millisecond: 15007 units give 1500 ms. The count must
  // lie within one day, which also lets it fit an int.
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(units / 10));
}

std::int64_t dateTimeUnits(const QDateTime& dt) {
  // Days and time of day share one integer, so the readers get them back with a division and a
  // remainder by kTimeUnitsPerDay. Date and time are taken as dt shows them, without converting a
  // time zone.
  return dt.date().toJulianDay() * kTimeUnitsPerDay + timeUnits(dt.time());
}

void assignDate(const Column& c, const QString& field, const QDate& date, RowBuilder& row,
                int index, const ValueContext& ctx) {
  // An invalid QDate stands for no value and clears the cell instead of raising an error;
  // assignTime and assignDateTime treat theirs likewise.
  if (!date.isValid()) return row.setNull(index);
  switch (c.type) {
    case FieldType::Date:
      return row.setRaw(index, rawOf(date.toJulianDay()));
    case FieldType::DateTime:
      return row.setRaw(index, rawOf(date.toJulianDay() * kTimeUnitsPerDay));
    default:
      // A TIME or number column also comes here, and storeText refuses it because it holds no
      // bytes.
      return storeText(c, field, formatDate(date),
                       QStringLiteral("the date %1").arg(formatDate(date)), row, index, ctx);
  }
}

void assignTime(const Column& c, const QString& field, const QTime& time, RowBuilder& row,
                int index, const ValueContext& ctx) {
  if (!time.isValid()) return row.setNull(index);
  switch (c.type) {
    case FieldType::Time:
      return row.setRaw(index, rawOf(timeUnits(time)));
    case FieldType::DateTime:
      return row.setRaw(index, rawOf(dateTimeUnits(QDateTime(timeOnlyDate(), time))));
    default:
      return storeText(c, field, formatTime(time),
                       QStringLiteral("the time %1").arg(formatTime(time)), row, index, ctx);
  }
}

void assignDateTime(const Column& c, const QString& field, const QDateTime& dt, RowBuilder& row,
                    int index, const ValueContext& ctx) {
  if (!dt.isValid()) return row.setNull(index);
  switch (c.type) {
    case FieldType::DateTime:
      return row.setRaw(index, rawOf(dateTimeUnits(dt)));
    // A narrower column takes its half of the value, and the other half is dropped without an
    // error.
    case FieldType::Date:
      return row.setRaw(index, rawOf(dt.date().toJulianDay()));
    case FieldType::Time:
      return row.setRaw(index, rawOf(timeUnits(dt.time())));
    default:
      return storeText(c, field, formatDateTime(dt),
                       QStringLiteral("the date-time %1").arg(formatDateTime(dt)), row, index, ctx);
  }
}

void assignText(const Column& c, const QString& field, const QString& text, RowBuilder& row,
                int index, const ValueContext& ctx) {
  // Text columns come first and keep the text as it is: blanks are not trimmed, and an empty text
  // is stored as empty, not as NULL.
  if (c.holdsBytes()) {
    std::string bytes;
    ctx.charset.encode(text, bytes);
    return row.setBytes(index, bytes);
  }
  // In a column that holds no text, blank input means no value, so "   " in an INTEGER column
  // becomes NULL and is not refused.
  if (text.trimmed().isEmpty()) return row.setNull(index);
  const QString what = QStringLiteral("\"%1\"").arg(text);
  switch (c.type) {
    case FieldType::Date: {
      const QDate d = parseDate(text, ctx.locale);
      if (!d.isValid()) cannotConvert(c, field, what);
      return row.setRaw(index, rawOf(d.toJulianDay()));
    }
    case FieldType::Time: {
      QTime t = parseTime(text);
      // A full date-time also fits a TIME column: "2024-03-05 10:20" gives 10:20, and a date alone
      // gives midnight.
      if (!t.isValid()) t = parseDateTime(text, ctx.locale).time();
      if (!t.isValid()) cannotConvert(c, field, what);
      return row.setRaw(index, rawOf(timeUnits(t)));
    }
    case FieldType::DateTime: {
      const QDateTime dt = parseDateTime(text, ctx.locale);
      if (!dt.isValid()) cannotConvert(c, field, what);
      return row.setRaw(index, rawOf(dateTimeUnits(dt)));
    }
    case FieldType::Boolean: {
      const QString t = text.trimmed();
      if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")) {
        return row.setRaw(index, 1);
      }
      if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")) {
        return row.setRaw(index, 0);
      }
      cannotConvert(c, field, what);
    }
    default:
      // Number columns remain here, as the text, date, time and boolean types were handled above.
      return assignNumberText(c, field, text, row, index, ctx);
  }
}

void assignInteger(const Column& c, const QString& field, std::int64_t v, RowBuilder& row,
                   int index, const ValueContext& ctx) {
  // The value counts in whole units, so 5 in a NUMERIC of scale -2 is stored as 500.
  if (isIntegerType(c.type)) return storeScaledInteger(c, field, v, row, index);
  switch (c.type) {
    case FieldType::Float:
      // Through float and back, so that the cell holds the rounded value: 16777217 becomes
      // 16777216.
      return row.setRaw(index, rawOf(static_cast<double>(static_cast<float>(v))));
    case FieldType::Double:
      return row.setRaw(index, rawOf(static_cast<double>(v)));
    case FieldType::Boolean:
      return row.setRaw(index, v != 0 ? 1 : 0);
    default:
      // Date and time columns end in storeText too and are refused there, so a day number is not
      // accepted as a date.
      return storeText(c, field, QString::number(v), QString::number(v), row, index, ctx);
  }
}

void assignDouble(const Column& c, const QString& field, double v, RowBuilder& row, int index,
                  const ValueContext& ctx) {
  if (isIntegerType(c.type)) return storeScaledDouble(c, field, v, row, index);
  switch (c.type) {
    case FieldType::Float:
      return row.setRaw(index, rawOf(static_cast<double>(static_cast<float>(v))));
    case FieldType::Double:
      return row.setRaw(index, rawOf(v));
    default:
      // The stored text uses the locale's decimal separator, while the error message uses
      // QString::number and shows a point. BOOLEAN has no case above, so it refuses a double
      // although it takes an integer.
      return storeText(c, field, formatDouble(v, false, ctx.locale), QString::number(v), row, index,
                       ctx);
  }
}

QString formatScaled(std::int64_t unscaled, int scale, const QLocale& locale) {
  if (scale >= 0) return QString::number(unscaled);
  const int decimals = -scale;
  const bool negative = unscaled < 0;
  // Subtracting in unsigned arithmetic also works for the int64 minimum, whose negation does not
  // fit an int64.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(unscaled) : static_cast<std::uint64_t>(unscaled);
  const auto factor = static_cast<std::uint64_t>(power10(decimals));
  const std::uint64_t whole = magnitude / factor;
  const std::uint64_t fraction = magnitude % factor;
  // The sign is written separately because the whole part can be 0: -5 at scale -2 has to read
  // "-0.05".
  QString text = negative ? QStringLiteral("-") : QString();
  text += QString::number(whole);
  if (fraction != 0) {
    // The remainder has lost its leading zeros and gets them back: 1205 at scale -2 leaves 5,
    // which must become "05". Trailing zeros then go, so 1250 reads "12.5"; the loop ends because
    // the fraction is not 0.
    QString digits = QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    text += locale.decimalPoint() + digits;
  }
  return text;
}

QString textOfBytes(const Column& c, std::string_view bytes, const ValueContext& ctx) {
  // Bytes that are not text in the connection's character set become one character each, with the
  // same code, so no byte value can fail to decode.
  if (c.charSet == 1 || (c.type == FieldType::Blob && c.subType != 1)) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  return ctx.charset.decode(bytes);
}

// A CHAR comes padded with blanks to its width. They are left out for comparing and hashing, while
// textOf and bytesOf return them with the value.
std::string_view trimmedFixed(const Column& c, std::string_view bytes) {
  if (c.type != FieldType::FixedText) return bytes;
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return bytes.substr(0, n);
}

// A text cell read as a date or time: blank reads as none, anything `parse`
// cannot take is an error naming the field and `kind`.
template <typename T, typename Parse>
T parsedText(const Column& c, const QString& field, const CellRef& cell, const ValueContext& ctx,
             const QString& kind, Parse parse) {
  const QString text = textOfBytes(c, cell.bytes, ctx);
  if (text.trimmed().isEmpty()) return {};
  const T value = parse(text);
  if (!value.isValid()) {
    // A failed read carries no category, unlike the refusals on assignment, which are marked
    // ValueRefused.
    throw Error(QStringLiteral("Cannot convert \"%1\" of field %2 to %3").arg(text, field, kind));
  }
  return value;
}

}  // namespace

// Day zero for values that lack a date: a time put into a timestamp gets this day, and doubleOf
// counts days from it, so 1900-01-01 is 2.
QDate timeOnlyDate() {
  return QDate(1899, 12, 30);
}

void assignValue(const Column& c, const QString& field, const QVariant& value, RowBuilder& row,
                 int index, const ValueContext& ctx) {
  // Must come before the switch: an invalid variant would otherwise fall to the default case and
  // store an empty text in a text column.
  if (!value.isValid() || value.isNull()) return row.setNull(index);
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return assignInteger(c, field, value.toLongLong(), row, index, ctx);
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong u = value.toULongLong();
      // Converted to a signed number, 9223372036854775808 would turn negative. The test comes
      // before the column is looked at, so even a text column refuses such a value.
      if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
        outOfRange(c, field, QString::number(u));
      }
      return assignInteger(c, field, static_cast<qint64>(u), row, index, ctx);
    }
    case QMetaType::Bool:
      // These are the words textOf gives for a BOOLEAN, so a boolean reads the same from a text
      // column. Other columns get 1 or 0.
      if (c.holdsBytes()) {
        return assignText(c, field,
                          value.toBool() ? QStringLiteral("True") : QStringLiteral("False"), row,
                          index, ctx);
      }
      return assignInteger(c, field, value.toBool() ? 1 : 0, row, index, ctx);
    case QMetaType::Double:
    case QMetaType::Float:
      return assignDouble(c, field, value.toDouble(), row, index, ctx);
    case QMetaType::QDate:
      return assignDate(c, field, value.toDate(), row, index, ctx);
    case QMetaType::QTime:
      return assignTime(c, field, value.toTime(), row, index, ctx);
    case QMetaType::QDateTime:
      return assignDateTime(c, field, value.toDateTime(), row, index, ctx);
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      if (!c.holdsBytes()) {
        // For a number, date or boolean column the bytes are read as text and parsed like a
        // string.
        return assignText(c, field, QString::fromLatin1(bytes), row, index, ctx);
      }
      // Bytes go into a text or blob column unchanged, without passing through the character set,
      // so the caller has to supply them in the column's own encoding.
      return row.setBytes(index,
                          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    default:
      return assignText(c, field, value.toString(), row, index, ctx);
  }
}

QString formatDouble(double value, bool singlePrecision, const QLocale& locale) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  char buffer[400];
  const double magnitude = std::fabs(value);
  // Plain notation covers the usual sizes and exponents the rest: 0.5 stays "0.5" and 1e20 becomes
  // "1e+20". The limit also bounds the length, so the buffer is ample for either format.
  const auto format = (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15))
                          ? std::chars_format::fixed
                          : std::chars_format::scientific;
  // to_chars writes the shortest digits that read back to the same value. For a FLOAT it has to
  // see a float: 0.1 widened to double would otherwise print as 0.10000000149011612.
  auto result = singlePrecision ? std::to_chars(buffer, buffer + sizeof buffer,
                                                static_cast<float>(value), format)
                                : std::to_chars(buffer, buffer + sizeof buffer, value, format);
  QString text = QString::fromLatin1(buffer, result.ptr - buffer);
  const QString point = locale.decimalPoint();
  if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
  return text;
}

QString formatDate(const QDate& date) {
  // A fixed pattern, independent of the locale, which parseDate and parseDateTime recognise first.
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}
QString formatTime(const QTime& time) {
  return time.toString(QStringLiteral("HH:mm:ss.zzz"));
}
QString formatDateTime(const QDateTime& dt) {
  return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString textOf(const Column& c, const CellRef& cell, const ValueContext& ctx) {
  if (cell.null) return {};
  switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Numeric:
      return formatScaled(cell.i64(), c.scale, ctx.locale);
    case FieldType::Float:
      return formatDouble(cell.f64(), true, ctx.locale);
    case FieldType::Double:
      return formatDouble(cell.f64(), false, ctx.locale);
    case FieldType::Date:
      return formatDate(QDate::fromJulianDay(cell.i64()));
    case FieldType::Time:
      return formatTime(timeFromUnits(cell.i64()));
    case FieldType::DateTime:
      // Julian day numbers are positive for dates of our era, so the quotient is exactly the day
      // and the remainder the time within it.
      return formatDateTime(QDateTime(QDate::fromJulianDay(cell.i64() / kTimeUnitsPerDay),
                                      timeFromUnits(cell.i64() % kTimeUnitsPerDay)));
    case FieldType::Boolean:
      return cell.raw ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::FixedText:
    case FieldType::Text:
    case FieldType::Blob:
      return textOfBytes(c, cell.bytes, ctx);
  }
  return {};
}

qint64 int64Of(const Column& c, const QString& field, const CellRef& cell,
               const ValueContext& ctx) {
  // NULL reads as 0 here and in doubleOf, so a caller that must tell them apart has to check the
  // cell itself.
  if (cell.null) return 0;
  switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
      return cell.i64();
    case FieldType::Numeric: {
      const std::int64_t factor = power10(-c.scale);
      const std::int64_t q = cell.i64() / factor;
      const std::int64_t r = cell.i64() % factor;
      // Rounds half away from zero, like assignment does. At scale -2, 1250 gives q 12 and r 50,
      // hence 13; -1250 gives -12 and -50, hence -13. With factor 1 the remainder is 0 and q
      // stands.
      if (2 * std::llabs(r) >= factor) return q + (r < 0 ? -1 : 1);
      return q;
    }
    case FieldType::Float:
    case FieldType::Double:
      // llround also goes half away from zero, so 2.5 reads as 3 and -2.5 as -3.
      return std::llround(cell.f64());
    case FieldType::Boolean:
      return cell.raw ? 1 : 0;
    case FieldType::FixedText:
    case FieldType::Text:
    case FieldType::Blob: {
      const QString text = textOfBytes(c, cell.bytes, ctx);
      if (text.trimmed().isEmpty()) return 0;
      // Text is run through the assignment code into a one-cell scratch row, so reading and
      // writing share one parser. This sqlType has no case of its own in integerLimits and gets
      // the full int64 range.
      Column target;
      target.type = FieldType::BigInt;
      target.sqlType = 580;
      target.name = c.name;
      RowBuilder scratch;
      scratch.reset(1);
      assignNumberText(target, field, text, scratch, 0, ctx);
      return scratch.cell(0, false).i64();
    }
    default: {
      Column target = c;
      cannotConvert(target, field, QStringLiteral("an integer"));
    }
  }
}

double doubleOf(const Column& c, const QString& field, const CellRef& cell,
                const ValueContext& ctx) {
  if (cell.null) return 0;
  switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Numeric:
      // The point is put back by division: 1234 at scale -2 gives 12.34.
      return static_cast<double>(cell.i64()) / static_cast<double>(power10(-c.scale));
    case FieldType::Float:
    case FieldType::Double:
      return cell.f64();
    case FieldType::Boolean:
      return cell.raw ? 1 : 0;
    case FieldType::FixedText:
    case FieldType::Text:
    case FieldType::Blob: {
      const QString text = textOfBytes(c, cell.bytes, ctx);
      if (text.trimmed().isEmpty()) return 0;
      double d;
      if (!parseDouble(normalizedNumber(text, ctx.locale), d)) {
        throw Error(
            QStringLiteral("Cannot convert \"%1\" of field %2 to a number").arg(text, field));
      }
      return d;
    }
    case FieldType::Date:
      // Dates read as days since timeOnlyDate(); earlier ones come out negative, so 1899-12-29 is
      // -1.
      return static_cast<double>(cell.i64() - timeOnlyDate().toJulianDay());
    case FieldType::DateTime:
      // The time of day is the fraction: 1900-01-01 06:00 gives 2.25, and the TIME 06:00 below
      // gives 0.25.
      return static_cast<double>(cell.i64() - timeOnlyDate().toJulianDay() * kTimeUnitsPerDay) /
             static_cast<double>(kTimeUnitsPerDay);
    case FieldType::Time:
      return static_cast<double>(cell.i64()) / static_cast<double>(kTimeUnitsPerDay);
  }
  return 0;
}

QDate dateOf(const Column& c, const QString& field, const CellRef& cell, const ValueContext& ctx) {
  if (cell.null) return {};
  switch (c.type) {
    case FieldType::Date:
      return QDate::fromJulianDay(cell.i64());
    case FieldType::DateTime:
      // The time of day is dropped by the division.
      return QDate::fromJulianDay(cell.i64() / kTimeUnitsPerDay);
    case FieldType::FixedText:
    case FieldType::Text:
    case FieldType::Blob:
      return parsedText<QDate>(c, field, cell, ctx, QStringLiteral("a date"),
                               [&](const QString& text) { return parseDate(text, ctx.locale); });
    default:
      // TIME columns end here as well: a time has no date to give, while dateTimeOf does place it
      // on timeOnlyDate().
      throw Error(QStringLiteral("Field %1 cannot be read as a date").arg(field));
  }
}

QTime timeOf(const Column& c, const QString& field, const CellRef& cell, const ValueContext& ctx) {
  if (cell.null) return {};
  switch (c.type) {
    case FieldType::Time:
      return timeFromUnits(cell.i64());
    case FieldType::DateTime:
      return timeFromUnits(cell.i64() % kTimeUnitsPerDay);
    case FieldType::Date:
      // A date counts as midnight, as it does in dateTimeOf.
      return QTime(0, 0);
    case FieldType::FixedText:
    case FieldType::Text:
    case FieldType::Blob:
      return parsedText<QTime>(c, field, cell, ctx, QStringLiteral("a time"),
                               [&](const QString& text) {
                                 const QTime t = parseTime(text);
                                 // A text holding a date-time gives its time. If neither parser
                                 // takes it, the time is invalid and parsedText raises the error.
                                 return t.isValid() ? t : parseDateTime(text, ctx.locale).time();
                               });
    default:
      throw Error(QStringLiteral("Field %1 cannot be read as a time").arg(field));
  }
}

QDateTime dateTimeOf(const Column& c, const QString& field, const CellRef& cell,
                     const ValueContext& ctx) {
  if (cell.null) return {};
  switch (c.type) {
    case FieldType::DateTime:
      return QDateTime(QDate::fromJulianDay(cell.i64() / kTimeUnitsPerDay),
                       timeFromUnits(cell.i64() % kTimeUnitsPerDay));
    case FieldType::Date:
      return QDateTime(QDate::fromJulianDay(cell.i64()), QTime(0, 0));
    case FieldType::Time:
      return QDateTime(timeOnlyDate(), timeFromUnits(cell.i64()));
    case FieldType::FixedText:
    case FieldType::Text:
    case FieldType::Blob:
      return parsedText<QDateTime>(
          c, field, cell, ctx, QStringLiteral("a date-time"),
          [&](const QString& text) { return parseDateTime(text, ctx.locale); });
    default:
      throw Error(QStringLiteral("Field %1 cannot be read as a date-time").arg(field));
  }
}

QByteArray bytesOf(const Column& c, const CellRef& cell, const ValueContext& ctx) {
  if (cell.null) return {};
  if (c.holdsBytes())
    return QByteArray(cell.bytes.data(), static_cast<qsizetype>(cell.bytes.size()));
  // Other columns give the bytes of their textual form, so numbers carry the locale's decimal
  // separator.
  const std::string bytes = ctx.charset.encode(textOf(c, cell, ctx));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool sameCell(const Column& c, const CellRef& a, const CellRef& b) {
  // Two NULLs count as equal here, unlike in SQL, and a NULL differs from 0 or an empty text.
  if (a.null || b.null) return a.null == b.null;
  if (c.holdsBytes()) return trimmedFixed(c, a.bytes) == trimmedFixed(c, b.bytes);
  if (isFloatType(c.type)) return a.f64() == b.f64();
  // Both cells belong to column c and so share its scale, which makes comparing the unscaled
  // integers enough.
  return a.raw == b.raw;
}

// Has to agree with sameCell: cells that are equal there must hash alike, so a change to one needs
// the same change in the other.
size_t hashCell(const Column& c, const CellRef& cell) {
  if (cell.null) return 0x9e3779b97f4a7c15ULL;
  if (c.holdsBytes()) return std::hash<std::string_view>()(trimmedFixed(c, cell.bytes));
  if (isFloatType(c.type)) {
    const double d = cell.f64();
    // -0.0 equals 0.0 in sameCell though their bits differ, so both are hashed as 0.0.
    return std::hash<double>()(d == 0 ? 0.0 : d);
  }
  return std::hash<std::uint64_t>()(cell.raw);
}

}  // namespace db::detail
