/*
 * Runs the products view and the change of a sale's salesperson through the real screen and
 * scratch databases, checking both what is shown and what is written. Each test starts with JOAO's
 * two clients listed, opens one and then goes back, swaps the sale or breaks something first.
 * Database work runs in the background, so the helpers wait until it is idle before anything is
 * checked. The failure tests change the tables or the connection only after the list was built, so
 * that the fault meets the action under test.
 */
#include "core/EstadoTrabalho.h"
#include "core/background_action.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "lists_screen.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "ui/dock_layout.h"
#include "ui/hit_test.h"
#include "workflows/SelecaoVendedor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// JOAO's clients on the screen, products view closed.
class ProdutosTrocaUiTest : public TelaListasTest {
 protected:
  // A failed ASSERT in the base SetUp only leaves that function, so the failure is asked for here
  // before the screen is opened on incomplete data.
  void SetUp() override {
    TelaListasTest::SetUp();
    if (HasFatalFailure()) return;
    AbrirTela();
    Selecionar("JOAO");
    ASSERT_EQ(tela->listaClientes->count(), 2) << mensagens.textos.join("|").toStdString();
  }

  QStringList TextosProdutos() const {
    QStringList textos;
    for (int i = 0; i < tela->listaProdutos->count(); ++i) {
      const ui::ListViewItem item = tela->listaProdutos->entry(i);
      textos << item.text1.trimmed() + " | " + item.text2;
    }
    return textos;
  }

  // The state expected whenever products are open and no swap has begun: the clients list is
  // locked, the loading area is out of the way, and the swap panel is folded to a height of 115
  // with just its button offered.
  void EsperarProdutosAbertos() {
    EXPECT_FALSE(tela->listaClientes->isEnabled());
    EXPECT_FALSE(tela->painelProdutos->isHidden());
    EXPECT_FALSE(tela->areaProdutos->isHidden());
    EXPECT_TRUE(tela->areaCarregamento->isHidden());
    EXPECT_TRUE(tela->areaConfirmaTroca->isHidden());
    EXPECT_EQ(ui::designedSize(tela->painelTroca).height(), 115);
    EXPECT_TRUE(tela->botaoTrocarVendedor->isEnabled());
    EXPECT_TRUE(ui::hitTest(tela->botaoFechar));
    EXPECT_TRUE(ui::hitTest(tela->setaVoltar));
  }

  // "Trocar Vendedor", then the picks in the swap list, then "Confirma a Troca?".
  void Trocar(const QStringList& escolhas) {
    Clicar(tela->botaoTrocarVendedor);
    EXPECT_EQ(ui::designedSize(tela->painelTroca).height(), 400);
    EXPECT_FALSE(tela->botaoTrocarVendedor->isEnabled());
    // Each pick replaces the one before, so the last name given is the one confirmed. The
    // confirmation area shows once a pick was made.
    for (const QString& nome : escolhas)
      ASSERT_TRUE(tela->listaTroca->clickItem(IndiceDe(tela->listaTroca, nome)));
    EXPECT_FALSE(tela->areaConfirmaTroca->isHidden());
    Clicar(tela->botaoConfirmaTroca);
    BackgroundAction::waitUntilIdle();
  }

  // Reads the salesperson from the sales database itself, independently of the screen. TRIM
  // removes any padding, so that the name compares equal.
  QString VendedorDaVenda(qint64 venda) {
    return Valor(vendas, "SELECT TRIM(VENDEDOR) FROM VendasVendedor WHERE NUMEROVENDA = :Par0",
                 {venda});
  }
};

// 16777217 and 16777216 are one number in single precision: each client opens
// its own sale.
TEST_F(ProdutosTrocaUiTest, ClientClickShowsThatSalesProducts) {
  AbrirCliente("1 - ANA");
  EsperarProdutosAbertos();
  EXPECT_EQ(tela->estado().numeroVenda, 16777217);
  // Amounts have two decimals, a comma before them and a point between thousands, while quantities
  // drop needless decimals: 1234.5 becomes 1.234,50, but 1.5 stays 1,5.
  EXPECT_EQ(TextosProdutos(), (QStringList{"ARROZ | Qtde: 2 x 1.234,50 = 2.469,00",
                                           "FEIJAO | Qtde: 1,5 x 10,00 = 15,00"}));

  Clicar(tela->setaVoltar);
  EXPECT_EQ(tela->listaProdutos->count(), 0);
  AbrirCliente("2 - BETO");
  EsperarProdutosAbertos();
  EXPECT_EQ(tela->estado().numeroVenda, 16777216);
  EXPECT_EQ(TextosProdutos(), (QStringList{"CAFE | Qtde: 1 x 20,00 = 20,00"}));
}

// The arrow goes back one view at a time: from the products to the clients,
// which stay, then to the salespeople, with nothing of the list left.
TEST_F(ProdutosTrocaUiTest, BackArrowRunsItsTwoTestsInOrder) {
  AbrirCliente("1 - ANA");
  ASSERT_EQ(tela->listaProdutos->count(), 2);

  Clicar(tela->setaVoltar);  // back to the clients view
  EXPECT_FALSE(tela->painelClientes->isHidden());
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_EQ(tela->listaProdutos->count(), 0);
  EXPECT_TRUE(tela->listaClientes->isEnabled());
  EXPECT_EQ(tela->listaClientes->count(), 2);
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  // The salespeople stay locked while a clients list is open; the second click of the arrow frees
  // them.
  EXPECT_FALSE(tela->listaVendedores->isEnabled());

  Clicar(tela->setaVoltar);  // back to the salespeople view
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->listaClientes->count(), 0);
  EXPECT_TRUE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
}

TEST_F(ProdutosTrocaUiTest, SaleWithoutItemsOpensAnEmptyProductsList) {
  // The items go after the clients list was built, so the client can still be clicked although the
  // sale has nothing to show.
  Executar(lista, "DELETE FROM ListaItens7 WHERE numerovenda = 16777216");
  AbrirCliente("2 - BETO");
  EsperarProdutosAbertos();
  EXPECT_EQ(tela->listaProdutos->count(), 0);
}

TEST_F(ProdutosTrocaUiTest, LostServerDuringTheReadShowsTheFailureAndFreesTheClients) {
  // An open connection would go on working with its old settings, so it is closed first. The next
  // read must connect again, and fails on port 1.
  modulos.lista->conexao.disconnect();
  modulos.lista->conexao.settings().port = 1;

  AbrirCliente("1 - ANA");

  ASSERT_EQ(mensagens.textos.size(), 1);
  EXPECT_THAT(mensagens.textos.first().toStdString(),
              StartsWith("Não foi possível listar as entregas!\r\r\r"));
  // The text must be longer than its fixed beginning, which shows that the cause follows the line
  // breaks.
  EXPECT_GT(mensagens.textos.first().size(),
            QString("Não foi possível listar as entregas!\r\r\r").size());
  EXPECT_TRUE(tela->listaClientes->isEnabled());
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(ui::hitTest(tela->botaoFechar));
  EXPECT_TRUE(ui::hitTest(tela->setaVoltar));

  // With only the port put back, the same click succeeds: the failed read left neither the screen
  // nor the connection unusable.
  modulos.lista->conexao.settings().port = bancoLista->settings().port;
  AbrirCliente("1 - ANA");
  EXPECT_EQ(tela->listaProdutos->count(), 2) << "usable again at once";
}

TEST_F(ProdutosTrocaUiTest, SwapWritesTheLaterPickAndRebuildsTheList) {
  AbrirCliente("1 - ANA");
  // JOAO, who already has the sale, is picked in between to show that only the last pick counts.
  Trocar({"PEDRO", "JOAO", "PEDRO"});

  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  EXPECT_EQ(VendedorDaVenda(16777217), "PEDRO");
  EXPECT_EQ(VendedorDaVenda(16777216), "JOAO");
  // The sale has to leave JOAO's working table too, or the rebuilt list would still offer it.
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7 WHERE numerovenda = 16777217"), 0);
  EXPECT_EQ(Textos(tela->listaClientes), QStringList{"2 - BETO"});
  EXPECT_EQ(Tags(tela->listaClientes), QList<qint64>{16777216});
  EXPECT_EQ(tela->totalPedidos->text(), "Total de Pedidos: 1");
  EXPECT_TRUE(tela->legenda->text().isEmpty());
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(tela->listaClientes->isEnabled());

  // The same list a new selection builds from these data.
  const QList<ItemCliente> selecao = ClientesAServir(bancos(), tela->estado());
  ASSERT_EQ(selecao.size(), 1);
  EXPECT_EQ(selecao.first().texto, tela->listaClientes->entry(0).text1);
  EXPECT_EQ(selecao.first().numeroVenda, tela->listaClientes->entry(0).tag);

  // The rebuilt list works like the first: the remaining client opens.
  AbrirCliente("2 - BETO");
  EsperarProdutosAbertos();
  Trocar({"PEDRO"});
  // Handing over the last sale leaves an empty list that still allows the loading to be completed,
  // so the notice about missing deliveries stays hidden.
  EXPECT_EQ(tela->listaClientes->count(), 0);
  EXPECT_EQ(tela->totalPedidos->text(), "Total de Pedidos: 0");
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(tela->avisoSemEntregas->isHidden());
}

TEST_F(ProdutosTrocaUiTest, SaleWithoutSalespersonRowShowsTheMessageAndChangesNothing) {
  // With the row gone the swap finds no sale to hand over. It must stop there, before JOAO's
  // working tables are touched: both entries are still counted below.
  Executar(vendas, "DELETE FROM VendasVendedor WHERE NUMEROVENDA = 16777217");
  AbrirCliente("1 - ANA");
  Trocar({"PEDRO"});

  EXPECT_EQ(mensagens.textos, QStringList{"Não foi possível fazer a troca do vendedor!"});
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7"), 2);
  EXPECT_FALSE(tela->areaProdutos->isHidden()) << "the products view stays open";
  EXPECT_FALSE(tela->areaConfirmaTroca->isHidden());
  EXPECT_EQ(tela->listaClientes->count(), 2);
}

TEST_F(ProdutosTrocaUiTest, AFailingDeleteIsToldAndTheSwapViewStays) {
  AbrirCliente("1 - ANA");
  // The module has used the table: its attachment would hold the drop up.
  modulos.lista->conexao.disconnect();
  // The sale is handed over in the sales database before the list tables are cleared, so a missing
  // list table makes the swap fail halfway.
  Executar(lista, "DROP TABLE PendenciasCli7");
  Trocar({"PEDRO"});

  ASSERT_EQ(mensagens.textos.size(), 1);
  EXPECT_THAT(mensagens.textos.first().toStdString(),
              StartsWith("Não foi possível fazer a troca do vendedor!\r\r\r"));
  // Firebird stores unquoted names in capitals, and so the table appears in its error text.
  EXPECT_THAT(mensagens.textos.first().toStdString(), HasSubstr("PENDENCIASCLI7"));
  EXPECT_EQ(VendedorDaVenda(16777217), "PEDRO") << "already handed over";
  EXPECT_FALSE(tela->areaProdutos->isHidden());
  EXPECT_TRUE(tela->listaTroca->isEnabled());
  EXPECT_TRUE(ui::hitTest(tela->setaVoltar));
  EXPECT_TRUE(tela->indicadorOcupado->isHidden());
}

// On a link that stops answering the swap runs in the background like the
// other actions: the window goes on repainting, shows it is busy, and the
// clicks and keys made meanwhile do nothing, then or afterwards.
TEST_F(ProdutosTrocaUiTest, OnAFrozenLinkTheSwapShowsItIsBusyAndIgnoresInput) {
  TcpProxy proxy{"127.0.0.1", testsupport::server().port};
  // The client is opened over the direct connection; only the swap itself is to meet the frozen
  // link.
  AbrirCliente("1 - ANA");
  // Both connections are closed so that the new host and port take effect when the swap connects
  // again, this time through the proxy.
  for (db::Connection* conexao : {&modulos.vendas->conexao, &modulos.lista->conexao}) {
    conexao->disconnect();
    conexao->settings().host = "127.0.0.1";
    conexao->settings().port = proxy.port();
  }
  Clicar(tela->botaoTrocarVendedor);
  ASSERT_TRUE(tela->listaTroca->clickItem(IndiceDe(tela->listaTroca, "PEDRO")));
  // The pause comes before the confirmation, so the action cannot finish while the busy state is
  // being checked.
  proxy.pause();
  Clicar(tela->botaoConfirmaTroca);

  ASSERT_TRUE(BackgroundAction::running());
  EXPECT_EQ(tela->legenda->text(), "Trocando vendedor...");
  EXPECT_FALSE(tela->indicadorOcupado->isHidden());
  const int passo = tela->indicadorOcupado->step();
  // The indicator can only advance if the event loop is running, so a changed step proves that the
  // window is not blocked by the waiting swap.
  QTRY_VERIFY(tela->indicadorOcupado->step() != passo);
  for (QWidget* inerte :
       {static_cast<QWidget*>(tela->botaoFechar), static_cast<QWidget*>(tela->setaVoltar),
        static_cast<QWidget*>(tela->botaoConfirmaTroca)})
    EXPECT_FALSE(ui::hitTest(inerte)) << inerte->objectName().toStdString();
  // The input is repeated while the link is frozen: a mouse click on the arrow and on the
  // confirmation, a key, and a pick in the list, which must report that it was refused.
  Clicar(tela->setaVoltar);
  Clicar(tela->botaoConfirmaTroca);
  QTest::keyClick(tela->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(tela->listaTroca->clickItem(0));
  QCoreApplication::processEvents();
  EXPECT_FALSE(tela->areaProdutos->isHidden()) << "the arrow did not close the view";

  // The link must answer again before the wait, since the swap cannot end without it.
  proxy.resume();
  BackgroundAction::waitUntilIdle();
  // Delivers whatever is still queued, so that a click merely put off would take effect here and
  // fail the checks below.
  QCoreApplication::processEvents();
  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  EXPECT_EQ(VendedorDaVenda(16777217), "PEDRO");
  EXPECT_EQ(Textos(tela->listaClientes), QStringList{"2 - BETO"});
  EXPECT_FALSE(tela->painelClientes->isHidden()) << "no click was applied afterwards";
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_TRUE(tela->indicadorOcupado->isHidden());
  EXPECT_TRUE(tela->legenda->text().isEmpty());
  EXPECT_TRUE(ui::hitTest(tela->setaVoltar));
}

// The swap list opens with the current salesperson among the others: picked
// and confirmed, the swap is refused and nothing is written.
TEST_F(ProdutosTrocaUiTest, HandingASaleToItsOwnSalespersonIsRefused) {
  AbrirCliente("1 - ANA");
  Trocar({"PEDRO", "JOAO"});

  EXPECT_EQ(mensagens.textos,
            QStringList{"A venda 16777217 já é de JOAO. Escolha outro vendedor para a troca."});
  EXPECT_EQ(VendedorDaVenda(16777217), "JOAO");
  // One entry and two items, as SetUp wrote them: the refusal comes before anything is deleted.
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE numerovenda = 16777217"),
            1);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7 WHERE numerovenda = 16777217"), 2);
  EXPECT_FALSE(tela->areaProdutos->isHidden()) << "another salesperson can be picked";
  EXPECT_EQ(tela->listaClientes->count(), 2);

  // The swap view is still open after the refusal, so another name is picked straight away,
  // without pressing "Trocar Vendedor" again.
  ASSERT_TRUE(tela->listaTroca->clickItem(IndiceDe(tela->listaTroca, "PEDRO")));
  Clicar(tela->botaoConfirmaTroca);
  BackgroundAction::waitUntilIdle();
  EXPECT_EQ(VendedorDaVenda(16777217), "PEDRO");
  EXPECT_EQ(Textos(tela->listaClientes), QStringList{"2 - BETO"});
}

}  // namespace
