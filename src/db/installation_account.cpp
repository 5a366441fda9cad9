#include "db/installation_account.h"

#include "firebird_access/error.h"
#include "platform/fixed_paths.h"

#include <exception>

void applyInstallationAccount(
    db::Connection& conexao,
    const std::function<void(db::ConnectionSettings&, const platform::InstallationSettings&)>&
        aplicar) {
  try {
    const platform::InstallationSettings instalacao = platform::InstallationSettings::load();
    aplicar(conexao.settings(), instalacao);
    conexao.settings().callTimeout = instalacao.callTimeout;
    conexao.setConnectCheck(nullptr);
    // Without the file the account is empty, and the server's refusal alone
    // would not say why.
    conexao.setConnectFailureHint(
        instalacao.found
            ? QString()
            : QStringLiteral("(O arquivo de configuração da instalação %1 não foi encontrado: "
                             "sem ele a conexão não tem usuário nem senha.)")
                  .arg(platform::installationSettingsPath()));
  } catch (const std::exception& erro) {
    conexao.setConnectCheck(
        [mensagem = QString::fromUtf8(erro.what())] { throw db::Error(mensagem); });
  }
}
