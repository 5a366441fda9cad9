#include "lists_screen.h"
#include "support/test_name.h"
#include "ui/SpeedButton.h"
#include "ui/dock_layout.h"
#include "ui/panel_widths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

namespace {

TEST(PanelWidthsTest, DesignedWidthsHoldWhereTheyFitAndShrinkInProportionWithMinimums) {
  const QList<ui::PanelWidth> paineis = {{300, 200}, {400, 200}, {300, 250}};
  struct Caso {
    int disponivel;
    QList<int> larguras;
  };
  const Caso casos[] = {
      {1500, {300, 400, 300}},                          // room to spare: the designed widths
      {1000, {300, 400, 300}}, {900, {270, 360, 270}},  // in proportion
      {800, {235, 315, 250}},  // the last held at its minimum, the others share the rest
      {700, {200, 250, 250}},  // then the first too
      {650, {200, 200, 250}},  // every minimum
      {325, {100, 100, 125}},  // not even the minimums fit: they shrink in proportion
  };
  for (const Caso& caso : casos)
    EXPECT_EQ(ui::shareWidth(caso.disponivel, paineis), caso.larguras) << caso.disponivel;
}

struct Tela {
  const char* nome;
  QSize tamanho;  // in the toolkit's units: a screen at 150 % is two thirds of its pixels
  QSize janela;   // the window: the screen, or the window's minimum on a smaller one
};

// The main screen on small and scaled screens, through every view: the
// products panel keeps 250, the salespeople and clients panels 200, every
// button's text is whole (it fits, or wraps between words inside the
// button), the header's caption keeps clear of the arrow and the date, and
// the swap panel stays inside the body.
class TelaPequenaTest : public TelaListasTest, public ::testing::WithParamInterface<Tela> {
 protected:
  void SetUp() override {
    TelaListasTest::SetUp();
    telaFisica.tamanho = GetParam().tamanho;
    telaFisica.barraDeTarefas = {};
  }

  QRect naJanela(const QWidget* w) const {
    return QRect(w->mapTo(tela.get(), QPoint(0, 0)), w->size());
  }

  // Every word fits the button's width, the wrapped lines its height, and the
  // button is not cut by what holds it.
  void TextoInteiro(const ui::SpeedButton* botao) const {
    SCOPED_TRACE(botao->objectName().toStdString());
    ASSERT_TRUE(botao->isVisible());
    const QFontMetrics medidas(botao->font());
    const QRect area = botao->textRect();
    for (const QString& palavra : botao->text().split(' '))
      EXPECT_LE(medidas.horizontalAdvance(palavra), area.width()) << palavra.toStdString();
    const QRect precisa =
        medidas.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, botao->text());
    EXPECT_TRUE(area.contains(precisa));
    EXPECT_EQ(botao->visibleRegion().boundingRect(), botao->rect());
  }

  void PaineisNoMinimo() const {
    EXPECT_GE(tela->painelVendedores->width(), 200);
    if (tela->painelClientes->isVisible()) {
      EXPECT_GE(tela->painelClientes->width(), 200);
    }
    if (tela->painelProdutos->isVisible()) {
      EXPECT_GE(tela->painelProdutos->width(), 250);
    }
    for (QWidget* painel :
         {static_cast<QWidget*>(tela->painelVendedores),
          static_cast<QWidget*>(tela->painelClientes), static_cast<QWidget*>(tela->painelProdutos),
          static_cast<QWidget*>(tela->painelTroca), tela->areaCarregamento})
      if (painel->isVisible()) {
        EXPECT_TRUE(naJanela(tela->fundoCorpo).contains(naJanela(painel)))
            << painel->objectName().toStdString();
      }
  }
};

TEST_P(TelaPequenaTest, EveryViewKeepsItsPanelsAndButtonsReadable) {
  AbrirTela();
  EXPECT_EQ(tela->size(), GetParam().janela);
  PaineisNoMinimo();
  const QRect legenda = naJanela(tela->legenda);
  EXPECT_FALSE(legenda.intersects(naJanela(tela->rotuloDataSaida)));
  EXPECT_FALSE(legenda.intersects(naJanela(tela->setaVoltar)));
  // The progress texts fit beside the busy indicator at the caption's left end.
  for (const char* progresso : {"Montando listagem...", "Processando carregamento..."})
    EXPECT_GE(legenda.width(), tela->legenda->fontMetrics().horizontalAdvance(progresso) + 2 * 37)
        << progresso;

  Selecionar("JOAO");
  ASSERT_EQ(tela->listaClientes->count(), 2) << mensagens.textos.join('|').toStdString();
  PaineisNoMinimo();
  TextoInteiro(tela->botaoCarregamento);
  EXPECT_TRUE(tela->avisoSemEntregas->isHidden());

  AbrirCliente("1 - ANA");
  ASSERT_TRUE(tela->painelProdutos->isVisible());
  PaineisNoMinimo();
  TextoInteiro(tela->botaoTrocarVendedor);

  Clicar(tela->botaoTrocarVendedor);
  ASSERT_TRUE(tela->listaTroca->isVisible());
  ASSERT_TRUE(tela->listaTroca->clickItem(1));
  ASSERT_TRUE(tela->botaoConfirmaTroca->isVisible());
  PaineisNoMinimo();
  TextoInteiro(tela->botaoConfirmaTroca);
}

// Where the screen has room, every size is the designed one.
TEST_F(TelaListasTest, AtTheDesignedWidthThePanelsKeepTheirSizes) {
  telaFisica.tamanho = {1366, 768};
  telaFisica.barraDeTarefas = {};
  AbrirTela();
  Selecionar("JOAO");
  AbrirCliente("1 - ANA");
  EXPECT_EQ(tela->painelVendedores->width(), 300);
  EXPECT_EQ(tela->painelClientes->width(), 400);
  EXPECT_EQ(tela->colunaTroca->width(), 271);
  EXPECT_EQ(tela->painelTroca->width(), 255);
  EXPECT_EQ(tela->legenda->width(), 500);
  EXPECT_EQ(tela->painelProdutos->width(), 1366 - 5 - 300 - 5 - 400 - 5 - 271 - 5);
}

// A name longer than its item is elided on screen and whole in the tooltip.
TEST_F(TelaListasTest, ALongNameIsElidedWithItsTooltip) {
  Vendedor(11, "MARIA APARECIDA DOS SANTOS FERREIRA DE OLIVEIRA");
  telaFisica.tamanho = {1024, 768};
  telaFisica.barraDeTarefas = {};
  AbrirTela();
  const int longo =
      IndiceDe(tela->listaVendedores, "MARIA APARECIDA DOS SANTOS FERREIRA DE OLIVEIRA");
  ASSERT_GE(longo, 0);
  EXPECT_EQ(tela->listaVendedores->elidedTextAt(longo).toStdString(),
            "MARIA APARECIDA DOS SANTOS FERREIRA DE OLIVEIRA");
  EXPECT_TRUE(
      tela->listaVendedores->elidedTextAt(IndiceDe(tela->listaVendedores, "JOAO")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Telas, TelaPequenaTest,
                         ::testing::Values(Tela{"w1024x768", {1024, 768}, {1024, 768}},
                                           Tela{"w1280x720", {1280, 720}, {1280, 720}},
                                           Tela{"w1366x768_at125", {1093, 614}, {1093, 614}},
                                           Tela{"w1366x768_at150", {911, 512}, {911, 512}},
                                           Tela{"w1920x1080_at150", {1280, 720}, {1280, 720}},
                                           Tela{"w1024x768_at125", {819, 614}, {819, 614}},
                                           Tela{"w800x600", {800, 600}, {800, 600}},
                                           Tela{"w640x480", {640, 480}, {640, 480}},
                                           // Below the minimum the window keeps it: part of it off
                                           // the screen, no text cut.
                                           Tela{"w320x240", {320, 240}, {640, 480}}),
                         testsupport::NameFrom<&Tela::nome>());

}  // namespace
