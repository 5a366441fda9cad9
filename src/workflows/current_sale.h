#pragma once

#include "core/EstadoTrabalho.h"
#include "firebird_access/error.h"

#include <limits>

// The sale last opened, as the integer the list tables key sales by.
inline int currentSaleNumber(const EstadoTrabalho& estado) {
  const std::optional<qint64> venda = estado.numeroVenda;
  if (!venda || *venda < std::numeric_limits<int>::min() ||
      *venda > std::numeric_limits<int>::max())
    throw db::Error(QString("'%1' não é um número inteiro válido")
                        .arg(venda ? QString::number(*venda) : QString()));
  return static_cast<int>(*venda);
}
