/*
 * Fills in a Romaneio whose clients, sales and items are already in place. Open invoices come from
 * the list database and are attached to their clients; then the sales database supplies the lines
 * missing from each sale and names for clients without data. The first two parts index the sheet
 * by number and write back through pointers into it, so its lists must not change size meanwhile.
 * Rows and totals are added to what is there: a second run on the same sheet would double them.
 */
#include "workflows/CompletarRomaneio.h"

#include "db/TabelasVendedor.h"
#include "firebird_access/query.h"
#include "firebird_access/transaction.h"
#include "workflows/NomearClientesSemDados.h"
#include "workflows/sales_sets.h"
#include "workflows/statements.h"
#include "workflows/textos_lidos.h"

#include <QHash>
#include <QSet>

namespace {

using Linha = QPair<qint64, qint64>;  // sale, line

void LerPendencias(db::Query& q, const EstadoTrabalho& estado, QList<ClienteRomaneio>& clientes) {
  // If two clients carry the same number, the later one replaces the earlier here and receives the
  // invoices.
  QHash<qint64, ClienteRomaneio*> porNumero;
  for (ClienteRomaneio& cliente : clientes)
    if (cliente.numero) porNumero.insert(*cliente.numero, &cliente);
  // Whole rows: a table the weekly rebuild made and no selection has worked
  // on yet has no NumeroFat.
  prepareStatement(q, {"SELECT * FROM " + TabelaDoVendedor(kPendenciasCli, estado.codVendedor),
                       "ORDER BY NumeroCli, NumeroVenda"});
  q.open();
  bool temNumeroFat = false;
  // Settled once from the result's columns, so that rows of a table without the column leave
  // numeroFat at its default.
  for (int i = 0; i < q.fieldCount(); ++i)
    temNumeroFat = temNumeroFat || q.field(i).name().compare("NumeroFat", Qt::CaseInsensitive) == 0;
  for (; !q.eof(); q.next()) {
    if (q.field("NumeroCli").isNull()) continue;
    ClienteRomaneio* cliente = porNumero.value(q.field("NumeroCli").asInt64());
    if (cliente == nullptr) continue;
    PendenciaRomaneio p;
    p.numeroVenda = q.field("NumeroVenda").asInt64();
    if (temNumeroFat) p.numeroFat = Texto(q, "NumeroFat");
    p.emissao = q.field("DataEmissao").asDate();
    // Each amount becomes cents before it is summed: two balances of 0.125 are 13 cents each and
    // total 26, whereas rounding their sum would give 25.
    p.valor = CentavosDe(q.field("ValorFat").asDouble());
    p.pago = CentavosDe(q.field("ValorPagto").asDouble());
    p.saldo = CentavosDe(q.field("Saldo").asDouble());
    cliente->totalPendencias += p.saldo;
    cliente->pendencias.append(p);
  }
  q.close();
}

// Every line of the sheet's sales as the sales database holds them.
QList<SalesRow> LinhasDasVendas(const Bancos& bancos, const QList<int>& vendas) {
  // These names are also the variables of the INTO clause below, so both lists must change
  // together.
  QList<PerNumberRead::Output> saidas;
  for (const char* coluna : {"NumeroVenda", "NumeroLanc", "CodGrupo", "CodProduto", "Descricao",
                             "Quantidade", "ValorUnitItem", "ValorTotalItem"})
    saidas.append(PerNumberRead::Output{"vendasitens", coluna});
  const PerNumberRead linhas{
      saidas,
      "FOR SELECT NumeroVenda, NumeroLanc, CodGrupo, CodProduto, Descricao, Quantidade, "
      "ValorUnitItem, ValorTotalItem FROM vendasitens WHERE numerovenda = :numero_lido "
      "ORDER BY numerolanc INTO :NumeroVenda, :NumeroLanc, :CodGrupo, :CodProduto, :Descricao, "
      ":Quantidade, :ValorUnitItem, :ValorTotalItem DO SUSPEND;"};
  db::Query q(bancos.vendas.conexao);
  QList<SalesRow> lidas = readPerNumber(q, linhas, vendas);
  q.close();
  return lidas;
}

// The lines of the list are the sheet's items, read with their line numbers.
void IncluirForaDaLista(const Bancos& bancos, Romaneio& romaneio) {
  QHash<qint64, VendaRomaneio*> porVenda;
  QSet<Linha> daLista;
  QList<int> numeros;
  for (ClienteRomaneio& cliente : romaneio.clientes)
    for (VendaRomaneio& venda : cliente.vendas) {
      porVenda.insert(venda.numeroVenda, &venda);
      numeros.append(int(venda.numeroVenda));
      for (const ItemRomaneio& item : venda.itens)
        daLista.insert({venda.numeroVenda, item.numeroLanc});
    }
  if (numeros.isEmpty()) return;
  for (const SalesRow& linha : LinhasDasVendas(bancos, numeros)) {
    const qint64 numero = linha.value("NumeroVenda").toLongLong();
    VendaRomaneio* venda = porVenda.value(numero);
    if (venda == nullptr || daLista.contains({numero, linha.value("NumeroLanc").toLongLong()}))
      continue;
    ItemRomaneio item;
    item.grupo = SemBrancosFinais(linha.text("CodGrupo"));
    item.codigo = SemBrancosFinais(linha.text("CodProduto"));
    item.descricao = SemBrancosFinais(linha.text("Descricao"));
    const QVariant quantidade = linha.value("Quantidade");
    // A null quantity stays distinct from zero, a difference the conversion to double would erase.
    item.quantidade =
        quantidade.isNull() ? Quantidade::Nula() : Quantidade(float(quantidade.toDouble()));
    item.unitario = CentavosDe(linha.amount("ValorUnitItem"));
    item.valor = CentavosDe(linha.amount("ValorTotalItem"));
    venda->totalForaDaLista += item.valor;
    venda->itensForaDaLista.append(item);
  }
}

// A client the list has no data of is named as the sales database knows it.
void NomearSemDados(const Bancos& bancos, Romaneio& romaneio) {
  QList<int> numeros;
  for (const ClienteRomaneio& cliente : romaneio.clientes)
    if (cliente.semDados && cliente.numero) numeros.append(int(*cliente.numero));
  // One call covers all the numbers; a client it returns no name for gets an empty nomeNasVendas,
  // and one without a number is left untouched.
  const QHash<qint64, QString> nomes = NomesNasVendas(bancos, numeros);
  for (ClienteRomaneio& cliente : romaneio.clientes)
    if (cliente.semDados && cliente.numero) cliente.nomeNasVendas = nomes.value(*cliente.numero);
}

}  // namespace

void CompletarRomaneio(const Bancos& bancos, const EstadoTrabalho& estado, Romaneio& romaneio) {
  {
    // The inner scope ends the query and the list transaction before the sales database is read.
    db::Query q(bancos.lista.conexao);
    db::Transaction leitura(bancos.lista.conexao);
    LerPendencias(q, estado, romaneio.clientes);
    leitura.commit();
  }
  IncluirForaDaLista(bancos, romaneio);
  NomearSemDados(bancos, romaneio);
}
