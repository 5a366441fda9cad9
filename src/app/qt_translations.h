#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Qt's own texts (the print dialog, the buttons of its dialogs) in the
// operator's language, Brazilian Portuguese: qtbase_pt_BR.qm from the first
// folder that holds it. The folders: translations/ beside the program (where
// the Windows package puts it), then the system Qt's (QLibraryInfo's
// TranslationsPath; on Debian the package qt6-translations-l10n).
QStringList qtTranslationFolders();

// Installs the translation on `application` (which keeps it) and returns the
// file loaded; "" when no folder holds one, which is logged: Qt's dialogs
// then speak English.
QString installQtTranslations(QCoreApplication& application,
                              const QStringList& folders = qtTranslationFolders());
