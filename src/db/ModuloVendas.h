#pragma once

#include "firebird_access/connection.h"

#include <QString>

// The sales database module: one connection; the workflows run their own
// statements on it.
class ModuloVendas {
 public:
  ModuloVendas();  // designed settings; runs nothing
  ~ModuloVendas();

  // Creation handler: reads the INI file and connects. Raises
  // "Erro de conexão com o banco de dados! <database> - <message>".
  void Conectar();

  db::Connection conexao;
};
