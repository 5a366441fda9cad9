#pragma once

#include "workflows/SelecaoVendedor.h"

#include <QList>
#include <optional>

// Hands the sale NumeroVendaAtual to VendedorTroca in the sales database and
// removes it from the current salesperson's entries, items and pending
// invoices. Returns false, changing nothing, when the sale has no
// vendasvendedor row. Database errors propagate.
bool TrocarVendedorDaVenda();

// The operator's swap: TrocarVendedorDaVenda holding the lock on
// CodVendedorAtual, then the clients still to be served, which the screen
// shows. Nothing when the sale has no vendasvendedor row. Raises
// OutraMesaTrabalhando, having done nothing, when another desk keeps the
// salesperson.
std::optional<QList<ItemCliente>> TrocarVendedor();
