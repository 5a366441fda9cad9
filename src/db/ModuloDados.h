#pragma once

#include "firebird_access/connection.h"

#include <QString>

// The sales database module: one connection; the workflows run their own
// statements on it.
class TMD {
 public:
  TMD();  // designed settings; runs nothing
  ~TMD();

  // Creation handler: reads the INI file and connects. Raises
  // "Erro de conexão com o banco de dados! <database> - <message>".
  void DataModuleCreate();

  db::Connection ZConnection1;
};
