/*
 * Tries the candidate folders in order and installs the first translation file that loads; one
 * that exists but cannot be loaded counts as missing, and the next folder is tried.
 */
#include "app/qt_translations.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const QString kFile = QStringLiteral("qtbase_pt_BR.qm");

}  // namespace

QStringList qtTranslationFolders() {
  // applicationDirPath needs the application object to exist.
  return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString installQtTranslations(QCoreApplication& application, const QStringList& folders) {
  for (const QString& folder : folders) {
    const QString path = QDir(folder).filePath(kFile);
    // installTranslator does not take ownership; the parent keeps the translator alive as long as
    // the application.
    auto* translator = new QTranslator(&application);
    if (translator->load(path)) {
      QCoreApplication::installTranslator(translator);
      qCInfo(lcStartUp).noquote() << QStringLiteral("Traduções do Qt: %1").arg(path);
      return path;
    }
    delete translator;
  }
  qCWarning(lcStartUp).noquote()
      << QStringLiteral(
             "Traduções do Qt (%1) não encontradas em %2: os diálogos do Qt ficam em "
             "inglês")
             .arg(kFile, folders.join(QStringLiteral(", ")));
  return QString();
}
