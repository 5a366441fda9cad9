/*
 * Drives the completion of a salesperson's loading from a real click on the main window to the
 * rows it leaves in the list and sales databases. The fixture builds the data and selects the
 * salesperson before each test, so a test starts with the clients list already prepared. A test
 * clicks first and then calls the waiting helper, which reads the busy screen before it lets the
 * background action finish. Success, refusal and two kinds of failure are covered, and the
 * confirmation box is also tested alone.
 */
#include "core/EstadoTrabalho.h"
#include "core/background_action.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "support/test_name.h"
#include "test_services.h"
#include "ui/MenuPrincipal.h"
#include "ui/hit_test.h"
#include "workflows/lists_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The opening of the failure box's text; the failure test cuts off exactly this much and looks for
// the database's message in the rest.
const QString kFalha = QStringLiteral("Falha ao processar o carregamento!\r\r\r");

// Salesperson 7 (JOAO) chosen on the screen, with one client (sale 100 of
// the day, one open invoice) on the clients list: the state the loading
// button is pressed in.
class CarregamentoCompletoUiTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Executar(vendas,
             "INSERT INTO CadVendedoresNuviTerra (CodVendedor, Vendedor, VendedorBras, "
             "ExibirExpedicao) VALUES (7, 'JOAO', 'False', 'S')");
    Executar(vendas, "INSERT INTO CadClientes (CodCliente, Nome) VALUES (1, 'ANA')");
    Venda(100, 1, relogio.hoje, "JOAO");
    // Open though not yet due: 0 of 80 is paid, and it falls due on 2024-02-03 while the test's
    // today is 2024-01-04. It is the row the success test later counts in PendenciasCli7.
    Executar(vendas,
             "INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, "
             "VencimentoFat, ValorFat, ValorPagto) "
             "VALUES (100, 1, '100/1', '2024-01-03', '2024-02-03', 80, 0)");

    // The weekly rebuild made the salesperson's tables.
    modulos.lista->CriarTabelas(7);

    // The test's message box answers "Sim" unless a test changes this; with false the click would
    // ask and start nothing.
    servicos.mensagens.resposta = true;
    tela = std::make_unique<MenuPrincipal>(modulos);
    tela->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
    // The selection prepares the list in the background, so the count below means something only
    // after the wait.
    ASSERT_TRUE(tela->listaVendedores->clickItem(0));
    BackgroundAction::waitUntilIdle();
    ASSERT_EQ(tela->listaClientes->count(), 1) << servicos.mensagens.textos.join("|").toStdString();
    ASSERT_FALSE(tela->areaCarregamento->isHidden());
  }

  // A test stopped by a failed assertion may leave the action running; it is waited for before the
  // window and the databases go away.
  void TearDown() override {
    BackgroundAction::waitUntilIdle();
    tela.reset();
    FixtureListas::TearDown();
  }

  // The operator's click at the middle of the button.
  void ClicarCarregamentoCompleto() {
    // The click goes to the top-level window at the button's mapped centre, not to the button
    // itself, so it arrives only where an operator's click would.
    QWidget* botao = tela->botaoCarregamento;
    const QPoint ponto = botao->mapTo(tela.get(), botao->rect().center());
    QTest::mouseClick(tela->windowHandle(), Qt::LeftButton, {}, ponto);
  }

  // What the click shows until the worker hands over.
  void EsperarProcessando() {
    // These must be read before waitUntilIdle, which lets the action finish and the screen be
    // released.
    EXPECT_EQ(tela->legenda->text(), "Processando carregamento...");
    EXPECT_FALSE(tela->indicadorOcupado->isHidden());
    EXPECT_FALSE(tela->listaVendedores->isEnabled());
    EXPECT_FALSE(tela->listaClientes->isEnabled());
    EXPECT_FALSE(ui::hitTest(tela->botaoFechar));
    EXPECT_FALSE(ui::hitTest(tela->botaoCarregamento));
    // From here on the checks hold after success and failure alike: either way the operator gets
    // the screen back.
    BackgroundAction::waitUntilIdle();
    EXPECT_TRUE(tela->indicadorOcupado->isHidden());
    EXPECT_TRUE(ui::hitTest(tela->botaoFechar));
    EXPECT_TRUE(ui::hitTest(tela->botaoCarregamento));
    EXPECT_TRUE(tela->listaVendedores->isEnabled());
    EXPECT_TRUE(tela->listaClientes->isEnabled());
  }

  ServicosDeTeste servicos;
  std::unique_ptr<MenuPrincipal> tela;
};

TEST_F(CarregamentoCompletoUiTest, SuccessReturnsToTheBareSalespersonList) {
  ClicarCarregamentoCompleto();
  EsperarProcessando();

  EXPECT_EQ(tela->listaClientes->count(), 0);
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_TRUE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(tela->setaVoltar->isHidden());
  EXPECT_TRUE(servicos.mensagens.textos.isEmpty());
  // The caption tells whose list went out, and with how many sales.
  EXPECT_EQ(tela->legenda->text(), "JOAO: 1 venda liberada");
  // The completion writes to both databases: sale 100 is released and its open invoice published
  // on the list side, and salesperson 7 gets a row in GerarPDPend on the sales side.
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 1);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM PendenciasCli7 WHERE NumeroVenda = 100"), 1);
  EXPECT_EQ(Contar(vendas, "SELECT COUNT(*) FROM GerarPDPend WHERE IDVENDEDOR = 7"), 1);
}

// The button asks once, naming whose list, its day and its sales; "Não",
// the box's default, leaves everything as it was.
TEST_F(CarregamentoCompletoUiTest, AsksOnceAndNoChangesNothing) {
  // The list on screen was made with sale 100 only, so the salesperson is left and chosen again.
  // Both sales are client 1's, yet the list counts 2: one entry for each sale.
  Venda(101, 1, relogio.hoje, "JOAO");
  tela->AoVoltar();
  ASSERT_TRUE(tela->listaVendedores->clickItem(0));
  BackgroundAction::waitUntilIdle();
  ASSERT_EQ(tela->listaClientes->count(), 2);

  servicos.mensagens.resposta = false;
  ClicarCarregamentoCompleto();
  ASSERT_EQ(servicos.mensagens.perguntas.size(), 1);
  EXPECT_EQ(servicos.mensagens.perguntas.first(),
            "Completar o carregamento de JOAO, saída quinta-feira, 04/01/2024, com 2 vendas?"
            "\r\rAo confirmar, a lista é liberada para os motoristas e as pendências dos "
            "clientes são publicadas.");
  // Checked without waiting first: after a "Não" no background action may have been started at
  // all.
  EXPECT_FALSE(BackgroundAction::running());
  EXPECT_TRUE(tela->legenda->text().isEmpty());
  EXPECT_EQ(tela->listaClientes->count(), 2);
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 0);
  EXPECT_EQ(Contar(vendas, "SELECT COUNT(*) FROM GerarPDPend"), 0);

  servicos.mensagens.resposta = true;
  ClicarCarregamentoCompleto();
  EsperarProcessando();
  // The questions add up over the test: one refused and one confirmed make 2, so the second click
  // also asked just once.
  EXPECT_EQ(servicos.mensagens.perguntas.size(), 2);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 2);
}

// The box itself: Enter and Escape, pressed without reading, say "Não".
TEST(PerguntaTest, EnterAndEscapeAnswerNo) {
  for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
    QStringList botoes;
    // ask() blocks in the box's own event loop, so the key press is queued beforehand and runs
    // once that loop turns. Without it the call would wait for a person.
    QTimer::singleShot(0, [&botoes, tecla] {
      QWidget* caixa = QApplication::activeModalWidget();
      ASSERT_NE(caixa, nullptr);
      for (const QAbstractButton* b : caixa->findChildren<QAbstractButton*>()) botoes << b->text();
      QTest::keyClick(caixa, tecla);
    });
    EXPECT_FALSE(platform::MessageBox().ask(QStringLiteral("Completar?")));
    // Sorted so that the comparison doesn't depend on the order in which the child buttons are
    // found.
    botoes.sort();
    EXPECT_EQ(botoes, (QStringList{"Não", "Sim"}));
  }
}

// How the completion is made to fail after the list was prepared.
struct Quebra {
  const char* nome;
  // A plain function pointer, so the cases' lambdas can't capture; what they break is handed to
  // them, either the test's own connection or the module's.
  void (*quebrar)(db::Connection& vendas, ModuloVendas& moduloVendas);
  const char* trecho;  // part of the database's message
};

class FalhaCarregamentoUiTest : public CarregamentoCompletoUiTest,
                                public ::testing::WithParamInterface<Quebra> {};

TEST_P(FalhaCarregamentoUiTest, ShowsTheMessageAndKeepsTheClientsList) {
  // Runs after the fixture's SetUp, so the selection has succeeded and only the completion meets
  // the fault.
  GetParam().quebrar(vendas, *modulos.vendas);

  ClicarCarregamentoCompleto();
  EsperarProcessando();

  EXPECT_TRUE(tela->legenda->text().isEmpty());
  ASSERT_EQ(servicos.mensagens.textos.size(), 1);
  const std::string texto = servicos.mensagens.textos.first().toStdString();
  EXPECT_THAT(texto, StartsWith(kFalha.toStdString()));
  // The offset is in UTF-8 bytes because texto is a std::string; here 34 characters and three
  // carriage returns make 37.
  EXPECT_THAT(texto.substr(kFalha.toUtf8().size()), HasSubstr(GetParam().trecho));
  EXPECT_FALSE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->listaClientes->count(), 1);
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_FALSE(tela->setaVoltar->isHidden());
  // Nothing is released: the next run does it all.
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 0);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM PendenciasCli7"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaCarregamentoUiTest,
    ::testing::Values(Quebra{"MissingProcedure",
                             [](db::Connection& vendas, ModuloVendas&) {
                               // Dropped through the test's connection; the error the completion
                               // then meets names the procedure, which is the text expected below.
                               db::Query q(vendas);
                               q.addSql("DROP PROCEDURE SP_TITULOS_PENDENTES_CLIENTE");
                               q.execute();
                             },
                             "SP_TITULOS_PENDENTES_CLIENTE"},
                      // The sales server stops answering after the list was prepared.
                      Quebra{"UnreachableSalesServer",
                             [](db::Connection&, ModuloVendas& moduloVendas) {
                               // The open connection has to be closed first, since a changed port
                               // counts only at the next connect. That attempt then fails, and its
                               // message names the host.
                               moduloVendas.conexao.disconnect();
                               moduloVendas.conexao.settings().port = 1;
                             },
                             "127.0.0.1"}),
    testsupport::NameFrom<&Quebra::nome>());

}  // namespace
