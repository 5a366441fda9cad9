#include "workflows/CompletarRomaneio.h"

#include "db/TabelasVendedor.h"
#include "firebird_access/query.h"
#include "firebird_access/transaction.h"
#include "workflows/NomearClientesSemDados.h"
#include "workflows/sales_sets.h"
#include "workflows/statements.h"
#include "workflows/textos_lidos.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

using Linha = QPair<qint64, qint64>;  // sale, line

// The client's details go on every entry of its sales alike: the first entry
// that has any gives them.
void LerDetalhesDosLancamentos(db::Query& q, const EstadoTrabalho& estado,
                               const QHash<qint64, ClienteRomaneio*>& porVenda) {
  prepareStatement(q,
                   {"SELECT numerovenda, formapagto, contato, observacoes",
                    "FROM " + TabelaDoVendedor(kListaLancamentos, estado.codVendedor),
                    "WHERE datasaida = :Par0"},
                   {dispatchDateParameter(estado.dataSaida)});
  q.open();
  QSet<ClienteRomaneio*> lidos;
  for (; !q.eof(); q.next()) {
    ClienteRomaneio* cliente = porVenda.value(q.field("numerovenda").asInt64());
    if (cliente == nullptr || lidos.contains(cliente)) continue;
    const QString forma = Texto(q, "formapagto");
    const QString contato = Texto(q, "contato");
    const QString observacoes = Texto(q, "observacoes");
    if (forma.isEmpty() && contato.isEmpty() && observacoes.isEmpty()) continue;
    lidos.insert(cliente);
    cliente->formaPagto = forma;
    cliente->contato = contato;
    cliente->observacoes = observacoes;
  }
  q.close();
}

QSet<Linha> LinhasDaLista(db::Query& q, const EstadoTrabalho& estado) {
  prepareStatement(q, {"SELECT numerovenda, numerolanc FROM " +
                       TabelaDoVendedor(kListaItens, estado.codVendedor)});
  q.open();
  QSet<Linha> linhas;
  for (; !q.eof(); q.next())
    linhas.insert({q.field("numerovenda").asInt64(), q.field("numerolanc").asInt64()});
  q.close();
  return linhas;
}

void LerPendencias(db::Query& q, const EstadoTrabalho& estado, QList<ClienteRomaneio>& clientes) {
  QHash<qint64, ClienteRomaneio*> porNumero;
  for (ClienteRomaneio& cliente : clientes)
    if (cliente.numero) porNumero.insert(*cliente.numero, &cliente);
  // Whole rows: a table the weekly rebuild made and no selection has worked
  // on yet has no NumeroFat.
  prepareStatement(q, {"SELECT * FROM " + TabelaDoVendedor(kPendenciasCli, estado.codVendedor),
                       "ORDER BY NumeroCli, NumeroVenda"});
  q.open();
  bool temNumeroFat = false;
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

void IncluirForaDaLista(const Bancos& bancos, Romaneio& romaneio, const QSet<Linha>& daLista) {
  QHash<qint64, VendaRomaneio*> porVenda;
  QList<int> numeros;
  for (ClienteRomaneio& cliente : romaneio.clientes)
    for (VendaRomaneio& venda : cliente.vendas) {
      porVenda.insert(venda.numeroVenda, &venda);
      numeros.append(int(venda.numeroVenda));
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
    item.quantidade =
        quantidade.isNull() ? Quantidade::Nula() : Quantidade(float(quantidade.toDouble()));
    item.unitario = CentavosDe(linha.amount("ValorUnitItem"));
    item.valor = CentavosDe(linha.amount("ValorTotalItem"));
    venda->totalForaDaLista += item.valor;
    venda->itensForaDaLista.append(item);
  }
}

// The lines the list leaves out are loaded too: "Produtos para carregar"
// adds them up apart, so that the loader sees which they are.
void SomarForaDaLista(Romaneio& romaneio) {
  QHash<QString, qsizetype> posicao;
  for (const ClienteRomaneio& cliente : romaneio.clientes)
    for (const VendaRomaneio& venda : cliente.vendas)
      for (const ItemRomaneio& item : venda.itensForaDaLista) {
        const QString chave = item.grupo + QChar(0) + item.codigo + QChar(0) + item.descricao;
        if (!posicao.contains(chave)) {
          posicao.insert(chave, romaneio.produtos.size());
          romaneio.produtos.append({item.codigo, item.descricao, Quantidade(), true});
        }
        romaneio.produtos[posicao.value(chave)].total += item.quantidade;
        romaneio.totalUnidades += item.quantidade;
      }
  if (posicao.isEmpty()) return;
  QCollator ordem{QLocale()};
  ordem.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(romaneio.produtos.begin(), romaneio.produtos.end(),
                   [&ordem](const ProdutoParaCarregar& a, const ProdutoParaCarregar& b) {
                     const int porDescricao = ordem.compare(a.descricao, b.descricao);
                     if (porDescricao != 0) return porDescricao < 0;
                     if (a.codigo != b.codigo) return a.codigo < b.codigo;
                     return a.foraDaLista < b.foraDaLista;
                   });
}

// A client the list has no data of is named as the sales database knows it.
void NomearSemDados(const Bancos& bancos, Romaneio& romaneio) {
  QList<int> numeros;
  for (const ClienteRomaneio& cliente : romaneio.clientes)
    if (cliente.semDados && cliente.numero) numeros.append(int(*cliente.numero));
  const QHash<qint64, QString> nomes = NomesNasVendas(bancos, numeros);
  for (ClienteRomaneio& cliente : romaneio.clientes)
    if (cliente.semDados && cliente.numero) cliente.nomeNasVendas = nomes.value(*cliente.numero);
}

}  // namespace

void CompletarRomaneio(const Bancos& bancos, const EstadoTrabalho& estado, Romaneio& romaneio) {
  QHash<qint64, ClienteRomaneio*> porVenda;
  for (ClienteRomaneio& cliente : romaneio.clientes)
    for (const VendaRomaneio& venda : cliente.vendas) porVenda.insert(venda.numeroVenda, &cliente);
  QSet<Linha> daLista;
  {
    db::Query q(bancos.lista.conexao);
    db::Transaction leitura(bancos.lista.conexao);
    LerDetalhesDosLancamentos(q, estado, porVenda);
    daLista = LinhasDaLista(q, estado);
    LerPendencias(q, estado, romaneio.clientes);
    leitura.commit();
  }
  IncluirForaDaLista(bancos, romaneio, daLista);
  SomarForaDaLista(romaneio);
  NomearSemDados(bancos, romaneio);
}
