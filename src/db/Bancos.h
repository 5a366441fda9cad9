#pragma once

#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"

#include <memory>

// The two databases' modules as every action takes them.
struct Bancos {
  TMD& vendas;
  TMD_LEntr& lista;
};

// The modules the composition root makes, in its start-up order, after the
// main screen that holds this: each is there from its creation on.
struct ModulosDoPrograma {
  std::unique_ptr<TMD> vendas;
  std::unique_ptr<TMD_LEntr> lista;

  Bancos bancos() const { return {*vendas, *lista}; }
};
