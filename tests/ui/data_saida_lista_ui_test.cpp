#include "core/EstadoTrabalho.h"
#include "core/background_action.h"
#include "db/ModuloVendas.h"
#include "lists_screen.h"
#include "pdf_text.h"
#include "platform/fixed_paths.h"
#include "ui/AlterarData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// JOAO's list of today on the screen (lists_screen.h) and one more sale of
// his for tomorrow: the date confirmed in the calendar while a view of
// today's list is shown.
class DataSaidaListaUiTest : public TelaListasTest {
 protected:
  void SetUp() override {
    TelaListasTest::SetUp();
    ASSERT_TRUE(raiz.isValid());
    platform::services().root = raiz.path();
    platform::services().printDialog = &impressao;
    Venda(900, 1, amanha, "JOAO");
    ItemVenda(900, 1, "MILHO", 3, 5, 15);
    AbrirTela();
    Selecionar("JOAO");
    ASSERT_EQ(Tags(tela->listaClientes), (QList<qint64>{16777217, 16777216}));
  }

  // Ctrl+Shift+F12, tomorrow in the calendar, OK.
  void ConfirmarAmanha() {
    teclado.shift = teclado.ctrl = true;
    QTest::keyClick(tela.get(), Qt::Key_F12);
    AlterarData* dialogo = dialogoAlterarData;
    ASSERT_NE(dialogo, nullptr);
    dialogo->calendario->setSelectedDate(amanha);
    QTest::mouseClick(dialogo->botaoOk, Qt::LeftButton);
    BackgroundAction::waitUntilIdle();
  }

  void EsperarVendedores() {
    EXPECT_TRUE(tela->painelClientes->isHidden());
    EXPECT_TRUE(tela->areaProdutos->isHidden());
    EXPECT_TRUE(tela->areaCarregamento->isHidden());
    EXPECT_EQ(tela->listaClientes->count(), 0);
    EXPECT_EQ(tela->listaProdutos->count(), 0);
    EXPECT_TRUE(tela->listaVendedores->isEnabled());
    EXPECT_EQ(tela->legenda->text(), "Nova data de saída: escolha o vendedor");
  }

  const QDate amanha = relogio.hoje.addDays(1);
  QTemporaryDir raiz;
  ImpressaoDeTeste impressao;
};

// From the clients view and from a client's products alike, the new date
// takes today's list off the screen; nothing of it is released.
TEST_F(DataSaidaListaUiTest, ANewDateTakesTheListOffTheScreen) {
  for (const bool produtos : {false, true}) {
    SCOPED_TRACE(produtos ? "products view" : "clients view");
    if (produtos) {
      ConfirmarDataSaida(relogio.hoje);
      BackgroundAction::waitUntilIdle();
      Selecionar("JOAO");
      AbrirCliente("1 - ANA");
      ASSERT_FALSE(tela->areaProdutos->isHidden());
    }
    ConfirmarAmanha();
    EXPECT_EQ(tela->estado().dataSaida, amanha);
    EsperarVendedores();
    EXPECT_FALSE(tela->setaVoltar->isHidden());
  }
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 0);
  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
}

// Chosen again, the salesperson's list is tomorrow's, and the sheet and the
// completion act on that list: its sale, its date, its count.
TEST_F(DataSaidaListaUiTest, TheSheetAndTheCompletionActOnTheListOfTheNewDate) {
  ConfirmarAmanha();
  Selecionar("JOAO");
  ASSERT_EQ(Tags(tela->listaClientes), QList<qint64>{900});

  Clicar(tela->botaoRomaneio);
  BackgroundAction::waitUntilIdle();
  ASSERT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  const QStringList folhas = QDir(platform::romaneioDirectoryPath()).entryList({"*.pdf"});
  ASSERT_EQ(folhas.size(), 1);
  const QString texto = TextoDoPdf(platform::romaneioDirectoryPath() + "/" + folhas.first());
  EXPECT_TRUE(Contem(texto, QString("Saída: sexta-feira, 05/01/2024")));
  EXPECT_TRUE(Contem(texto, QString("Venda 900")));
  EXPECT_TRUE(Contem(texto, QString("MILHO")));
  EXPECT_FALSE(texto.contains("16777217"));

  Clicar(tela->botaoCarregamento);
  BackgroundAction::waitUntilIdle();
  ASSERT_EQ(mensagens.perguntas.size(), 1);
  EXPECT_TRUE(mensagens.perguntas.first().startsWith(
      "Completar o carregamento de JOAO, saída sexta-feira, 05/01/2024, com 1 venda?"))
      << mensagens.perguntas.first().toStdString();
  EXPECT_EQ(tela->legenda->text(), "JOAO: 1 venda liberada");
  EXPECT_EQ(Contar(lista,
                   "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S' AND "
                   "numerovenda = 900"),
            1);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE numerovenda <> 900"), 0)
      << "today's entries went with the list of another date";
}

// A selection that fails once it has recorded its salesperson leaves the
// working state on that one: the list still on screen, another's, goes.
TEST_F(DataSaidaListaUiTest, ASelectionThatFailsForAnotherSalespersonTakesTheListOff) {
  Vendedor(8, "LUIS");
  tela->AoMostrar();
  // As a failed completion leaves the screen: the salesperson list usable
  // beside the clients list.
  tela->listaVendedores->setEnabled(true);
  // The sales server goes away: the generation fails after the salesperson
  // was recorded.
  modulos.vendas->conexao.disconnect();
  modulos.vendas->conexao.settings().port = 1;

  Selecionar("LUIS");
  ASSERT_EQ(mensagens.textos.size(), 1);
  EXPECT_TRUE(mensagens.textos.first().startsWith("Não foi possível listar as entregas!"));
  EXPECT_EQ(tela->estado().codVendedor, 8);
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->listaClientes->count(), 0);
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
}

}  // namespace
