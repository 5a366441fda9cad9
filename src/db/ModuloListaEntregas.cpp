#include "db/ModuloListaEntregas.h"

#include "db/connection_failure.h"
#include "db/installation_account.h"
#include "firebird_access/server_address.h"
#include "platform/fixed_paths.h"
#include "platform/installation_settings.h"

#include <exception>

// The module's connection: the designed settings, the installation's server
// and account, and the attachment opened anew.
ModuloListaEntregas::ModuloListaEntregas() {
  db::ConnectionSettings& s = conexao.settings();
  s.protocol = QStringLiteral("firebird");
  s.port = 3050;
  s.database = QStringLiteral("ListaEntregas.FDB");
  s.clientLibrary = platform::designedClientLibraryPath();
  s.characterSet = QStringLiteral("WIN1252");
  s.parameters = {"controls_cp=GET_ACP", "codepage=WIN1252", "timeout=60000",
                  "AutoEncodeStrings=ON", "RawStringEncoding=DB_CP"};
  const QString instalacao = platform::installationSettingsPath();
  const ConnectionPlace lugar{
      .database = QStringLiteral("o banco de dados da lista de entregas"),
      .serverSetting = QStringLiteral("Servidor na seção [ListaEntregas] de %1").arg(instalacao),
      .databaseSetting =
          QStringLiteral("o apelido ListaEntregas.FDB no databases.conf do servidor (ou, com "
                         "Servidor= vazio em %1, o arquivo %2, na pasta de onde o programa é "
                         "iniciado)")
              .arg(instalacao, platform::localDeliveryListPath()),
      .accountSetting =
          QStringLiteral("Usuario e Senha na seção [ListaEntregas] de %1").arg(instalacao),
      .librarySetting = QStringLiteral("a biblioteca fixa da instalação, %1")
                            .arg(platform::designedClientLibraryPath()),
  };
  applyInstallationAccount(
      conexao, lugar,
      [](db::ConnectionSettings& ajustes, const platform::InstallationSettings& instalacao) {
        const db::ServerAddress servidor = db::parseServerAddress(instalacao.deliveryHost, 3050);
        ajustes.host = servidor.host;
        ajustes.port = servidor.port;
        // The local file is this desk's own: never a server's file of that name,
        // and never what an alias of that name in the machine's databases.conf
        // points to, which a name without a folder is looked up as first.
        ajustes.parameters.removeAll(QStringLiteral("embedded=only"));
        // A database named otherwise (a test's, a demo's) is kept as given.
        const QString designado = QStringLiteral("ListaEntregas.FDB");
        const bool doDesenho =
            ajustes.database == designado || ajustes.database == platform::localDeliveryListPath();
        if (servidor.host.isEmpty()) ajustes.parameters << QStringLiteral("embedded=only");
        // Without the settings file there is no local file either.
        const bool arquivoLocal = servidor.host.isEmpty() && instalacao.found;
        if (doDesenho)
          ajustes.database = arquivoLocal ? platform::localDeliveryListPath() : designado;
        ajustes.user = instalacao.deliveryUser;
        ajustes.password = instalacao.deliveryPassword;
      });
}

ModuloListaEntregas::~ModuloListaEntregas() = default;

void ModuloListaEntregas::Conectar() {
  requireInstallationSettings(conexao, true);
  try {
    if (conexao.connected()) conexao.disconnect();
    conexao.connect();
  } catch (const std::exception& e) {
    throw connectionFailure(conexao.settings().database, e);
  }
  logConnected(QStringLiteral("Banco de dados da lista de entregas"), conexao);
}

// The attachment is opened anew so that it holds no statement on the tables
// the schema work changes; under a lock, the new one works under it too.
void ModuloListaEntregas::Reconectar() {
  conexao.disconnect();
  conexao.connect();
  if (aoReconectar) aoReconectar();
}

void ModuloListaEntregas::LiberarComandosDoVendedor(qint64 codigo, bool enviarJa) {
  esquemaLido_.reset();
  QStringList tabelas;
  for (const TabelaVendedor& tabela : tabelasVendedor())
    tabelas << TabelaDoVendedor(tabela.base, codigo);
  conexao.freeStatementsNaming(tabelas, enviarJa);
}
