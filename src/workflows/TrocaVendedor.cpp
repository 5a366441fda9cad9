#include "workflows/TrocaVendedor.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/Bancos.h"
#include "db/salesperson_lock.h"
#include "firebird_access/error.h"
#include "workflows/current_sale.h"
#include "workflows/statements.h"

namespace {

void AbrirVendedorDaVenda(const EstadoTrabalho& estado, db::Query& q) {
  prepareStatement(q, {"SELECT * FROM vendasvendedor", "WHERE", "numerovenda = :Par0"},
                   {currentSaleNumber(estado)});
  q.open();
}

void GravarVendedorTroca(const EstadoTrabalho& estado, db::Query& q) {
  q.first();
  q.edit();
  q.field("VENDEDOR").setText(estado.vendedorTroca);
  q.post();
}

const QStringList& tabelasDaVenda() {
  static const QStringList bases = {kListaLancamentos, kListaItens, kPendenciasCli};
  return bases;
}

void ApagarDaVenda(const Bancos& bancos, const EstadoTrabalho& estado, const QString& base) {
  db::Query q(bancos.lista.conexao);
  prepareStatement(q,
                   {"DELETE", "FROM " + TabelaDoVendedor(base, estado.codVendedor), "WHERE",
                    "numerovenda = :Par0"},
                   {currentSaleNumber(estado)});
  q.execute();
}

// The sale's entry, items and open invoices go in one request. Should that
// be refused (a table missing, a row held by another program), nothing of
// it took effect, and the deletes run one by one as they always did: those
// before the one refused stay done, and that one fails with the server's
// message.
void TirarVendaDaLista(const Bancos& bancos, const EstadoTrabalho& estado) {
  db::Query q(bancos.lista.conexao);
  QStringList linhas = {"EXECUTE BLOCK (venda INTEGER = :Par0)", "AS", "BEGIN"};
  for (const QString& base : tabelasDaVenda())
    linhas << "  DELETE FROM " + TabelaDoVendedor(base, estado.codVendedor) +
                  " WHERE numerovenda = :venda;";
  linhas << "END";
  prepareStatement(q, linhas, {currentSaleNumber(estado)});
  try {
    q.execute();
  } catch (const db::Error& e) {
    if (interrompeAAcao(e)) throw;
    for (const QString& base : tabelasDaVenda()) ApagarDaVenda(bancos, estado, base);
  }
}

}  // namespace

bool TrocarVendedorDaVenda(const Bancos& bancos, const EstadoTrabalho& estado) {
  // Logged as the action the screen runs it in, so one line per swap.
  action_log::state(estado.codVendedor, estado.dataSaida);
  action_log::step("vendedor da venda");
  db::Query q(bancos.vendas.conexao);
  AbrirVendedorDaVenda(estado, q);
  if (q.eof()) return false;
  GravarVendedorTroca(estado, q);
  action_log::step("venda fora da lista");
  TirarVendaDaLista(bancos, estado);
  return true;
}

std::optional<QList<ItemCliente>> TrocarVendedor(const Bancos& bancos,
                                                 const EstadoTrabalho& estado) {
  SalespersonLock trava(estado.codVendedor, bancos.lista);
  std::optional<QList<ItemCliente>> clientes;
  if (TrocarVendedorDaVenda(bancos, estado)) clientes = ClientesAServir(bancos, estado);
  trava.release();
  return clientes;
}
