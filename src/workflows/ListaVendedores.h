#pragma once

#include "db/ModuloVendas.h"

#include <QList>
#include <QString>

// A salesperson as both salesperson lists show him.
struct ItemVendedor {
  QString vendedor;
  qint64 codVendedor;    // read as text and converted with the system's number format
  QString vendedorBras;  // "True": his list carries no client data
};

// The salespeople shown on the dispatch screen (ExibirExpedicao "S"), in name
// order.
QList<ItemVendedor> VendedoresDaExpedicao(ModuloVendas& vendas);
