/*
 * Ties a module's connection to the installation's settings file, turning problems with that file
 * into failures of the connection attempt rather than of the module's creation. One function loads
 * the file and lets a callback copy the account into the connection's settings; the other looks
 * for a missing file or missing server key. Both report through the connection's single connect
 * check, so the requirement test must run second: a successful load clears that check.
 */
#include "db/installation_account.h"

#include "core/failure_explanation.h"
#include "firebird_access/error.h"
#include "platform/fixed_paths.h"
#include "platform/services.h"

#include <exception>
#include <stdexcept>

namespace {

// The step of the installation that puts the settings file in place.
QString passoDeInstalacao(const QString& caminho) {
#ifdef Q_OS_WIN
  return QStringLiteral(
             "copy \"C:\\Program Files\\Expedicao\\exemplo\\Expedicao.conf\" %1, preencha as "
             "seções "
             "[Vendas] e [ListaEntregas] e restrinja o acesso ao dono (icacls, como no manual de "
             "instalação)")
      .arg(caminho);
#else
  return QStringLiteral(
             "sudo install -m 600 -o \"$USER\" /usr/share/expedicao/exemplo/Expedicao.conf %1 e "
             "preencha as seções [Vendas] e [ListaEntregas]")
      .arg(caminho);
#endif
}

// The cause in one phrase: the first sentence of the message, as the operator
// reads it in the middle of a line.
QString primeiraFrase(const QString& mensagem) {
  // A dot inside a file name does not end the sentence, as no space follows it: "A chave falta em
  // X.conf. Ponha nela" gives "a chave falta em X.conf". Without a match the whole message stays,
  // final dot included.
  const qsizetype fim = mensagem.indexOf(QStringLiteral(". "));
  const QString frase = fim < 0 ? mensagem : mensagem.left(fim);
  return frase.left(1).toLower() + frase.mid(1);
}

[[noreturn]] void recusar(const QString& mensagem, const QString& chave) {
  throw ExplainedFailure(mensagem, db::Error(mensagem), primeiraFrase(mensagem), chave);
}

}  // namespace

void applyInstallationAccount(
    db::Connection& conexao, const ConnectionPlace& place,
    const std::function<void(db::ConnectionSettings&, const platform::InstallationSettings&)>&
        aplicar) {
  // `place` is copied because the handler outlives this call; the settings are read through the
  // reference when an attempt fails, so later changes to them show in the explanation.
  conexao.setConnectFailureExplainer(
      [&conexao, place](const db::Error& falha, std::chrono::milliseconds duracao) {
        explainConnectFailure(conexao.settings(), place, falha, duracao);
      });
  try {
    const platform::InstallationSettings instalacao = platform::InstallationSettings::load();
    aplicar(conexao.settings(), instalacao);
    // Set after the callback, so the file's time limit wins over one the callback wrote.
    conexao.settings().callTimeout = instalacao.callTimeout;
    conexao.setConnectCheck(nullptr);
  } catch (const std::exception& erro) {
    // The text and path are captured by value, since `erro` is gone once the catch block ends.
    conexao.setConnectCheck([mensagem = QString::fromUtf8(erro.what()),
                             caminho = platform::installationSettingsPath()] {
      recusar(mensagem, QStringLiteral("configuração:") + caminho);
    });
  }
}

void requireInstallationSettings(db::Connection& conexao, bool precisaDoServidorDaLista) {
  const QString caminho = platform::installationSettingsPath();
  QString falta;
  if (!platform::services().files->exists(caminho)) {
    falta =
        QStringLiteral(
            "O arquivo de configuração da instalação %1 não foi encontrado. Sem ele as conexões "
            "não têm usuário nem senha, e a lista de entregas não tem servidor.\r\rPara "
            "instalá-lo: %2.")
            .arg(caminho, passoDeInstalacao(caminho));
  } else if (precisaDoServidorDaLista) {
    try {
      if (!platform::InstallationSettings::load(caminho).deliveryHostGiven)
        falta = QStringLiteral(
                    "A seção [ListaEntregas] do arquivo de configuração da instalação %1 não tem a "
                    "chave Servidor. Ponha nela o servidor da lista de entregas "
                    "(Servidor=servidor-entregas), ou Servidor= vazio para abrir o arquivo "
                    "ListaEntregas.FDB local com o motor embutido.")
                    .arg(caminho);
    } catch (const std::exception&) {
      // A refused file is raised by every attempt already.
    }
  }
  // Leaves in place a check set earlier for a refused file.
  if (falta.isEmpty()) return;
  conexao.setConnectCheck(
      [falta, caminho] { recusar(falta, QStringLiteral("configuração:") + caminho); });
}
