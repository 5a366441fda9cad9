#include "workflows/TrocaVendedor.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "db/salesperson_lock.h"
#include "firebird_access/error.h"
#include "workflows/current_sale.h"
#include "workflows/statements.h"

namespace {

void AbrirVendedorDaVenda(db::Query& q) {
  prepareStatement(q, {"SELECT * FROM vendasvendedor", "WHERE", "numerovenda = :Par0"},
                   {currentSaleNumber()});
  q.open();
}

void GravarVendedorTroca(db::Query& q) {
  q.first();
  q.edit();
  q.field("VENDEDOR").setText(VendedorTroca);
  q.post();
}

const QStringList& tabelasDaVenda() {
  static const QStringList bases = {kListaLancamentos, kListaItens, kPendenciasCli};
  return bases;
}

void ApagarDaVenda(const QString& base) {
  db::Query q(MD_LEntr->ZConnection1);
  prepareStatement(q, {"DELETE", "FROM " + TabelaDoVendedor(base), "WHERE", "numerovenda = :Par0"},
                   {currentSaleNumber()});
  q.execute();
}

// The sale's entry, items and open invoices go in one request. Should that
// be refused (a table missing, a row held by another program), nothing of
// it took effect, and the deletes run one by one as they always did: those
// before the one refused stay done, and that one fails with the server's
// message.
void TirarVendaDaLista() {
  db::Query q(MD_LEntr->ZConnection1);
  QStringList linhas = {"EXECUTE BLOCK (venda INTEGER = :Par0)", "AS", "BEGIN"};
  for (const QString& base : tabelasDaVenda())
    linhas << "  DELETE FROM " + TabelaDoVendedor(base) + " WHERE numerovenda = :venda;";
  linhas << "END";
  prepareStatement(q, linhas, {currentSaleNumber()});
  try {
    q.execute();
  } catch (const db::Error& e) {
    if (interrompeAAcao(e)) throw;
    for (const QString& base : tabelasDaVenda()) ApagarDaVenda(base);
  }
}

}  // namespace

bool TrocarVendedorDaVenda() {
  bool trocada = false;
  // Runs on the UI thread, so it is logged here rather than by the
  // background-action helper.
  action_log::run(
      QStringLiteral("Troca de vendedor da venda %1 para %2").arg(NumeroVendaAtual, VendedorTroca),
      [&trocada] {
        action_log::step("vendedor da venda");
        db::Query q(MD->ZConnection1);
        AbrirVendedorDaVenda(q);
        if (q.eof()) return;
        GravarVendedorTroca(q);
        action_log::step("venda fora da lista");
        TirarVendaDaLista();
        trocada = true;
      });
  return trocada;
}

std::optional<QList<ItemCliente>> TrocarVendedor() {
  SalespersonLock trava(CodVendedorAtual);
  std::optional<QList<ItemCliente>> clientes;
  if (TrocarVendedorDaVenda()) clientes = ClientesAServir();
  trava.release();
  return clientes;
}
