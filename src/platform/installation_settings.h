#pragma once

#include <QString>

namespace platform {

// What the installation supplies besides the INI file: the user name and
// password of each connection and the delivery-list server's host. Kept in
// the settings file beside the INI file, readable only by its owner.
//
//   [Vendas]
//   Usuario=...
//   Senha=...
//   [ListaEntregas]
//   Servidor=...
//   Usuario=...
//   Senha=...
//
// A password is never shown, logged or put into a message.
struct InstallationSettings {
  QString salesUser;
  QString salesPassword;
  QString deliveryHost;
  QString deliveryUser;
  QString deliveryPassword;

  // A missing file gives empty settings. A file that group or others can read
  // is refused: std::runtime_error with a Portuguese message saying how to
  // fix it (POSIX only).
  static InstallationSettings load(const QString& path);
  static InstallationSettings load();  // from installationSettingsPath()
};

}  // namespace platform
