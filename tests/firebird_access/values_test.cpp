/*
 * Checks the conversions between text and column values without a database. A Column is filled in
 * by hand, a text is assigned to it in a one-cell row, and the cell is read back as text, so one
 * comparison covers both directions. Texts a column cannot hold must end in a db::Error, and the
 * WIN1252 charset is tested by itself, byte by byte.
 */
#include "firebird_access/values.h"
#include "firebird_access/charset.h"
#include "firebird_access/error.h"

#include <gtest/gtest.h>

#include <ibase.h>

namespace {

using namespace db::detail;

// The scale is a power of ten, as Firebird gives it: -2 means the stored integer counts
// hundredths, so 1234,5 is held as 123450.
Column columnOf(db::FieldType type, unsigned sqlType, int scale = 0) {
  Column c;
  c.name = "X";
  c.type = type;
  c.sqlType = sqlType;
  c.scale = scale;
  return c;
}

// A text assigned to a column and read back as text, under Brazilian
// Portuguese settings.
QString throughColumn(const Column& c, const QString& text) {
  const Charset charset("WIN1252");
  const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
  const ValueContext ctx{charset, locale};
  RowBuilder row;
  row.reset(1);
  assignValue(c, "field X", text, row, 0, ctx);
  return textOf(c, row.cell(0, c.holdsBytes()), ctx);
}

TEST(Values, TextAssignedToAColumnReadsBackInItsType) {
  const Column floatCol = columnOf(db::FieldType::Float, SQL_FLOAT);
  const Column doubleCol = columnOf(db::FieldType::Double, SQL_DOUBLE);
  const Column numeric = columnOf(db::FieldType::Numeric, SQL_INT64, -2);
  const Column integer = columnOf(db::FieldType::Integer, SQL_LONG);
  const Column date = columnOf(db::FieldType::Date, SQL_TYPE_DATE);
  const Column time = columnOf(db::FieldType::Time, SQL_TYPE_TIME);
  struct Case {
    // A reference, so the columns declared above must outlive the table.
    const Column& column;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {floatCol, "0,1", "0,1"},
      {floatCol, "16777217", "16777216"},  // single precision
      {floatCol, "0.1", "0,1"},            // C notation is taken too
      {floatCol, "-2,5", "-2,5"},
      {floatCol, "1e+20", "1e+20"},
      {doubleCol, "0,30000000000000004", "0,30000000000000004"},
      {doubleCol, "123456789012", "123456789012"},
      {numeric, "1234,5", "1234,5"},
      {numeric, "-0,05", "-0,05"},
      {numeric, "2,345", "2,35"},  // rounded to the scale, half away from zero
      {numeric, "7", "7"},
      {integer, "42", "42"},
      {integer, "2,5", "3"},
      {integer, "", ""},  // empty text: null
      {date, "2024-03-01", "2024-03-01"},
      {date, "01/03/2024", "2024-03-01"},  // the locale's short form
      {date, "", ""},
      {time, "07:08:09.010", "07:08:09.010"},
      {time, "07:08", "07:08:00.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(throughColumn(c.column, c.in), c.out) << c.in;
  }
}

TEST(Values, ValuesAColumnCannotTakeAreErrorsNamingTheField) {
  const Column integer = columnOf(db::FieldType::Integer, SQL_LONG);
  const Column smallint = columnOf(db::FieldType::SmallInt, SQL_SHORT);
  const Column date = columnOf(db::FieldType::Date, SQL_TYPE_DATE);
  // One text is no number and one date has month 13; the others overflow, 99999999999 past
  // 2147483647 for SQL_LONG and 40000 past 32767 for SQL_SHORT.
  for (auto [column, text] : {std::pair{&integer, "abc"}, std::pair{&integer, "99999999999"},
                              std::pair{&smallint, "40000"}, std::pair{&date, "2024-13-01"}}) {
    try {
      throughColumn(*column, text);
      ADD_FAILURE() << text;
    } catch (const db::Error& e) {
      EXPECT_TRUE(e.message().contains("field X")) << e.what();
    }
  }
}

TEST(Values, Windows1252RoundTripsEveryByte) {
  const Charset charset("WIN1252");
  std::string all;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(charset.encode(charset.decode(all)), all);
  EXPECT_EQ(charset.decode("\x80\xe7"), QString::fromUtf8("€ç"));
  // The euro sign has a byte in WIN1252 but the omega has none, and encode throws for the whole
  // text instead of putting a mark there as db::fitText does.
  EXPECT_THROW(charset.encode(QString::fromUtf8("€ Ω")), db::Error);
}

}  // namespace
