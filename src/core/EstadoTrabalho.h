#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

// The working state: the operator's current choices. One value, kept by the
// main screen and passed into every action, which names the salesperson's
// tables after its salesperson. Who may write it and when: the threading
// rule in core/background_action.h.
struct EstadoTrabalho {
  QDate dataSaida;                    // dispatch date; today from FormCreate
  qint32 codVendedor = 0;             // chosen salesperson's code
  QString vendedorBras;               // that salesperson's vendedorbras text
  std::optional<qint64> numeroVenda;  // sale last opened in the clients list
  QString vendedorTroca;              // swap target's name
};

// Upper-case Portuguese weekday name of a date: "DOMINGO" ... "SÁBADO".
// A time of day in the argument is ignored.
QString DiaDaSemana(const QDate& data);
QString DiaDaSemana(const QDateTime& momento);

// The date dialog's OK. An action works with the dispatch date it started
// with: a date confirmed while a background action runs takes effect when
// that action has ended, through AoConfirmarDataSaida.
void ConfirmarDataSaida(const QDate& data);

// Run on the UI thread each time a confirmed date takes effect: the main
// screen takes it into its working state (MudarDataSaida) and shows it in its
// header.
inline std::function<void(const QDate& data)> AoConfirmarDataSaida;

// `data` as the dispatch date of `estado`; the change is logged.
void MudarDataSaida(EstadoTrabalho& estado, const QDate& data);
