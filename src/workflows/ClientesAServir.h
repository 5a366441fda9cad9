#pragma once

#include "workflows/GerarLista.h"

#include <QList>
#include <QStringList>

namespace db {
class Query;
}

// The clients still to be served, read inside an EXECUTE BLOCK: the entries
// of the date and the salesperson's client rows come as two runs of rows,
// and each unreleased entry gets the first row the client table holds for
// its client, as a query per entry finds it. The client table has no index:
// a lookup per entry (or a subquery per entry) scans it once per entry,
// which grows with the square of the list.

// The block's RETURNS clause, for salesperson `vendedor`'s tables.
QStringList RetornosClientesAServir(qint64 vendedor);
// The block's statements that return the rows; `saida` is the block's
// variable holding the dispatch date.
QStringList LeituraClientesAServir(qint64 vendedor, const QString& saida);
// Reads the open block's rows to the end: the unreleased entries with their
// clients, in the order the server returned the entries.
QList<ItemCliente> ItensClientesAServir(db::Query& bloco);
