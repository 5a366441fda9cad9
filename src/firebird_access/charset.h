#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace db::detail {

// Converts between QString and the bytes of one Firebird character set.
// Windows-1252, UTF-8 and the byte-for-byte sets are converted here; other
// sets go through Qt's converters.
class Charset {
 public:
  // `firebirdName` as the connection names it ("WIN1252", "UTF8", ...).
  explicit Charset(const QString& firebirdName);

  const QString& name() const { return name_; }

  QString decode(std::string_view bytes) const;
  // Appends the encoding of `text` to `out`. A character the set cannot hold
  // is an Error naming it.
  void encode(const QString& text, std::string& out) const;
  std::string encode(const QString& text) const;

  // Bytes per character at most, for sizing text columns.
  int maxBytesPerChar() const { return maxBytes_; }
  // The number of characters in `bytes`.
  int characterCount(std::string_view bytes) const;

 private:
  enum class Kind { Win1252, Utf8, Latin1, Other };
  Kind kind_;
  QString name_;
  QByteArray qtName_;
  int maxBytes_ = 1;
};

}  // namespace db::detail
