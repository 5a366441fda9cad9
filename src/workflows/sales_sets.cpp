/*
 * Reads sales rows for many numbers in few requests: a generated EXECUTE BLOCK takes the numbers
 * as one comma-separated text, splits it on the server and runs the caller's PSQL for each. The
 * outputs are normally declared with their columns' own types and turned into QVariants row by
 * row. When the server reports a failed transliteration, the batch is repeated one number at a
 * time, and a number that still fails is read with its text columns declared as OCTETS and decoded
 * here. The requests share the caller's query object, so each result is read to its end before the
 * next statement is prepared.
 */
#include "workflows/sales_sets.h"

#include "firebird_access/charset.h"
#include "firebird_access/error.h"
#include "platform/log.h"
#include "workflows/statements.h"

#include <ibase.h>

#include <QSet>

namespace {

// Numbers per request: their list travels as one text parameter.
constexpr int kNumbersPerRequest = 2000;
// An int takes at most 11 characters ("-2147483648") plus its comma, so 2000 numbers need up to
// 24000. In ASCII that is as many bytes, below Firebird's VARCHAR limit of 32765; more than 2730
// numbers per request would pass it.
constexpr int kListWidth = kNumbersPerRequest * 12;

// A text column as the table holds it.
struct StoredText {
  QString characterSet;
  // Bytes, not characters: it becomes the length of the OCTETS output, where one character is one
  // byte.
  int bytes = 0;
  bool fixed = false;
};

using StoredTexts = QHash<QString, StoredText>;  // by "TABLE.COLUMN"

QString keyOf(const QString& table, const QString& column) {
  return table.toUpper() + QLatin1Char('.') + column.toUpper();
}

QString declaration(const PerNumberRead::Output& o, const StoredTexts* octets) {
  if (!o.type.isEmpty()) return o.column + QLatin1Char(' ') + o.type;
  if (octets != nullptr) {
    const auto stored = octets->constFind(keyOf(o.table, o.column));
    if (stored != octets->constEnd()) {
      // At least 1, because Firebird accepts no VARCHAR(0).
      return QStringLiteral("%1 VARCHAR(%2) CHARACTER SET OCTETS")
          .arg(o.column)
          .arg(std::max(stored->bytes, 1));
    }
  }
  // On the byte read this still serves the columns that are not text, since the catalog query
  // returns CHAR and VARCHAR columns only.
  return QStringLiteral("%1 TYPE OF COLUMN %2.%3").arg(o.column, o.table, o.column);
}

// For "7,12" the first pass finds the comma at 2, cuts "7" and moves on to 3; the second finds
// none, takes 5 as the end, cuts "12" and moves to 6, past the length, which ends the loop. The
// body goes in as it stands, so it has to end its own statements.
QStringList statementOf(const PerNumberRead& read, const StoredTexts* octets) {
  QStringList returns;
  for (const PerNumberRead::Output& o : read.outputs) returns << declaration(o, octets);
  // The block's own names end in "_lido", so that no output takes them.
  return {
      QStringLiteral("EXECUTE BLOCK (lista_lido VARCHAR(%1) CHARACTER SET ASCII = :Par0)")
          .arg(kListWidth),
      "RETURNS (" + returns.join(QStringLiteral(", ")) + ")",
      "AS",
      "DECLARE inicio_lido INTEGER = 1;",
      "DECLARE fim_lido INTEGER;",
      "DECLARE numero_lido INTEGER;",
      "BEGIN",
      "  WHILE (inicio_lido <= CHAR_LENGTH(lista_lido)) DO",
      "  BEGIN",
      "    fim_lido = POSITION(',', lista_lido, inicio_lido);",
      "    IF (fim_lido = 0) THEN fim_lido = CHAR_LENGTH(lista_lido) + 1;",
      "    numero_lido = CAST(SUBSTRING(lista_lido FROM inicio_lido FOR fim_lido - inicio_lido)",
      "                       AS INTEGER);",
      "    inicio_lido = fim_lido + 1;",
      read.body,
      "  END",
      "END"};
}

QString listOf(const QList<int>& numbers) {
  QStringList texts;
  for (int n : numbers) texts << QString::number(n);
  return texts.join(QLatin1Char(','));
}

bool untransliterable(const db::Error& e) {
  return e.hasCode(isc_transliteration_failed);
}

// The character set and size of the text columns among the outputs, from
// the sales catalog: asked only when a text could not travel.
StoredTexts storedTexts(db::Query& query, const PerNumberRead& read) {
  QSet<QString> tables;
  for (const PerNumberRead::Output& o : read.outputs) tables.insert(o.table.toUpper());
  QStringList marks;
  QVariantList names;
  for (const QString& t : tables) {
    marks << QStringLiteral(":Par%1").arg(names.size());
    names << t;
  }
  // The LEFT JOIN keeps a text column without a character set, which then counts as NONE. Type 14
  // is CHAR and 37 is VARCHAR.
  prepareStatement(
      query,
      {"SELECT TRIM(rf.RDB$RELATION_NAME) AS tabela, TRIM(rf.RDB$FIELD_NAME) AS coluna,",
       "TRIM(COALESCE(cs.RDB$CHARACTER_SET_NAME, 'NONE')) AS conjunto,",
       "f.RDB$FIELD_LENGTH AS bytes, f.RDB$FIELD_TYPE AS tipo", "FROM RDB$RELATION_FIELDS rf",
       "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
       "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID",
       "WHERE f.RDB$FIELD_TYPE IN (14, 37) AND rf.RDB$RELATION_NAME IN (" +
           marks.join(QStringLiteral(", ")) + ")"},
      names);
  query.open();
  StoredTexts texts;
  for (; !query.eof(); query.next()) {
    texts.insert(keyOf(query.field("tabela").asText(), query.field("coluna").asText()),
                 {query.field("conjunto").asText(), query.field("bytes").asInt(),
                  query.field("tipo").asInt() == 14});
  }
  query.close();
  return texts;
}

// A column's value in its own type.
QVariant typedValue(const db::Field& field) {
  // Texts are settled before the null test, so a null text does not become an invalid QVariant as
  // other nulls do.
  switch (field.type()) {
    case db::FieldType::FixedText:
    case db::FieldType::Text:
      return field.asText();
    default:
      break;
  }
  if (field.isNull()) return {};
  switch (field.type()) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::BigInt:
    case db::FieldType::Boolean:
      return field.asInt64();
    case db::FieldType::Numeric:
    case db::FieldType::Float:
    case db::FieldType::Double:
      return field.asDouble();
    case db::FieldType::Date:
      return field.asDate();
    case db::FieldType::Time:
      return field.asTime();
    case db::FieldType::DateTime:
      return field.asDateTime();
    default:
      return field.asBytes();
  }
}

// `octets` must be the map the statement was built with: it tells which columns arrived as raw
// bytes.
QList<SalesRow> rowsOf(db::Query& query, const PerNumberRead& read, const StoredTexts* octets) {
  QList<SalesRow> rows;
  for (; !query.eof(); query.next()) {
    SalesRow row;
    for (const PerNumberRead::Output& o : read.outputs) {
      const auto stored = octets != nullptr ? octets->constFind(keyOf(o.table, o.column))
                                            : StoredTexts::const_iterator();
      // The null test comes first, so the default-made iterator is never compared.
      if (octets == nullptr || stored == octets->constEnd()) {
        row.insert(o.column, typedValue(query.field(o.column)));
        continue;
      }
      // The OCTETS text comes one character per byte.
      const QByteArray bytes = query.field(o.column).asText().toLatin1();
      QString text = db::detail::Charset(stored->characterSet)
                         .decode(std::string_view(bytes.constData(), bytes.size()));
      // Only CHAR pads with blanks; those at the end of a VARCHAR are data and stay.
      if (stored->fixed) {
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
      }
      row.insert(o.column, text);
    }
    rows.append(row);
  }
  query.close();
  return rows;
}

QList<SalesRow> readOnce(db::Query& query, const PerNumberRead& read, const QList<int>& numbers,
                         const StoredTexts* octets = nullptr) {
  prepareStatement(query, statementOf(read, octets), {listOf(numbers)});
  query.open();
  return rowsOf(query, read, octets);
}

// One number whose texts cannot travel: its rows again, the texts as bytes.
QList<SalesRow> readAsBytes(db::Query& query, const PerNumberRead& read, int number,
                            StoredTexts& octets) {
  // The caller keeps the map, so later numbers reuse what the catalog said for the first one.
  if (octets.isEmpty()) octets = storedTexts(query, read);
  qCWarning(lcAction).noquote() << "Textos de" << number
                                << "lidos como bytes: o conjunto de caracteres da conexão não "
                                   "os representa";
  return readOnce(query, read, {number}, &octets);
}

}  // namespace

void SalesRow::insert(const QString& column, const QVariant& value) {
  values_.insert(column, value);
}

// The scan runs only when the exact name misses. An unknown column gives an invalid QVariant,
// which text() turns into "" and number() into 0.
QVariant SalesRow::value(const QString& column) const {
  const auto exata = values_.constFind(column);
  if (exata != values_.constEnd()) return *exata;
  for (auto i = values_.constBegin(); i != values_.constEnd(); ++i) {
    if (i.key().compare(column, Qt::CaseInsensitive) == 0) return i.value();
  }
  return {};
}

// Reads the row the cursor is on and does not advance it.
SalesRow salesRowOf(db::Query& query, const QStringList& columns) {
  SalesRow row;
  for (const QString& column : columns) row.insert(column, typedValue(query.field(column)));
  return row;
}

QDate SalesRow::date(const QString& column) const {
  const QVariant v = value(column);
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QList<SalesRow> readPerNumber(db::Query& query, const PerNumberRead& read,
                              const QList<int>& numbers) {
  QList<SalesRow> rows;
  StoredTexts octets;
  // 4500 numbers go as 2000, 2000 and 500; an empty list sends nothing.
  for (qsizetype first = 0; first < numbers.size(); first += kNumbersPerRequest) {
    const QList<int> part = numbers.mid(first, kNumbersPerRequest);
    try {
      // The rows join the result only once the whole batch has been fetched, so a failure halfway
      // through leaves none behind and the repeat below adds no duplicates.
      rows += readOnce(query, read, part);
    } catch (const db::Error& e) {
      if (!untransliterable(e)) throw;
      // Number by number, so that only the numbers whose texts cannot
      // travel are read as bytes.
      for (int number : part) {
        try {
          rows += readOnce(query, read, {number});
        } catch (const db::Error& one) {
          if (!untransliterable(one)) throw;
          rows += readAsBytes(query, read, number, octets);
        }
      }
    }
  }
  return rows;
}
