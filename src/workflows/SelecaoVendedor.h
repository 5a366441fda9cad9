#pragma once

#include "workflows/GerarLista.h"

#include <QList>
#include <QString>

// The worker of a salesperson selection: records the salesperson in the
// working state `estado` (from the item's numeric and text tags) once its
// lock is taken, prepares the salesperson's tables for the state's dispatch
// date, opens the status row, builds the
// list and returns the clients still to be served, with what the list
// generation has to tell. Runs off the UI thread.
struct ListaPreparada {
  QList<ItemCliente> clientes;
  AvisosDaLista avisos;
};
ListaPreparada PrepararListaVendedor(const Bancos& bancos, EstadoTrabalho& estado,
                                     qint64 codigoVendedor, const QString& vendedorBras);

// The unreleased entries of the state's dispatch date with their clients, in the order
// the server returns them.
QList<ItemCliente> ClientesAServir(const Bancos& bancos, const EstadoTrabalho& estado);
