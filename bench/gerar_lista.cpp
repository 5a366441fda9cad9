// The list generation against the local server, side by side with a floor:
// the same source rows read and the same target rows written directly on the
// client library's OO API with prepared statements, each statement in a
// transaction of its own as the component layer commits them.
//
// Prints the ratios of the speed goals:
//   heavy day (300 sales of the salesperson among 1,200, 8 items each, every
//   client with details and two loans) against the floor, at most 1.3;
//   four times the sales against the heavy day, at most 4.8;
//   peak memory of the process after the heavy day, under 100 MB.
//
// Usage: bench_gerar_lista [trials]   (default 3, one less for four times the
// sales; the best time of each counts)

#include "shared/peak_memory.h"
#include "shared/program_fixture.h"
#include "shared/raw_firebird.h"
#include "shared/raw_statement.h"
#include "shared/timer.h"
#include "workflows/GerarLista.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using namespace Firebird;
using bench::kDispatchDate;
using bench::kListStart;
using bench::kSalesperson;
using bench::RawRow;
using bench::RawValue;

// ---------------------------------------------------------------------------
// The floor: a minimal program on the OO API.

// The list generation of salesperson 1, written directly on the API with the
// same statements, searches and writes.
class Piso {
 public:
  // melhorPiso builds the object before its clock starts, so the cost of setting up the two
  // databases stays out of the floor's time.
  Piso(const db::ConnectionSettings& vendas, const db::ConnectionSettings& lista)
      : vendas_(vendas), lista_(lista) {}

  // The order of the steps matters: step 1 clears the table rows that steps 2 and 4 fill again,
  // step 3 completes the entries of step 2, and steps 4 and 6 work from the list as steps 1 to 3
  // left it. lancamentos and itensListados mirror the keys already in the tables, so duplicates
  // are found in memory without a query per row.
  void executar() {
    const RawValue data = RawValue::ofDate(kDispatchDate);
    const RawValue nao = RawValue::ofText("N");

    // Step 1.
    bench::RawStatement(lista_, "DELETE FROM pendenciascli1").execute();
    {
      // The open entries are the one source of the sale numbers whose items must go, so the items
      // are deleted first. With the entries deleted first, this query would return nothing and the
      // items would stay behind.
      bench::RawStatement abertos(
          lista_, "SELECT * FROM ListaLancamentos1 WHERE datasaida = ? and liberado = ?");
      bench::RawStatement apagarItens(lista_, "DELETE FROM ListaItens1 WHERE numerovenda = ?");
      const int nv = abertos.column("NUMEROVENDA");
      for (const RawRow& l : abertos({data, nao}).rows()) apagarItens({l[nv]}).execute();
      bench::RawStatement(
          lista_, "DELETE FROM ListaLancamentos1 WHERE datasaida = ? and liberado = ?")({data, nao})
          .execute();
    }
    // Filled after the deletion above, so it holds the entries that survived it, such as released
    // ones. A sale whose open entry was just removed is absent and can be inserted afresh in step
    // 2.
    std::unordered_set<std::int64_t> lancamentos;
    {
      bench::RawStatement todos(lista_, "SELECT * FROM ListaLancamentos1 order by numerovenda");
      const int nv = todos.column("NUMEROVENDA");
      for (const RawRow& l : todos.rows()) lancamentos.insert(l[nv].asInteger());
    }
    // An item is known by sale and line number together, since line numbers repeat between sales:
    // (10, 1) and (11, 1) are two items.
    std::set<std::pair<std::int64_t, std::int64_t>> itensListados;
    {
      bench::RawStatement todos(lista_, "SELECT * FROM ListaItens1 order by numerovenda");
      const int nv = todos.column("NUMEROVENDA"), nl = todos.column("NUMEROLANC");
      for (const RawRow& l : todos.rows())
        itensListados.insert({l[nv].asInteger(), l[nl].asInteger()});
    }

    // Step 2.
    {
      bench::RawStatement vendas(
          vendas_,
          "SELECT NumeroCli,NumeroVenda,Nome,DataEmissao,DataSaida,Situacao from vendas "
          "where datasaida = ?");
      bench::RawStatement vendedor(vendas_,
                                   "SELECT * FROM cadvendedoresnuviterra WHERE codvendedor = ?");
      bench::RawStatement vendaVendedor(
          vendas_,
          "SELECT NumeroVenda,Vendedor,Contato FROM vendasvendedor WHERE "
          "numerovenda = ? and vendedor = ?");
      bench::RawStatement incluir(
          lista_,
          "INSERT INTO ListaLancamentos1 (NumeroCli, NumeroVenda, DataEmissao, "
          "DataSaida, Liberado) VALUES (?, ?, ?, ?, ?)");
      const std::vector<RawRow> doDia = vendas({data}).rows();
      const std::vector<RawRow> v = vendedor({RawValue::ofInteger(kSalesperson)}).rows();
      // Without a row for the salesperson the name becomes empty text, and the search below then
      // matches sales whose salesperson is stored as empty.
      const RawValue nome = v.empty() ? RawValue::ofText("") : v[0][vendedor.column("VENDEDOR")];
      const int cli = vendas.column("NUMEROCLI"), nv = vendas.column("NUMEROVENDA"),
                emi = vendas.column("DATAEMISSAO"), sai = vendas.column("DATASAIDA");
      for (const RawRow& venda : doDia) {
        // One search per sale of the day, whoever sold it: with 1,200 sales on the date, 1,200
        // searches run to find the salesperson's 300.
        if (vendaVendedor({venda[nv], nome}).rows().empty()) continue;
        // insert reports false both for a sale that survived step 1 and for one already met in
        // this loop, so a sale number gets at most one new entry.
        if (!lancamentos.insert(venda[nv].asInteger()).second) continue;
        // Written as not released, which is what lets step 1 of a later generation for the same
        // date remove and rebuild the entry.
        incluir({venda[cli], venda[nv], venda[emi], venda[sai], nao}).execute();
      }
    }

    // Step 3.
    {
      bench::RawStatement detalhes(
          vendas_, "SELECT CodCliente,Contato,Observacoes,FormaPagto FROM CadClientesDetNuviTerra");
      std::unordered_map<std::int64_t, RawRow> porCliente;
      // emplace keeps the first row of a client and ignores later ones. Index 0 is CodCliente
      // because the query names its columns in that order; indexes 1 to 3 below rely on the same
      // order.
      for (const RawRow& l : detalhes.rows()) porCliente.emplace(l[0].asInteger(), l);
      // Must run before the entries are read, here and in step 4, so that entries without a
      // dispatch date get neither details nor items.
      bench::RawStatement(lista_, "DELETE FROM ListaLancamentos1 where datasaida is null")
          .execute();
      bench::RawStatement todos(lista_, "SELECT * FROM ListaLancamentos1 order by numerovenda");
      bench::RawStatement editar(
          lista_,
          "UPDATE ListaLancamentos1 SET Contato = ?, Observacoes = ?, FormaPagto = ? "
          "WHERE ID = ?");
      const int id = todos.column("ID"), cli = todos.column("NUMEROCLI");
      for (const RawRow& l : todos.rows()) {
        const auto d = porCliente.find(l[cli].asInteger());
        if (d == porCliente.end()) continue;
        const RawRow& det = d->second;
        // When all three texts are empty no UPDATE is sent, and the entry keeps whatever it held
        // before.
        if (det[1].text.empty() && det[2].text.empty() && det[3].text.empty()) continue;
        // Copied before it is cut, because the row in the map serves every entry of the same
        // client. The cut counts bytes: a text of 300 keeps its first 240.
        RawValue obs = det[2];
        if (obs.text.size() > 240) obs.text.resize(240);
        editar({det[1], obs, det[3], l[id]}).execute();
      }
    }

    // Step 4.
    bench::RawStatement todos(lista_, "SELECT * FROM ListaLancamentos1 order by numerovenda");
    // Read once, after the inserts and deletions of steps 2 and 3, and used by steps 4 and 6. It
    // includes the entries kept from before as well as the new ones, so those are completed too.
    const std::vector<RawRow> entradas = todos.rows();
    const int lnv = todos.column("NUMEROVENDA"), lcli = todos.column("NUMEROCLI");
    {
      bench::RawStatement itens(
          vendas_,
          "SELECT NumeroVenda,NumeroLanc,Emissao,CodGrupo,CodProduto,Descricao,"
          "Quantidade,ValorUnitItem,ValorTotalItem FROM vendasitens WHERE numerovenda = ? "
          "order by numerolanc");
      bench::RawStatement ajuste(
          vendas_, "SELECT * FROM CadProdutosSomaEnt WHERE CodGrupo = ? and CodProduto = ?");
      bench::RawStatement incluir(
          lista_,
          "INSERT INTO ListaItens1 (NumeroVenda, NumeroLanc, Emissao, CodGrupo, "
          "CodProduto, Descricao, Quantidade, ValorUnitItem, ValorTotalItem) VALUES "
          "(?, ?, ?, ?, ?, ?, ?, ?, ?)");
      // The position comes from the prepared statement before it has run, and holds for each
      // execution in the loop.
      const int exibir = ajuste.column("EXIBIRNOAPP");
      for (const RawRow& entrada : entradas) {
        for (const RawRow& item : itens({entrada[lnv]}).rows()) {
          const std::vector<RawRow> a = ajuste({item[3], item[4]}).rows();
          // A product without a settings row is listed. With one, the first row decides, and
          // anything but "S" leaves the item out.
          if (!a.empty() && a[0][exibir].trimmedText() != "S") continue;
          if (!itensListados.insert({item[0].asInteger(), item[1].asInteger()}).second) continue;
          // The fetched row is const, so the description is copied before being cut to 54 bytes;
          // the other values pass through unchanged.
          RawValue descricao = item[5];
          if (descricao.text.size() > 54) descricao.text.resize(54);
          incluir(
              {item[0], item[1], item[2], item[3], item[4], descricao, item[6], item[7], item[8]})
              .execute();
        }
      }
    }

    // Step 6.
    {
      bench::RawStatement entrega(vendas_, "SELECT * FROM CadClientesEnt WHERE CodCliente = ?");
      bench::RawStatement cliente(vendas_, "SELECT * FROM CadClientes WHERE CodCliente = ?");
      bench::RawStatement noDestino(lista_, "SELECT * FROM CadClientesEnt1 WHERE NumeroCli = ?");
      bench::RawStatement incluirCliente(
          lista_,
          "INSERT INTO CadClientesEnt1 (NumeroCli, Nome, CPF_CNPJ, UF, CEP, "
          "Endereco, Numero, Complemento, Bairro, Cidade, DDD1, Fone1, DDD2, "
          "Fone2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      bench::RawStatement editarCliente(
          lista_,
          "UPDATE CadClientesEnt1 SET Nome = ?, CPF_CNPJ = ?, UF = ?, CEP = ?, "
          "Endereco = ?, Numero = ?, Complemento = ?, Bairro = ?, Cidade = ?, "
          "DDD1 = ?, Fone1 = ?, DDD2 = ?, Fone2 = ? WHERE ID = ?");
      bench::RawStatement comodatos(vendas_,
                                    "SELECT * FROM CadClientesComodNuviTerra WHERE CodCliente = ?");
      bench::RawStatement comodatoNoDestino(
          lista_, "SELECT * FROM CadClientesComod1 WHERE NumeroCli = ? and NumLancamento = ?");
      bench::RawStatement incluirComodato(
          lista_,
          "INSERT INTO CadClientesComod1 (NumeroCli, NumLancamento, "
          "Quantidade, Produto, Marca, Voltagem) VALUES (?, ?, ?, ?, ?, ?)");
      bench::RawStatement editarComodato(
          lista_,
          "UPDATE CadClientesComod1 SET NumLancamento = ?, Quantidade = ?, "
          "Produto = ?, Marca = ?, Voltagem = ? WHERE ID = ?");
      // The names follow the order of the placeholders after Nome and CPF_CNPJ in both client
      // statements. Reordering them here without changing the two statements would put values in
      // the wrong columns.
      std::vector<int> colunasEntrega;
      for (const char* c : {"UF", "CEP", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE",
                            "DDD1", "FONE1", "DDD2", "FONE2"})
        colunasEntrega.push_back(entrega.column(c));
      const int cCod = cliente.column("CODCLIENTE"), cNome = cliente.column("NOME"),
                cFantasia = cliente.column("FANTASIA"), cDoc = cliente.column("CPF_CNPJ");
      const int dId = noDestino.column("ID"), kId = comodatoNoDestino.column("ID");
      const int kCod = comodatos.column("CODCLIENTE"), kLanc = comodatos.column("NUMLANCAMENTO"),
                kQtd = comodatos.column("QUANTIDADE"), kProd = comodatos.column("PRODUTO"),
                kMarca = comodatos.column("MARCA"), kVolt = comodatos.column("VOLTAGEM");

      for (const RawRow& entrada : entradas) {
        const std::vector<RawRow> e = entrega({entrada[lcli]}).rows();
        // A client without a delivery row is skipped whole, loans included.
        if (e.empty()) continue;
        const std::vector<RawRow> c = cliente({entrada[lcli]}).rows();
        // at throws when the client has a delivery row but no row in CadClientes; the exception
        // ends the benchmark through the handler in main.
        const RawRow& cli = c.at(0);
        const std::string fantasia = cli[cFantasia].trimmedText();
        // True for an empty name and for one of spaces alone. The trimmed copy serves this test;
        // the value written is the column as it was read.
        const bool fantasiaVazia = fantasia.find_first_not_of(' ') == std::string::npos;
        const RawValue& nome = fantasiaVazia ? cli[cNome] : cli[cFantasia];
        // Collects 13 values: the name, the document and 11 address columns. The UPDATE needs the
        // row's ID as a 14th at the end, the INSERT the client number as a 14th at the front.
        std::vector<RawValue> campos = {nome, cli[cDoc]};
        for (int col : colunasEntrega) campos.push_back(e[0][col]);

        // Asked per entry, not per client. For a client with two sales, the first entry inserts
        // the row and the second finds it here and updates it.
        const std::vector<RawRow> destino = noDestino({cli[cCod]}).rows();
        if (!destino.empty()) {
          campos.push_back(destino[0][dId]);
          editarCliente(campos).execute();
        } else {
          campos.insert(campos.begin(), cli[cCod]);
          incluirCliente(campos).execute();
        }

        for (const RawRow& k : comodatos({entrada[lcli]}).rows()) {
          // A loan is matched by client and NumLancamento together, and the ID found becomes the
          // key of the UPDATE.
          const std::vector<RawRow> d = comodatoNoDestino({k[kCod], k[kLanc]}).rows();
          if (!d.empty())
            editarComodato({k[kLanc], k[kQtd], k[kProd], k[kMarca], k[kVolt], d[0][kId]}).execute();
          else
            incluirComodato({k[kCod], k[kLanc], k[kQtd], k[kProd], k[kMarca], k[kVolt]}).execute();
        }
      }
    }

    // Step 7.
    {
      bench::RawStatement status(
          lista_,
          "SELECT * FROM StatusLista WHERE IdVendedor = ? and DataSaida = ? and "
          "HoraInicio = ?");
      const std::vector<RawRow> s =
          status({RawValue::ofInteger(kSalesperson), data, RawValue::ofTime(kListStart)}).rows();
      // The status is closed on two conditions: a row exists for this salesperson, date and start
      // time, and the list has at least one entry for the date. Otherwise it stays as it was.
      if (!s.empty()) {
        bench::RawStatement daData(lista_, "SELECT * FROM ListaLancamentos1 WHERE datasaida = ?");
        if (!daData({data}).rows().empty()) {
          bench::RawStatement(
              lista_, "UPDATE StatusLista SET HoraFim = ?, ListaFinalizada = ? WHERE ID = ?")(
              {RawValue::ofTime(QTime::currentTime()), RawValue::ofText("S"),
               s[0][status.column("ID")]})
              .execute();
        }
      }
    }
  }

 private:
  // The statements in executar are locals or temporaries, so they are gone before these databases
  // are destroyed.
  bench::RawDatabase vendas_;
  bench::RawDatabase lista_;
};

// What a generation left in the salesperson's tables and its status row.
QStringList conteudo(const db::ConnectionSettings& lista) {
  // Of the status row just the finished flag is read. HoraFim is the clock time of the run and
  // would make the program and the floor differ each time.
  return bench::generatedListRows(lista) +
         bench::rowsOf(lista, "SELECT listafinalizada FROM StatusLista");
}

// The best of `tentativas` runs of the program's generation; the result of
// the last run is left in `resultado`.
double melhorGeracao(const bench::SalesDay& dia, int tentativas, QStringList* resultado = nullptr) {
  double melhor = 1e9;
  for (int t = 0; t < tentativas; ++t) {
    auto lista = bench::newDeliveryList(dia.sales->settings(), false);
    {
      bench::ProgramModules modulos(dia.sales->settings(), lista->settings());
      melhor = std::min(melhor, bench::secondsOf([&] {
                          GerarLista(modulos.bancos(), modulos.estado, bench::kListStart);
                        }));
    }
    if (resultado) *resultado = conteudo(lista->settings());
  }
  return melhor;
}

// The same procedure as melhorGeracao with the floor in the program's place, except that resultado
// is required.
double melhorPiso(const bench::SalesDay& dia, int tentativas, QStringList* resultado) {
  double melhor = 1e9;
  for (int t = 0; t < tentativas; ++t) {
    auto lista = bench::newDeliveryList(dia.sales->settings(), false);
    {
      Piso piso(dia.sales->settings(), lista->settings());
      melhor = std::min(melhor, bench::secondsOf([&] { piso.executar(); }));
    }
    *resultado = conteudo(lista->settings());
  }
  return melhor;
}

}  // namespace

// Returns 0 once the figures are printed, even when a goal is missed, 1 after an exception and 2
// when the two sides wrote different rows.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Line buffering makes the progress lines appear at once even when the output goes to a pipe or
  // a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // Text that is not a number reads as 0 and is raised to 1, so at least one trial runs.
  const int tentativas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  try {
    std::printf("generating the heavy day...\n");
    const bench::SalesDay pesado = bench::generateSalesDay(1);
    const int doVendedor =
        int(pesado.generated.vendasDoVendedor(kSalesperson, kDispatchDate).size());

    QStringList doPrograma, doPiso;
    double programa = 1e9, piso = 1e9;
    // Alternated so that both meet the server in the same state.
    for (int t = 0; t < tentativas; ++t) {
      // One trial per call, so the minimum over all rounds has to be kept here.
      programa = std::min(programa, melhorGeracao(pesado, 1, &doPrograma));
      piso = std::min(piso, melhorPiso(pesado, 1, &doPiso));
    }
    // A peak does not come down again, so it is read before the fourfold day is generated. It
    // covers the whole process so far, including the generated data and the floor's runs.
    const long memoria = bench::peakMemoryMb();
    // Times are worth comparing only if both sides did the same work, so a difference in the rows
    // ends the run before any ratio is printed.
    if (doPrograma != doPiso) {
      std::printf("the floor and the program wrote different rows (%lld against %lld)\n",
                  static_cast<long long>(doPiso.size()), static_cast<long long>(doPrograma.size()));
      bench::printDifferences(doPiso, doPrograma);
      return 2;
    }

    std::printf("generating four times the sales...\n");
    const bench::SalesDay quadruplo = bench::generateSalesDay(4);
    double programa4 = 1e9, piso4 = 1e9;
    // Needed because melhorPiso writes through its pointer unconditionally; these rows are not
    // compared.
    QStringList doPiso4;
    for (int t = 0; t < std::max(1, tentativas - 1); ++t) {
      programa4 = std::min(programa4, melhorGeracao(quadruplo, 1));
      piso4 = std::min(piso4, melhorPiso(quadruplo, 1, &doPiso4));
    }

    std::printf("\nheavy day: %d sales of the salesperson among %lld, %lld rows written\n",
                doVendedor, static_cast<long long>(pesado.generated.vendas.size()),
                static_cast<long long>(doPrograma.size()));
    std::printf("  GerarLista            %8.3f s\n", programa);
    std::printf("  floor (OO API)        %8.3f s\n", piso);
    // With 1.2 s for the program and 1.0 s for the floor this prints 1.20, within the goal.
    std::printf("  ratio                 %8.2f   (goal <= 1.30)\n", programa / piso);
    std::printf("four times the sales:\n");
    std::printf("  GerarLista            %8.3f s\n", programa4);
    // Four times the sales at a constant cost per sale would give 4.00, so the goal leaves a fifth
    // on top for costs that grow faster.
    std::printf("  ratio to heavy day    %8.2f   (goal <= 4.80)\n", programa4 / programa);
    // The per-entry searches of the unindexed client and loan tables grow
    // with the list in any implementation; the floor shows how much.
    std::printf("  floor (OO API)        %8.3f s, %.2f times its heavy day\n", piso4, piso4 / piso);
    std::printf("peak memory after the heavy day: %ld MB (goal < 100)\n", memoria);
    return 0;
  } catch (const FbException& e) {
    // FbException does not derive from std::exception, so the handler below would not catch it.
    std::fprintf(stderr, "failed: %s\n", bench::errorText(e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
}
