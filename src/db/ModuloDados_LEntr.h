#pragma once

#include "firebird_access/connection.h"
#include "firebird_access/query.h"

#include <QString>

// The delivery-list database module: one connection, its query objects and
// the schema work on the per-salesperson tables.
class TMD_LEntr {
 public:
  TMD_LEntr();  // designed settings; runs nothing
  ~TMD_LEntr();

  // Creation handler: connects. Raises
  // "Erro de conexão com o banco de dados! ListaEntregas.FDB - <message>".
  void DataModuleCreate();

  void CriarTabelas();
  // True when any of the current salesperson's five tables is missing.
  bool FaltaTabelaDoVendedor();
  void CriarCamposTabelas();
  void DeletarTabelas();
  void LimparObjetosOrfaos();
  void LimparTabelas();

  db::Connection ZConnection1;
  db::Query QyListaLancamentos{ZConnection1};
  db::Query QyListaItens{ZConnection1};
  db::Query QyCadClientes{ZConnection1};
  db::Query QyStatusLista{ZConnection1};
  db::Query QyPendenciasCli{ZConnection1};
  db::Query QyCadClientesComod{ZConnection1};
  db::Query QyGeral{ZConnection1};
  db::Query ZQuery1{ZConnection1};

  // Holds the desks' locks on salespeople (db/salesperson_lock.h) in a
  // transaction of its own, apart from ZConnection1, whose work reconnects
  // and commits as it goes. Takes ZConnection1's settings when it connects.
  db::Connection ZConnectionTrava;
};

inline TMD_LEntr* MD_LEntr = nullptr;

// Refuses, with a message for the operator, a salesperson code that cannot
// name the salesperson's tables: a negative one, or one that would make a
// table, index, generator or trigger name longer than Firebird allows.
void VerificarCodigoVendedor(qint64 codigo);

// Removes punctuation and blanks: , ; ^ ~ ´ ` _ \ . - / : and the blank.
QString SemPontuacao(const QString& texto);
