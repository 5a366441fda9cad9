#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"

#include <QList>

// Releases every unreleased entry of the salesperson's list.
void LiberarLista(const Bancos& bancos, const EstadoTrabalho& estado);

// Completes the loading of the salesperson's list: queues in GerarPDPend the
// sales of the open invoices of every client on the list not yet recorded,
// then, in one transaction of the delivery-list connection, releases the
// list and records those invoices in the pending-invoices table.
void PublicarPendencias(const Bancos& bancos, const EstadoTrabalho& estado);

// Records again the open invoices of `clientes`, the clients of the list's
// released entries (each once, in the entries' order), in the
// pending-invoices table, which a list generation has emptied (as the
// completion does, but queueing nothing and releasing nothing). Runs in the
// transactions the caller has open.
void RepublicarPendenciasLiberadas(const Bancos& bancos, const EstadoTrabalho& estado,
                                   const QList<int>& clientes);

// The operator's loading completion: PublicarPendencias holding the lock on
// the state's salesperson, so that no other desk prepares, swaps or completes the
// list meanwhile. Raises OutraMesaTrabalhando, having done nothing, when
// another desk keeps the salesperson. Runs off the UI thread.
void CompletarCarregamento(const Bancos& bancos, const EstadoTrabalho& estado);
