/*
 * Converts text between QString and the bytes of one Firebird character set. The constructor picks
 * the route once, from the set's name, and decode, encode and characterCount all branch on that
 * kind: a table for Windows-1252, QString's own conversions for UTF-8 and Latin-1, and a Qt
 * converter for other sets. Encoding refuses a character that a set other than UTF-8 cannot hold,
 * with an Error naming it where it can be singled out.
 */
#include "firebird_access/charset.h"

#include "firebird_access/error.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace db::detail {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252. The five bytes the code
// page leaves undefined map to the C1 control of the same value, as Windows
// itself does, so every byte round-trips.
constexpr std::array<char16_t, 32> kWin1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80..0x9F a byte equals its code point; the rest is searched in the table, where the
// index gives the byte: U+2122 stands at index 25, so it becomes 0x99. The result is -1 for what
// the code page lacks, which includes either half of a surrogate pair.
int win1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kWin1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

[[noreturn]] void unencodable(QStringView character, const QString& charset) {
  // toUcs4 joins a surrogate pair into one code point, so the message shows the character's real
  // number, padded to four digits: "20AC", "00E9".
  QString code = QString::number(character.toUcs4().value(0), 16).toUpper().rightJustified(4, '0');
  throw Error(QStringLiteral("The character \"%1\" (U+%2) cannot be stored in the character set %3")
                  .arg(character.toString(), code, charset),
              ErrorCategory::ValueRefused);
}

// Turns Firebird's spelling into one Qt looks up: WIN1251 becomes "windows-1251", ISO8859_2
// "ISO-8859-2", DOS850 "IBM850". Other names pass through in upper case, and the constructor finds
// out whether Qt knows them.
QByteArray qtCodecName(const QString& name) {
  const QString n = name.toUpper();
  if (n.startsWith(QLatin1String("WIN"))) return "windows-" + n.mid(3).toLatin1();
  if (n.startsWith(QLatin1String("ISO8859_"))) return "ISO-8859-" + n.mid(8).toLatin1();
  if (n == QLatin1String("KOI8R")) return "KOI8-R";
  if (n == QLatin1String("KOI8U")) return "KOI8-U";
  if (n.startsWith(QLatin1String("DOS"))) return "IBM" + n.mid(3).toLatin1();
  return n.toLatin1();
}

}  // namespace

Charset::Charset(const QString& firebirdName) : name_(firebirdName.trimmed().toUpper()) {
  if (name_ == QLatin1String("WIN1252")) {
    kind_ = Kind::Win1252;
  } else if (name_ == QLatin1String("UTF8") || name_ == QLatin1String("UNICODE_FSS")) {
    kind_ = Kind::Utf8;
    // UNICODE_FSS stores at most three bytes a character, UTF8 four; columns are sized by this.
    maxBytes_ = name_ == QLatin1String("UTF8") ? 4 : 3;
  } else if (name_.isEmpty() || name_ == QLatin1String("NONE") ||
             name_ == QLatin1String("OCTETS") || name_ == QLatin1String("ISO8859_1")) {
    // Latin-1 maps each byte to the code point of the same value, so bytes of NONE and OCTETS,
    // which have no character meaning of their own, come back unchanged.
    kind_ = Kind::Latin1;
  } else {
    kind_ = Kind::Other;
    qtName_ = qtCodecName(name_);
    // Tried here so that an unknown set fails when the Charset is made, not at the first text
    // converted.
    QStringEncoder probe(qtName_.constData());
    if (!probe.isValid()) {
      throw Error(QStringLiteral("Unsupported character set %1").arg(name_));
    }
    // An upper bound for whatever set this is, not its real width: a single-byte set such as
    // WIN1251 also reports 4.
    maxBytes_ = 4;
  }
}

QString Charset::decode(std::string_view bytes) const {
  switch (kind_) {
    case Kind::Win1252: {
      QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
      char16_t* dst = reinterpret_cast<char16_t*>(out.data());
      // The bytes are read as unsigned; as signed chars those from 0x80 up could be negative and
      // miss the range test. Byte 0x80 takes index 0, U+20AC.
      for (unsigned char b : bytes) *dst++ = (b >= 0x80 && b < 0xA0) ? kWin1252High[b - 0x80] : b;
      return out;
    }
    case Kind::Utf8:
      return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    case Kind::Latin1:
      return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    case Kind::Other: {
      // A converter carries state from one call to the next, so each text gets a new one.
      QStringDecoder decoder(qtName_.constData());
      return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
  }
  return {};
}

void Charset::encode(const QString& text, std::string& out) const {
  switch (kind_) {
    case Kind::Win1252: {
      const qsizetype start = static_cast<qsizetype>(out.size());
      // One byte for each UTF-16 unit, as no character of this set needs a pair. The buffer grows
      // before the characters are checked, so after an Error its added part is not to be used.
      out.resize(out.size() + static_cast<size_t>(text.size()));
      char* dst = out.data() + start;
      for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = win1252Byte(text[i].unicode());
        if (b < 0) {
          // A surrogate pair is handed over whole, so that the Error names the character and not
          // half of it.
          const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
          unencodable(QStringView(text).mid(i, len), name_);
        }
        *dst++ = static_cast<char>(b);
      }
      return;
    }
    case Kind::Utf8: {
      const QByteArray bytes = text.toUtf8();
      out.append(bytes.constData(), static_cast<size_t>(bytes.size()));
      return;
    }
    case Kind::Latin1: {
      for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0xFF) {
          const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
          unencodable(QStringView(text).mid(i, len), name_);
        }
        out.push_back(static_cast<char>(c));
      }
      return;
    }
    case Kind::Other: {
      // Encode character by character only to name the first one the set
      // cannot hold; the common path converts the whole text at once.
      QStringEncoder encoder(qtName_.constData());
      const QByteArray bytes = encoder.encode(text);
      if (encoder.hasError()) {
        for (qsizetype i = 0; i < text.size(); ++i) {
          const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
          // A new encoder for each character keeps an error or state left by one from being blamed
          // on the next.
          QStringEncoder single(qtName_.constData());
          const QByteArray ignored = single.encode(QStringView(text).mid(i, len));
          (void)ignored;
          if (single.hasError()) unencodable(QStringView(text).mid(i, len), name_);
          // Steps over the second half of a pair; the loop's own increment covers the first.
          i += len - 1;
        }
        // Reached when the text as a whole fails although each character passes by itself, so
        // there is none to name.
        throw Error(QStringLiteral("Text cannot be stored in the character set %1").arg(name_),
                    ErrorCategory::ValueRefused);
      }
      out.append(bytes.constData(), static_cast<size_t>(bytes.size()));
      return;
    }
  }
}

std::string Charset::encode(const QString& text) const {
  std::string out;
  encode(text, out);
  return out;
}

// In UTF-8 every byte except a continuation byte (10xxxxxx) starts a character: E2 82 AC counts as
// 1. In the single-byte kinds the bytes are the count, while other sets have to be decoded first,
// since their bytes alone do not tell where a character ends.
int Charset::characterCount(std::string_view bytes) const {
  if (kind_ != Kind::Utf8) {
    if (kind_ == Kind::Other) return static_cast<int>(decode(bytes).size());
    return static_cast<int>(bytes.size());
  }
  int count = 0;
  for (unsigned char b : bytes) count += (b & 0xC0) != 0x80;
  return count;
}

}  // namespace db::detail
