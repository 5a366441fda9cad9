#pragma once

#include "workflows/SelecaoVendedor.h"

#include <QList>
#include <optional>

// Hands the state's current sale to its swap target in the sales database and
// removes it from the state's salesperson's entries, items and pending
// invoices. Returns false, changing nothing, when the sale has no
// vendasvendedor row. Database errors propagate.
bool TrocarVendedorDaVenda(const Bancos& bancos, const EstadoTrabalho& estado);

// The operator's swap: TrocarVendedorDaVenda holding the lock on the state's
// salesperson, then the clients still to be served, which the screen
// shows. Nothing when the sale has no vendasvendedor row. Raises
// OutraMesaTrabalhando, having done nothing, when another desk keeps the
// salesperson.
std::optional<QList<ItemCliente>> TrocarVendedor(const Bancos& bancos,
                                                 const EstadoTrabalho& estado);
