#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>

// The working state: the operator's current choices, shared by the screens,
// the database modules and the workflows. Process-wide, never stored. Who may
// write it and when: the threading rule in core/background_action.h.
inline QDate DataSaidaAtual;         // dispatch date; today from FormCreate
inline qint32 CodVendedorAtual = 0;  // chosen salesperson's code
inline QString VendedorBrasAtual;    // that salesperson's vendedorbras text
inline QString NumeroVendaAtual;     // sale last opened in the clients list
inline QString VendedorTroca;        // swap target's name
inline QTime HoraInicioLista{0, 0};  // start time of the list being built

// Back to the initial values (tests).
void ReiniciarEstadoTrabalho();

// Upper-case Portuguese weekday name of a date: "DOMINGO" ... "SÁBADO".
// A time of day in the argument is ignored.
QString DiaDaSemana(const QDate& data);
QString DiaDaSemana(const QDateTime& momento);

// The date dialog's OK. An action works with the dispatch date it started
// with: a date confirmed while a background action runs takes effect when
// that action has ended.
void ConfirmarDataSaida(const QDate& data);

// Run on the UI thread each time a confirmed date has taken effect; the main
// screen shows the date in its header.
inline std::function<void()> AoMudarDataSaida;
