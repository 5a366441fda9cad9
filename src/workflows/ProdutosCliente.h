#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"

#include <QList>
#include <QString>

// One product line of a sale, as the products list shows it.
struct ItemProduto {
  QString texto1;  // description
  QString texto2;  // "Qtde: " quantity " x " unit price " = " total
};

// The worker of a client selection: records the sale in `estado` and
// reads its product lines from the salesperson's items table. Runs off the UI
// thread.
QList<ItemProduto> LerProdutosVenda(const Bancos& bancos, EstadoTrabalho& estado,
                                    qint64 numeroVenda);
