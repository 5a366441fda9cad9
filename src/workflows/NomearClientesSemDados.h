#pragma once

#include "db/Bancos.h"
#include "workflows/GerarLista.h"

#include <QHash>
#include <QList>
#include <QString>

// Every client on the screen has a name: an entry whose client the list has
// no data of (a vendedorbras salesperson's list carries none, or the copy
// of the clients' data failed) is shown by its number and the name the sales
// database knows, marked as not from the list, as the loading sheet names it:
//   "6 - MERCADO SOUZA (sem dados de cadastro na lista)"
//   "6 - (sem dados de cadastro na lista)"  when the sales database has none
//   " - (venda sem cliente na lista)"       when the entry names no client
// Reads the sales database's client names in one request, only when some
// entry lacks its data. Runs off the UI thread.
void NomearClientesSemDados(const Bancos& bancos, QList<ItemCliente>& clientes);

// The sales database's name of each of `clientes` it has (CadClientes.Nome,
// blanks trimmed), in one request.
QHash<qint64, QString> NomesNasVendas(const Bancos& bancos, const QList<int>& clientes);
