#pragma once

#include "core/EstadoTrabalho.h"
#include "firebird_access/error.h"

// NumeroVendaAtual read back as the integer the list tables key sales by.
inline int currentSaleNumber() {
  bool ok = false;
  const int numero = NumeroVendaAtual.toInt(&ok);
  if (!ok) throw db::Error(QString("'%1' não é um número inteiro válido").arg(NumeroVendaAtual));
  return numero;
}
