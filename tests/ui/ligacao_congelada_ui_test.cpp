#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "lists_screen.h"
#include "support/tcp_proxy.h"
#include "ui/MenuPrincipal.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

// The call limit (TempoLimite) of the test, and how late the failure may be
// told after a freeze.
constexpr milliseconds kLimite{1000};
constexpr milliseconds kFolga{15000};

enum class Acao { Selecao, Carregamento };

struct CasoCongelamento {
  Acao acao;
  int quartos;  // where the link freezes: 0 the first exchange, 4 the last
};

// Both databases behind one proxy, as a desk whose network goes silent (no
// reset) at one exchange of an action: whatever the action still has to do
// (rollback, lock release, close, a reconnect attempt), it ends within the
// call limit and 15 s of the freeze, and a failure's box begins with its
// Portuguese line.
class LigacaoCongeladaUiTest : public TelaListasTest,
                               public ::testing::WithParamInterface<CasoCongelamento> {
 protected:
  void SetUp() override {
    TelaListasTest::SetUp();
    Executar(vendas,
             "INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, "
             "VencimentoFat, ValorFat, ValorPagto) VALUES (16777217, 1, 'F1', :Par0, :Par0, 50, 0)",
             {relogio.hoje});
    for (db::Connection* conexao : {&modulos.vendas->conexao, &modulos.lista->conexao}) {
      // Settings take effect at the next connect.
      conexao->disconnect();
      conexao->settings().host = "127.0.0.1";
      conexao->settings().port = proxy.port();
      conexao->settings().callTimeout = kLimite;
    }
  }

  void TearDown() override {
    proxy.resume();
    TelaListasTest::TearDown();
  }

  // The action once, as far as the point the case freezes in; what it
  // showed is in `mensagens`.
  void Agir() {
    Selecionar("JOAO");
    if (GetParam().acao == Acao::Selecao) return;
    ASSERT_FALSE(tela->areaCarregamento->isHidden()) << mensagens.textos.join("|").toStdString();
    proxy.resetExchanges();
    if (congelarEm > 0) proxy.pauseAtExchange(congelarEm);
    Clicar(tela->botaoCarregamento);
    BackgroundAction::waitUntilIdle();
  }

  // Back to where the action starts: the salesperson list, and a list whose
  // loading is not completed.
  void Voltar() {
    if (!tela->setaVoltar->isHidden()) Clicar(tela->setaVoltar);
    Executar(lista, "UPDATE ListaLancamentos7 SET liberado = 'N'");
    Executar(lista, "DELETE FROM PendenciasCli7");
    Executar(vendas, "DELETE FROM GerarPDPend");
  }

  long congelarEm = 0;
  TcpProxy proxy{"127.0.0.1", testsupport::server().port};
};

TEST_P(LigacaoCongeladaUiTest, TheActionEndsWithinTheLimitAndFifteenSecondsOfTheFreeze) {
  AbrirTela();
  // Three times as it is: the third run is the one whose exchanges are
  // counted, with every connection made and every statement prepared (the
  // first adds the open invoices' columns, a schema change that empties the
  // statement cache).
  Agir();
  Voltar();
  Agir();
  Voltar();
  proxy.resetExchanges();
  Agir();
  const long trocas = proxy.exchanges();
  ASSERT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  ASSERT_GT(trocas, 4);
  Voltar();

  congelarEm = std::max(1L, (trocas * GetParam().quartos) / 4);
  if (GetParam().acao == Acao::Selecao) {
    proxy.resetExchanges();
    proxy.pauseAtExchange(congelarEm);
  }
  Agir();

  ASSERT_TRUE(proxy.pausedAt().has_value()) << "the link never froze";
  const auto depois = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() -
                                                               *proxy.pausedAt());
  EXPECT_LE(depois, kLimite + kFolga) << "exchange " << congelarEm << " of " << trocas;
  const QString falha = GetParam().acao == Acao::Selecao
                            ? QStringLiteral("Não foi possível listar as entregas!\r\r\r")
                            : QStringLiteral("Falha ao processar o carregamento!\r\r\r");
  for (const QString& mensagem : mensagens.textos) {
    ASSERT_TRUE(mensagem.startsWith(falha)) << mensagem.toStdString();
    const QString explicacao = mensagem.mid(falha.size());
    // A reconnect the freeze caught is explained with its server and port.
    EXPECT_TRUE(explicacao.startsWith("O servidor do banco de dados não respondeu a tempo") ||
                explicacao.startsWith("A conexão com o servidor do banco de dados caiu") ||
                (explicacao.startsWith("O servidor 127.0.0.1 (porta ") &&
                 explicacao.contains("não respondeu dentro do tempo limite")))
        << mensagem.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Congelamentos, LigacaoCongeladaUiTest,
    ::testing::Values(CasoCongelamento{Acao::Selecao, 0}, CasoCongelamento{Acao::Selecao, 1},
                      CasoCongelamento{Acao::Selecao, 2}, CasoCongelamento{Acao::Selecao, 3},
                      CasoCongelamento{Acao::Selecao, 4}, CasoCongelamento{Acao::Carregamento, 0},
                      CasoCongelamento{Acao::Carregamento, 1},
                      CasoCongelamento{Acao::Carregamento, 2},
                      CasoCongelamento{Acao::Carregamento, 3},
                      CasoCongelamento{Acao::Carregamento, 4}),
    [](const ::testing::TestParamInfo<CasoCongelamento>& info) {
      return std::string(info.param.acao == Acao::Selecao ? "selecao" : "carregamento") + "_em_" +
             std::to_string(info.param.quartos) + "_quartos";
    });

}  // namespace
