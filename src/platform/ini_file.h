#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace platform {

// A Windows INI file, read once and never written. Section and key names are
// matched without regard to letter case; values are taken as they stand; an
// absent key reads as empty text.
class IniFile {
 public:
  // nullopt when the file does not exist or cannot be read.
  static std::optional<IniFile> load(const QString& path);
  static IniFile parse(const QByteArray& content);

  QString value(const QString& section, const QString& key) const;
  bool contains(const QString& section, const QString& key) const;

 private:
  QHash<QString, QHash<QString, QString>> sections_;
};

}  // namespace platform
