#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"
#include "workflows/Romaneio.h"

// What the loading sheet adds to the list's items, for a driver and a loader
// to work from: the open invoices the loading completion published for each
// client, with their balances; each sale's lines that the drivers' list
// leaves out, read from the sales database (MontarRomaneio adds them to
// "Produtos para carregar", marked); and the name the sales database knows
// for a client the list has no data of. Reads the state's salesperson's
// pending table (in the caller's transaction when one is open, as
// MontarRomaneio's is, so in the sheet's snapshot) and the sales database's
// lines of the sheet's sales in one request; writes nothing. Runs off the UI
// thread, inside MontarRomaneio's lock.
void CompletarRomaneio(const Bancos& bancos, const EstadoTrabalho& estado, Romaneio& romaneio);
