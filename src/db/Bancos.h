#pragma once

#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"

#include <memory>

// The two databases' modules as every action takes them.
struct Bancos {
  ModuloVendas& vendas;
  ModuloListaEntregas& lista;
};

// The modules the composition root makes, in its start-up order, after the
// main screen that holds this: each is there from its creation on.
struct ModulosDoPrograma {
  std::unique_ptr<ModuloVendas> vendas;
  std::unique_ptr<ModuloListaEntregas> lista;

  Bancos bancos() const { return {*vendas, *lista}; }
};
