#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "db/salesperson_lock.h"
#include "firebird_access/error.h"
#include "lists_screen.h"
#include "support/tcp_proxy.h"
#include "ui/busy_indicator.h"
#include "ui/hit_test.h"
#include "workflows/SelecaoVendedor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace {

const QString kFalha = QStringLiteral("Não foi possível listar as entregas!\r\r\r");

class SelecaoVendedorUiTest : public TelaListasTest {
 protected:
  // The click's own changes, seen before the worker hands over.
  void EsperarMontandoListagem() {
    EXPECT_TRUE(BackgroundAction::running());
    EXPECT_EQ(tela->legenda->text(), "Montando listagem...");
    EXPECT_TRUE(tela->totalPedidos->text().isEmpty());
    EXPECT_FALSE(tela->indicadorOcupado->isHidden());
    EXPECT_TRUE(tela->indicadorOcupado->spinning());
    EXPECT_FALSE(tela->listaVendedores->isEnabled());
    EXPECT_FALSE(ui::hitTest(tela->botaoFechar));
    EXPECT_FALSE(ui::hitTest(tela->setaVoltar));
    BackgroundAction::waitUntilIdle();
    EXPECT_TRUE(tela->legenda->text().isEmpty());
    EXPECT_TRUE(tela->indicadorOcupado->isHidden());
    EXPECT_TRUE(ui::hitTest(tela->botaoFechar));
    EXPECT_TRUE(ui::hitTest(tela->setaVoltar));
  }

  void Clicar(const QString& vendedor) {
    ASSERT_TRUE(tela->listaVendedores->clickItem(IndiceDe(tela->listaVendedores, vendedor)));
  }
};

TEST_F(SelecaoVendedorUiTest, ClientsToServeWithTheirCountAndTheLoadingButton) {
  AbrirTela();
  Clicar("JOAO");
  EsperarMontandoListagem();

  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  EXPECT_EQ(Textos(tela->listaClientes), (QStringList{"1 - ANA", "2 - BETO"}));
  EXPECT_EQ(Tags(tela->listaClientes), (QList<qint64>{16777217, 16777216}));
  EXPECT_EQ(tela->totalPedidos->text(), "Total de Pedidos: 2");
  EXPECT_FALSE(tela->painelClientes->isHidden());
  EXPECT_FALSE(tela->listaClientes->isHidden());
  EXPECT_TRUE(tela->avisoSemEntregas->isHidden());
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_FALSE(tela->setaVoltar->isHidden());
  EXPECT_FALSE(tela->listaVendedores->isEnabled()) << "left through the back arrow only";
  EXPECT_TRUE(tela->listaClientes->isEnabled());
}

// A list that carries no client data (a vendedorbras salesperson's) names
// every client by its number and the name the sales database knows, marked;
// so does the list a swap rebuilds.
TEST_F(SelecaoVendedorUiTest, ClientsWithoutListDataShowTheirNumberAndTheSalesName) {
  Vendedor(8, "RITA", "True");
  CriarTabelasDoVendedor(8);
  Venda(600, 1, relogio.hoje, "RITA");
  Venda(601, 2, relogio.hoje, "RITA");
  Venda(602, 77, relogio.hoje, "RITA");  // a client the sales database does not know
  AbrirTela();
  Clicar("RITA");
  BackgroundAction::waitUntilIdle();
  ASSERT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  QStringList textos = Textos(tela->listaClientes);
  textos.sort();
  EXPECT_EQ(textos, (QStringList{"1 - ANA (sem dados de cadastro na lista)",
                                 "2 - BETO (sem dados de cadastro na lista)",
                                 "77 - (sem dados de cadastro na lista)"}));

  AbrirCliente("1 - ANA (sem dados de cadastro na lista)");
  TelaListasTest::Clicar(tela->botaoTrocarVendedor);
  ASSERT_TRUE(tela->listaTroca->clickItem(IndiceDe(tela->listaTroca, "JOAO")));
  TelaListasTest::Clicar(tela->botaoConfirmaTroca);
  BackgroundAction::waitUntilIdle();
  textos = Textos(tela->listaClientes);
  textos.sort();
  EXPECT_EQ(textos, (QStringList{"2 - BETO (sem dados de cadastro na lista)",
                                 "77 - (sem dados de cadastro na lista)"}));
}

// All released or none at all: the notice instead of the list.
TEST_F(SelecaoVendedorUiTest, NothingToServeShowsTheNotice) {
  AbrirTela();
  Executar(vendas, "DELETE FROM VendasVendedor");
  Clicar("JOAO");
  EsperarMontandoListagem();

  EXPECT_FALSE(tela->painelClientes->isHidden());
  EXPECT_FALSE(tela->avisoSemEntregas->isHidden());
  EXPECT_EQ(tela->avisoSemEntregas->text(),
            "Não há entregas para este vendedor ou seu carregamento já foi completado");
  EXPECT_TRUE(tela->listaClientes->isHidden());
  EXPECT_TRUE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_EQ(tela->totalPedidos->text(), "Total de Pedidos: 0");
}

// Another desk working on the salesperson: the operator is told to try again,
// and the salesperson list is free for it.
TEST_F(SelecaoVendedorUiTest, AnotherDeskOnTheSalespersonIsToldAndTheListFreed) {
  AbrirTela();
  ModuloListaEntregas outraMesa;
  outraMesa.conexao.settings() = bancoLista->deskSettings();
  auto trava = std::make_unique<SalespersonLock>(7, outraMesa);
  Clicar("JOAO");
  EsperarMontandoListagem();

  EXPECT_EQ(mensagens.textos, QStringList{kFalha + MensagemOutraMesa(7)});
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
  EXPECT_TRUE(tela->painelClientes->isHidden());

  trava.reset();
  mensagens.textos.clear();
  Clicar("JOAO");
  EsperarMontandoListagem();
  EXPECT_TRUE(mensagens.textos.isEmpty());
  EXPECT_EQ(tela->listaClientes->count(), 2);
}

TEST_F(SelecaoVendedorUiTest, FailureShowsTheDatabaseMessageAndFreesTheSalespersonList) {
  AbrirTela();
  Executar(lista, "DROP TABLE StatusLista");
  Clicar("PEDRO");
  EsperarMontandoListagem();

  // The same failure, raised directly, gives the database's own message.
  QString mensagemDoBanco;
  try {
    PrepararListaVendedor(bancos(), estado, 9, "False");
  } catch (const db::Error& erro) {
    mensagemDoBanco = erro.message();
  }
  ASSERT_FALSE(mensagemDoBanco.isEmpty());
  // The screen's text, the explanation of the missing table, the server's
  // message unchanged.
  EXPECT_EQ(mensagens.textos,
            QStringList{kFalha +
                        "Falta no banco de dados uma tabela, coluna ou procedimento que o "
                        "programa usa. Avise o suporte.\r\r" +
                        mensagemDoBanco});
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
  EXPECT_TRUE(tela->totalPedidos->text().isEmpty());
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->listaClientes->count(), 0);
}

// Runs the test's look at the screen when a message comes up.
class MensagemObservada : public platform::MessageBox {
 public:
  std::function<void(const QString&)> aoMostrar;
  void show(const QString& text) override { aoMostrar(text); }
};

// Texts changed on their way into the list, one because the connection
// cannot carry it: the list is shown, and one message follows it.
TEST_F(SelecaoVendedorUiTest, ClientTextsAdjustedAreToldOnceTheListIsOnScreen) {
  ComodatoForaDoWin1252(1);
  Executar(vendas, "ALTER TABLE CadClientesEnt ALTER COLUMN Endereco TYPE VARCHAR(80)");
  Executar(vendas, "UPDATE CadClientesEnt SET Endereco = :Par0 WHERE CodCliente = 2",
           {QString(60, QLatin1Char('R'))});
  AbrirTela();
  QStringList textos;
  QStringList clientesNaTela;
  bool listaVisivel = false;
  MensagemObservada observada;
  observada.aoMostrar = [&](const QString& texto) {
    textos << texto;
    clientesNaTela = Textos(tela->listaClientes);
    listaVisivel = !tela->painelClientes->isHidden() && !tela->listaClientes->isHidden();
  };
  platform::services().messageBox = &observada;

  Clicar("JOAO");
  BackgroundAction::waitUntilIdle();

  // The loan's product cannot travel in WIN1252: it is read as the table's
  // bytes and loses only those characters, told with the cut address.
  ASSERT_EQ(textos.size(), 1);
  EXPECT_TRUE(
      textos[0].contains("A lista foi montada, mas alguns textos não cabiam nas "
                         "colunas da lista e foram ajustados (somente na lista):\r\r\r"))
      << textos[0].toStdString();
  EXPECT_TRUE(textos[0].contains("cliente 1, comodato 1, produto")) << textos[0].toStdString();
  EXPECT_TRUE(textos[0].contains("cliente 2, endereco: cortado em 54 caracteres"))
      << textos[0].toStdString();
  EXPECT_TRUE(listaVisivel);
  EXPECT_EQ(clientesNaTela, (QStringList{"1 - ANA", "2 - BETO"}));
  EXPECT_EQ(tela->totalPedidos->text(), "Total de Pedidos: 2");
}

// A failed loading completion leaves the clients list and the loading button
// usable beside a new selection: neither may start anything while it runs.
TEST_F(SelecaoVendedorUiTest, NothingElseStartsWhileTheListIsBuilt) {
  AbrirTela();
  Selecionar("JOAO");
  ASSERT_EQ(tela->listaClientes->count(), 2);
  tela->listaVendedores->setEnabled(true);  // as the failed completion leaves it

  Clicar("JOAO");
  EXPECT_FALSE(tela->listaVendedores->clickItem(0)) << "second click";
  EXPECT_TRUE(tela->listaClientes->clickItem(0));
  // What a click on the loading button runs; no events are processed here, so
  // the worker cannot hand over in between.
  ASSERT_TRUE(ui::hitTest(tela->botaoCarregamento));
  tela->AoCompletarCarregamento();
  EXPECT_EQ(tela->legenda->text(), "Montando listagem...");
  EsperarMontandoListagem();

  EXPECT_FALSE(tela->estado().numeroVenda) << "no products were read";
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 0)
      << "no loading completion ran";
  EXPECT_EQ(Textos(tela->listaClientes), (QStringList{"1 - ANA", "2 - BETO"}))
      << "only this selection's clients";
  EXPECT_EQ(tela->totalPedidos->text(), "Total de Pedidos: 2");
}

// The run builds the list of the date it started with; the date confirmed
// meanwhile then takes that list off the screen.
TEST_F(SelecaoVendedorUiTest, DateConfirmedDuringTheRunWaitsForItsEnd) {
  const QDate hoje = relogio.hoje;
  const QDate amanha = hoje.addDays(1);
  AbrirTela();
  Clicar("JOAO");
  ConfirmarDataSaida(amanha);
  EXPECT_EQ(tela->estado().dataSaida, hoje);
  BackgroundAction::waitUntilIdle();

  EXPECT_EQ(
      Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE datasaida <> :Par0", {hoje}), 0);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7"), 2);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM StatusLista WHERE DATASAIDA = :Par0", {hoje}), 1);
  EXPECT_EQ(tela->estado().dataSaida, amanha);
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->listaClientes->count(), 0);
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
  EXPECT_EQ(tela->legenda->text(), "Nova data de saída: escolha o vendedor");
  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
}

}  // namespace

namespace {

// The sales database behind a proxy the test pauses: the list generation's
// first sales query meets a link that does not answer.
class SelecaoLigacaoParadaUiTest : public SelecaoVendedorUiTest {
 protected:
  static constexpr std::chrono::milliseconds kLimite{1000};

  void SetUp() override {
    SelecaoVendedorUiTest::SetUp();
    db::ConnectionSettings& s = modulos.vendas->conexao.settings();
    s.host = "127.0.0.1";
    s.port = proxy.port();
    s.callTimeout = kLimite;
    modulos.lista->conexao.settings().callTimeout = kLimite;
  }
  void TearDown() override {
    proxy.resume();
    SelecaoVendedorUiTest::TearDown();
  }

  TcpProxy proxy{"127.0.0.1", testsupport::server().port};
};

TEST_F(SelecaoLigacaoParadaUiTest, StalledLinkMidGenerationFailsInTimeAndTheNextSelectionWorks) {
  AbrirTela();
  proxy.pause();

  QElapsedTimer relogioDeParede;
  relogioDeParede.start();
  Selecionar("JOAO");

  // The limit, the grace before the link is closed, and a loaded machine.
  EXPECT_LT(relogioDeParede.elapsed(), 5000);
  ASSERT_EQ(mensagens.textos.size(), 1);
  EXPECT_TRUE(mensagens.textos[0].startsWith(kFalha)) << mensagens.textos[0].toStdString();
  EXPECT_TRUE(mensagens.textos[0].contains("operation was cancelled"))
      << mensagens.textos[0].toStdString();
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
  EXPECT_TRUE(ui::hitTest(tela->botaoFechar));

  proxy.resume();
  mensagens.textos.clear();
  Selecionar("JOAO");
  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  EXPECT_EQ(Textos(tela->listaClientes), (QStringList{"1 - ANA", "2 - BETO"}));
}

}  // namespace
