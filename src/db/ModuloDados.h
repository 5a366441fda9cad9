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

  // The query objects and what each carries. A query object holds one
  // statement at a time: a new statement on a member closes what it had open,
  // so a member whose result must stay open across steps carries nothing else
  // meanwhile. A new statement goes on a member free at that point of every
  // workflow that uses it, or on a query object of its own.
  //
  // Salespeople list (ListaVendedores): the dispatch salespeople; stays open.
  db::Query QyCadVendedores{ZConnection1};
  // Swap (TrocaVendedor): the sale's salesperson row, edited and posted.
  db::Query QyVendasVendedor{ZConnection1};
  // List generation (GerarLista) step 2: the salesperson's sales of the date;
  // step 3: the client details of the list's clients; step 4: the items of
  // the list's sales with their display flags (workflows/sales_sets.h: one
  // request for the whole list).
  db::Query Query1{ZConnection1};
  // Kept by the design; the list generation only closes it.
  db::Query Query2{ZConnection1};
  // List generation step 1: the open invoices of the released entries'
  // clients (the completion's read, published again); step 6: the loans of
  // the list's clients. Completion: the open invoices of the list's clients
  // with their item quantities.
  db::Query Query3{ZConnection1};
  // Kept by the design; the list generation only closes it.
  db::Query Query4{ZConnection1};
  // List generation step 6: the address, name and document of the list's
  // clients.
  db::Query QyCadClientesEnt{ZConnection1};
  // Kept by the design; the list generation only closes it.
  db::Query QyCadClientes{ZConnection1};
  // Kept by the design, unused: only closed at the completion's end.
  db::Query Query5{ZConnection1};
  // Kept by the design, unused: the completion queues GerarPDPend in batches.
  db::Query ZQGerarPDPend{ZConnection1};
};

inline TMD* MD = nullptr;
