/*
 * Judges age by the date in each file's name, so modification times play no part.
 */
#include "platform/dated_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace platform {

void removeDatedFilesBefore(const QString& directory, const QRegularExpression& name,
                            const QDate& oldestKept) {
  const QDir dir(directory);
  const QStringList entries = dir.entryList(QDir::Files);
  for (const QString& entry : entries) {
    const QRegularExpressionMatch match = name.match(entry);
    if (!match.hasMatch()) continue;
    const QDate day = QDate::fromString(match.captured(QStringLiteral("day")), "yyyy-MM-dd");
    // An invalid QDate sorts before a valid one, so without isValid a name with month 13 would be
    // deleted.
    if (day.isValid() && day < oldestKept) QFile::remove(dir.filePath(entry));
  }
}

}  // namespace platform
