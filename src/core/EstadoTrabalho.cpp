/*
 * Names weekdays and changes the dispatch date in two stages: a confirmed date waits until no
 * background action runs, then goes to the callback, while MudarDataSaida does the actual write.
 */
#include "core/EstadoTrabalho.h"

#include "core/background_action.h"
#include "platform/log.h"

#include <array>

QString DiaDaSemana(const QDate& data) {
  // Indexed by the weekday number with 1 for Sunday.
  static const std::array<QString, 7> nomes = {QStringLiteral("DOMINGO"), QStringLiteral("SEGUNDA"),
                                               QStringLiteral("TERÇA"),   QStringLiteral("QUARTA"),
                                               QStringLiteral("QUINTA"),  QStringLiteral("SEXTA"),
                                               QStringLiteral("SÁBADO")};
  // An invalid date has dayOfWeek() 0, which the formula below would turn into "DOMINGO".
  if (!data.isValid()) return QString();
  // Sunday is 7 in Qt: 7 % 7 + 1 = 1, index 0; Saturday, 6, gives 7, index 6.
  const int diaDaSemana = data.dayOfWeek() % 7 + 1;  // Qt counts from Monday = 1
  return nomes[diaDaSemana - 1];
}

QString DiaDaSemana(const QDateTime& momento) {
  return DiaDaSemana(momento.date());
}

void ConfirmarDataSaida(const QDate& data) {
  // Queued behind any date confirmed earlier, so the one confirmed last holds.
  BackgroundAction::whenIdle([data] {
    // Looked up when the date takes effect, not when it was queued.
    if (AoConfirmarDataSaida) AoConfirmarDataSaida(data);
  });
}

void MudarDataSaida(EstadoTrabalho& estado, const QDate& data) {
  qCInfo(lcScreen).noquote() << QStringLiteral("Data de saída alterada de %1 para %2")
                                    .arg(estado.dataSaida.toString(Qt::ISODate),
                                         data.toString(Qt::ISODate));
  estado.dataSaida = data;
}
