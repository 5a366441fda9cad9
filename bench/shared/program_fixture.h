#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"
#include "firebird_access/connection.h"
#include "sample_data/sales_generator.h"
#include "support/test_server.h"

#include <QDate>
#include <QStringList>
#include <QTime>
#include <memory>

// What the list benchmarks set up around the program and its floor: the one
// list they generate, the sales day it comes from, and the rows it leaves,
// read alike for both so that they can be compared line by line.
namespace bench {

// The list every run generates: salesperson 1's, leaving on 4 January 2024.
inline const QDate kDispatchDate{2024, 1, 4};
inline const QTime kListStart{8, 0, 0};
constexpr int kSalesperson = 1;

// The program's two modules on the settings given, with the working state a
// salesperson leaves before generating the list.
class ProgramModules {
 public:
  ProgramModules(const db::ConnectionSettings& sales, const db::ConnectionSettings& list);
  ProgramModules(const ProgramModules&) = delete;
  ProgramModules& operator=(const ProgramModules&) = delete;

  Bancos bancos() { return {vendas, lista}; }

  ModuloVendas vendas;
  ModuloListaEntregas lista;
  EstadoTrabalho estado;
};

// A sales database holding a heavy day, `scale` times over.
struct SalesDay {
  std::unique_ptr<testsupport::ScratchDatabase> sales;
  sampledata::DiaVendasGerado generated;
};
SalesDay generateSalesDay(int scale);

// A new delivery-list database with the salesperson's tables and the open
// status row of the list; `withAddedColumns` also adds the columns the
// pending-payments table gained later (photo, invoice number), which only the
// loading completion writes.
std::unique_ptr<testsupport::ScratchDatabase> newDeliveryList(const db::ConnectionSettings& sales,
                                                              bool withAddedColumns);

// Each row of `sql`'s result as its fields' texts joined by '|'.
QStringList rowsOf(const db::ConnectionSettings& database, const char* sql);

// What a generation left in the salesperson's tables, without the keys.
QStringList generatedListRows(const db::ConnectionSettings& list);

// Prints the first rows in which the floor's result and the program's
// differ.
void printDifferences(const QStringList& floor, const QStringList& program);

}  // namespace bench
