#include "core/EstadoTrabalho.h"
#include "test_services.h"
#include "ui/AlterarData.h"
#include "ui/MenuPrincipal.h"
#include "ui/palette.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QTest>
#include <memory>

namespace {

class AlterarDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tela = std::make_unique<MenuPrincipal>(modulos);
    tela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
    servicos.teclado.shift = servicos.teclado.ctrl = true;
  }
  void TearDown() override { tela.reset(); }

  AlterarData* abrir() {
    QTest::keyClick(tela.get(), Qt::Key_F12);
    return dialogoAlterarData;
  }

  void ok(AlterarData* dialogo) { QTest::mouseClick(dialogo->botaoOk, Qt::LeftButton); }

  ServicosDeTeste servicos;
  ModulosDoPrograma modulos;
  std::unique_ptr<MenuPrincipal> tela;
};

TEST_F(AlterarDataTest, OpensOnTodayCentredOnTheMainWindow) {
  servicos.tela.tamanho = {1366, 768};
  servicos.tela.barraDeTarefas = {};
  tela->AoCriar();
  servicos.relogio.hoje = QDate(2024, 3, 15);
  AlterarData* dialogo = abrir();
  ASSERT_NE(dialogo, nullptr);
  EXPECT_EQ(dialogo->calendario->selectedDate(), QDate(2024, 3, 15));
  EXPECT_EQ(dialogo->size(), QSize(350, 260));
  EXPECT_EQ(dialogo->frameGeometry().center(), QRect(0, 0, 1366, 768).center());
  EXPECT_EQ(dialogo->windowTitle(), "Data de saída");
  EXPECT_TRUE(dialogo->isModal());
  EXPECT_EQ(dialogo->textoOk->text(), "OK");
}

TEST_F(AlterarDataTest, OkWritesTheCalendarDateAndHidesTheDialog) {
  AlterarData* dialogo = abrir();
  dialogo->calendario->setSelectedDate(QDate(2024, 1, 10));
  ok(dialogo);
  EXPECT_EQ(tela->estado().dataSaida, QDate(2024, 1, 10));
  EXPECT_TRUE(dialogo->isHidden());

  // A new dialog opens on today, not on the date in force, and takes the
  // closed one's place.
  ok(abrir());
  EXPECT_EQ(tela->estado().dataSaida, servicos.relogio.hoje);
  EXPECT_EQ(tela->findChildren<AlterarData*>().size(), 1);
}

// The shortcut pressed again while the calendar is open brings that one
// forward, with the day the operator was on.
TEST_F(AlterarDataTest, OneCalendarAtATimeAndClosingLeavesTheDate) {
  AlterarData* primeiro = abrir();
  primeiro->calendario->setSelectedDate(QDate(2024, 2, 1));
  EXPECT_EQ(abrir(), primeiro);
  EXPECT_EQ(abrir(), primeiro);
  EXPECT_EQ(tela->findChildren<AlterarData*>().size(), 1);
  EXPECT_EQ(primeiro->calendario->selectedDate(), QDate(2024, 2, 1));

  primeiro->close();
  EXPECT_EQ(tela->estado().dataSaida, servicos.relogio.hoje);
  EXPECT_TRUE(primeiro->isHidden());
}

// The header's date as the operator reads it: weekday and date in the
// regional format, marked when it is not today.
class DataNoCabecalhoTest : public AlterarDataTest {
 protected:
  void SetUp() override {
    // Set before the base class builds the window, so that its first header text already uses
    // Portuguese weekday names.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    AlterarDataTest::SetUp();
  }
  void TearDown() override {
    AlterarDataTest::TearDown();
    QLocale::setDefault(QLocale::c());
  }

  bool marcada() const {
    return tela->rotuloDataSaida->autoFillBackground() &&
           tela->rotuloDataSaida->palette().color(QPalette::Window) == ui::palette::kOtherDay;
  }
  QRect noCabecalho(QWidget* controle) const {
    return QRect(controle->mapTo(tela.get(), QPoint(0, 0)), controle->size());
  }
};

TEST_F(DataNoCabecalhoTest, ShowsTheDispatchDateAndMarksAnotherDay) {
  QLabel* data = tela->rotuloDataSaida;
  EXPECT_EQ(data->text(), "Saída: quinta-feira, 04/01/2024");
  EXPECT_FALSE(marcada());
  EXPECT_EQ(data->palette().color(QPalette::WindowText), ui::palette::kOnColour);
  // Between the back arrow and "X", clear of the status caption.
  const QRect caixa = noCabecalho(data);
  EXPECT_GT(caixa.left(), noCabecalho(tela->setaVoltar).right());
  EXPECT_LT(caixa.right(), noCabecalho(tela->botaoFechar).left());
  EXPECT_FALSE(caixa.intersects(noCabecalho(tela->legenda)));
  EXPECT_GE(data->width(), data->sizeHint().width());

  AlterarData* dialogo = abrir();
  dialogo->calendario->setSelectedDate(QDate(2024, 1, 5));
  ok(dialogo);
  EXPECT_EQ(data->text(), "Saída: sexta-feira, 05/01/2024");
  EXPECT_TRUE(marcada());
  EXPECT_EQ(data->palette().color(QPalette::WindowText), ui::palette::kText);

  ok(abrir());  // back to today
  EXPECT_EQ(data->text(), "Saída: quinta-feira, 04/01/2024");
  EXPECT_FALSE(marcada());

  // Past midnight the same date is no longer today.
  servicos.relogio.hoje = servicos.relogio.hoje.addDays(1);
  tela->MostrarDataSaida();
  EXPECT_EQ(data->text(), "Saída: quinta-feira, 04/01/2024");
  EXPECT_TRUE(marcada());
}

}  // namespace
