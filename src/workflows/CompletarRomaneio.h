#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"
#include "workflows/Romaneio.h"

// What the loading sheet adds to the list's items, for a driver and a loader
// to work from: each client's payment form, contact and delivery notes as
// its entries carry them; the open invoices the loading completion published
// for the client, with their balances; and each sale's lines that the
// drivers' list leaves out, read from the sales database, which also go
// into "Produtos para carregar", marked. Reads the tables of the state's
// salesperson (in the caller's transaction when one is open, as
// MontarRomaneio's is, so in the sheet's snapshot) and the sales database's
// lines of the sheet's sales in one request; writes nothing. Runs off the UI
// thread, inside MontarRomaneio's lock.
void CompletarRomaneio(const Bancos& bancos, const EstadoTrabalho& estado, Romaneio& romaneio);
