/*
 * Checks that a fresh working state is empty and that a confirmed date replaces the date while the
 * salesperson's code stays, then that the weekday's name follows the date whatever the hour.
 */
#include "core/EstadoTrabalho.h"

#include <gtest/gtest.h>

namespace {

TEST(EstadoTrabalho, StartsEmptyAndTakesAConfirmedDate) {
  EstadoTrabalho estado;
  EXPECT_FALSE(estado.dataSaida.isValid());  // today only once the main screen is created
  EXPECT_EQ(estado.codVendedor, 0);
  EXPECT_TRUE(estado.vendedorBras.isEmpty());
  EXPECT_FALSE(estado.numeroVenda);
  EXPECT_TRUE(estado.vendedorTroca.isEmpty());

  estado.codVendedor = 17;
  MudarDataSaida(estado, QDate(2024, 1, 3));
  EXPECT_EQ(estado.dataSaida, QDate(2024, 1, 3));
  EXPECT_EQ(estado.codVendedor, 17);
}

TEST(DiaDaSemana, NamesEveryWeekdayWhateverTheTimeOfDay) {
  EXPECT_EQ(DiaDaSemana(QDateTime(QDate(2024, 1, 3), QTime(23, 59, 59, 999))), "QUARTA");
  EXPECT_EQ(DiaDaSemana(QDateTime(QDate(2024, 1, 7), QTime(0, 0, 1))), "DOMINGO");
  const QString semana[] = {"DOMINGO", "SEGUNDA", "TERÇA", "QUARTA", "QUINTA", "SEXTA", "SÁBADO"};
  // January 7, 2024 is a Sunday, so the day offset is also the array index: i = 3 gives January
  // 10, a QUARTA.
  for (int i = 0; i < 7; ++i) {
    const QDate data = QDate(2024, 1, 7).addDays(i);
    EXPECT_EQ(DiaDaSemana(data), semana[i]) << data.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(DiaDaSemana(QDateTime(data, QTime(12, 0))), semana[i]);
  }
}

}  // namespace
