/*
 * Runs TrocarVendedorDaVenda against a sales database and a delivery-list database and checks what
 * is left in both. The fixture fills them through the same estado that the tests then complete
 * with a sale and a new salesperson's name. The tests cover a normal handover, a sale that has no
 * salesperson to replace, and a delete that fails halfway.
 */
#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "firebird_access/error.h"
#include "workflows/TrocaVendedor.h"
#include "workflows/lists_fixture.h"

namespace {

// JOAO's list (salesperson 7) holds sales 16777217 and 16777216 (one number
// in single precision), each with its entry, an item and a pending invoice,
// and client 1's rows.
class TrocaVendedorTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(7, "JOAO");
    Vendedor(8, "MARIA");
    Vendedor(9, "PEDRO");
    Cliente(1, "ANA");
    Venda(16777217, 1, estado.dataSaida, "JOAO");
    Venda(16777216, 1, estado.dataSaida, "JOAO");
    // The inserts below write to tables whose names end in 7, so these must exist first.
    CriarTabelasDoVendedor(7);
    for (qint64 venda : {qint64(16777217), qint64(16777216)}) NaLista(venda);
    Executar(lista, "INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (1, 'ANA')");
    Executar(lista, "INSERT INTO CadClientesComod7 (numerocli, produto) VALUES (1, 'FREEZER')");
    estado.codVendedor = 7;
  }

  void NaLista(qint64 venda) {
    Executar(lista,
             "INSERT INTO ListaLancamentos7 (numerocli, numerovenda, datasaida, liberado) "
             "VALUES (1, :Par0, :Par1, 'N')",
             {venda, estado.dataSaida});
    Executar(lista, "INSERT INTO ListaItens7 (numerovenda, numerolanc) VALUES (:Par0, 1)", {venda});
    Executar(lista, "INSERT INTO PendenciasCli7 (numerovenda, numerocli) VALUES (:Par0, 1)",
             {venda});
  }

  QString VendedorDaVenda(qint64 venda) {
    return Valor(vendas, "SELECT TRIM(VENDEDOR) FROM VendasVendedor WHERE NUMEROVENDA = :Par0",
                 {venda});
  }

  // Rows of the sale in the entries, items and pending invoices, in that order.
  QList<int> LinhasNaLista(qint64 venda) {
    QList<int> linhas;
    // A table name cannot be a bound parameter, so it is put into the text; only the sale number
    // is bound.
    for (const char* tabela : {"ListaLancamentos7", "ListaItens7", "PendenciasCli7"}) {
      linhas << Contar(
          lista, QString("SELECT COUNT(*) FROM %1 WHERE numerovenda = :Par0").arg(tabela), {venda});
    }
    return linhas;
  }
};

// The neighbouring sale catches lost precision: 16777217 passed through a float becomes 16777216,
// and the wrong sale would change hands.
TEST_F(TrocaVendedorTest, WritesThePickedNameAndTakesOnlyThatSaleOffTheList) {
  estado.numeroVenda = 16777217;
  estado.vendedorTroca = "MARIA";

  EXPECT_TRUE(TrocarVendedorDaVenda(bancos(), estado));

  EXPECT_EQ(VendedorDaVenda(16777217), "MARIA");
  EXPECT_EQ(VendedorDaVenda(16777216), "JOAO");
  EXPECT_EQ(LinhasNaLista(16777217), (QList<int>{0, 0, 0}));
  EXPECT_EQ(LinhasNaLista(16777216), (QList<int>{1, 1, 1}));
  // Client 1 still has sale 16777216 on the list, so the client's rows must stay.
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt7"), 1);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesComod7"), 1);
}

TEST_F(TrocaVendedorTest, SaleWithoutSalespersonRowChangesNothing) {
  Venda(555, 1, estado.dataSaida, "");
  NaLista(555);
  estado.numeroVenda = 555;
  estado.vendedorTroca = "MARIA";

  EXPECT_FALSE(TrocarVendedorDaVenda(bancos(), estado));

  EXPECT_EQ(LinhasNaLista(555), (QList<int>{1, 1, 1}));
  // Rules out a row inserted for MARIA where there was none to update.
  EXPECT_EQ(Contar(vendas, "SELECT COUNT(*) FROM VendasVendedor WHERE TRIM(VENDEDOR) = 'MARIA'"),
            0);
}

// Every statement stands on its own: a failing delete leaves the sale
// already handed over and the error goes up.
TEST_F(TrocaVendedorTest, FailingDeleteLeavesTheSalespersonChanged) {
  Executar(lista, "DROP TABLE PendenciasCli7");
  estado.numeroVenda = 16777217;
  estado.vendedorTroca = "PEDRO";

  try {
    TrocarVendedorDaVenda(bancos(), estado);
    // FAIL returns from the test, so the checks after the catch run only when the error was
    // thrown.
    FAIL() << "no error";
  } catch (const db::Error& erro) {
    EXPECT_TRUE(erro.message().contains("PENDENCIASCLI7", Qt::CaseInsensitive)) << erro.what();
  }
  EXPECT_EQ(VendedorDaVenda(16777217), "PEDRO");
  // Entries are deleted before pending invoices, and that delete persists despite the later error.
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE numerovenda = 16777217"),
            0);
}

}  // namespace
