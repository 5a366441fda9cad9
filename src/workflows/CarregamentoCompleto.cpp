#include "workflows/CarregamentoCompleto.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/Bancos.h"
#include "db/salesperson_lock.h"
#include "firebird_access/batch_writer.h"
#include "firebird_access/transaction.h"
#include "workflows/sales_sets.h"
#include "workflows/statements.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace {

// What the completion reads of the list, in one request with the release:
// the clients of the entries, each once, in the entries' order; the sales
// the pending table holds; the dates of the entries it releases (the log
// names them, which a date changed since the list was built no longer
// shows).
struct LeituraDaLista {
  QList<int> clientes;
  QSet<int> registradas;
  QList<QDate> datas;
};

// The unreleased entries' dates, read, and those entries released after the
// reads, in one request; with `publicacao`, the clients of all the entries
// and the pending table's sales are read first in it.
LeituraDaLista LerELiberarLista(const Bancos& bancos, const EstadoTrabalho& estado,
                                bool publicacao) {
  const QString lancamentos = TabelaDoVendedor(kListaLancamentos, estado.codVendedor);
  QStringList linhas = {"EXECUTE BLOCK (sim TYPE OF COLUMN " + lancamentos + ".liberado = :Par0,",
                        "nao TYPE OF COLUMN " + lancamentos + ".liberado = :Par1)",
                        "RETURNS (tipo CHAR(1), numero INTEGER, data DATE)", "AS", "BEGIN"};
  if (publicacao) {
    linhas << "  tipo = 'C';"
           << "  FOR SELECT NumeroCli FROM " + lancamentos +
                  " ORDER BY NumeroVenda INTO :numero DO SUSPEND;"
           << "  tipo = 'P';"
           << "  FOR SELECT NumeroVenda FROM " +
                  TabelaDoVendedor(kPendenciasCli, estado.codVendedor) +
                  " INTO :numero DO SUSPEND;";
  }
  linhas << "  tipo = 'D';"
         << "  numero = NULL;"
         << "  FOR SELECT DISTINCT datasaida FROM " + lancamentos +
                " WHERE liberado = :nao INTO :data DO SUSPEND;"
         << "  UPDATE " + lancamentos + " SET liberado = :sim WHERE liberado = :nao;"
         << "END";
  db::Query q(bancos.lista.conexao);
  prepareStatement(q, linhas, {QStringLiteral("S"), QStringLiteral("N")});
  q.open();
  LeituraDaLista lida;
  QSet<int> vistos;
  for (; !q.eof(); q.next()) {
    const QString tipo = q.field(0).asText();
    if (tipo == "D") {
      lida.datas << q.field(2).asDate();
      continue;
    }
    if (q.field(1).isNull()) continue;
    const int numero = q.field(1).asInt();
    if (tipo == "P") lida.registradas.insert(numero);
    if (tipo != "C" || vistos.contains(numero)) continue;
    lida.clientes.append(numero);
    vistos.insert(numero);
  }
  q.close();
  return lida;
}

// The amounts are rounded to two decimals as their "0.00" text rounds them.
double DuasCasas(double valor) {
  return QString::number(valor, 'f', 2).toDouble();
}

double Saldo(double valorFat, double valorPagto) {
  if (valorPagto < valorFat) return valorFat - valorPagto;
  return valorPagto - valorFat;
}

// An open invoice to record, with what its pending row needs.
struct TituloNovo {
  int numeroVenda = 0;
  int numeroCli = 0;
  QDate emissao;
  double qtdeItens = 0;
  double valorFat = 0;
  double valorPagto = 0;
  QString numeroFat;
};

// Every client's open invoices in the procedure's order, client after
// client, each with the quantity of its sale's items: one request for the
// whole list.
QList<SalesRow> TitulosDosClientes(const Bancos& bancos, const QList<int>& clientes) {
  const PerNumberRead titulos{
      {{QString(), "NumeroVenda", "INTEGER"},
       {QString(), "NumeroCli", "INTEGER"},
       {QString(), "Emissao", "TIMESTAMP"},
       {QString(), "NumeroFat", "VARCHAR(254)"},
       {QString(), "ValorFat", "DOUBLE PRECISION"},
       {QString(), "ValorPagto", "DOUBLE PRECISION"},
       {QString(), "QtdeItens", "DOUBLE PRECISION"}},
      "FOR SELECT NumeroVenda, NumeroCli, Emissao, NumeroFat, ValorFat, ValorPagto "
      "FROM SP_TITULOS_PENDENTES_CLIENTE(:numero_lido) ORDER BY VencimentoFat, NumeroVenda "
      "INTO :NumeroVenda, :NumeroCli, :Emissao, :NumeroFat, :ValorFat, :ValorPagto DO BEGIN "
      "SELECT COALESCE(SUM(Quantidade),0) FROM VendasItens WHERE NumeroVenda = :NumeroVenda "
      "INTO :QtdeItens; SUSPEND; END"};
  db::Query q(bancos.vendas.conexao);
  return readPerNumber(q, titulos, clientes);
}

// The invoices of `clientes` whose sale is not among `registradas` yet: of
// several invoices of one sale, the first in the procedure's order. A client
// with several entries gives nothing new after its first, so it is asked
// once.
QList<TituloNovo> TitulosNovos(const Bancos& bancos, const QList<int>& clientes,
                               QSet<int> registradas) {
  QList<TituloNovo> novos;
  for (const SalesRow& titulo : TitulosDosClientes(bancos, clientes)) {
    const int numeroVenda = titulo.number("NumeroVenda");
    if (registradas.contains(numeroVenda)) continue;
    registradas.insert(numeroVenda);
    TituloNovo novo;
    novo.numeroVenda = numeroVenda;
    novo.numeroCli = titulo.number("NumeroCli");
    novo.emissao = titulo.date("Emissao");
    novo.qtdeItens = titulo.amount("QtdeItens");
    novo.valorFat = titulo.amount("ValorFat");
    novo.valorPagto = titulo.amount("ValorPagto");
    novo.numeroFat = titulo.text("NumeroFat");
    novos.append(novo);
  }
  return novos;
}

// A duplicate in the queue is harmless, a sale missing from it is not: the
// queue rows are committed before the pending rows that keep their sales
// from being recorded again.
void Enfileirar(const Bancos& bancos, const EstadoTrabalho& estado,
                const QList<TituloNovo>& novos) {
  db::BatchWriter fila(bancos.vendas.conexao);
  for (const TituloNovo& titulo : novos) {
    fila.insert("GerarPDPend",
                {{"NumeroVenda", titulo.numeroVenda}, {"IDVendedor", estado.codVendedor}});
  }
  fila.flush();
}

void GravarPendencias(const Bancos& bancos, const EstadoTrabalho& estado,
                      const QList<TituloNovo>& novos) {
  db::BatchWriter pendencias(bancos.lista.conexao);
  for (const TituloNovo& titulo : novos) {
    pendencias.insert(TabelaDoVendedor(kPendenciasCli, estado.codVendedor),
                      {{"NumeroVenda", titulo.numeroVenda},
                       {"NumeroCli", titulo.numeroCli},
                       {"DataEmissao", titulo.emissao},
                       {"QtdeItens", titulo.qtdeItens},
                       {"ValorFat", DuasCasas(titulo.valorFat)},
                       {"ValorPagto", DuasCasas(titulo.valorPagto)},
                       {"Saldo", DuasCasas(Saldo(titulo.valorFat, titulo.valorPagto))},
                       {"NumeroFat", titulo.numeroFat}});
  }
  pendencias.flush();
}

}  // namespace

void LiberarLista(const Bancos& bancos, const EstadoTrabalho& estado) {
  action_log::step("liberação da lista");
  action_log::dispatchDates(LerELiberarLista(bancos, estado, false).datas);
}

// The release and the pending rows are one transaction of the list: a
// completion cut short leaves the list as it was, its button still offered,
// and the next run publishes; one that got through is never repeated, since
// its pending rows keep their sales from being recorded again.
void PublicarPendencias(const Bancos& bancos, const EstadoTrabalho& estado) {
  action_log::step("pendências novas e fila");
  db::Transaction lista(bancos.lista.conexao);
  // Released in the list's transaction at the first request: it takes
  // effect with the pending rows, after the queue's commit, or not at all.
  const LeituraDaLista lida = LerELiberarLista(bancos, estado, true);
  QList<TituloNovo> novos;
  {
    db::Transaction vendas(bancos.vendas.conexao);
    novos = TitulosNovos(bancos, lida.clientes, lida.registradas);
    Enfileirar(bancos, estado, novos);
    vendas.commit();
  }
  action_log::step("liberação da lista");
  action_log::dispatchDates(lida.datas);
  action_log::step("gravação das pendências");
  GravarPendencias(bancos, estado, novos);
  lista.commit();
}

// The list generation has just emptied the pending table in its open
// transactions; what it writes here is committed with that, so the drivers
// never find the released clients' invoices gone. Their sales were queued
// when the loading was completed.
void RepublicarPendenciasLiberadas(const Bancos& bancos, const EstadoTrabalho& estado,
                                   const QList<int>& clientes) {
  action_log::step("pendências dos lançamentos liberados");
  // Right after the list generation has emptied the pending table: nothing
  // there to search.
  GravarPendencias(bancos, estado, TitulosNovos(bancos, clientes, {}));
}

// The release is part of the publication: both take effect together, under
// one lock.
void CompletarCarregamento(const Bancos& bancos, const EstadoTrabalho& estado) {
  action_log::state(estado.codVendedor, estado.dataSaida);
  SalespersonLock trava(estado.codVendedor, bancos.lista);
  PublicarPendencias(bancos, estado);
  trava.release();
}
