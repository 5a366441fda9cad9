#include "workflows/ProdutosCliente.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/ModuloDados_LEntr.h"
#include "db/salesperson_lock.h"
#include "workflows/current_sale.h"
#include "workflows/statements.h"

#include <QLocale>
#include <cmath>

namespace {

// The amounts are single-precision values: times 100 they are exact in double
// precision, so a half cent is a true tie and goes away from zero, as the
// "#,##0.00" pattern rounds it.
QString FormatarValor(double valor) {
  const double centavos = std::round(valor * 100.0);
  return QLocale().toString(centavos / 100.0 + 0.0, 'f', 2);
}

void AbrirItensDaVenda() {
  db::Query& q = MD_LEntr->QyListaItens;
  prepareStatement(
      q, {"SELECT *", "FROM " + TabelaDoVendedor(kListaItens), "WHERE", "numerovenda = :Par0"},
      {currentSaleNumber()});
  q.open();
}

ItemProduto ItemDaLinha(db::Query& q) {
  ItemProduto item;
  item.texto1 = q.field("Descricao").asText();
  item.texto2 = "Qtde: " + q.field("Quantidade").asText() + " x " +
                FormatarValor(q.field("ValorUnitItem").asDouble()) + " = " +
                FormatarValor(q.field("ValorTotalItem").asDouble());
  return item;
}

}  // namespace

QList<ItemProduto> LerProdutosVenda(qint64 numeroVenda) {
  // Another desk's preparation or rebuild of this salesperson's list deletes
  // and writes the items again: the read waits for it, or tells the operator.
  SalespersonLock trava(CodVendedorAtual);
  NumeroVendaAtual = QString::number(numeroVenda);
  action_log::step("itens da venda");
  AbrirItensDaVenda();
  QList<ItemProduto> itens;
  db::Query& q = MD_LEntr->QyListaItens;
  for (q.first(); !q.eof(); q.next()) itens.append(ItemDaLinha(q));
  trava.release();
  return itens;
}
