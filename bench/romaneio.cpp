// The loading sheet of a heavy day (300 clients, 2,171 items) with the
// delivery-list server far away: the list connection, and so the salesperson
// lock's, goes through the tests' proxy, which adds a round-trip time and
// counts the request/response exchanges. The list is generated once, locally,
// from the benchmarks' heavy day, and its items topped up to 2,171 by
// repeating some of them; the lock's connection is open already, as the
// salesperson's selection left it. Then, at 0, 1, 5 and 20 ms, the program reads the sheet
// (MontarRomaneio: the lock, the five list tables and the sales lines) and saves its PDF
// (SalvarRomaneio). Side by side, the floor of the read on Firebird's own
// interfaces: the same five list statements in one transaction, no lock,
// and the lines of the sheet's sales read from the (local) sales server in
// one request, as the sheet reads them to find those the list leaves out.
//
// Goals: the sheet (read and PDF) within 2 s at 20 ms; the read, but for the
// salesperson lock (timed alone), at most 1.5 times the floor at every
// round-trip time.
//
// Usage: bench_romaneio [runs]   (default 3; the best run counts)

#include "workflows/Romaneio.h"
#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "db/salesperson_lock.h"
#include "firebird_access/query.h"
#include "platform/fixed_paths.h"
#include "platform/services.h"
#include "shared/program_fixture.h"
#include "shared/raw_firebird.h"
#include "shared/raw_statement.h"
#include "shared/timer.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "ui/romaneio_file.h"
#include "workflows/GerarLista.h"

#include <firebird/Interface.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using bench::kDispatchDate;
using bench::kSalesperson;

constexpr int kItens = 2171;

db::ConnectionSettings peloProxy(db::ConnectionSettings s, const TcpProxy& proxy) {
  s.port = proxy.port();
  return s;
}

// The floor: the rows the sheet is made of, read in one transaction of the
// list, and the lines of its sales in one request of the sales side.
std::size_t pisoLeitura(bench::RawDatabase& lista, bench::RawDatabase& vendas) {
  const std::string n = std::to_string(kSalesperson);
  Firebird::ITransaction* tra = lista.startTransaction();
  std::size_t linhas = 0;
  const std::vector<bench::RawRow> lancamentos =
      bench::RawStatement(lista, tra,
                          "SELECT numerocli, numerovenda, liberado, formapagto, contato, "
                          "observacoes FROM listalancamentos" +
                              n + " WHERE datasaida = ?")({bench::RawValue::ofDate(kDispatchDate)})
          .rows(tra);
  linhas += lancamentos.size();
  for (const std::string& sql :
       {"SELECT numerocli, nome, endereco, numero, complemento, bairro, cidade, uf, ddd1, fone1, "
        "ramal1 FROM cadclientesent" +
            n,
        "SELECT numerovenda, numerolanc, codgrupo, codproduto, descricao, quantidade, "
        "valorunititem, "
        "valortotalitem "
        "FROM listaitens" +
            n,
        "SELECT numerocli, produto, marca, quantidade FROM cadclientescomod" + n})
    linhas += bench::RawStatement(lista, tra, sql).rows(tra).size();
  // What the sheet adds for the driver and the loader: the published
  // invoices (the entries' details and the items' lines come with the reads
  // above).
  linhas += bench::RawStatement(lista, tra, "SELECT * FROM pendenciascli" + n).rows(tra).size();
  tra->commit(&lista.status());
  std::string numeros;
  for (const bench::RawRow& lancamento : lancamentos) {
    if (!numeros.empty()) numeros += ',';
    numeros += std::to_string(lancamento[1].asInteger());
  }
  if (!numeros.empty()) {
    linhas +=
        bench::RawStatement(vendas,
                            "SELECT numerovenda, numerolanc, codgrupo, codproduto, descricao, "
                            "quantidade, valorunititem, valortotalitem FROM vendasitens "
                            "WHERE numerovenda IN (" +
                                numeros + ") ORDER BY numerovenda, numerolanc")
            .rows()
            .size();
  }
  return linhas;
}

struct Medida {
  double leitura = 1e9, pdf = 1e9, piso = 1e9, trava = 1e9;
  long trocasLeitura = 0, trocasPiso = 0;
};

const char* meta(bool cumprida) {
  return cumprida ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // the PDF's fonts
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  try {
    std::printf("generating the heavy day and its list...\n");
    const bench::SalesDay pesado = bench::generateSalesDay(1);
    auto lista = bench::newDeliveryList(pesado.sales->settings(), true);
    {
      bench::ProgramModules modulos(pesado.sales->settings(), lista->settings());
      modulos.vendas.conexao.connect();
      modulos.lista.conexao.connect();
      GerarLista(modulos.bancos(), modulos.estado, bench::kListStart);
      db::Query q(modulos.lista.conexao);
      q.setSql({"SELECT COUNT(*) FROM ListaItens1"});
      q.open();
      const int faltam = kItens - q.field(0).asInt();
      q.setSql(
          {"INSERT INTO ListaItens1 (numerovenda, numerolanc, codgrupo, codproduto, descricao,",
           "quantidade, valorunititem, valortotalitem, excluido)",
           "SELECT FIRST " + QString::number(std::max(0, faltam)),
           "numerovenda, numerolanc + 100, codgrupo, codproduto, descricao, quantidade,",
           "valorunititem, valortotalitem, excluido FROM ListaItens1 ORDER BY id"});
      q.execute();
    }

    TcpProxy proxy("127.0.0.1", testsupport::server().port);
    const db::ConnectionSettings remota = peloProxy(lista->settings(), proxy);
    bool todas = true;
    std::printf("\n%-6s | %-26s | %-9s | %-26s | %s\n", "RTT", "read (exchanges)", "PDF",
                "floor read (exchanges)", "sheet");
    for (int rtt : {0, 1, 5, 20}) {
      proxy.setRoundTrip(std::chrono::milliseconds(rtt));
      Medida m;
      Romaneio romaneio;
      QString arquivo;
      for (int r = 0; r < rodadas; ++r) {
        {
          bench::ProgramModules modulos(pesado.sales->settings(), remota);
          modulos.lista.conexao.connect();
          SalespersonLock(kSalesperson, modulos.lista).release();
          m.trava = std::min(m.trava, bench::secondsOf([&] {
                               SalespersonLock(kSalesperson, modulos.lista).release();
                             }));
          proxy.resetExchanges();
          const double leitura = bench::secondsOf(
              [&] { romaneio = MontarRomaneio(modulos.bancos(), modulos.estado, "VENDEDOR 1"); });
          const long trocas = proxy.exchanges();
          if (leitura < m.leitura) {
            m.leitura = leitura;
            m.trocasLeitura = trocas;
          }
        }
        m.pdf = std::min(m.pdf, bench::secondsOf([&] { arquivo = SalvarRomaneio(romaneio); }));
        bench::RawDatabase piso(remota);
        bench::RawDatabase pisoVendas(pesado.sales->settings());
        proxy.resetExchanges();
        const double tempoPiso = bench::secondsOf([&] { pisoLeitura(piso, pisoVendas); });
        if (tempoPiso < m.piso) {
          m.piso = tempoPiso;
          m.trocasPiso = proxy.exchanges();
        }
      }
      int itens = 0;
      for (const ClienteRomaneio& c : romaneio.clientes)
        for (const VendaRomaneio& v : c.vendas) itens += int(v.itens.size());
      std::printf(
          "%3d ms | %6.3f s (%4ld exchanges) | %6.3f s | %6.3f s (%4ld exchanges) | %lld "
          "clients, %d sales, %d items, %lld products, %lld KB\n",
          rtt, m.leitura, m.trocasLeitura, m.pdf, m.piso, m.trocasPiso,
          static_cast<long long>(romaneio.clientes.size()), romaneio.quantidadeVendas(), itens,
          static_cast<long long>(romaneio.produtos.size()),
          static_cast<long long>(QFileInfo(arquivo).size() / 1024));
      // The lock (its row changed and committed, then released) comes on
      // top of the read: the floor takes none.
      const double semTrava = m.leitura - m.trava;
      const bool razao = semTrava <= 1.5 * m.piso;
      todas = todas && razao;
      std::printf(
          "       | the lock alone %.3f s; read without it / floor = %.2fx (goal <= 1.5) %s\n",
          m.trava, semTrava / m.piso, meta(razao));
      if (rtt == 20) {
        const double folha = m.leitura + m.pdf;
        const bool dentro = folha <= 2.0;
        todas = todas && dentro;
        std::printf("       | at 20 ms: the sheet in %.3f s (goal <= 2 s) %s\n", folha,
                    meta(dentro));
      }
    }
    std::printf("\n%s\n", todas ? "every goal met" : "some goal MISSED");
    return 0;
  } catch (const Firebird::FbException& e) {
    std::fprintf(stderr, "failed: %s\n", bench::errorText(e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
}
