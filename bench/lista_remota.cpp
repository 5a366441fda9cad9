// The list generation and the loading completion against a delivery-list
// server far away: the list connection goes through the tests' proxy, which
// adds a round-trip time and counts the request/response exchanges; the
// sales database stays local. Side by side, in the same run, with a batched
// floor on Firebird's own interfaces: the same rows, the same sales-side
// queries, the list read once per table and written packed, one EXECUTE
// BLOCK per kind of row (shared/raw_blocks.h), in one transaction, the
// fewest list round trips Firebird 3 allows for them. The rows the program leaves are compared with
// the floor's, row by row.
//
// Goals, printed as ratios and counts at 0, 1, 5 and 20 ms:
//   GerarLista (heavy day) and the completion (300 clients, two open invoices
//   each) at most 1.5 times the floor at every round-trip time;
//   GerarLista at most 3 s and the completion at most 1 s at 20 ms;
//   at most 0.05 list round trips per row written, for both;
//   four times the work at most 4.8 times the time; peak memory under 100 MB.
//
// Usage: bench_lista_remota [runs]   (default 2; the best run counts)

#include "core/EstadoTrabalho.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "firebird_access/query.h"
#include "shared/peak_memory.h"
#include "shared/program_fixture.h"
#include "shared/raw_blocks.h"
#include "shared/raw_firebird.h"
#include "shared/raw_statement.h"
#include "shared/timer.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/GerarLista.h"
#include "workflows/ProdutosCliente.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/TrocaVendedor.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace Firebird;
using bench::kDispatchDate;
using bench::kListStart;
using bench::kSalesperson;
using bench::RawRow;
using bench::RawValue;

// ---------------------------------------------------------------------------
// The floor, on Firebird's own interfaces.

using bench::Blocos;

// The floor of the list generation of salesperson 1: the Part's sales-side
// queries, the list tables read once and written in blocks, one transaction
// on each side.
void pisoGerarLista(bench::RawDatabase& vendas, bench::RawDatabase& lista) {
  const RawValue data = RawValue::ofDate(kDispatchDate);
  const RawValue nao = RawValue::ofText("N");
  const std::string n = std::to_string(kSalesperson);
  ITransaction* tv = vendas.startTransaction();
  ITransaction* tl = lista.startTransaction();

  // Step 1.
  bench::RawStatement(lista, tl, "DELETE FROM PendenciasCli" + n).execute(tl);
  bench::RawStatement(
      lista, tl,
      "EXECUTE BLOCK (d TYPE OF COLUMN ListaLancamentos" + n +
          ".datasaida = ?) AS "
          "DECLARE nv INTEGER; BEGIN FOR SELECT numerovenda FROM ListaLancamentos" +
          n + " WHERE datasaida = :d AND liberado = 'N' INTO :nv DO DELETE FROM ListaItens" + n +
          " WHERE numerovenda = :nv; END")({data})
      .execute(tl);
  bench::RawStatement(
      lista, tl,
      "DELETE FROM ListaLancamentos" + n + " WHERE datasaida = ? AND liberado = ?")({data, nao})
      .execute(tl);
  std::set<std::int64_t> lancamentos;
  for (const RawRow& l :
       bench::RawStatement(lista, tl, "SELECT numerovenda FROM ListaLancamentos" + n).rows(tl))
    lancamentos.insert(l[0].asInteger());
  std::set<std::pair<std::int64_t, std::int64_t>> itensListados;
  for (const RawRow& l :
       bench::RawStatement(lista, tl, "SELECT numerovenda, numerolanc FROM ListaItens" + n)
           .rows(tl))
    itensListados.insert({l[0].asInteger(), l[1].asInteger()});

  // Step 2.
  {
    bench::RawStatement doDia(vendas, tv,
                              "SELECT NumeroCli,NumeroVenda,DataEmissao,DataSaida FROM vendas "
                              "WHERE datasaida = ?");
    bench::RawStatement vendedor(
        vendas, tv, "SELECT Vendedor FROM cadvendedoresnuviterra WHERE codvendedor = ?");
    bench::RawStatement vendaVendedor(
        vendas, tv,
        "SELECT NumeroVenda FROM vendasvendedor WHERE numerovenda = ? and "
        "vendedor = ?");
    const std::vector<RawRow> v = vendedor({RawValue::ofInteger(kSalesperson)}).rows(tv);
    const RawValue nome = v.empty() ? RawValue::ofText("") : v[0][0];
    Blocos blocos(lista, tl);
    for (const RawRow& venda : doDia({data}).rows(tv)) {
      if (vendaVendedor({venda[1], nome}).rows(tv).empty()) continue;
      if (!lancamentos.insert(venda[1].asInteger()).second) continue;
      blocos.inserir("ListaLancamentos" + n,
                     {"NumeroCli", "NumeroVenda", "DataEmissao", "DataSaida", "Liberado"},
                     {venda[0], venda[1], venda[2], venda[3], nao});
    }
  }

  // Step 3.
  {
    std::unordered_map<std::int64_t, RawRow> detalhes;
    for (const RawRow& l :
         bench::RawStatement(vendas, tv,
                             "SELECT CodCliente,Contato,Observacoes,FormaPagto FROM "
                             "CadClientesDetNuviTerra")
             .rows(tv))
      detalhes.emplace(l[0].asInteger(), l);
    bench::RawStatement(lista, tl, "DELETE FROM ListaLancamentos" + n + " where datasaida is null")
        .execute(tl);
    Blocos blocos(lista, tl);
    for (const RawRow& l :
         bench::RawStatement(lista, tl, "SELECT ID, NumeroCli FROM ListaLancamentos" + n)
             .rows(tl)) {
      const auto d = detalhes.find(l[1].asInteger());
      if (d == detalhes.end()) continue;
      const RawRow& det = d->second;
      if (det[1].text.empty() && det[2].text.empty() && det[3].text.empty()) continue;
      RawValue obs = det[2];
      if (obs.text.size() > 240) obs.text.resize(240);
      blocos.atualizar("ListaLancamentos" + n, {"Contato", "Observacoes", "FormaPagto"},
                       {det[1], obs, det[3]}, l[0]);
    }
  }

  // Step 4.
  const std::vector<RawRow> entradas =
      bench::RawStatement(
          lista, tl,
          "SELECT NumeroVenda, NumeroCli FROM ListaLancamentos" + n + " ORDER BY numerovenda")
          .rows(tl);
  {
    bench::RawStatement itens(
        vendas, tv,
        "SELECT NumeroVenda,NumeroLanc,Emissao,CodGrupo,CodProduto,Descricao,"
        "Quantidade,ValorUnitItem,ValorTotalItem FROM vendasitens WHERE numerovenda = ? "
        "order by numerolanc");
    bench::RawStatement ajuste(vendas, tv,
                               "SELECT ExibirNoApp FROM CadProdutosSomaEnt WHERE CodGrupo = ? and "
                               "CodProduto = ?");
    Blocos blocos(lista, tl);
    for (const RawRow& entrada : entradas) {
      for (RawRow item : itens({entrada[0]}).rows(tv)) {
        const std::vector<RawRow> a = ajuste({item[3], item[4]}).rows(tv);
        if (!a.empty() && a[0][0].trimmedText() != "S") continue;
        if (!itensListados.insert({item[0].asInteger(), item[1].asInteger()}).second) continue;
        if (item[5].text.size() > 54) item[5].text.resize(54);
        blocos.inserir("ListaItens" + n,
                       {"NumeroVenda", "NumeroLanc", "Emissao", "CodGrupo", "CodProduto",
                        "Descricao", "Quantidade", "ValorUnitItem", "ValorTotalItem"},
                       item);
      }
    }
  }

  // Step 6.
  {
    std::map<std::int64_t, RawValue> clientesNaLista;
    for (const RawRow& l :
         bench::RawStatement(lista, tl, "SELECT ID, NumeroCli FROM CadClientesEnt" + n).rows(tl))
      clientesNaLista.emplace(l[1].asInteger(), l[0]);
    std::map<std::pair<std::int64_t, std::int64_t>, RawValue> comodatosNaLista;
    for (const RawRow& l :
         bench::RawStatement(lista, tl,
                             "SELECT ID, NumeroCli, NumLancamento FROM CadClientesComod" + n)
             .rows(tl))
      comodatosNaLista.emplace(std::pair{l[1].asInteger(), l[2].asInteger()}, l[0]);
    bench::RawStatement entrega(
        vendas, tv,
        "SELECT UF, CEP, Endereco, Numero, Complemento, Bairro, Cidade, DDD1, Fone1, "
        "DDD2, Fone2 FROM CadClientesEnt WHERE CodCliente = ?");
    bench::RawStatement cliente(
        vendas, tv,
        "SELECT CodCliente, Nome, Fantasia, CPF_CNPJ FROM CadClientes WHERE "
        "CodCliente = ?");
    bench::RawStatement comodatos(
        vendas, tv,
        "SELECT CodCliente, NumLancamento, Quantidade, Produto, Marca, Voltagem "
        "FROM CadClientesComodNuviTerra WHERE CodCliente = ?");
    const std::vector<std::string> colunasCliente = {
        "Nome",   "CPF_CNPJ", "UF",   "CEP",   "Endereco", "Numero", "Complemento",
        "Bairro", "Cidade",   "DDD1", "Fone1", "DDD2",     "Fone2"};
    const std::vector<std::string> colunasComodato = {"NumLancamento", "Quantidade", "Produto",
                                                      "Marca", "Voltagem"};
    std::set<std::int64_t> copiados;
    Blocos blocos(lista, tl);
    for (const RawRow& entrada : entradas) {
      if (!copiados.insert(entrada[1].asInteger()).second) continue;
      const std::vector<RawRow> e = entrega({entrada[1]}).rows(tv);
      if (e.empty()) continue;
      const RawRow cli = cliente({entrada[1]}).rows(tv).at(0);
      const bool semFantasia = cli[2].text.find_first_not_of(' ') == std::string::npos;
      std::vector<RawValue> valores = {semFantasia ? cli[1] : cli[2], cli[3]};
      valores.insert(valores.end(), e[0].begin(), e[0].end());
      const auto naLista = clientesNaLista.find(cli[0].asInteger());
      if (naLista != clientesNaLista.end()) {
        blocos.atualizar("CadClientesEnt" + n, colunasCliente, valores, naLista->second);
      } else {
        std::vector<std::string> todas = {"NumeroCli"};
        todas.insert(todas.end(), colunasCliente.begin(), colunasCliente.end());
        valores.insert(valores.begin(), cli[0]);
        blocos.inserir("CadClientesEnt" + n, todas, valores);
      }
      for (const RawRow& k : comodatos({entrada[1]}).rows(tv)) {
        const std::vector<RawValue> v(k.begin() + 1, k.end());
        const auto achado = comodatosNaLista.find({k[0].asInteger(), k[1].asInteger()});
        if (achado != comodatosNaLista.end()) {
          blocos.atualizar("CadClientesComod" + n, colunasComodato, v, achado->second);
        } else {
          std::vector<std::string> todas = {"NumeroCli"};
          todas.insert(todas.end(), colunasComodato.begin(), colunasComodato.end());
          blocos.inserir("CadClientesComod" + n, todas, k);
        }
      }
    }
  }

  // Step 7.
  const std::vector<RawRow> status =
      bench::RawStatement(
          lista, tl,
          "SELECT ID FROM StatusLista WHERE IdVendedor = ? and DataSaida = ? and HoraInicio = ?")(
          {RawValue::ofInteger(kSalesperson), data, RawValue::ofTime(kListStart)})
          .rows(tl);
  if (!status.empty()) {
    bench::RawStatement(lista, tl,
                        "UPDATE StatusLista SET HoraFim = ?, ListaFinalizada = 'S' WHERE ID = ?")(
        {RawValue::ofTime(QTime::currentTime()), status[0][0]})
        .execute(tl);
  }
  tl->commit(&lista.status());
  tv->commit(&vendas.status());
}

double duasCasas(double v) {
  return std::round(v * 100) / 100;
}

// The floor of the loading completion: the same procedure calls and item
// sums, the queue rows in blocks and committed, then the release and the
// pending rows in one transaction of the list.
void pisoCompletar(bench::RawDatabase& vendas, bench::RawDatabase& lista) {
  const std::string n = std::to_string(kSalesperson);
  ITransaction* tl = lista.startTransaction();
  ITransaction* tv = vendas.startTransaction();
  const std::vector<RawRow> entradas =
      bench::RawStatement(lista, tl,
                          "SELECT NumeroCli FROM ListaLancamentos" + n + " ORDER BY NumeroVenda")
          .rows(tl);
  std::set<std::int64_t> registradas;
  for (const RawRow& l :
       bench::RawStatement(lista, tl, "SELECT NumeroVenda FROM PendenciasCli" + n).rows(tl))
    registradas.insert(l[0].asInteger());
  bench::RawStatement titulos(
      vendas, tv,
      "SELECT NumeroVenda, NumeroCli, Emissao, NumeroFat, ValorFat, ValorPagto FROM "
      "SP_TITULOS_PENDENTES_CLIENTE(?) ORDER BY VencimentoFat, NumeroVenda");
  bench::RawStatement soma(
      vendas, tv, "SELECT COALESCE(SUM(Quantidade),0) FROM VendasItens WHERE NumeroVenda = ?");
  std::vector<std::vector<RawValue>> pendencias;
  std::set<std::int64_t> perguntados;
  for (const RawRow& entrada : entradas) {
    if (!perguntados.insert(entrada[0].asInteger()).second) continue;
    for (const RawRow& t : titulos({entrada[0]}).rows(tv)) {
      if (!registradas.insert(t[0].asInteger()).second) continue;
      const double fat = t[4].asReal(), pago = t[5].asReal();
      pendencias.push_back({t[0], t[1], t[2], soma({t[0]}).rows(tv).at(0).at(0),
                            RawValue::ofReal(duasCasas(fat)), RawValue::ofReal(duasCasas(pago)),
                            RawValue::ofReal(duasCasas(std::abs(fat - pago))), t[3]});
    }
  }
  {
    Blocos fila(vendas, tv);
    for (const auto& p : pendencias)
      fila.inserir("GerarPDPend", {"NumeroVenda", "IDVendedor"},
                   {p[0], RawValue::ofInteger(kSalesperson)});
  }
  tv->commit(&vendas.status());
  bench::RawStatement(lista, tl,
                      "UPDATE ListaLancamentos" + n + " SET liberado = 'S' WHERE liberado = 'N'")
      .execute(tl);
  {
    Blocos blocos(lista, tl);
    for (const auto& p : pendencias)
      blocos.inserir("PendenciasCli" + n,
                     {"NumeroVenda", "NumeroCli", "DataEmissao", "QtdeItens", "ValorFat",
                      "ValorPagto", "Saldo", "NumeroFat"},
                     p);
  }
  tl->commit(&lista.status());
}

// ---------------------------------------------------------------------------
// The program, through the two modules, its list connection through the
// proxy.

// What a run left in the salesperson's tables and the queue, without the
// keys and the times.
QStringList conteudo(const db::ConnectionSettings& lista, const db::ConnectionSettings& vendas) {
  return bench::generatedListRows(lista) +
         bench::rowsOf(lista,
                       "SELECT numerovenda, numerocli, dataemissao, qtdeitens, valorfat, "
                       "valorpagto, saldo, numerofat FROM PendenciasCli1 ORDER BY id") +
         bench::rowsOf(lista, "SELECT listafinalizada FROM StatusLista") +
         bench::rowsOf(vendas, "SELECT numerovenda, idvendedor FROM GerarPDPend ORDER BY id");
}

int contar(const db::ConnectionSettings& banco, const QString& sql) {
  db::Connection conexao(banco);
  db::Query q(conexao);
  q.addSql(sql);
  q.open();
  return q.field(0).asInt();
}

// The list rows a generation writes, and those a completion writes (its
// pending rows and the entries it releases).
int linhasDaGeracao(const db::ConnectionSettings& lista) {
  return contar(lista,
                "SELECT (SELECT COUNT(*) FROM ListaLancamentos1) + (SELECT COUNT(*) FROM "
                "ListaItens1) + (SELECT COUNT(*) FROM CadClientesEnt1) + (SELECT COUNT(*) FROM "
                "CadClientesComod1) FROM RDB$DATABASE");
}

int linhasDoCarregamento(const db::ConnectionSettings& lista) {
  return contar(lista,
                "SELECT (SELECT COUNT(*) FROM PendenciasCli1) + (SELECT COUNT(*) FROM "
                "ListaLancamentos1) FROM RDB$DATABASE");
}

struct Medida {
  double gerar = 1e9, completar = 1e9;
  long trocasGerar = 0, trocasCompletar = 0;
  int linhasGerar = 0, linhasCompletar = 0;
  QStringList resultado;
};

void limparFila(const db::ConnectionSettings& vendas) {
  db::Connection conexao(vendas);
  db::Query q(conexao);
  q.addSql("DELETE FROM GerarPDPend");
  q.execute();
}

db::ConnectionSettings peloProxy(db::ConnectionSettings s, const TcpProxy& proxy) {
  s.port = proxy.port();
  return s;
}

// One generation and one completion on a new list; `piso` picks the floor.
void medir(const bench::SalesDay& dia, TcpProxy& proxy, bool piso, Medida& m) {
  const db::ConnectionSettings vendas = dia.sales->settings();
  limparFila(vendas);
  auto lista = bench::newDeliveryList(vendas, true);
  const db::ConnectionSettings remota = peloProxy(lista->settings(), proxy);
  double gerar = 0, completar = 0;
  long trocasGerar = 0, trocasCompletar = 0;
  if (piso) {
    bench::RawDatabase v(vendas);
    bench::RawDatabase l(remota);
    proxy.resetExchanges();
    gerar = bench::secondsOf([&] { pisoGerarLista(v, l); });
    trocasGerar = proxy.exchanges();
    proxy.resetExchanges();
    completar = bench::secondsOf([&] { pisoCompletar(v, l); });
    trocasCompletar = proxy.exchanges();
    Blocos::liberar(v);
    Blocos::liberar(l);
  } else {
    bench::ProgramModules modulos(vendas, remota);
    MD->ZConnection1.connect();
    MD_LEntr->ZConnection1.connect();
    proxy.resetExchanges();
    gerar = bench::secondsOf([] { GerarLista(); });
    trocasGerar = proxy.exchanges();
    proxy.resetExchanges();
    completar = bench::secondsOf([] { PublicarPendencias(); });
    trocasCompletar = proxy.exchanges();
  }
  m.resultado = conteudo(lista->settings(), vendas);
  m.linhasGerar = linhasDaGeracao(lista->settings());
  m.linhasCompletar = linhasDoCarregamento(lista->settings());
  if (gerar < m.gerar) {
    m.gerar = gerar;
    m.trocasGerar = trocasGerar;
  }
  if (completar < m.completar) {
    m.completar = completar;
    m.trocasCompletar = trocasCompletar;
  }
}

// Every action of the program with both servers far away: the whole
// selection (lock to clients list), a client's products, the swap of one
// sale and the completion, each on a new list, the links through two
// proxies that count the exchanges of each side.
struct Acoes {
  double selecao = 0, produtos = 0, troca = 0, completar = 0;
  long vendasSelecao = 0, listaSelecao = 0, vendasCompletar = 0, listaCompletar = 0;
  long vendasProdutos = 0, listaProdutos = 0, vendasTroca = 0, listaTroca = 0;
};

QString vendedorDaVenda(const db::ConnectionSettings& vendas, qint64 venda) {
  db::Connection conexao(vendas);
  db::Query q(conexao);
  q.addSql("SELECT vendedor FROM vendasvendedor WHERE numerovenda = :NV");
  q.param("NV").setInt64(venda);
  q.open();
  return q.field(0).asText();
}

void devolverVenda(const db::ConnectionSettings& vendas, qint64 venda, const QString& nome) {
  db::Connection conexao(vendas);
  db::Query q(conexao);
  q.addSql("UPDATE vendasvendedor SET vendedor = :V WHERE numerovenda = :NV");
  q.param("V").setText(nome);
  q.param("NV").setInt64(venda);
  q.execute();
}

Acoes medirAcoes(const bench::SalesDay& dia, int rttVendas, int rttLista) {
  TcpProxy proxyVendas("127.0.0.1", testsupport::server().port);
  TcpProxy proxyLista("127.0.0.1", testsupport::server().port);
  proxyVendas.setRoundTrip(std::chrono::milliseconds(rttVendas));
  proxyLista.setRoundTrip(std::chrono::milliseconds(rttLista));
  const db::ConnectionSettings vendas = dia.sales->settings();
  limparFila(vendas);
  auto lista = bench::newDeliveryList(vendas, true);
  bench::ProgramModules modulos(peloProxy(vendas, proxyVendas),
                                peloProxy(lista->settings(), proxyLista));
  MD->ZConnection1.connect();
  MD_LEntr->ZConnection1.connect();
  Acoes a;
  auto medir = [&](double& tempo, long& trocasVendas, long& trocasLista, auto acao) {
    proxyVendas.resetExchanges();
    proxyLista.resetExchanges();
    tempo = bench::secondsOf(acao);
    trocasVendas = proxyVendas.exchanges();
    trocasLista = proxyLista.exchanges();
  };
  ListaPreparada preparada;
  medir(a.selecao, a.vendasSelecao, a.listaSelecao,
        [&] { preparada = PrepararListaVendedor(bench::kSalesperson, "False"); });
  const qint64 venda = preparada.clientes.value(0).numeroVenda;
  medir(a.produtos, a.vendasProdutos, a.listaProdutos, [&] { LerProdutosVenda(venda); });
  const QString nome = vendedorDaVenda(vendas, venda);
  VendedorTroca = nome;
  medir(a.troca, a.vendasTroca, a.listaTroca, [] { TrocarVendedor(); });
  devolverVenda(vendas, venda, nome);
  medir(a.completar, a.vendasCompletar, a.listaCompletar, [] { CompletarCarregamento(); });
  return a;
}

const char* meta(bool cumprida) {
  return cumprida ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;

  try {
    std::printf("generating the heavy day...\n");
    const bench::SalesDay pesado = bench::generateSalesDay(1);
    TcpProxy proxy("127.0.0.1", testsupport::server().port);
    bool todas = true;

    std::printf("\n%-6s | %-40s | %-40s\n", "RTT", "GerarLista: program / floor (exchanges)",
                "completion: program / floor (exchanges)");
    Medida base;
    for (int rtt : {0, 1, 5, 20}) {
      proxy.setRoundTrip(std::chrono::milliseconds(rtt));
      Medida programa, piso;
      for (int r = 0; r < rodadas; ++r) {
        medir(pesado, proxy, false, programa);
        medir(pesado, proxy, true, piso);
      }
      if (programa.resultado != piso.resultado) {
        std::printf("the program and the floor left different rows (%lld against %lld)\n",
                    static_cast<long long>(programa.resultado.size()),
                    static_cast<long long>(piso.resultado.size()));
        bench::printDifferences(piso.resultado, programa.resultado);
        return 2;
      }
      if (rtt == 0) base = programa;
      std::printf(
          "%3d ms | %6.3f s / %6.3f s = %4.2fx (%5ld / %5ld) | %6.3f s / %6.3f s = %4.2fx "
          "(%5ld / %5ld)\n",
          rtt, programa.gerar, piso.gerar, programa.gerar / piso.gerar, programa.trocasGerar,
          piso.trocasGerar, programa.completar, piso.completar, programa.completar / piso.completar,
          programa.trocasCompletar, piso.trocasCompletar);
      const bool razoes =
          programa.gerar <= 1.5 * piso.gerar && programa.completar <= 1.5 * piso.completar;
      todas = todas && razoes;
      const double porLinhaGerar = double(programa.trocasGerar) / programa.linhasGerar;
      const double porLinhaCompletar = double(programa.trocasCompletar) / programa.linhasCompletar;
      const bool porLinha = porLinhaGerar <= 0.05 && porLinhaCompletar <= 0.05;
      todas = todas && porLinha;
      std::printf(
          "       | ratios <= 1.5 %s; list round trips per row written (goal <= 0.05): "
          "generation %ld / %d = %.4f, completion %ld / %d = %.4f %s\n",
          meta(razoes), programa.trocasGerar, programa.linhasGerar, porLinhaGerar,
          programa.trocasCompletar, programa.linhasCompletar, porLinhaCompletar, meta(porLinha));
      if (rtt == 20) {
        const bool gerar = programa.gerar <= 3.0, completar = programa.completar <= 1.0;
        todas = todas && gerar && completar;
        std::printf(
            "       | at 20 ms: GerarLista %.3f s (goal <= 3 s) %s; completion %.3f s "
            "(goal <= 1 s) %s\n",
            programa.gerar, meta(gerar), programa.completar, meta(completar));
      }
    }
    const long memoria = bench::peakMemoryMb();
    std::printf(
        "\nboth servers far away (links sales / list), heavy day, best of %d:\n"
        "%-9s | %-28s | %-28s | %-20s | %-20s\n",
        rodadas, "links", "selection s (sales / list)", "completion s (sales / list)",
        "products s (s / l)", "swap s (s / l)");
    for (const auto& [rttVendas, rttLista] :
         std::vector<std::pair<int, int>>{{0, 0}, {0, 5}, {0, 20}, {1, 1}, {5, 5}, {20, 20}}) {
      Acoes melhor;
      melhor.selecao = 1e9;
      for (int r = 0; r < rodadas; ++r) {
        const Acoes a = medirAcoes(pesado, rttVendas, rttLista);
        if (a.selecao + a.completar < melhor.selecao + melhor.completar) melhor = a;
      }
      std::printf(
          "%2d / %2d ms | %6.3f (%4ld / %4ld)          | %6.3f (%4ld / %4ld)          "
          "| %5.3f (%3ld / %3ld)  | %5.3f (%3ld / %3ld)\n",
          rttVendas, rttLista, melhor.selecao, melhor.vendasSelecao, melhor.listaSelecao,
          melhor.completar, melhor.vendasCompletar, melhor.listaCompletar, melhor.produtos,
          melhor.vendasProdutos, melhor.listaProdutos, melhor.troca, melhor.vendasTroca,
          melhor.listaTroca);
      if (rttVendas == 20 && rttLista == 20) {
        const bool tempos = melhor.selecao <= 2.5 && melhor.completar <= 1.0 &&
                            melhor.produtos <= 0.3 && melhor.troca <= 0.5;
        const bool trocas = melhor.listaSelecao <= 60 && melhor.vendasSelecao <= 40 &&
                            melhor.listaCompletar <= 20 && melhor.vendasCompletar <= 20;
        todas = todas && tempos && trocas;
        std::printf(
            "          | at 20 / 20 ms: selection <= 2.5 s, completion <= 1 s, products <= 0.3 s, "
            "swap <= 0.5 s %s; exchanges per selection <= 60 list / 40 sales, per completion "
            "<= 20 each %s\n",
            meta(tempos), meta(trocas));
      }
    }

    std::printf("\ngenerating four times the work...\n");
    const bench::SalesDay quadruplo = bench::generateSalesDay(4);
    proxy.setRoundTrip(std::chrono::milliseconds(0));
    Medida programa4;
    for (int r = 0; r < rodadas; ++r) medir(quadruplo, proxy, false, programa4);
    const double razao4 = (programa4.gerar + programa4.completar) / (base.gerar + base.completar);
    const bool escala = razao4 <= 4.8, memoriaOk = memoria < 100;
    todas = todas && escala && memoriaOk;
    std::printf(
        "four times the work at 0 ms: GerarLista %.3f s, completion %.3f s: %.2f times "
        "the heavy day (goal <= 4.8) %s\n",
        programa4.gerar, programa4.completar, razao4, meta(escala));
    std::printf("peak memory after the heavy day: %ld MB (goal < 100) %s\n", memoria,
                meta(memoriaOk));
    std::printf("\n%s\n", todas ? "every goal met" : "some goal MISSED");
    return 0;
  } catch (const FbException& e) {
    std::fprintf(stderr, "failed: %s\n", bench::errorText(e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
}
