#pragma once

// Builds the delivery list of CodVendedorAtual for DataSaidaAtual: copies the
// salesperson's sales of that date, their items, the clients' details, data
// and loaned equipment from the sales database into the salesperson's tables,
// then closes the status row opened at HoraInicioLista.
void GerarLista();
