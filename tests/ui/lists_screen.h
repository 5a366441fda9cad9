#pragma once

#include "core/background_action.h"
#include "test_services.h"
#include "ui/MenuPrincipal.h"
#include "workflows/lists_fixture.h"

#include <QStringList>
#include <QTest>
#include <memory>

// The main screen on the throwaway databases of FixtureListas, with a fixed
// screen size and captured message boxes. Salesperson 7 (JOAO) has tables and
// two clients (ANA, BETO) with one sale each on the clock's today: 16777217
// and 16777216, one number in single precision. Salesperson 9 (PEDRO) has no
// tables. The screen is shown by AbrirTela, after the test adds its data.
class TelaListasTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    platform::Services& s = platform::services();
    s.screen = &telaFisica;
    s.keyboard = &teclado;
    s.messageBox = &mensagens;
    // The operator answers "Sim" to "Carregamento Completo"'s question.
    mensagens.resposta = true;

    Vendedor(7, "JOAO");
    Vendedor(9, "PEDRO");
    Cliente(1, "ANA");
    Cliente(2, "BETO");
    CriarTabelasDoVendedor(7);
    Venda(16777217, 1, relogio.hoje, "JOAO");
    Venda(16777216, 2, relogio.hoje, "JOAO");
    ItemVenda(16777217, 1, "ARROZ", 2, 1234.5, 2469);
    ItemVenda(16777217, 2, "FEIJAO", 1.5, 10, 15);
    ItemVenda(16777216, 1, "CAFE", 1, 20, 20);
  }

  void TearDown() override {
    BackgroundAction::waitUntilIdle();
    tela.reset();
    FixtureListas::TearDown();
  }

  void AbrirTela() {
    tela = std::make_unique<MenuPrincipal>(modulos);
    tela->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
  }

  // The operator's click at the middle of a control: it goes to whatever the
  // window finds there.
  void Clicar(QWidget* controle) {
    const QPoint ponto = controle->mapTo(tela.get(), controle->rect().center());
    QTest::mouseClick(tela->windowHandle(), Qt::LeftButton, {}, ponto);
  }

  // Chooses a salesperson by name and waits for the list.
  void Selecionar(const QString& nome) {
    ASSERT_TRUE(tela->listaVendedores->clickItem(IndiceDe(tela->listaVendedores, nome)));
    BackgroundAction::waitUntilIdle();
  }

  // Opens the products of a client by its item's text and waits for them.
  void AbrirCliente(const QString& texto) {
    ASSERT_TRUE(tela->listaClientes->clickItem(IndiceDe(tela->listaClientes, texto)));
    BackgroundAction::waitUntilIdle();
  }

  static int IndiceDe(const ui::ListView* lista, const QString& texto) {
    for (int i = 0; i < lista->count(); ++i)
      if (lista->entry(i).text1.trimmed() == texto) return i;
    return -1;
  }

  static QStringList Textos(const ui::ListView* lista) {
    QStringList textos;
    for (int i = 0; i < lista->count(); ++i) textos << lista->entry(i).text1.trimmed();
    return textos;
  }

  static QList<qint64> Tags(const ui::ListView* lista) {
    QList<qint64> tags;
    for (int i = 0; i < lista->count(); ++i) tags << lista->entry(i).tag;
    return tags;
  }

  TelaDeTeste telaFisica;
  TecladoDeTeste teclado;
  MensagensCapturadas mensagens;
  std::unique_ptr<MenuPrincipal> tela;
};
