#include "platform/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringTokenizer>

namespace platform {

namespace {

// Files written on Windows come as UTF-8 (with or without a BOM), as UTF-16
// with a BOM, or in the ANSI code page; Latin-1 stands in for the latter.
QString decode(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

// As Windows reads a value: one pair of matching quotes around it is dropped.
QString unquoted(const QString& value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

QString nameKey(const QString& name) {
  return name.trimmed().toCaseFolded();
}

}  // namespace

std::optional<IniFile> IniFile::load(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return parse(file.readAll());
}

IniFile IniFile::parse(const QByteArray& content) {
  IniFile ini;
  // Lines before the first section, and the lines of a section that repeats
  // an earlier one, are never found by a lookup, as on Windows.
  bool collecting = false;
  QString section;
  const QString text = decode(content);
  for (const QStringView rawLine : QStringTokenizer(text, u'\n')) {
    const QString line = rawLine.trimmed().toString();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype close = line.lastIndexOf(u']');
      if (close < 0) continue;
      section = nameKey(line.mid(1, close - 1));
      collecting = !section.isEmpty() && !ini.sections_.contains(section);
      if (collecting) ini.sections_.insert(section, {});
      continue;
    }
    if (!collecting) continue;
    const qsizetype equals = line.indexOf(u'=');
    const QString key = nameKey(equals < 0 ? line : line.left(equals));
    if (key.isEmpty()) continue;
    QHash<QString, QString>& keys = ini.sections_[section];
    if (keys.contains(key)) continue;  // the first occurrence wins
    keys.insert(key, equals < 0 ? QString() : unquoted(line.mid(equals + 1).trimmed()));
  }
  return ini;
}

QString IniFile::value(const QString& section, const QString& key) const {
  return sections_.value(nameKey(section)).value(nameKey(key));
}

bool IniFile::contains(const QString& section, const QString& key) const {
  const auto found = sections_.constFind(nameKey(section));
  return found != sections_.constEnd() && found->contains(nameKey(key));
}

}  // namespace platform
