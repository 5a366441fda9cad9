#pragma once

#include <QString>

// The program's fixed paths, below the installation root of services().root.
// On Windows exactly "C:\ZER_OZ\..."; elsewhere the root fixed at build time,
// "/" separators, and the client library named as the platform names it.
namespace platform {

QString iniFilePath();                // ConnectionDefs_ZER_OZ.ini
QString salesDatabasePath();          // DadosFB/DADOS.FDB
QString fixedClientLibraryPath();     // Firebird_5_0/WOW64/fbclient.dll
QString designedClientLibraryPath();  // Firebird/WOW64/fbclient.dll
QString installationSettingsPath();   // Expedicao.conf, beside the INI file
// The operator's own folders, each below a folder the operators share:
// Log/<account> and Romaneios/<account>, the account of services().account
// (made a plain folder name: ".." or "a:b" name no other folder).
QString logDirectoryPath();       // the dated log files
QString romaneioDirectoryPath();  // the loading sheets kept as PDF
QString instanceLockPath();       // expedicao.lock, held by the operator's copy running

// The delivery list's local file, ListaEntregas.FDB in services().workingDirectory,
// by its absolute path in the platform's separators.
QString localDeliveryListPath();

}  // namespace platform
