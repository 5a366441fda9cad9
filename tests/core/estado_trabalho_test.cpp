/*
 * Checks that the global working state starts empty and returns to exactly that state on
 * ReiniciarEstadoTrabalho, and that DiaDaSemana gives the Portuguese weekday name for a date or a
 * date with time. The state lives in global variables that the first test overwrites and then
 * resets.
 */
#include "core/EstadoTrabalho.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Taken before any test can write the working state.
const auto kInicial = std::tuple(DataSaidaAtual, CodVendedorAtual, VendedorBrasAtual,
                                 NumeroVendaAtual, VendedorTroca, HoraInicioLista);

TEST(EstadoTrabalho, StartsEmptyAndResetsToTheSameValues) {
  const auto [data, codigo, bras, venda, troca, hora] = kInicial;
  EXPECT_FALSE(data.isValid());  // today only once the main screen is created
  EXPECT_EQ(codigo, 0);
  EXPECT_TRUE(bras.isEmpty());
  EXPECT_TRUE(venda.isEmpty());
  EXPECT_TRUE(troca.isEmpty());
  EXPECT_EQ(hora, QTime(0, 0));

  // None of these values equals its start, so a reset that skipped one variable would fail the
  // tuple comparison.
  DataSaidaAtual = QDate(2024, 1, 3);
  CodVendedorAtual = 17;
  VendedorBrasAtual = "True";
  NumeroVendaAtual = "16777217";
  VendedorTroca = "JOSE";
  HoraInicioLista = QTime(10, 30, 15, 250);
  ReiniciarEstadoTrabalho();
  EXPECT_EQ(std::tuple(DataSaidaAtual, CodVendedorAtual, VendedorBrasAtual, NumeroVendaAtual,
                       VendedorTroca, HoraInicioLista),
            kInicial);
}

TEST(DiaDaSemana, NamesEveryWeekdayWhateverTheTimeOfDay) {
  EXPECT_EQ(DiaDaSemana(QDateTime(QDate(2024, 1, 3), QTime(23, 59, 59, 999))), "QUARTA");
  EXPECT_EQ(DiaDaSemana(QDateTime(QDate(2024, 1, 7), QTime(0, 0, 1))), "DOMINGO");
  // 7 January 2024 is a Sunday, so adding i days walks from index 0, DOMINGO, to index 6, SÁBADO
  // on the 13th.
  const QString semana[] = {"DOMINGO", "SEGUNDA", "TERÇA", "QUARTA", "QUINTA", "SEXTA", "SÁBADO"};
  for (int i = 0; i < 7; ++i) {
    const QDate data = QDate(2024, 1, 7).addDays(i);
    EXPECT_EQ(DiaDaSemana(data), semana[i]) << data.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(DiaDaSemana(QDateTime(data, QTime(12, 0))), semana[i]);
  }
}

}  // namespace
