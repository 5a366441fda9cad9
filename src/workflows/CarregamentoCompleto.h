#pragma once

// Releases every unreleased entry of the salesperson's list.
void LiberarLista();

// Publishes the open invoices of every client on the salesperson's list into
// the pending-invoices table and queues their sales in GerarPDPend.
void PublicarPendencias();
