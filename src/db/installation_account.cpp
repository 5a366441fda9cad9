#include "db/installation_account.h"

#include "firebird_access/error.h"

#include <exception>

void applyInstallationAccount(
    db::Connection& conexao,
    const std::function<void(db::ConnectionSettings&, const platform::InstallationSettings&)>&
        aplicar) {
  try {
    aplicar(conexao.settings(), platform::InstallationSettings::load());
    conexao.setConnectCheck(nullptr);
  } catch (const std::exception& erro) {
    conexao.setConnectCheck(
        [mensagem = QString::fromUtf8(erro.what())] { throw db::Error(mensagem); });
  }
}
