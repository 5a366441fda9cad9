#pragma once

#include "workflows/sales_sets.h"

#include <QDate>
#include <QHash>
#include <QList>

namespace db {
class Connection;
}

// What the list generation reads of the sales database, in sets: the
// columns each read asks for are those the salesperson's tables copy
// (db/TabelasVendedor.h), under the sales columns' own names.

// The sales of `dataSaida` whose salesperson row carries the name of
// salesperson `codigoVendedor` (the name of the salesperson's row, or the
// empty text when there is none), in the order the sales of the date come.
QList<SalesRow> VendasDoVendedor(db::Connection& vendas, const QDate& dataSaida,
                                 qint64 codigoVendedor);

// The delivery details of the list's clients, by client.
QHash<int, SalesRow> DetalhesDosClientes(db::Connection& vendas, const QList<int>& clientes);

// The item lines of the list's sales in sale and line order, each with the
// display flag of its product's settings row (ExibirNoApp, and TemAjuste 1
// when the product has such a row).
QList<SalesRow> ItensDasVendas(db::Connection& vendas, const QList<int>& numerosVenda);

// The address, name and document of the list's clients that have an
// address row, by client; the trade name comes as Fantasia.
QHash<int, SalesRow> CadastrosDosClientes(db::Connection& vendas, const QList<int>& clientes);

// The loans of the list's clients, by client, in the order the server gives
// them.
QHash<int, QList<SalesRow>> ComodatosDosClientes(db::Connection& vendas,
                                                 const QList<int>& clientes);
