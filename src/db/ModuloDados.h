#pragma once

#include "firebird_access/connection.h"
#include "firebird_access/query.h"

#include <QString>

// The sales database module: one connection and its reusable query objects.
class TMD {
 public:
  TMD();  // designed settings; runs nothing
  ~TMD();

  // Creation handler: reads the INI file and connects. Raises
  // "Erro de conexão com o banco de dados! <database> - <message>".
  void DataModuleCreate();

  db::Connection ZConnection1;
  db::Query QyCadVendedores{ZConnection1};
  db::Query QyVendasVendedor{ZConnection1};
  db::Query Query1{ZConnection1};
  db::Query Query2{ZConnection1};
  db::Query Query3{ZConnection1};
  db::Query Query4{ZConnection1};
  db::Query QyCadClientesEnt{ZConnection1};
  db::Query QyCadClientes{ZConnection1};
  db::Query Query5{ZConnection1};
  db::Query ZQGerarPDPend{ZConnection1};
};

inline TMD* MD = nullptr;
