/*
 * Translates between Firebird's message buffers and the layer's cells. describeMessage first turns
 * the metadata into Columns with types, lengths and offsets; readCell and writeCell then use those
 * offsets to find each value and its null flag in a raw buffer. The two must agree on how a cell
 * represents each type, since one undoes the other. Blob content is not in the buffer, only an id,
 * so blob columns take extra calls on the attachment within the transaction given by BlobAccess.
 */
#include "firebird_access/message.h"

#include "firebird_access/error.h"
#include "firebird_access/values.h"

#include <ibase.h>

#include <cstring>

namespace db::detail {

namespace {

// A negative scale marks a scaled integer: SQL_LONG with scale -2 is Numeric, with scale 0
// Integer. An unknown type is described as Text so that describing a message does not fail;
// readCell and writeCell throw once such a column carries a value.
FieldType fieldTypeOf(unsigned sqlType, int scale) {
  switch (sqlType) {
    case SQL_TEXT:
      return FieldType::FixedText;
    case SQL_VARYING:
      return FieldType::Text;
    case SQL_SHORT:
      return scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case SQL_LONG:
      return scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64:
      return scale < 0 ? FieldType::Numeric : FieldType::BigInt;
    case SQL_FLOAT:
      return FieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FieldType::Double;
    case SQL_TYPE_DATE:
      return FieldType::Date;
    case SQL_TYPE_TIME:
      return FieldType::Time;
    case SQL_TIMESTAMP:
      return FieldType::DateTime;
    case SQL_BLOB:
      return FieldType::Blob;
    case SQL_BOOLEAN:
      return FieldType::Boolean;
    default:
      return FieldType::Text;
  }
}

// Names in metadata come in the connection's character set.
QString trimmedName(const char* name, const Charset& charset) {
  return name ? charset.decode(name).trimmed() : QString();
}

// Copies through memcpy because a value inside a byte buffer may not be aligned for its type, and
// reading it through a cast pointer would be undefined behaviour. store does the same for writing.
template <typename T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Collects the whole blob in memory. If a call throws on the way, the handle releases the blob.
std::string readBlob(ISC_QUAD id, BlobAccess& access) {
  std::string bytes;
  Handle<Firebird::IBlob> blob(
      access.attachment->openBlob(&access.status, access.transaction, &id, 0, nullptr));
  char buffer[32768];
  for (;;) {
    unsigned length = 0;
    const int result = blob->getSegment(&access.status, sizeof buffer, buffer, &length);
    // Only the end of the data stops the loop. A segment longer than the buffer arrives in parts,
    // and each part is appended like a complete segment.
    if (result == Firebird::IStatus::RESULT_NO_DATA) break;
    bytes.append(buffer, length);
  }
  blob->close(&access.status);
  // A successful close has already let go of the interface, so the handle must not release it
  // again.
  blob.giveUp();
  return bytes;
}

// Creates a blob in the transaction of access and returns its id, which the caller stores in the
// message. Empty input writes no segment but still creates a blob, so an empty value stays
// distinct from null.
ISC_QUAD writeBlob(std::string_view bytes, BlobAccess& access) {
  ISC_QUAD id{};
  Handle<Firebird::IBlob> blob(
      access.attachment->createBlob(&access.status, access.transaction, &id, 0, nullptr));
  // A segment's length must fit 16 bits, so longer content is split: 70000 bytes go out as 32768,
  // 32768 and 4464.
  constexpr size_t kSegment = 32768;
  for (size_t at = 0; at < bytes.size(); at += kSegment) {
    const size_t n = std::min(kSegment, bytes.size() - at);
    blob->putSegment(&access.status, static_cast<unsigned>(n), bytes.data() + at);
  }
  blob->close(&access.status);
  blob.giveUp();
  return id;
}

}  // namespace

std::vector<Column> describeMessage(Firebird::IMessageMetadata* meta, Status& status,
                                    const Charset& charset) {
  std::vector<Column> columns;
  const unsigned count = meta->getCount(&status);
  columns.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    Column c;
    c.name = trimmedName(meta->getAlias(&status, i), charset);
    c.field = trimmedName(meta->getField(&status, i), charset);
    c.relation = trimmedName(meta->getRelation(&status, i), charset);
    // An expression may have no alias, and then the field name is the next best.
    if (c.name.isEmpty()) c.name = c.field;
    // The lowest bit of the type only says whether the column may be null. It is cleared so that
    // the value compares equal to the SQL_ constants, which are even.
    c.sqlType = meta->getType(&status, i) & ~1u;
    c.subType = meta->getSubType(&status, i);
    c.scale = meta->getScale(&status, i);
    c.length = meta->getLength(&status, i);
    c.charSet = meta->getCharSet(&status, i);
    c.offset = meta->getOffset(&status, i);
    c.nullOffset = meta->getNullOffset(&status, i);
    c.type = fieldTypeOf(c.sqlType, c.scale);
    if (c.type == FieldType::FixedText || c.type == FieldType::Text) {
      // Lengths are in bytes. Character sets 0 (NONE) and 1 (OCTETS) use one byte per character;
      // for others the connection's widest character counts, so 40 bytes at 4 per character give
      // 10 characters.
      const unsigned perChar = (c.charSet == 0 || c.charSet == 1)
                                   ? 1u
                                   : static_cast<unsigned>(charset.maxBytesPerChar());
      c.charLength = static_cast<int>(c.length / perChar);
    }
    columns.push_back(std::move(c));
  }
  return columns;
}

void readCell(const Column& c, const unsigned char* message, RowBuilder& row, int index,
              BlobAccess& blobs) {
  // The null flag is tested first because the value bytes of a null column mean nothing. Any value
  // but zero counts as null.
  if (load<short>(message + c.nullOffset) != 0) return row.setNull(index);
  const unsigned char* p = message + c.offset;
  switch (c.sqlType) {
    case SQL_TEXT:
      return row.setBytes(index, std::string_view(reinterpret_cast<const char*>(p), c.length));
    case SQL_VARYING: {
      // A VARCHAR starts with a two-byte length, and the text follows it. Only that many bytes are
      // taken, as the rest of the field is not part of the value.
      const auto n = load<unsigned short>(p);
      return row.setBytes(index, std::string_view(reinterpret_cast<const char*>(p + 2), n));
    }
    case SQL_SHORT:
      return row.setRaw(index, rawOf(std::int64_t{load<std::int16_t>(p)}));
    case SQL_LONG:
      return row.setRaw(index, rawOf(std::int64_t{load<std::int32_t>(p)}));
    case SQL_INT64:
      return row.setRaw(index, rawOf(std::int64_t{load<std::int64_t>(p)}));
    case SQL_FLOAT:
      // Cells hold floating-point values as double, so a FLOAT is widened here and narrowed again
      // in writeCell.
      return row.setRaw(index, rawOf(static_cast<double>(load<float>(p))));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return row.setRaw(index, rawOf(load<double>(p)));
    case SQL_TYPE_DATE:
      // Shifts Firebird's day number to the day count that cells use; writeCell subtracts the same
      // constant.
      return row.setRaw(index, rawOf(std::int64_t{load<ISC_DATE>(p)} + kFirebirdDayZero));
    case SQL_TYPE_TIME:
      return row.setRaw(index, rawOf(std::int64_t{load<ISC_TIME>(p)}));
    case SQL_TIMESTAMP: {
      const auto ts = load<ISC_TIMESTAMP>(p);
      // Day and time become a single count: shifted day 2 with time 5 gives 2 * kTimeUnitsPerDay +
      // 5. The day is widened to 64 bits before the multiplication, which would overflow 32 bits.
      return row.setRaw(
          index, rawOf((std::int64_t{ts.timestamp_date} + kFirebirdDayZero) * kTimeUnitsPerDay +
                       ts.timestamp_time));
    }
    case SQL_BOOLEAN:
      return row.setRaw(index, *p ? 1 : 0);
    case SQL_BLOB:
      return row.setBytes(index, readBlob(load<ISC_QUAD>(p), blobs));
    default:
      throw Error(QStringLiteral("Column %1 has a type this program does not read (%2)")
                      .arg(c.name)
                      .arg(c.sqlType));
  }
}

// Tells beforehand whether writeCell would refuse the cell for its length. The limit is in encoded
// bytes, not characters, and concerns only CHAR and VARCHAR; other types give true without a look
// at their value.
bool fitsMessage(const Column& c, const CellRef& cell) {
  if (cell.null) return true;
  if (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) return cell.bytes.size() <= c.length;
  return true;
}

void writeCell(const Column& c, const CellRef& cell, unsigned char* message, BlobAccess& blobs) {
  if (cell.null) {
    store<short>(message + c.nullOffset, -1);
    return;
  }
  // The flag is written for values too, so a buffer used again does not keep the null of an
  // earlier row.
  store<short>(message + c.nullOffset, 0);
  unsigned char* p = message + c.offset;
  switch (c.sqlType) {
    case SQL_TEXT:
      if (cell.bytes.size() > c.length) {
        throw Error(QStringLiteral("Text too long for %1").arg(c.name),
                    ErrorCategory::ValueRefused);
      }
      std::memcpy(p, cell.bytes.data(), cell.bytes.size());
      // CHAR has a fixed length and no count of its own, so the remainder is filled with spaces:
      // "AB" in a 5-byte field gets three. This also overwrites what the buffer held before.
      std::memset(p + cell.bytes.size(), ' ', c.length - cell.bytes.size());
      return;
    case SQL_VARYING:
      if (cell.bytes.size() > c.length) {
        throw Error(QStringLiteral("Text too long for %1").arg(c.name),
                    ErrorCategory::ValueRefused);
      }
      store<unsigned short>(p, static_cast<unsigned short>(cell.bytes.size()));
      std::memcpy(p + 2, cell.bytes.data(), cell.bytes.size());
      return;
    case SQL_SHORT:
      // The casts to narrower integers check nothing, so the value must already fit the column
      // when it gets here.
      return store<std::int16_t>(p, static_cast<std::int16_t>(cell.i64()));
    case SQL_LONG:
      return store<std::int32_t>(p, static_cast<std::int32_t>(cell.i64()));
    case SQL_INT64:
      return store<std::int64_t>(p, cell.i64());
    case SQL_FLOAT:
      return store<float>(p, static_cast<float>(cell.f64()));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return store<double>(p, cell.f64());
    case SQL_TYPE_DATE:
      return store<ISC_DATE>(p, static_cast<ISC_DATE>(cell.i64() - kFirebirdDayZero));
    case SQL_TYPE_TIME:
      return store<ISC_TIME>(p, static_cast<ISC_TIME>(cell.i64()));
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      // Splits the count readCell builds: for 2 * kTimeUnitsPerDay + 5 the quotient 2 is the
      // shifted day and the remainder 5 the time.
      ts.timestamp_date = static_cast<ISC_DATE>(cell.i64() / kTimeUnitsPerDay - kFirebirdDayZero);
      ts.timestamp_time = static_cast<ISC_TIME>(cell.i64() % kTimeUnitsPerDay);
      return store(p, ts);
    }
    case SQL_BOOLEAN:
      *p = cell.raw ? 1 : 0;
      return;
    case SQL_BLOB:
      // The content is written before the id is stored, in the transaction of blobs. The statement
      // that uses this message has to run in that same transaction, since a new blob's id is
      // temporary until a row takes it.
      return store(p, writeBlob(cell.bytes, blobs));
    default:
      throw Error(QStringLiteral("Parameter %1 has a type this program does not write (%2)")
                      .arg(c.name)
                      .arg(c.sqlType));
  }
}

}  // namespace db::detail
