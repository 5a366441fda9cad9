#include "core/EstadoTrabalho.h"
#include "lists_screen.h"
#include "ui/AlterarData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace {

// The operator with a keyboard only: every key goes to the window, as the
// keyboard sends it, and reaches the control that has the focus.
class TecladoUiTest : public TelaListasTest {
 protected:
  void AbrirComTeclado() {
    AbrirTela();
    QApplication::setActiveWindow(tela.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
    Assentar();
  }

  // Lets the action end and the focus follow the view.
  static void Assentar() {
    BackgroundAction::waitUntilIdle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  void Tecla(Qt::Key tecla) {
    QTest::keyClick(tela->windowHandle(), tecla);
    Assentar();
  }

  QWidget* Foco() const { return QApplication::focusWidget(); }
};

TEST_F(TecladoUiTest, SelectOpenBackAndCompleteWithTheKeyboardOnly) {
  AbrirComTeclado();
  ASSERT_EQ(Foco(), tela->listaVendedores);
  EXPECT_EQ(tela->listaVendedores->currentRow(), 0);

  // Down and Up move; Enter opens the salesperson the list is on.
  Tecla(Qt::Key_Down);
  EXPECT_EQ(tela->listaVendedores->currentRow(), 1);
  Tecla(Qt::Key_Up);
  Tecla(Qt::Key_Return);
  ASSERT_EQ(Textos(tela->listaClientes), QStringList({"1 - ANA", "2 - BETO"}))
      << mensagens.textos.join('|').toStdString();
  EXPECT_EQ(Foco(), tela->listaClientes);

  // Space opens a client as Enter does.
  Tecla(Qt::Key_Space);
  ASSERT_FALSE(tela->areaProdutos->isHidden());
  EXPECT_EQ(tela->listaProdutos->count(), 2);
  EXPECT_EQ(Foco(), tela->listaProdutos);

  // Escape is the back arrow.
  Tecla(Qt::Key_Escape);
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  EXPECT_FALSE(tela->areaCarregamento->isHidden());
  EXPECT_EQ(Foco(), tela->listaClientes);

  // Tab reaches "Carregamento Completo"; Enter presses it.
  Tecla(Qt::Key_Tab);
  ASSERT_EQ(Foco(), tela->botaoCarregamento);
  Tecla(Qt::Key_Return);
  EXPECT_EQ(mensagens.perguntas.size(), 1) << "asked before the list goes";
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->legenda->text(), "JOAO: 2 vendas liberadas");
  EXPECT_EQ(Foco(), tela->listaVendedores);
  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join('|').toStdString();
}

// A screen reader finds every list and button by a name and its role, and
// each list item by its text and place.
TEST_F(TecladoUiTest, EveryControlHasAnAccessibleNameAndRole) {
  AbrirComTeclado();
  QAccessibleInterface* lista = QAccessible::queryAccessibleInterface(tela->listaVendedores);
  ASSERT_NE(lista, nullptr);
  EXPECT_EQ(lista->role(), QAccessible::List);
  EXPECT_EQ(lista->text(QAccessible::Name), "Vendedores");
  ASSERT_EQ(lista->childCount(), 2);
  EXPECT_EQ(lista->child(0)->role(), QAccessible::ListItem);
  EXPECT_EQ(lista->child(0)->text(QAccessible::Name), "JOAO");

  const struct {
    QWidget* controle;
    QAccessible::Role papel;
    const char* nome;
  } controles[] = {
      {tela->listaClientes, QAccessible::List, "Clientes"},
      {tela->listaProdutos, QAccessible::List, "Produtos"},
      {tela->listaTroca, QAccessible::List, "Vendedores para a troca"},
      {tela->botaoFechar, QAccessible::Button, "Fechar o programa"},
      {tela->setaVoltar, QAccessible::Button, "Voltar"},
      {tela->botaoCarregamento, QAccessible::Button, "Carregamento Completo"},
      {tela->botaoTrocarVendedor, QAccessible::Button, "Trocar Vendedor"},
      {tela->botaoConfirmaTroca, QAccessible::Button, "Confirma a Troca?"},
  };
  for (const auto& c : controles) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(c.controle);
    ASSERT_NE(interface, nullptr) << c.nome;
    EXPECT_EQ(interface->role(), c.papel) << c.nome;
    EXPECT_EQ(interface->text(QAccessible::Name), c.nome);
  }
  // Nothing that takes the focus goes unnamed.
  for (QWidget* w : tela->findChildren<QWidget*>()) {
    if (w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith("qt_")) continue;
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty())
        << w->objectName().toStdString();
  }
}

// The date dialog from the keyboard: the arrows move the day, Enter confirms
// it as OK does, Escape closes without changing the date; the change is
// logged.
TEST_F(TecladoUiTest, TheCalendarConfirmsWithEnterAndClosesWithEscape) {
  AbrirComTeclado();
  QStringList registro;
  static QStringList* capturado = nullptr;
  capturado = &registro;
  const QtMessageHandler anterior = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& linha) { capturado->append(linha); });
  teclado.shift = teclado.ctrl = true;

  const auto abrir = [this] {
    QTest::keyClick(tela->windowHandle(), Qt::Key_F12);
    AlterarData* dialogo = dialogoAlterarData;
    QApplication::setActiveWindow(dialogo);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo));
    return dialogo;
  };
  AlterarData* dialogo = abrir();
  EXPECT_TRUE(dialogo->calendario->isAncestorOf(QApplication::focusWidget()));
  // Meanwhile the main window takes no key and no click: Enter opens no
  // list behind the calendar, the shortcut no second calendar.
  QTest::keyClick(tela->windowHandle(), Qt::Key_Return);
  QTest::keyClick(tela->windowHandle(), Qt::Key_F12);
  Clicar(tela->listaVendedores);
  Assentar();
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->findChildren<AlterarData*>().size(), 1);
  EXPECT_TRUE(dialogo->isVisible());
  QTest::keyClick(dialogo->windowHandle(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialogo->isVisible());
  EXPECT_EQ(tela->estado().dataSaida, relogio.hoje);

  dialogo = abrir();
  QTest::keyClick(dialogo->windowHandle(), Qt::Key_Down);  // a week later
  QTest::keyClick(dialogo->windowHandle(), Qt::Key_Return);
  Assentar();
  qInstallMessageHandler(anterior);
  EXPECT_FALSE(dialogo->isVisible());
  EXPECT_EQ(tela->estado().dataSaida, relogio.hoje.addDays(7));
  EXPECT_THAT(registro.join('\n').toStdString(),
              ::testing::HasSubstr("Data de saída alterada de 2024-01-04 para 2024-01-11"));
}

}  // namespace
