#pragma once

#include <QString>
#include <chrono>

namespace platform {

// What the installation supplies besides the INI file: the user name and
// password of each connection and the delivery-list server's host. Kept in
// the settings file beside the INI file, readable only by its owner or, on a
// machine of several operators, by their group (owner_only_file.h).
//
//   [Vendas]
//   Usuario=...
//   Senha=...
//   [ListaEntregas]
//   Servidor=...          host, or host/port (3050 when none is given)
//   Usuario=...
//   Senha=...
//   [Conexao]
//   TempoLimite=60        seconds a database call may wait for its server
//
// A password is never shown, logged or put into a message.
struct InstallationSettings {
  QString salesUser;
  QString salesPassword;
  QString deliveryHost;
  QString deliveryUser;
  QString deliveryPassword;
  std::chrono::milliseconds callTimeout{std::chrono::seconds(60)};
  bool found = false;              // the file exists
  bool deliveryHostGiven = false;  // [ListaEntregas] has Servidor, empty or not

  // A missing file gives empty settings. A file that others may read, or the
  // operators write, is refused (owner_only_file.h): std::runtime_error with a
  // Portuguese message saying how to fix it; so is a time limit that is not a
  // positive number of seconds.
  static InstallationSettings load(const QString& path);
  static InstallationSettings load();  // from installationSettingsPath()
};

}  // namespace platform
