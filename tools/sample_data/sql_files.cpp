/*
 * Loads SQL scripts from the directory fixed at build time by EXPEDICAO_SQL_DIR, which must
 * therefore still exist when the tool runs.
 */
#include "sample_data/sql_files.h"

#include <QFile>
#include <stdexcept>

namespace sampledata {

QString sqlFile(const QString& name) {
  QFile file(QStringLiteral(EXPEDICAO_SQL_DIR) + QLatin1Char('/') + name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(
        QStringLiteral("SQL file %1 not found").arg(file.fileName()).toStdString());
  }
  return QString::fromUtf8(file.readAll());
}

}  // namespace sampledata
