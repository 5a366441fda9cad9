#include "workflows/TrocaVendedor.h"

#include "app/EstadoTrabalho.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "workflows/Consultas.h"
#include "workflows/NumeroVendaAtual.h"

namespace {

void AbrirVendedorDaVenda(db::Query& q) {
  PrepararConsulta(q, {"SELECT * FROM vendasvendedor", "WHERE", "numerovenda = :Par0"});
  q.param(0).setInt(NumeroVendaAtualInteiro());
  q.open();
}

void GravarVendedorTroca(db::Query& q) {
  q.first();
  q.edit();
  q.field("VENDEDOR").setText(VendedorTroca);
  q.post();
}

void ApagarDaVenda(const QString& linhaTabela) {
  db::Query& q = MD_LEntr->QyGeral;
  PrepararConsulta(q, {"DELETE", linhaTabela + CodigoTabelas(), "WHERE", "numerovenda = :Par0"});
  q.param(0).setInt(NumeroVendaAtualInteiro());
  q.execute();
}

void TirarVendaDaLista() {
  ApagarDaVenda("FROM listalancamentos");
  ApagarDaVenda("FROM listaitens");
  ApagarDaVenda("FROM pendenciascli");
  MD_LEntr->QyGeral.close();
}

}  // namespace

bool TrocarVendedorDaVenda() {
  db::Query& q = MD->QyVendasVendedor;
  AbrirVendedorDaVenda(q);
  if (q.eof()) {
    q.close();
    return false;
  }
  GravarVendedorTroca(q);
  TirarVendaDaLista();
  q.close();
  return true;
}
