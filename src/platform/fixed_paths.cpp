#include "platform/fixed_paths.h"

#include "platform/services.h"

#include <QDir>

namespace platform {

namespace {

// A path below the root, written with "/" and turned into the platform's own
// separators.
QString belowRoot(const QString& relative) {
#ifdef Q_OS_WIN
  // QString::replace edits in place, hence the copy of the const argument. Only the relative part
  // is converted: DadosFB/DADOS.FDB becomes DadosFB\DADOS.FDB.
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

// The account's name as one folder's name on every platform: what Windows
// forbids in a file name becomes "_", and a "_" goes before a leading dot
// and after a trailing dot or space (so ".." names no other folder).
QString accountFolder() {
  QString name = services().account;
  for (QChar& c : name)
    if (c < QChar(0x20) || QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) name.prepend(QLatin1Char('_'));
  if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
    name.append(QLatin1Char('_'));
  return name;
}

}  // namespace

QString iniFilePath() {
  return belowRoot(QStringLiteral("ConnectionDefs_ZER_OZ.ini"));
}

QString salesDatabasePath() {
  return belowRoot(QStringLiteral("DadosFB/DADOS.FDB"));
}

QString fixedClientLibraryPath() {
  // The WOW64 folder stays in the path on every platform; only the library's file name differs.
  return belowRoot(QStringLiteral("Firebird_5_0/WOW64/") + clientLibraryName());
}

QString designedClientLibraryPath() {
  return belowRoot(QStringLiteral("Firebird/WOW64/") + clientLibraryName());
}

QString installationSettingsPath() {
  return belowRoot(QStringLiteral("Expedicao.conf"));
}

QString logDirectoryPath() {
  return belowRoot(QStringLiteral("Log/") + accountFolder());
}

QString romaneioDirectoryPath() {
  return belowRoot(QStringLiteral("Romaneios/") + accountFolder());
}

// In the operator's own folder: each operator of a machine runs one copy,
// and the root, the administrators', takes no file of an operator's.
QString instanceLockPath() {
  return QDir(logDirectoryPath()).filePath(QStringLiteral("expedicao.lock"));
}

QString localDeliveryListPath() {
  return QDir::toNativeSeparators(
      QDir(services().workingDirectory).absoluteFilePath(QStringLiteral("ListaEntregas.FDB")));
}

}  // namespace platform
