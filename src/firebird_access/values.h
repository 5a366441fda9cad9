#pragma once

#include "firebird_access/charset.h"
#include "firebird_access/column.h"
#include "firebird_access/row.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QVariant>

namespace db::detail {

// What value conversions depend on besides the column.
struct ValueContext {
  const Charset& charset;
  const QLocale& locale;
};

constexpr std::int64_t kTimeUnitsPerSecond = 10000;
constexpr std::int64_t kTimeUnitsPerDay = 86400 * kTimeUnitsPerSecond;
// Julian day of day 0 of Firebird's DATE (1858-11-17).
constexpr std::int64_t kFirebirdDayZero = 2400001;
// A time of day read as a date-time gets this date, the zero of a
// day-counting date-time.
QDate timeOnlyDate();

// Converts `value` to the column's storage form and puts it into cell
// `index`. A null or invalid QVariant, and an empty text for anything but text
// columns, make the cell null. A value the column cannot take is an Error
// naming `fieldName`.
void assignValue(const Column& column, const QString& fieldName, const QVariant& value,
                 RowBuilder& row, int index, const ValueContext& ctx);

QString textOf(const Column& column, const CellRef& cell, const ValueContext& ctx);
qint64 int64Of(const Column& column, const QString& fieldName, const CellRef& cell,
               const ValueContext& ctx);
double doubleOf(const Column& column, const QString& fieldName, const CellRef& cell,
                const ValueContext& ctx);
QDate dateOf(const Column& column, const QString& fieldName, const CellRef& cell,
             const ValueContext& ctx);
QTime timeOf(const Column& column, const QString& fieldName, const CellRef& cell,
             const ValueContext& ctx);
QDateTime dateTimeOf(const Column& column, const QString& fieldName, const CellRef& cell,
                     const ValueContext& ctx);
QByteArray bytesOf(const Column& column, const CellRef& cell, const ValueContext& ctx);

// Equality and hashing of stored cells as the column's type compares them
// (fixed-length text ignores trailing blanks).
bool sameCell(const Column& column, const CellRef& a, const CellRef& b);
size_t hashCell(const Column& column, const CellRef& cell);

// Text forms shared with the parameter path.
QString formatDouble(double value, bool singlePrecision, const QLocale& locale);
QString formatDate(const QDate& date);
QString formatTime(const QTime& time);
QString formatDateTime(const QDateTime& dateTime);

}  // namespace db::detail
