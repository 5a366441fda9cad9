#include "db/ModuloListaEntregas.h"
#include "lists_screen.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const QString kFalha = QStringLiteral("Não foi possível listar as entregas!\r\r\r");

// What the operator reads when the delivery-list server refuses or loses a
// salesperson selection: the screen's text, a Portuguese explanation chosen by
// the server's error codes, and the server's own message unchanged.
class FalhaExplicadaUiTest : public TelaListasTest {
 protected:
  // The box's text split at the blank line between explanation and message.
  void EsperarCaixa(const char* explicacao, const char* trechoDoServidor) {
    ASSERT_EQ(mensagens.textos.size(), 1);
    const std::string texto = mensagens.textos[0].toStdString();
    EXPECT_THAT(texto, StartsWith((kFalha + explicacao + "\r\r").toStdString()));
    EXPECT_THAT(texto, HasSubstr(trechoDoServidor));
    EXPECT_TRUE(tela->listaVendedores->isEnabled());
  }
};

TEST_F(FalhaExplicadaUiTest, ARevokedRightIsExplainedAsNoPermission) {
  const testsupport::ServerCredentials& servidor = testsupport::server();
  ASSERT_FALSE(servidor.otherUser.isEmpty()) << "run scripts/start-firebird";
  for (const char* tabela : {"TravaVendedor", "StatusLista", "ListaLancamentos7", "ListaItens7",
                             "CadClientesEnt7", "CadClientesComod7", "PendenciasCli7"})
    Executar(lista, QStringLiteral("GRANT ALL ON %1 TO USER %2").arg(tabela, servidor.otherUser));
  // The status rows' key comes from their generator; only the deletion is
  // refused.
  Executar(lista, "GRANT USAGE ON GENERATOR GEN_STATUSLISTA_ID TO USER " + servidor.otherUser);
  Executar(lista, "REVOKE DELETE ON StatusLista FROM USER " + servidor.otherUser);
  // The module made the salesperson's tables as their owner: it connects
  // again, as the other user.
  modulos.lista->conexao.disconnect();
  db::ConnectionSettings& conexao = modulos.lista->conexao.settings();
  conexao.user = servidor.otherUser;
  conexao.password = servidor.otherPassword;
  AbrirTela();

  Selecionar("JOAO");

  EsperarCaixa(
      "O usuário do banco de dados não tem permissão para esta operação. Peça ao administrador "
      "do banco que conceda o acesso.",
      "no permission for DELETE access to TABLE STATUSLISTA");
}

TEST_F(FalhaExplicadaUiTest, ACutConnectionIsExplainedAsLost) {
  TcpProxy proxy("127.0.0.1", testsupport::server().port);
  // Settings take effect at the next connect.
  modulos.lista->conexao.disconnect();
  modulos.lista->conexao.settings().port = proxy.port();
  AbrirTela();
  Selecionar("JOAO");
  ASSERT_EQ(tela->listaClientes->count(), 2) << mensagens.textos.join('|').toStdString();
  Clicar(tela->setaVoltar);

  // Cut during the selection: a link that broke while the desk was idle is
  // found and reopened when the next action takes the salesperson.
  proxy.cutAtExchange(6);
  Selecionar("JOAO");
  EXPECT_TRUE(proxy.wasCut());

  EsperarCaixa(
      "A conexão com o servidor do banco de dados caiu ou foi recusada. Verifique a rede e se o "
      "servidor está ligado, e tente de novo.",
      "Error");
}

}  // namespace
