/*
 * Drives the main screen with simulated mouse clicks and key presses and checks its geometry,
 * docking, shortcut, hit testing and busy state, mostly without a database. MenuPrincipalTest
 * builds a fresh window for each test on replaced platform services, and tests that click must
 * show it first because the click goes through the native window. SalespersonListsTest adds a
 * scratch database and gives the sales module to the program's modules after the window exists,
 * then fills the lists through AoMostrar. ListViewTest exercises the list control on its own,
 * under a plain parent widget.
 */
#include "core/EstadoTrabalho.h"
#include "core/background_action.h"
#include "db/ModuloVendas.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "support/test_server.h"
#include "test_services.h"
#include "ui/AlterarData.h"
#include "ui/ListView.h"
#include "ui/MenuPrincipal.h"
#include "ui/SpeedButton.h"
#include "ui/arrow_image.h"
#include "ui/busy_indicator.h"
#include "ui/dock_layout.h"
#include "ui/hit_test.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The sales module is left unset here, so a test of this fixture must not reach code that reads
// the database.
class MenuPrincipalTest : public ::testing::Test {
 protected:
  // The window is built but not shown, so a test can check the state the constructor leaves or
  // change it before the first layout.
  void SetUp() override { tela = std::make_unique<MenuPrincipal>(modulos); }
  void TearDown() override { tela.reset(); }

  // Returns void because the ASSERT macros of GoogleTest can only be used in functions without a
  // result.
  void mostrar() {
    tela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
  }

  // A click of the operator's mouse at the middle of the control: it goes to
  // whatever control the window finds there.
  void clicar(QWidget* controle) {
    // The centre is translated from the control's own coordinates to the window's, since the event
    // is sent to the window and not to the control. windowHandle() is null until the native window
    // exists, so mostrar has to come first.
    const QPoint ponto = controle->mapTo(tela.get(), controle->rect().center());
    QTest::mouseClick(tela->windowHandle(), Qt::LeftButton, {}, ponto);
  }

  // Counts by ownership, not by visibility: a dialog that was closed but not deleted is still a
  // child of the window and is still counted.
  int dialogos() const { return tela->findChildren<AlterarData*>().size(); }

  // Members are destroyed in reverse order, so the services and modules declared here outlive the
  // window declared after them.
  ServicosDeTeste servicos;
  ModulosDoPrograma modulos;
  std::unique_ptr<MenuPrincipal> tela;
};

// Each case sets the screen and taskbar first and then builds its own window, because the geometry
// is read straight after construction, without showing it.
TEST_F(MenuPrincipalTest, WindowCoversTheScreenAboveTheTaskbar) {
  struct Caso {
    const char* nome;
    QSize tela;
    QRect barra;
    QRect janela;
  };
  // The window gets what the bar leaves over. With a bar 60 wide on the left of a 1920 wide screen
  // it starts at x 60 and is 1920 - 60 = 1860 wide; with a bar 40 high at the bottom it is 1080 -
  // 40 = 1040 high.
  const Caso casos[] = {
      {"bar at the bottom", {1920, 1080}, {0, 1040, 1920, 40}, {0, 0, 1920, 1040}},
      {"no taskbar", {1366, 768}, {}, {0, 0, 1366, 768}},
      // Elsewhere the bar would hide the header or the back arrow: the window
      // keeps clear of it, as a maximised one does. A bar as high as the
      // screen takes its width, not its height, which would leave no window.
      {"bar at the top", {1920, 1080}, {0, 0, 1920, 40}, {0, 40, 1920, 1040}},
      {"bar on the left", {1920, 1080}, {0, 0, 60, 1080}, {60, 0, 1860, 1080}},
      {"bar on the right", {1920, 1080}, {1860, 0, 60, 1080}, {0, 0, 1860, 1080}},
  };
  for (const Caso& caso : casos) {
    servicos.tela.tamanho = caso.tela;
    servicos.tela.barraDeTarefas = caso.barra;
    MenuPrincipal janela(modulos);
    EXPECT_EQ(janela.geometry(), caso.janela) << caso.nome;
    EXPECT_EQ(janela.windowTitle(), "Expedição");
    EXPECT_TRUE(janela.windowFlags().testFlag(Qt::FramelessWindowHint));
  }
}

TEST_F(MenuPrincipalTest, CreationShowsTheBareSalespeopleView) {
  // The date comes from the test clock, so the check does not depend on the day the tests run.
  EXPECT_EQ(tela->estado().dataSaida, servicos.relogio.hoje);
  // The constructor also publishes the window through the global pointer.
  EXPECT_EQ(menuPrincipal, tela.get());
  // isHidden() tells whether a widget was itself hidden, so it works although the window is not
  // shown; isVisible() would be false for every control here. The casts give the braced list a
  // single element type, which the loop needs.
  for (QWidget* oculto :
       {static_cast<QWidget*>(tela->painelClientes), static_cast<QWidget*>(tela->painelProdutos),
        tela->areaCarregamento, tela->areaProdutos, static_cast<QWidget*>(tela->indicadorOcupado)})
    EXPECT_TRUE(oculto->isHidden()) << oculto->objectName().toStdString();
  EXPECT_TRUE(tela->legenda->text().isEmpty());
  EXPECT_FALSE(tela->indicadorOcupado->isEnabled());
  EXPECT_FALSE(tela->setaVoltar->isHidden());
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
  EXPECT_EQ(tela->listaVendedores->count(), 0);
}

TEST_F(MenuPrincipalTest, EveryControlIsFoundByItsNameWithItsText) {
  const char* const nomes[] = {"conteudo",
                               "cabecalho",
                               "faixaCabecalho",
                               "botaoFechar",
                               "legenda",
                               "indicadorOcupado",
                               "setaVoltar",
                               "corpo",
                               "fundoCorpo",
                               "painelVendedores",
                               "tituloVendedores",
                               "listaVendedores",
                               "linhaVendedores",
                               "painelClientes",
                               "tituloClientes",
                               "linhaClientes",
                               "avisoSemEntregas",
                               "listaClientes",
                               "totalPedidos",
                               "areaProdutos",
                               "painelProdutos",
                               "tituloProdutos",
                               "linhaProdutos",
                               "listaProdutos",
                               "colunaTroca",
                               "painelTroca",
                               "botaoTrocarVendedor",
                               "areaListaTroca",
                               "painelListaTroca",
                               "tituloListaTroca",
                               "linhaListaTroca",
                               "listaTroca",
                               "areaConfirmaTroca",
                               "painelConfirmaTroca",
                               "botaoConfirmaTroca",
                               "areaCarregamento",
                               "painelCarregamento",
                               "botaoCarregamento"};
  // The search goes through all levels of children, and exactly one match is required: a missing
  // control and a name used twice both fail.
  for (const char* nome : nomes) EXPECT_EQ(tela->findChildren<QWidget*>(nome).size(), 1) << nome;

  const std::pair<const char*, const char*> textos[] = {
      {"botaoFechar", "X"},
      {"botaoCarregamento", "Carregamento Completo"},
      {"botaoTrocarVendedor", "Trocar Vendedor"},
      {"botaoConfirmaTroca", "Confirma a Troca?"},
  };
  for (const auto& [nome, texto] : textos)
    EXPECT_EQ(tela->findChild<QAbstractButton*>(nome)->text(), texto) << nome;
  // Labels need a table of their own because QLabel and QAbstractButton share no base class that
  // offers text().
  const std::pair<const char*, const char*> rotulos[] = {
      {"tituloVendedores", "Vendedores"},
      {"tituloClientes", "Clientes"},
      {"tituloProdutos", "Produtos"},
      {"tituloListaTroca", "Vendedores"},
      {"avisoSemEntregas",
       "Não há entregas para este vendedor ou seu carregamento já foi completado"},
  };
  for (const auto& [nome, texto] : rotulos) {
    const QLabel* rotulo = tela->findChild<QLabel*>(nome);
    EXPECT_EQ(rotulo->text(), QString::fromUtf8(texto)) << nome;
    EXPECT_TRUE(rotulo->font().bold()) << nome;
  }
}

TEST_F(MenuPrincipalTest, ControlsAreDockedAsDesigned) {
  // These two start hidden and would get no place in the layout, so they are shown before the
  // window is laid out and measured.
  tela->painelClientes->show();
  tela->areaProdutos->show();
  mostrar();
  // Gives a control's rectangle in window coordinates, whatever panels it is nested in, so that
  // all positions below can be compared.
  auto em = [this](QWidget* w) { return QRect(w->mapTo(tela.get(), QPoint(0, 0)), w->size()); };
  EXPECT_EQ(em(tela->cabecalho), QRect(0, 0, 1920, 73));
  // The header's inset of 5 and a margin of 10 put the button at x 1920 - 55 = 1865 and y 15. Its
  // height is the header's 73 less 15 above and 15 below, which is 43.
  EXPECT_EQ(em(tela->botaoFechar), QRect(1920 - 5 - 10 - 40, 5 + 10, 40, 43));
  EXPECT_EQ(em(tela->setaVoltar), QRect(15, 5, 50, 63));
  EXPECT_EQ(tela->legenda->size(), QSize(500, 37));
  // The indicator lies over the caption, starting at the same corner, instead of taking room
  // beside it.
  EXPECT_EQ(em(tela->indicadorOcupado).topLeft(), em(tela->legenda).topLeft());
  // The body: an inset of 5, then the panels side by side.
  EXPECT_EQ(em(tela->painelVendedores), QRect(5, 73 + 5, 300, 1040 - 73 - 10));
  const QRect vendedores = em(tela->listaVendedores);
  // The one pixel line is expected on top of the list's first row, not above the list.
  EXPECT_EQ(em(tela->linhaVendedores), QRect(vendedores.topLeft(), QSize(vendedores.width(), 1)));
  EXPECT_EQ(em(tela->painelClientes), QRect(5 + 300 + 5, 73 + 5, 400, 1040 - 73 - 10));
  // The products area fills what remains: it starts at 710 and is 1920 - 5 - 710 = 1205 wide,
  // keeping the inset of 5 on the right.
  const int restoX = 5 + 300 + 5 + 400;
  EXPECT_EQ(em(tela->areaProdutos), QRect(restoX, 73 + 5, 1920 - 5 - restoX, 1040 - 73 - 10));
  EXPECT_EQ(em(tela->colunaTroca).width(), 271);
  EXPECT_EQ(tela->painelTroca->size(), QSize(255, 400));
}

// The shortcut takes Ctrl and Shift from the keyboard service, not from the key event. The last
// case carries both modifiers only in the event and must open nothing.
TEST_F(MenuPrincipalTest, OnlyCtrlShiftF12FromTheKeyboardStateOpensADialog) {
  mostrar();
  struct Caso {
    const char* nome;
    bool shift;
    bool ctrl;
    Qt::Key tecla;
    Qt::KeyboardModifiers doEvento;
    int abertos;
  };
  const Caso casos[] = {
      {"Ctrl+Shift+F12", true, true, Qt::Key_F12, Qt::NoModifier, 1},
      {"F12", false, false, Qt::Key_F12, Qt::NoModifier, 0},
      {"Shift+F12", true, false, Qt::Key_F12, Qt::NoModifier, 0},
      {"Ctrl+F12", false, true, Qt::Key_F12, Qt::NoModifier, 0},
      {"Ctrl+Shift+F11", true, true, Qt::Key_F11, Qt::NoModifier, 0},
      {"modifiers only in the event", false, false, Qt::Key_F12,
       Qt::ControlModifier | Qt::ShiftModifier, 0},
  };
  for (const Caso& caso : casos) {
    // The dialog opened by the first case remains a child of the window, so each case is judged by
    // the difference and not by the total.
    const int antes = dialogos();
    servicos.teclado.shift = caso.shift;
    servicos.teclado.ctrl = caso.ctrl;
    QTest::keyClick(tela.get(), caso.tecla, caso.doEvento);
    EXPECT_EQ(dialogos() - antes, caso.abertos) << caso.nome;
  }
}

TEST_F(MenuPrincipalTest, TheShortcutPressedAgainKeepsOneModalDialog) {
  mostrar();
  servicos.teclado.shift = servicos.teclado.ctrl = true;
  // The second and third presses arrive while the first dialog exists and must not add another
  // one.
  for (int i = 0; i < 3; ++i) QTest::keyClick(tela.get(), Qt::Key_F12);
  const QList<AlterarData*> abertos = tela->findChildren<AlterarData*>();
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos.first()->isVisible());
  EXPECT_EQ(abertos.first()->windowModality(), Qt::ApplicationModal);
  // The global pointer has to name the one dialog that is open.
  EXPECT_EQ(dialogoAlterarData, abertos.first());
}

// The arrow walking back from a list: ProdutosTrocaUiTest.
TEST_F(MenuPrincipalTest, BackArrowRightAfterStartUpChangesNothing) {
  mostrar();
  // Takes the state the arrow could alter as one value, so that before and after are compared in a
  // single check.
  const auto visiveis = [this] {
    return std::vector<bool>{!tela->painelClientes->isHidden(), !tela->areaCarregamento->isHidden(),
                             !tela->areaProdutos->isHidden(), tela->listaVendedores->isEnabled(),
                             tela->listaClientes->isEnabled()};
  };
  // Right after start-up it changes nothing that can be seen.
  const std::vector<bool> inicio = visiveis();
  clicar(tela->setaVoltar);
  EXPECT_EQ(visiveis(), inicio);
}

TEST_F(MenuPrincipalTest, ControlWithHitTestingOffIgnoresClicksAndKeepsItsLook) {
  mostrar();
  // With the clients panel open the arrow has something to close, which makes a click that got
  // through visible in the panel as well as in the signal count.
  tela->painelClientes->show();
  QSignalSpy cliques(tela->setaVoltar, &QAbstractButton::clicked);
  // The rendered picture is kept to compare later: switching hit testing off must not grey the
  // control out, as disabling it would.
  const QImage aparencia = tela->setaVoltar->grab().toImage();

  ui::setHitTest(tela->setaVoltar, false);
  clicar(tela->setaVoltar);
  EXPECT_EQ(cliques.count(), 0);
  EXPECT_FALSE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->setaVoltar->grab().toImage(), aparencia);

  // The same click with hit testing on again is the counter-check: it shows that the click was
  // aimed well and that only the setting held it back before.
  ui::setHitTest(tela->setaVoltar, true);
  clicar(tela->setaVoltar);
  EXPECT_EQ(cliques.count(), 1);
  EXPECT_TRUE(tela->painelClientes->isHidden());
}

TEST_F(MenuPrincipalTest, BusyIndicatorTurnsOnlyWhileEnabledAndShown) {
  mostrar();
  ui::BusyIndicator* indicador = tela->indicadorOcupado;
  EXPECT_FALSE(indicador->spinning());
  indicador->setEnabled(true);
  EXPECT_FALSE(indicador->spinning());  // still hidden
  indicador->show();
  // The step is read first and then awaited to change. QTRY_VERIFY keeps the event loop running
  // meanwhile, which the animation needs to advance.
  const int passo = indicador->step();
  QTRY_VERIFY(indicador->step() != passo);
  indicador->setEnabled(false);
  EXPECT_FALSE(indicador->spinning());
}

TEST_F(MenuPrincipalTest, CloseButtonAndClosingTheWindowEndTheProgram) {
  mostrar();
  // The click is queued before exec() and delivered once the loop runs. The return of exec() is
  // itself the proof, since a click that did not end the program would leave the loop running.
  QTimer::singleShot(0, tela.get(), [this] { clicar(tela->botaoFechar); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  // With a date dialog still open.
  servicos.teclado.shift = servicos.teclado.ctrl = true;
  QTest::keyClick(tela.get(), Qt::Key_F12);
  // The window is closed from code here, because the open dialog is application modal and would
  // keep the mouse from the screen.
  QTimer::singleShot(0, tela.get(), [this] { tela->close(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(dialogos(), 1);  // closed dialogs and the screen stay until the end
}

TEST_F(MenuPrincipalTest, NoControlStartsDatabaseWorkWhileAnActionRuns) {
  mostrar();
  // As a failed loading completion leaves the screen: both lists and the
  // loading button usable.
  tela->listaVendedores->appendItem({"ANA", 3, "False", {}});
  tela->painelClientes->show();
  tela->listaClientes->appendItem({"1 - CLIENTE", 815, {}, {}});
  tela->areaCarregamento->show();
  // clicar works by position, so the loading area is docked in the body to give its button a place
  // where the click can land.
  ui::setAlign(tela->areaCarregamento, ui::Align::Client);

  // The semaphore starts with no permits, so the action blocks in acquire() and counts as running
  // until the test releases it.
  QSemaphore liberar;
  ASSERT_TRUE(BackgroundAction::start(tela.get(), [&] { liberar.acquire(); }, {}, {}));
  tela->listaVendedores->clickItem(0);
  tela->listaClientes->clickItem(0);
  clicar(tela->botaoCarregamento);
  // click() triggers a button whether or not it can be seen, so the handler is reached without
  // opening the swap view.
  tela->botaoConfirmaTroca
      ->click();  // the sales module does not even exist: it must not be reached

  // An action started by the screen would set the caption, show the indicator and turn off hit
  // testing of the close button. The blocking action was started directly and does none of this,
  // so any such trace would come from one of the four clicks.
  EXPECT_TRUE(tela->legenda->text().isEmpty());
  EXPECT_TRUE(tela->indicadorOcupado->isHidden());
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
  EXPECT_TRUE(tela->listaClientes->isEnabled());
  EXPECT_EQ(tela->listaClientes->count(), 1);
  EXPECT_TRUE(ui::hitTest(tela->botaoFechar));
  EXPECT_TRUE(ui::hitTest(tela->botaoCarregamento));
  EXPECT_TRUE(servicos.mensagens.textos.isEmpty());
  // The release must come before the wait, which would otherwise not end. The wait is needed too,
  // because the action uses the semaphore of this function by reference.
  liberar.release();
  BackgroundAction::waitUntilIdle();
}

TEST(ListViewTest, ItemsCarryTheirTagsExactlyAndTakeClicksOnlyWhenUsable) {
  QWidget pai;
  ui::ListView lista(&pai, {});
  // The larger values are 2^24 + 1 and 2^53 + 1, the first whole numbers that single and double
  // precision cannot hold. A tag passed through either type would come back changed.
  const qint64 numeros[] = {815, 16777217, 9007199254740993LL};
  for (qint64 numero : numeros) lista.appendItem({"ITEM", numero, "True", "linha 2"});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lista.entry(i).tag, numeros[i]);
    EXPECT_EQ(lista.entry(i).tagString, "True");
    EXPECT_EQ(lista.entry(i).text2, "linha 2");
  }

  QSignalSpy cliques(&lista, &ui::ListView::itemClickEx);
  EXPECT_EQ(lista.selectedIndex(), -1);
  EXPECT_TRUE(lista.clickItem(1));
  EXPECT_EQ(lista.selectedIndex(), 1);
  // With three items the last index is 2, so 3 is just past the end and is refused without a
  // signal.
  EXPECT_FALSE(lista.clickItem(3));
  lista.setEnabled(false);
  EXPECT_FALSE(lista.clickItem(2));
  lista.setEnabled(true);
  // The list is enabled again first, so that this refusal can only come from hit testing.
  ui::setHitTest(&lista, false);
  EXPECT_FALSE(lista.clickItem(2));
  // Of the four attempts just the accepted one signals, carrying its index.
  ASSERT_EQ(cliques.count(), 1);
  EXPECT_EQ(cliques.first().first().toInt(), 1);
}

// AoMostrar against a sales database.
class SalespersonListsTest : public MenuPrincipalTest {
 protected:
  // The window was built by the base before the sales module existed, so AoMostrar has to find the
  // module when it runs. The connection gets the scratch database's settings before its first use.
  void SetUp() override {
    MenuPrincipalTest::SetUp();
    banco = std::make_unique<testsupport::ScratchDatabase>(QStringList{"vendas.sql"});
    modulos.vendas = std::make_unique<ModuloVendas>();
    modulos.vendas->conexao.settings() = banco->settings();
  }
  // Goes from user to used: first the window, then the module with its connection, then the
  // database. The base resets the window once more, which does nothing on an empty pointer.
  void TearDown() override {
    tela.reset();
    modulos.vendas.reset();
    banco.reset();
    MenuPrincipalTest::TearDown();
  }

  // Writes one row over a connection of its own, apart from the module's. In the lists bras comes
  // back as the item's tagString, and exibir decides whether the salesperson is listed at all.
  void vendedor(int codigo, const QString& nome, const QString& bras, const QString& exibir) {
    db::Connection conexao(banco->settings());
    db::Query q(conexao);
    q.addSql(
        "INSERT INTO CadVendedoresNuviTerra (CodVendedor, Vendedor, VendedorBras, "
        "ExibirExpedicao) VALUES (:Par0, :Par1, :Par2, :Par3)");
    q.param(0).setInt(codigo);
    q.param(1).setText(nome);
    q.param(2).setText(bras);
    q.param(3).setText(exibir);
    q.execute();
  }

  // Puts each item on one line as name, tag and tagString, for example ANA|3|True, so that content
  // and order are checked together.
  static QStringList resumo(const ui::ListView* lista) {
    QStringList linhas;
    for (int i = 0; i < lista->count(); ++i) {
      const ui::ListViewItem item = lista->entry(i);
      linhas << item.text1 + "|" + QString::number(item.tag) + "|" + item.tagString;
    }
    return linhas;
  }

  std::unique_ptr<testsupport::ScratchDatabase> banco;
};

// The rows are inserted out of name order, and RODRIGO has "N" and must be missing. ZÉLIA's code
// is the largest 32-bit signed number and must reach the tag unchanged.
TEST_F(SalespersonListsTest, BothListsHoldTheShownSalespeopleInNameOrder) {
  vendedor(7, "MARCOS", "False", "S");
  vendedor(3, "ANA", "True", "S");
  vendedor(15, "RODRIGO", "False", "N");
  vendedor(2147483647, "ZÉLIA", "False", "S");
  tela->AoMostrar();
  const QStringList esperado = {"ANA|3|True", "MARCOS|7|False", "ZÉLIA|2147483647|False"};
  EXPECT_EQ(resumo(tela->listaVendedores), esperado);
  EXPECT_EQ(resumo(tela->listaTroca), esperado);

  // Showing again replaces the items.
  tela->AoMostrar();
  // Three and not six: the second call clears the lists before filling them.
  EXPECT_EQ(tela->listaVendedores->count(), 3);
}

// The only row is not for display, so the query gives nothing; that is a normal result, with
// neither an exception nor a message.
TEST_F(SalespersonListsTest, NoSalespersonShownLeavesBothListsEmpty) {
  vendedor(15, "RODRIGO", "False", "N");
  EXPECT_NO_THROW(tela->AoMostrar());
  EXPECT_EQ(tela->listaVendedores->count(), 0);
  EXPECT_EQ(tela->listaTroca->count(), 0);
  EXPECT_TRUE(servicos.mensagens.textos.isEmpty());
}

}  // namespace
