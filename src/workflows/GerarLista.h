#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"
#include "workflows/list_text_fit.h"

#include <QList>
#include <QString>
#include <QTime>
#include <optional>

// What a list generation could not do although the list was built: told to
// the operator once the list is on screen.
struct AvisosDaLista {
  // The database's message when the copy of the clients' data or the closing
  // of the status row stopped; none when both went through.
  std::optional<QString> falhaDadosClientes;
  // The texts cut or with characters replaced to fit the list's columns.
  QList<TextAdjustment> textosAjustados;
};

// A client still to be served, as the clients list shows it.
struct ItemCliente {
  QString texto;       // numerocli + " - " + nome; " - " without the client's data
  qint64 numeroVenda;  // the entry's sale, exact
  std::optional<qint64> numeroCli = std::nullopt;  // the entry's client
  bool semDados = false;                           // no row in the salesperson's client table
};

// Builds the delivery list of the state's salesperson for its dispatch date:
// copies the salesperson's sales of that date, their items, the clients'
// details, data and loaned equipment from the sales database into the
// salesperson's tables, then closes the status row opened at `horaInicio`. A failure while
// copying the clients or closing the status row does not fail the list: it is
// returned among the notices. With `clientes`, the status row's closing also
// reads the clients still to be served into it, as ClientesAServir reads
// them after the list; it stays empty when that step did not run.
AvisosDaLista GerarLista(const Bancos& bancos, const EstadoTrabalho& estado,
                         const QTime& horaInicio,
                         std::optional<QList<ItemCliente>>* clientes = nullptr);
