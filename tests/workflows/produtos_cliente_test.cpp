/*
 * Checks what LerProdutosVenda returns for one sale: the text of its item lines, an empty list
 * when the sale has no items, and the database's own message when the table is missing. The
 * fixture creates salesperson 7's tables and sets that code in estado; a test then inserts rows
 * with Item and reads them back. The call also leaves the requested sale in estado.numeroVenda,
 * even when it finds no lines.
 */
#include "core/EstadoTrabalho.h"
#include "firebird_access/error.h"
#include "workflows/ProdutosCliente.h"
#include "workflows/lists_fixture.h"

namespace {

class ProdutosClienteTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    CriarTabelasDoVendedor(7);
    // The code picks the table the call reads, so it must match the ListaItens7 that Item writes
    // to.
    estado.codVendedor = 7;
  }

  void Item(qint64 venda, const QString& descricao, const QVariant& quantidade,
            const QVariant& unitario, const QVariant& total) {
    Executar(lista,
             "INSERT INTO ListaItens7 (numerovenda, descricao, quantidade, valorunititem, "
             "valortotalitem) VALUES (:Par0, :Par1, :Par2, :Par3, :Par4)",
             {venda, descricao, quantidade, unitario, total});
  }
};

// 16777217 and 16777216 are one number in single precision: only the exact
// sale's lines may come back.
TEST_F(ProdutosClienteTest, LinesOfTheSaleWithQuantityAndAmountsInRegionalForm) {
  struct Linha {
    QVariant quantidade, unitario, total;
    QString texto2;
  };
  // A null quantity prints as nothing, while null amounts print as 0,00. 10.625 is exact in
  // binary, so it is a true half cent and goes up to 10,63.
  const Linha linhas[] = {
      {2.0, 1234.5, 2469.0, "Qtde: 2 x 1.234,50 = 2.469,00"},
      {1.5, 10.0, 15.0, "Qtde: 1,5 x 10,00 = 15,00"},
      {0.1, 3.3, 0.33, "Qtde: 0,1 x 3,30 = 0,33"},
      {QVariant(), QVariant(), QVariant(), "Qtde:  x 0,00 = 0,00"},
      {3.0, 10.625, 1234567.0, "Qtde: 3 x 10,63 = 1.234.567,00"},
  };
  int n = 0;
  for (const Linha& l : linhas)
    Item(16777217, QString("P%1").arg(++n), l.quantidade, l.unitario, l.total);
  Item(16777216, "OUTRA VENDA", 1.0, 1.0, 1.0);

  const QList<ItemProduto> itens = LerProdutosVenda(bancos(), estado, 16777217);

  EXPECT_EQ(estado.numeroVenda, 16777217);
  // Stops the test here on a wrong count, since the loop below indexes linhas by the position in
  // itens.
  ASSERT_EQ(itens.size(), std::size(linhas));
  for (int i = 0; i < itens.size(); ++i) {
    EXPECT_EQ(itens[i].texto1.trimmed(), QString("P%1").arg(i + 1));
    EXPECT_EQ(itens[i].texto2, linhas[i].texto2);
  }
}

TEST_F(ProdutosClienteTest, SaleWithoutItemsGivesNoLines) {
  Item(815, "ARROZ", 1.0, 1.0, 1.0);
  EXPECT_TRUE(LerProdutosVenda(bancos(), estado, 816).isEmpty());
  EXPECT_EQ(estado.numeroVenda, 816);
}

TEST_F(ProdutosClienteTest, MissingTableFailsWithTheDatabaseMessage) {
  // No tables were created for 8, so the query fails on a name built from this code.
  estado.codVendedor = 8;
  try {
    LerProdutosVenda(bancos(), estado, 815);
    FAIL() << "no error";
  } catch (const db::Error& erro) {
    EXPECT_TRUE(erro.message().contains("LISTAITENS8", Qt::CaseInsensitive)) << erro.what();
  }
}

}  // namespace
