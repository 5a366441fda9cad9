#include "platform/fixed_paths.h"

#include "platform/services.h"

#include <QDir>

namespace platform {

namespace {

// A path below the root, written with "/" and turned into the platform's own
// separators.
QString belowRoot(const QString& relative) {
#ifdef Q_OS_WIN
  QString path = relative;
  return services().root + QLatin1Char('\\') + path.replace(QLatin1Char('/'), QLatin1Char('\\'));
#else
  return services().root + QLatin1Char('/') + relative;
#endif
}

QString clientLibraryName() {
#ifdef Q_OS_WIN
  return QStringLiteral("fbclient.dll");
#else
  return QStringLiteral("libfbclient.so");
#endif
}

}  // namespace

QString iniFilePath() {
  return belowRoot(QStringLiteral("ConnectionDefs_ZER_OZ.ini"));
}

QString salesDatabasePath() {
  return belowRoot(QStringLiteral("DadosFB/DADOS.FDB"));
}

QString fixedClientLibraryPath() {
  return belowRoot(QStringLiteral("Firebird_5_0/WOW64/") + clientLibraryName());
}

QString designedClientLibraryPath() {
  return belowRoot(QStringLiteral("Firebird/WOW64/") + clientLibraryName());
}

QString installationSettingsPath() {
  return belowRoot(QStringLiteral("Expedicao.conf"));
}

QString logDirectoryPath() {
  return belowRoot(QStringLiteral("Log"));
}

QString romaneioDirectoryPath() {
  return belowRoot(QStringLiteral("Romaneios"));
}

QString instanceLockPath() {
  return belowRoot(QStringLiteral("expedicao.lock"));
}

QString localDeliveryListPath() {
  return QDir::toNativeSeparators(
      QDir(services().workingDirectory).absoluteFilePath(QStringLiteral("ListaEntregas.FDB")));
}

}  // namespace platform
