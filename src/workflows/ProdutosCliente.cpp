/*
 * Reads one sale's items from the salesperson's table, under that salesperson's lock, and formats
 * each row as two lines of text. The sale number reaches the query through `estado`, not as an
 * argument.
 */
#include "workflows/ProdutosCliente.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/Bancos.h"
#include "db/salesperson_lock.h"
#include "workflows/Centavos.h"
#include "workflows/current_sale.h"
#include "workflows/statements.h"

namespace {

void AbrirItensDaVenda(const EstadoTrabalho& estado, db::Query& q) {
  prepareStatement(q,
                   {"SELECT *", "FROM " + TabelaDoVendedor(kListaItens, estado.codVendedor),
                    "WHERE", "numerovenda = :Par0"},
                   {currentSaleNumber(estado)});
  q.open();
}

// The total shown is the stored column, not quantity times unit price; both amounts are converted
// to Centavos before being formatted.
ItemProduto ItemDaLinha(db::Query& q) {
  ItemProduto item;
  item.texto1 = q.field("Descricao").asText();
  item.texto2 = "Qtde: " + q.field("Quantidade").asText() + " x " +
                TextoValor(CentavosDe(q.field("ValorUnitItem").asDouble())) + " = " +
                TextoValor(CentavosDe(q.field("ValorTotalItem").asDouble()));
  return item;
}

}  // namespace

QList<ItemProduto> LerProdutosVenda(const Bancos& bancos, EstadoTrabalho& estado,
                                    qint64 numeroVenda) {
  // Another desk's preparation or rebuild of this salesperson's list deletes
  // and writes the items again: the read waits for it, or tells the operator.
  action_log::state(estado.codVendedor, estado.dataSaida);
  SalespersonLock trava(estado.codVendedor, bancos.lista);
  // Must come before AbrirItensDaVenda, which takes the sale from `estado` through
  // currentSaleNumber; set later, the query would use the previously selected sale.
  estado.numeroVenda = numeroVenda;
  action_log::step("itens da venda");
  db::Query q(bancos.lista.conexao);
  AbrirItensDaVenda(estado, q);
  QList<ItemProduto> itens;
  for (q.first(); !q.eof(); q.next()) itens.append(ItemDaLinha(q));
  // Released only after the last row is read, so the lock covers the whole loop.
  trava.release();
  return itens;
}
