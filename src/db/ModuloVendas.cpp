/*
 * Points one connection at the sales database and opens it on request. The constructor only fills
 * in settings, the designed defaults and then the installation's account. Conectar later
 * overwrites the database, client library, host and port from the INI file and connects. Both work
 * on the settings object of conexao, and Conectar itself leaves the user and password alone.
 */
#include "db/ModuloVendas.h"

#include "db/connection_failure.h"
#include "db/installation_account.h"

#include "firebird_access/error.h"
#include "firebird_access/server_address.h"
#include "platform/fixed_paths.h"
#include "platform/ini_file.h"
#include "platform/installation_settings.h"
#include "platform/services.h"

#include <exception>
#include <stdexcept>

namespace {

const QString kSecaoIni = QStringLiteral("FireBird");

// The dispatch computer serves the sales database itself; a network attach to
// it is what the designed "local machine" means. An empty host (the INI key
// HostName left blank) is passed on unchanged.
const QString kHostProjetado = QStringLiteral("localhost");
// HostName may name another port as Firebird writes it, "host/port".
constexpr int kPortaProjetada = 3050;

}  // namespace

ModuloVendas::ModuloVendas() {
  db::ConnectionSettings& s = conexao.settings();
  s.protocol = QStringLiteral("firebird");
  s.host = kHostProjetado;
  s.port = kPortaProjetada;
  s.database = platform::salesDatabasePath();
  s.clientLibrary = platform::designedClientLibraryPath();
  s.characterSet = QStringLiteral("WIN1252");
  s.parameters = {QStringLiteral("RawStringEncoding=DB_CP"), QStringLiteral("codepage=WIN1252")};
  const QString ini = platform::iniFilePath();
  const QString instalacao = platform::installationSettingsPath();
  const ConnectionPlace lugar{
      .database = QStringLiteral("o banco de dados de vendas"),
      .serverSetting = QStringLiteral("HostName na seção [FireBird] de %1").arg(ini),
      .databaseSetting = QStringLiteral("Database na seção [FireBird] de %1").arg(ini),
      .accountSetting = QStringLiteral("Usuario e Senha na seção [Vendas] de %1").arg(instalacao),
      .librarySetting = QStringLiteral("LibraryLocation na seção [FireBird] de %1 (lida só "
                                       "quando %2 não existe)")
                            .arg(ini, platform::fixedClientLibraryPath()),
  };
  // Only the account is taken from the installation settings here; the database's address stays as
  // designed until Conectar reads the INI file.
  applyInstallationAccount(
      conexao, lugar,
      [](db::ConnectionSettings& ajustes, const platform::InstallationSettings& instalacao) {
        ajustes.user = instalacao.salesUser;
        ajustes.password = instalacao.salesPassword;
      });
}

ModuloVendas::~ModuloVendas() = default;

// Without an INI file it returns with no exception and no connection attempt, so a normal return
// does not prove that conexao is connected.
void ModuloVendas::Conectar() {
  requireInstallationSettings(conexao, false);
  const QString caminhoIni = platform::iniFilePath();
  if (!platform::services().files->exists(caminhoIni)) return;
  // A file that exists but cannot be loaded counts as an empty one, and the attempt goes on with
  // whatever its keys then yield.
  const platform::IniFile ini =
      platform::IniFile::load(caminhoIni).value_or(platform::IniFile::parse({}));

  db::ConnectionSettings& s = conexao.settings();
  try {
    // Closed before the settings change, so that a repeated call attaches with the new ones.
    conexao.disconnect();
    s.database = ini.value(kSecaoIni, QStringLiteral("Database"));
    const QString bibliotecaFixa = platform::fixedClientLibraryPath();
    if (platform::services().files->exists(bibliotecaFixa))
      s.clientLibrary = bibliotecaFixa;
    else
      s.clientLibrary = ini.value(kSecaoIni, QStringLiteral("LibraryLocation"));
    const db::ServerAddress servidor =
        db::parseServerAddress(ini.value(kSecaoIni, QStringLiteral("HostName")), kPortaProjetada);
    // Host and port are replaced together, so a port from an earlier call cannot stay behind with
    // a new host.
    s.host = servidor.host;
    s.port = servidor.port;
    conexao.connect();
  } catch (const std::exception& erro) {
    // Once the INI value has been stored, the message names the database that was really tried.
    throw connectionFailure(s.database, erro);
  }
  logConnected(QStringLiteral("Banco de dados de vendas"), conexao);
}
