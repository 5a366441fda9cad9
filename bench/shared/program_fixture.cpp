/*
 * Sets up the databases a list benchmark starts from and reads a finished list back as flat text
 * rows. The sales day comes first, since newDeliveryList needs its settings to build the modules
 * that create the tables. Two lists read through generatedListRows can then go to
 * printDifferences, which pairs their rows by position.
 */
#include "shared/program_fixture.h"

#include "firebird_access/query.h"

#include <algorithm>
#include <cstdio>

namespace bench {

ProgramModules::ProgramModules(const db::ConnectionSettings& sales,
                               const db::ConnectionSettings& list) {
  // Only the settings are filled in here; neither connection is opened by this constructor.
  vendas.conexao.settings() = sales;
  lista.conexao.settings() = list;
  estado.codVendedor = kSalesperson;
  estado.vendedorBras = "False";
  estado.dataSaida = kDispatchDate;
}

SalesDay generateSalesDay(int scale) {
  SalesDay day;
  day.sales = std::make_unique<testsupport::ScratchDatabase>(QStringList{"vendas.sql"});
  db::Connection connection(day.sales->settings());
  day.generated =
      sampledata::gerarDiaVendas(connection, sampledata::diaPesado(kDispatchDate, scale));
  return day;
}

std::unique_ptr<testsupport::ScratchDatabase> newDeliveryList(const db::ConnectionSettings& sales,
                                                              bool withAddedColumns) {
  auto list = std::make_unique<testsupport::ScratchDatabase>(QStringList{"lista_entregas.sql"});
  ProgramModules modules(sales, list->settings());
  // The tables must exist before CriarCamposTabelas can add columns to them.
  modules.lista.CriarTabelas(kSalesperson);
  if (withAddedColumns) modules.lista.CriarCamposTabelas(kSalesperson);
  db::Query status(modules.lista.conexao);
  status.addSql(
      "INSERT INTO StatusLista (IDVENDEDOR, DATASAIDA, HORAINICIO, LISTAFINALIZADA) "
      "VALUES (:Par0, :Par1, :Par2, 'N')");
  status.param(0).setInt(kSalesperson);
  status.param(1).setDate(kDispatchDate);
  status.param(2).setTime(kListStart);
  status.execute();
  return list;
}

QStringList rowsOf(const db::ConnectionSettings& database, const char* sql) {
  db::Connection connection(database);
  db::Query q(connection);
  q.addSql(sql);
  q.open();
  QStringList rows;
  for (; !q.eof(); q.next()) {
    QStringList fields;
    for (int i = 0; i < q.fieldCount(); ++i) fields << q.field(i).asText();
    rows << fields.join('|');
  }
  return rows;
}

// The table names end in 1, the value of kSalesperson, written out in the text: changing that
// constant means changing these statements too. Each ORDER BY gives a repeatable row order, which
// the comparison by position relies on.
QStringList generatedListRows(const db::ConnectionSettings& list) {
  QStringList rows;
  for (const char* sql :
       {"SELECT numerocli, numerovenda, datasaida, dataemissao, contato, observacoes, formapagto, "
        "liberado FROM ListaLancamentos1 ORDER BY numerovenda",
        "SELECT numerovenda, numerolanc, emissao, codgrupo, codproduto, descricao, quantidade, "
        "valorunititem, valortotalitem FROM ListaItens1 ORDER BY numerovenda, numerolanc",
        "SELECT numerocli, nome, cpf_cnpj, uf, cep, endereco, numero, complemento, bairro, cidade, "
        "ddd1, fone1, ddd2, fone2 FROM CadClientesEnt1 ORDER BY numerocli",
        "SELECT numerocli, numlancamento, quantidade, produto, marca, voltagem FROM "
        "CadClientesComod1 ORDER BY numerocli, numlancamento"})
    rows << rowsOf(list, sql);
  return rows;
}

void printDifferences(const QStringList& floor, const QStringList& program) {
  int shown = 0;
  // Stops at the shorter list or after five differing pairs. With 10 rows against 12, the last two
  // are not printed, and one row missing early shifts the pairs after it.
  for (qsizetype i = 0; i < std::min(floor.size(), program.size()) && shown < 5; ++i) {
    if (floor[i] == program[i]) continue;
    std::printf("  floor:   %s\n  program: %s\n", qPrintable(floor[i]), qPrintable(program[i]));
    ++shown;
  }
}

}  // namespace bench
