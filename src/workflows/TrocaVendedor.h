#pragma once

// Hands the sale NumeroVendaAtual to VendedorTroca in the sales database and
// removes it from the current salesperson's entries, items and pending
// invoices. Returns false, changing nothing, when the sale has no
// vendasvendedor row. Database errors propagate.
bool TrocarVendedorDaVenda();
