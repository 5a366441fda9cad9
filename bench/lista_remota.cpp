// The desk's actions against servers far away, side by side in the same run
// with a floor written on Firebird's own interfaces that leaves the same
// rows; the rows each side leaves (and the clients and products each reads)
// are compared row by row. The links go through the tests' proxy, which adds
// a round-trip time and counts the request/response exchanges of each side.
//
// First the list generation and the loading completion with the list server
// alone far away, against a floor that asks the sales side per row: the list
// read once per table and written packed, one EXECUTE BLOCK per kind of row
// (shared/raw_blocks.h), in one transaction. Goals at 0, 1, 5 and 20 ms: GerarLista (heavy day) and
// the completion (300 clients, two open invoices each) at most 1.5 times the floor; GerarLista at
// most 3 s and the completion at most 1 s at 20 ms; at most 0.05 list round trips per row written.
//
// Then every operator action with both servers far away (sales / list at
// 0/0, 0/5, 0/20, 1/1, 5/5 and 20/20 ms): the whole selection
// (PrepararListaVendedor, lock to clients list), a client's products
// (LerProdutosVenda), the swap of one sale (TrocarVendedor) and the
// completion (CompletarCarregamento), each against its floor: the lock row
// taken and let go as the program's lock does, on a connection of its own
// kept open; the salesperson's tables checked in one catalog read; the sales
// side read in sets (the day's sales, then the clients' details, the clients
// with their addresses, their loans and the item lines with their products'
// settings, one request each); the list tables read once, in one request,
// and written in the blocks; every client's open invoices in one selectable
// EXECUTE BLOCK, their item sums in one GROUP BY. Goals: each action at most
// 1.5 times its floor at every pair; at 20/20 ms the selection at most 2.5 s,
// the completion 1 s, the products 0.3 s and the swap 0.5 s; at most 60
// list and 40 sales exchanges per selection and 20 of each per completion,
// or 1.2 times the floor's own count where the floor needs more.
//
// Start-up: both connections opened and the salespeople read, which the
// window needs before it shows both salespeople lists, at 20/20 ms: at most
// 1 s. Ten times the heavy day (3,000 sales): the selection and the
// completion at 0/0 and at 20/20 ms at most 12 times the heavy day's at the
// same round-trip times; peak memory under 100 MB after the heavy day, and at
// most 150 MB while the program works on ten times it (in a process of its
// own, the peak started over once that day is generated, which is the
// benchmark's, not the program's).
//
// Usage: bench_lista_remota [runs]   (default 2; the best run counts)

#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "db/salesperson_lock.h"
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
#include "workflows/ListaVendedores.h"
#include "workflows/ProdutosCliente.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/TrocaVendedor.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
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

const std::vector<std::string> kColunasPendencia = {"NumeroVenda", "NumeroCli", "DataEmissao",
                                                    "QtdeItens",   "ValorFat",  "ValorPagto",
                                                    "Saldo",       "NumeroFat"};

// The completion's writes: the queue rows in blocks, committed on the sales
// side, then the release and the pending rows, committed on the list side.
void publicarNoPiso(bench::RawDatabase& vendas, ITransaction* tv, bench::RawDatabase& lista,
                    ITransaction* tl, const std::vector<std::vector<RawValue>>& pendencias) {
  const std::string n = std::to_string(kSalesperson);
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
    for (const auto& p : pendencias) blocos.inserir("PendenciasCli" + n, kColunasPendencia, p);
  }
  tl->commit(&lista.status());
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
  publicarNoPiso(vendas, tv, lista, tl, pendencias);
}

// ---------------------------------------------------------------------------
// The floor of every operator action with both servers far away: what the
// action has to do on each side, in the fewest requests Firebird 3 allows
// for it. The sales side is read in sets (one request per kind of row for
// the whole list), each list table is read once, and the list's writes go
// in the floor's blocks, one transaction on each side.

// A statement whose one result row, if any, comes back with its execution
// (an UPDATE ... RETURNING): one exchange, where a cursor takes two.
// Prepared once, run many times.
class Singular {
 public:
  Singular(bench::RawDatabase& banco, ITransaction* tra, const std::string& sql) : banco_(banco) {
    ThrowStatusWrapper& st = banco.status();
    stmt_ = banco.attachment()->prepare(&st, tra, 0, sql.c_str(), SQL_DIALECT_V6,
                                        IStatement::PREPARE_PREFETCH_METADATA);
    in_ = stmt_->getInputMetadata(&st);
    out_ = stmt_->getOutputMetadata(&st);
    entradas_ = bench::columnsOf(st, in_);
    saidas_ = bench::columnsOf(st, out_);
    bufIn_.resize(in_->getMessageLength(&st));
    bufOut_.resize(out_->getMessageLength(&st));
  }
  ~Singular() {
    in_->release();
    out_->release();
    stmt_->free(&banco_.status());
  }
  Singular(const Singular&) = delete;
  Singular& operator=(const Singular&) = delete;

  RawRow operator()(ITransaction* tra, const std::vector<RawValue>& valores) {
    for (std::size_t i = 0; i < valores.size(); ++i)
      bench::writeValue(entradas_.at(i), bufIn_.data(), valores[i]);
    const bool comSaida = !saidas_.empty();
    stmt_->execute(&banco_.status(), tra, in_, bufIn_.data(), comSaida ? out_ : nullptr,
                   comSaida ? bufOut_.data() : nullptr);
    RawRow linha;
    for (const bench::RawColumn& c : saidas_) linha.push_back(bench::readValue(c, bufOut_.data()));
    return linha;
  }

 private:
  bench::RawDatabase& banco_;
  IStatement* stmt_;
  IMessageMetadata* in_;
  IMessageMetadata* out_;
  std::vector<bench::RawColumn> entradas_, saidas_;
  std::vector<unsigned char> bufIn_, bufOut_;
};

// The salesperson lock as the program's takes it: the row taken in one
// statement that names the holder, and let go in another, each committed
// at once, on a connection of its own that stays open between actions with
// both statements prepared, as a desk keeps them.
class PisoTrava {
 public:
  explicit PisoTrava(const db::ConnectionSettings& lista)
      : banco_(lista),
        preparo_(banco_.startTransaction()),
        tomar_(banco_, preparo_,
               "UPDATE TravaVendedor SET DONO = ?, ANEXO = CURRENT_CONNECTION, ANEXOBATIDA = NULL, "
               "MESA = COALESCE((SELECT MON$REMOTE_HOST FROM MON$ATTACHMENTS WHERE "
               "MON$ATTACHMENT_ID = CURRENT_CONNECTION), ?), PROCESSO = (SELECT MON$REMOTE_PID "
               "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION), "
               "DESDE = CURRENT_TIMESTAMP, VIVOEM = CURRENT_TIMESTAMP "
               "WHERE IDVENDEDOR = ? AND DONO IS NULL RETURNING IDVENDEDOR, RECRIADAEM"),
        soltar_(banco_, preparo_,
                "UPDATE TravaVendedor SET DONO = NULL, ANEXO = NULL, ANEXOBATIDA = NULL, "
                "VIVOEM = NULL WHERE IDVENDEDOR = ? AND DONO = ?") {
    preparo_->commit(&banco_.status());
  }

  void tomar() {
    ITransaction* t = banco_.startTransaction();
    const RawRow linha = tomar_(
        t, {RawValue::ofText(dono_), RawValue::ofText("piso"), RawValue::ofInteger(kSalesperson)});
    t->commit(&banco_.status());
    if (linha.at(0).isNull()) throw std::runtime_error("the floor found the salesperson taken");
  }

  void soltar() {
    ITransaction* t = banco_.startTransaction();
    soltar_(t, {RawValue::ofInteger(kSalesperson), RawValue::ofText(dono_)});
    t->commit(&banco_.status());
  }

 private:
  bench::RawDatabase banco_;
  ITransaction* preparo_;
  Singular tomar_, soltar_;
  const std::string dono_ = "floor-of-the-benchmark";
};

// Numbers sent as the parameters of an IN list: Firebird takes 1,500 at most.
constexpr std::size_t kNumerosPorLista = 1500;

// The rows of `antes` + "(?, ..., ?)" + `depois` for all of `numeros`, a list
// of parameters per 1,500 numbers, one piece's rows after the other's.
std::vector<RawRow> emLista(bench::RawDatabase& banco, ITransaction* tra, const std::string& antes,
                            const std::string& depois, const std::vector<std::int64_t>& numeros) {
  std::vector<RawRow> linhas;
  for (std::size_t i = 0; i < numeros.size(); i += kNumerosPorLista) {
    std::vector<RawValue> parte;
    std::string marcas;
    for (std::size_t k = i; k < std::min(numeros.size(), i + kNumerosPorLista); ++k) {
      marcas += marcas.empty() ? "?" : ", ?";
      parte.push_back(RawValue::ofInteger(numeros[k]));
    }
    std::vector<RawRow> r =
        bench::RawStatement(banco, tra, antes + "(" + marcas + ")" + depois)(parte).rows(tra);
    linhas.insert(linhas.end(), std::make_move_iterator(r.begin()),
                  std::make_move_iterator(r.end()));
  }
  return linhas;
}

// Every client's open invoices, client after client in the order given and
// each client's in the procedure's order: a procedure cannot be called for
// an IN list, so one selectable EXECUTE BLOCK walks the clients, sent as one
// text of numbers, 2,000 per request.
std::vector<RawRow> titulosDosClientes(bench::RawDatabase& vendas, ITransaction* tv,
                                       const std::vector<std::int64_t>& clientes) {
  const std::string sql =
      "EXECUTE BLOCK (lista VARCHAR(24000) CHARACTER SET ASCII = ?) RETURNS (NumeroVenda INTEGER, "
      "NumeroCli INTEGER, Emissao DATE, NumeroFat VARCHAR(24), ValorFat NUMERIC(15,2), "
      "ValorPagto NUMERIC(15,2)) AS DECLARE i INTEGER = 1; DECLARE f INTEGER; DECLARE c INTEGER; "
      "BEGIN WHILE (i <= CHAR_LENGTH(lista)) DO BEGIN f = POSITION(',', lista, i); "
      "IF (f = 0) THEN f = CHAR_LENGTH(lista) + 1; "
      "c = CAST(SUBSTRING(lista FROM i FOR f - i) AS INTEGER); i = f + 1; "
      "FOR SELECT NumeroVenda, NumeroCli, Emissao, NumeroFat, ValorFat, ValorPagto FROM "
      "SP_TITULOS_PENDENTES_CLIENTE(:c) ORDER BY VencimentoFat, NumeroVenda INTO :NumeroVenda, "
      ":NumeroCli, :Emissao, :NumeroFat, :ValorFat, :ValorPagto DO SUSPEND; END END";
  std::vector<RawRow> linhas;
  for (std::size_t i = 0; i < clientes.size(); i += 2000) {
    std::string lista;
    for (std::size_t k = i; k < std::min(clientes.size(), i + 2000); ++k) {
      if (!lista.empty()) lista += ',';
      lista += std::to_string(clientes[k]);
    }
    std::vector<RawRow> r =
        bench::RawStatement(vendas, tv, sql)({RawValue::ofText(lista)}).rows(tv);
    linhas.insert(linhas.end(), std::make_move_iterator(r.begin()),
                  std::make_move_iterator(r.end()));
  }
  return linhas;
}

// The pending rows of `clientes`' open invoices whose sales `registradas`
// does not hold yet (the first invoice of a sale), with their item sums from
// one GROUP BY: the rows of PendenciasCli, in its columns' order.
std::vector<std::vector<RawValue>> pendenciasNovas(bench::RawDatabase& vendas, ITransaction* tv,
                                                   const std::vector<std::int64_t>& clientes,
                                                   std::set<std::int64_t>& registradas) {
  std::vector<RawRow> novos;
  for (RawRow& t : titulosDosClientes(vendas, tv, clientes))
    if (registradas.insert(t[0].asInteger()).second) novos.push_back(std::move(t));
  std::vector<std::int64_t> vendasNovas;
  for (const RawRow& t : novos) vendasNovas.push_back(t[0].asInteger());
  std::map<std::int64_t, RawValue> somas;
  for (const RawRow& s :
       emLista(vendas, tv,
               "SELECT NumeroVenda, COALESCE(SUM(Quantidade), 0) FROM VendasItens "
               "WHERE NumeroVenda IN ",
               " GROUP BY NumeroVenda", vendasNovas))
    somas.emplace(s[0].asInteger(), s[1]);
  std::vector<std::vector<RawValue>> pendencias;
  for (const RawRow& t : novos) {
    const auto soma = somas.find(t[0].asInteger());
    const double fat = t[4].asReal(), pago = t[5].asReal();
    pendencias.push_back({t[0], t[1], t[2],
                          soma != somas.end() ? soma->second : RawValue::ofReal(0),
                          RawValue::ofReal(duasCasas(fat)), RawValue::ofReal(duasCasas(pago)),
                          RawValue::ofReal(duasCasas(std::abs(fat - pago))), t[3]});
  }
  return pendencias;
}

// The clients still to be served, as the clients list shows them.
QStringList clientesAServir(bench::RawDatabase& lista, ITransaction* tl) {
  const std::string n = std::to_string(kSalesperson);
  const std::string doCliente = "FROM CadClientesEnt" + n + " c WHERE c.numerocli = l.numerocli";
  QStringList itens;
  for (const RawRow& l :
       bench::RawStatement(lista, tl,
                           "SELECT l.numerovenda, l.liberado, (SELECT FIRST 1 c.numerocli " +
                               doCliente + "), (SELECT FIRST 1 c.nome " + doCliente +
                               ") FROM ListaLancamentos" + n +
                               " l WHERE l.datasaida = ?")({RawValue::ofDate(kDispatchDate)})
           .rows(tl)) {
    if (l[1].trimmedText() == "S") continue;
    const QString texto = l[2].isNull() ? QStringLiteral(" - ")
                                        : QString::number(l[2].asInteger()) + " - " +
                                              QString::fromLatin1(l[3].text.c_str());
    itens << texto + "|" + QString::number(l[0].asInteger());
  }
  return itens;
}

// The whole selection of salesperson 1: the lock, the salesperson's tables
// checked in one catalog read, the status row opened, what is not released
// removed, the sales side read in five sets, the list read once and written
// in blocks, the status closed, the clients list read, the lock let go.
QStringList pisoSelecao(bench::RawDatabase& vendas, bench::RawDatabase& lista, PisoTrava& trava) {
  trava.tomar();
  const std::string n = std::to_string(kSalesperson);
  const std::string lanc = "ListaLancamentos" + n, itens = "ListaItens" + n,
                    clientes = "CadClientesEnt" + n, comodatos = "CadClientesComod" + n,
                    pendencias = "PendenciasCli" + n;
  const RawValue data = RawValue::ofDate(kDispatchDate);
  ITransaction* tl = lista.startTransaction();
  ITransaction* tv = vendas.startTransaction();

  // The five tables, each with its trigger, and the columns the completion
  // added to the pending rows.
  {
    std::vector<RawValue> nomes;
    for (const std::string& t : {lanc, itens, clientes, comodatos, pendencias}) {
      std::string maiusculo = t;
      std::transform(maiusculo.begin(), maiusculo.end(), maiusculo.begin(), ::toupper);
      nomes.push_back(RawValue::ofText(maiusculo));
    }
    std::vector<RawValue> parametros = nomes;
    parametros.insert(parametros.end(), nomes.begin(), nomes.end());
    std::set<std::string> tabelas, gatilhos, colunasPendencia;
    for (const RawRow& l :
         bench::RawStatement(
             lista, tl,
             "SELECT 0, TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
             "WHERE RDB$RELATION_NAME IN (?, ?, ?, ?, ?) UNION ALL SELECT 1, "
             "TRIM(RDB$RELATION_NAME), TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE "
             "RDB$RELATION_NAME IN (?, ?, ?, ?, ?)")(parametros)
             .rows(tl)) {
      (l[0].asInteger() == 0 ? tabelas : gatilhos).insert(l[1].text);
      if (l[1].text == nomes[4].text) colunasPendencia.insert(l[2].text);
    }
    if (tabelas.size() != 5 || gatilhos.size() != 5 || !colunasPendencia.count("FOTO") ||
        !colunasPendencia.count("NUMEROFAT"))
      throw std::runtime_error("the floor found the salesperson's tables incomplete");
  }

  // The status row opened; a list of another date emptied; what is not
  // released for the date removed with its items, and the pending rows.
  const std::int64_t status =
      bench::RawStatement(
          lista, tl,
          "EXECUTE BLOCK (v TYPE OF COLUMN StatusLista.IdVendedor = ?, d TYPE OF COLUMN "
          "StatusLista.DataSaida = ?, h TYPE OF COLUMN StatusLista.HoraInicio = ?) RETURNS "
          "(id TYPE OF COLUMN StatusLista.ID) AS DECLARE nv INTEGER; BEGIN "
          "DELETE FROM StatusLista WHERE IdVendedor = :v AND DataSaida = :d; "
          "IF (EXISTS (SELECT 1 FROM " +
              lanc +
              " WHERE datasaida <> :d)) THEN BEGIN "
              "DELETE FROM " +
              lanc + "; DELETE FROM " + itens +
              "; END "
              "INSERT INTO StatusLista (IdVendedor, DataSaida, HoraInicio, ListaFinalizada) "
              "VALUES (:v, :d, :h, 'N') RETURNING ID INTO :id; "
              "DELETE FROM " +
              pendencias +
              "; "
              "FOR SELECT numerovenda FROM " +
              lanc +
              " WHERE datasaida = :d AND liberado = 'N' "
              "INTO :nv DO DELETE FROM " +
              itens +
              " WHERE numerovenda = :nv; "
              "DELETE FROM " +
              lanc +
              " WHERE (datasaida = :d AND liberado = 'N') OR "
              "datasaida IS NULL; SUSPEND; END")(
          {RawValue::ofInteger(kSalesperson), data, RawValue::ofTime(QTime::currentTime())})
          .rows(tl)
          .at(0)
          .at(0)
          .asInteger();

  // What the list holds now, its four tables in one read.
  struct Lancamento {
    RawValue id;
    std::int64_t cliente;
    bool liberado;
  };
  std::map<std::int64_t, Lancamento> lancamentos;  // by sale
  std::set<std::pair<std::int64_t, std::int64_t>> itensListados;
  std::map<std::int64_t, RawValue> clientesNaLista;
  std::map<std::pair<std::int64_t, std::int64_t>, RawValue> comodatosNaLista;
  for (const RawRow& l :
       bench::RawStatement(lista, tl,
                           "SELECT 1, ID, NumeroVenda, NumeroCli, Liberado FROM " + lanc +
                               " UNION ALL SELECT 2, 0, NumeroVenda, NumeroLanc, '' FROM " + itens +
                               " UNION ALL SELECT 3, ID, NumeroCli, 0, '' FROM " + clientes +
                               " UNION ALL SELECT 4, ID, NumeroCli, NumLancamento, '' FROM " +
                               comodatos)
           .rows(tl)) {
    switch (l[0].asInteger()) {
      case 1:
        lancamentos.emplace(l[2].asInteger(),
                            Lancamento{l[1], l[3].asInteger(), l[4].trimmedText() == "S"});
        break;
      case 2:
        itensListados.insert({l[2].asInteger(), l[3].asInteger()});
        break;
      case 3:
        clientesNaLista.emplace(l[2].asInteger(), l[1]);
        break;
      default:
        comodatosNaLista.emplace(std::pair{l[2].asInteger(), l[3].asInteger()}, l[1]);
    }
  }

  // The sales side: the salesperson's sales of the date, then the entries'
  // client details, clients with their addresses, loans and item lines.
  std::map<std::int64_t, RawRow> novas;  // by sale
  for (RawRow& v :
       bench::RawStatement(
           vendas, tv,
           "SELECT v.NumeroCli, v.NumeroVenda, v.DataEmissao, v.DataSaida FROM vendas v "
           "WHERE v.datasaida = ? AND EXISTS (SELECT 1 FROM vendasvendedor vv WHERE "
           "vv.numerovenda = v.numerovenda AND vv.vendedor = COALESCE((SELECT FIRST 1 "
           "c.Vendedor FROM cadvendedoresnuviterra c WHERE c.codvendedor = ?), ''))")(
           {data, RawValue::ofInteger(kSalesperson)})
           .rows(tv)) {
    const std::int64_t venda = v[1].asInteger();
    if (!lancamentos.count(venda)) novas.emplace(venda, std::move(v));
  }
  std::vector<std::int64_t> vendasDaLista, clientesDaLista;
  {
    std::map<std::int64_t, std::int64_t> clientePorVenda;
    for (const auto& [venda, l] : lancamentos) clientePorVenda[venda] = l.cliente;
    for (const auto& [venda, v] : novas) clientePorVenda[venda] = v[0].asInteger();
    std::set<std::int64_t> vistos;
    for (const auto& [venda, cliente] : clientePorVenda) {
      vendasDaLista.push_back(venda);
      if (vistos.insert(cliente).second) clientesDaLista.push_back(cliente);
    }
  }
  std::map<std::int64_t, RawRow> detalhes, cadastros;
  for (RawRow& d : emLista(vendas, tv,
                           "SELECT CodCliente, Contato, Observacoes, FormaPagto FROM "
                           "CadClientesDetNuviTerra WHERE CodCliente IN ",
                           "", clientesDaLista))
    detalhes.emplace(d[0].asInteger(), std::move(d));
  for (RawRow& c : emLista(vendas, tv,
                           "SELECT e.CodCliente, c.Nome, c.Fantasia, c.CPF_CNPJ, e.UF, e.CEP, "
                           "e.Endereco, e.Numero, e.Complemento, e.Bairro, e.Cidade, e.DDD1, "
                           "e.Fone1, e.DDD2, e.Fone2 FROM CadClientesEnt e LEFT JOIN CadClientes "
                           "c ON c.CodCliente = e.CodCliente WHERE e.CodCliente IN ",
                           "", clientesDaLista))
    cadastros.emplace(c[0].asInteger(), std::move(c));
  std::map<std::int64_t, std::vector<RawRow>> emprestimos;
  for (RawRow& k : emLista(vendas, tv,
                           "SELECT CodCliente, NumLancamento, Quantidade, Produto, Marca, Voltagem "
                           "FROM CadClientesComodNuviTerra WHERE CodCliente IN ",
                           "", clientesDaLista))
    emprestimos[k[0].asInteger()].push_back(std::move(k));
  std::vector<RawRow> linhasDeItem = emLista(
      vendas, tv,
      "SELECT i.NumeroVenda, i.NumeroLanc, i.Emissao, i.CodGrupo, i.CodProduto, i.Descricao, "
      "i.Quantidade, i.ValorUnitItem, i.ValorTotalItem, (SELECT FIRST 1 a.ExibirNoApp FROM "
      "CadProdutosSomaEnt a WHERE a.CodGrupo = i.CodGrupo AND a.CodProduto = i.CodProduto), "
      "IIF(EXISTS (SELECT 1 FROM CadProdutosSomaEnt a WHERE a.CodGrupo = i.CodGrupo AND "
      "a.CodProduto = i.CodProduto), 1, 0) FROM vendasitens i WHERE i.numerovenda IN ",
      " ORDER BY i.numerovenda, i.numerolanc", vendasDaLista);

  // The pending rows of the released entries' clients are published again.
  std::vector<std::int64_t> clientesLiberados;
  for (const auto& [venda, l] : lancamentos)
    if (l.liberado) clientesLiberados.push_back(l.cliente);
  std::set<std::int64_t> registradas;
  const std::vector<std::vector<RawValue>> republicadas =
      clientesLiberados.empty() ? std::vector<std::vector<RawValue>>{}
                                : pendenciasNovas(vendas, tv, clientesLiberados, registradas);

  // The list's writes.
  {
    Blocos blocos(lista, tl);
    for (const auto& p : republicadas) blocos.inserir(pendencias, kColunasPendencia, p);
    auto comDetalhes = [&](std::int64_t cliente) -> const RawRow* {
      const auto d = detalhes.find(cliente);
      if (d == detalhes.end()) return nullptr;
      const RawRow& det = d->second;
      if (det[1].text.empty() && det[2].text.empty() && det[3].text.empty()) return nullptr;
      return &det;
    };
    auto valoresDosDetalhes = [](const RawRow& det) {
      RawValue obs = det[2];
      if (obs.text.size() > 240) obs.text.resize(240);
      return std::vector<RawValue>{det[1], obs, det[3]};
    };
    const std::vector<std::string> colunasDetalhe = {"Contato", "Observacoes", "FormaPagto"};
    for (const auto& [venda, l] : lancamentos) {
      if (const RawRow* det = comDetalhes(l.cliente))
        blocos.atualizar(lanc, colunasDetalhe, valoresDosDetalhes(*det), l.id);
    }
    for (const auto& [venda, v] : novas) {
      std::vector<std::string> colunas = {"NumeroCli", "NumeroVenda", "DataEmissao", "DataSaida",
                                          "Liberado"};
      std::vector<RawValue> valores = {v[0], v[1], v[2], v[3], RawValue::ofText("N")};
      if (const RawRow* det = comDetalhes(v[0].asInteger())) {
        colunas.insert(colunas.end(), colunasDetalhe.begin(), colunasDetalhe.end());
        const std::vector<RawValue> d = valoresDosDetalhes(*det);
        valores.insert(valores.end(), d.begin(), d.end());
      }
      blocos.inserir(lanc, colunas, valores);
    }
    for (RawRow& item : linhasDeItem) {
      if (item[10].asInteger() != 0 && item[9].trimmedText() != "S") continue;
      if (!itensListados.insert({item[0].asInteger(), item[1].asInteger()}).second) continue;
      if (item[5].text.size() > 54) item[5].text.resize(54);
      item.resize(9);
      blocos.inserir(itens,
                     {"NumeroVenda", "NumeroLanc", "Emissao", "CodGrupo", "CodProduto", "Descricao",
                      "Quantidade", "ValorUnitItem", "ValorTotalItem"},
                     item);
    }
    const std::vector<std::string> colunasCliente = {
        "Nome",   "CPF_CNPJ", "UF",   "CEP",   "Endereco", "Numero", "Complemento",
        "Bairro", "Cidade",   "DDD1", "Fone1", "DDD2",     "Fone2"};
    const std::vector<std::string> colunasComodato = {"NumLancamento", "Quantidade", "Produto",
                                                      "Marca", "Voltagem"};
    for (std::int64_t cliente : clientesDaLista) {
      const auto c = cadastros.find(cliente);
      if (c == cadastros.end()) continue;
      const RawRow& cad = c->second;
      const bool semFantasia = cad[2].text.find_first_not_of(' ') == std::string::npos;
      std::vector<RawValue> valores = {semFantasia ? cad[1] : cad[2], cad[3]};
      valores.insert(valores.end(), cad.begin() + 4, cad.end());
      const auto naLista = clientesNaLista.find(cliente);
      if (naLista != clientesNaLista.end()) {
        blocos.atualizar(clientes, colunasCliente, valores, naLista->second);
      } else {
        std::vector<std::string> todas = {"NumeroCli"};
        todas.insert(todas.end(), colunasCliente.begin(), colunasCliente.end());
        valores.insert(valores.begin(), cad[0]);
        blocos.inserir(clientes, todas, valores);
      }
      for (const RawRow& k : emprestimos[cliente]) {
        const auto achado = comodatosNaLista.find({k[0].asInteger(), k[1].asInteger()});
        if (achado != comodatosNaLista.end()) {
          blocos.atualizar(comodatos, colunasComodato,
                           std::vector<RawValue>(k.begin() + 1, k.end()), achado->second);
        } else {
          std::vector<std::string> todas = {"NumeroCli"};
          todas.insert(todas.end(), colunasComodato.begin(), colunasComodato.end());
          blocos.inserir(comodatos, todas, k);
        }
      }
    }
    // Closed with the rows, or removed when the list has nothing for the date.
    bool daData = !novas.empty();
    for (const auto& [venda, l] : lancamentos) daData = daData || l.liberado;
    if (daData) {
      blocos.atualizar("StatusLista", {"HoraFim", "ListaFinalizada"},
                       {RawValue::ofTime(QTime::currentTime()), RawValue::ofText("S")},
                       RawValue::ofInteger(status));
    }
    blocos.enviar();
    if (!daData) {
      bench::RawStatement(lista, tl,
                          "DELETE FROM StatusLista WHERE ID = ?")({RawValue::ofInteger(status)})
          .execute(tl);
    }
  }
  const QStringList aServir = clientesAServir(lista, tl);
  tl->commit(&lista.status());
  tv->commit(&vendas.status());
  trava.soltar();
  return aServir;
}

// A client's products: the sale's item lines, under the lock.
QStringList pisoProdutos(bench::RawDatabase& lista, PisoTrava& trava, std::int64_t venda) {
  trava.tomar();
  ITransaction* tl = lista.startTransaction();
  QStringList produtos;
  for (const RawRow& l :
       bench::RawStatement(lista, tl,
                           "SELECT Descricao, Quantidade, ValorUnitItem, ValorTotalItem FROM "
                           "ListaItens" +
                               std::to_string(kSalesperson) +
                               " WHERE numerovenda = ?")({RawValue::ofInteger(venda)})
           .rows(tl))
    produtos << QString::fromLatin1(l[0].text.c_str());
  tl->commit(&lista.status());
  trava.soltar();
  return produtos;
}

// The swap of one sale: its salesperson row changed on the sales side; the
// sale out of the list, and the clients list read again, on the list side.
QStringList pisoTroca(bench::RawDatabase& vendas, bench::RawDatabase& lista, PisoTrava& trava,
                      std::int64_t venda, const std::string& nome) {
  trava.tomar();
  ITransaction* tv = vendas.startTransaction();
  const bool trocada =
      bench::RawStatement(
          vendas, tv,
          "EXECUTE BLOCK (v TYPE OF COLUMN vendasvendedor.vendedor = ?, n TYPE OF COLUMN "
          "vendasvendedor.numerovenda = ?) RETURNS (trocadas INTEGER) AS BEGIN UPDATE "
          "vendasvendedor SET vendedor = :v WHERE numerovenda = :n; trocadas = ROW_COUNT; "
          "SUSPEND; END")({RawValue::ofText(nome), RawValue::ofInteger(venda)})
          .rows(tv)
          .at(0)
          .at(0)
          .asInteger() > 0;
  tv->commit(&vendas.status());
  QStringList aServir;
  if (trocada) {
    const std::string n = std::to_string(kSalesperson);
    ITransaction* tl = lista.startTransaction();
    bench::RawStatement(lista, tl,
                        "EXECUTE BLOCK (n INTEGER = ?) AS BEGIN DELETE FROM ListaLancamentos" + n +
                            " WHERE numerovenda = :n; DELETE FROM ListaItens" + n +
                            " WHERE numerovenda = :n; DELETE FROM PendenciasCli" + n +
                            " WHERE numerovenda = :n; END")({RawValue::ofInteger(venda)})
        .execute(tl);
    aServir = clientesAServir(lista, tl);
    tl->commit(&lista.status());
  }
  trava.soltar();
  return aServir;
}

// The loading completion under the lock: the entries' clients and the
// pending table in one read, every client's open invoices in one request and
// their item sums in one GROUP BY, the queue rows in blocks and committed,
// then the release and the pending rows in one transaction of the list.
void pisoCompletarComTrava(bench::RawDatabase& vendas, bench::RawDatabase& lista,
                           PisoTrava& trava) {
  trava.tomar();
  const std::string n = std::to_string(kSalesperson);
  ITransaction* tl = lista.startTransaction();
  std::vector<std::int64_t> clientes;
  std::set<std::int64_t> vistos, registradas;
  for (const RawRow& l :
       bench::RawStatement(lista, tl,
                           "SELECT 1, NumeroVenda, NumeroCli FROM ListaLancamentos" + n +
                               " UNION ALL SELECT 2, NumeroVenda, 0 FROM PendenciasCli" + n +
                               " ORDER BY 1, 2")
           .rows(tl)) {
    if (l[0].asInteger() == 2) {
      registradas.insert(l[1].asInteger());
    } else if (vistos.insert(l[2].asInteger()).second) {
      clientes.push_back(l[2].asInteger());
    }
  }
  ITransaction* tv = vendas.startTransaction();
  const std::vector<std::vector<RawValue>> pendencias =
      pendenciasNovas(vendas, tv, clientes, registradas);
  publicarNoPiso(vendas, tv, lista, tl, pendencias);
  trava.soltar();
}

// What the window needs before it shows both salespeople lists: the two
// attachments, then the salespeople to show.
int pisoInicio(const db::ConnectionSettings& vendas, const db::ConnectionSettings& lista) {
  bench::RawDatabase v(vendas);
  bench::RawDatabase l(lista);
  ITransaction* tv = v.startTransaction();
  const int vendedores =
      int(bench::RawStatement(v, tv,
                              "SELECT * FROM CadVendedoresNuviTerra WHERE ExibirExpedicao = ? "
                              "ORDER BY vendedor")({RawValue::ofText("S")})
              .rows(tv)
              .size());
  tv->commit(&v.status());
  return vendedores;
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
    modulos.vendas.conexao.connect();
    modulos.lista.conexao.connect();
    proxy.resetExchanges();
    gerar =
        bench::secondsOf([&] { GerarLista(modulos.bancos(), modulos.estado, bench::kListStart); });
    trocasGerar = proxy.exchanges();
    proxy.resetExchanges();
    completar = bench::secondsOf([&] { PublicarPendencias(modulos.bancos(), modulos.estado); });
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

// Every action with both servers far away, the program's or the floor's:
// the whole selection (lock to clients list), a client's products, the swap
// of one sale and the completion, each run on a new list, the links through
// two proxies that count the exchanges of each side.
struct Medicao {
  double segundos = 1e9;
  long vendas = 0, lista = 0;
};

struct Acoes {
  Medicao selecao, produtos, troca, completar;
  QStringList resultado;  // what each action left or read, for the comparison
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

// A new list whose lock row a desk made on an earlier day, the weekly
// rebuild already done today: what a selection usually meets.
std::unique_ptr<testsupport::ScratchDatabase> listaDeUmDia(const db::ConnectionSettings& vendas) {
  limparFila(vendas);
  auto lista = bench::newDeliveryList(vendas, true);
  db::Connection conexao(lista->settings());
  db::Query q(conexao);
  q.addSql("INSERT INTO TravaVendedor (IDVENDEDOR, RECRIADAEM) VALUES (:V, CURRENT_DATE)");
  q.param("V").setInt(bench::kSalesperson);
  q.execute();
  return lista;
}

void marcar(QStringList& resultado, const char* acao, QStringList linhas, bool ordenar = false) {
  if (ordenar) linhas.sort();
  for (const QString& l : linhas) resultado << QString::fromLatin1(acao) + ": " + l;
}

QStringList listaESituacao(const db::ConnectionSettings& lista) {
  return bench::generatedListRows(lista) +
         bench::rowsOf(lista, "SELECT listafinalizada FROM StatusLista");
}

// Without `comparar` the rows are not kept: only the times and the counts
// (ten times the heavy day, whose memory is measured).
Acoes medirAcoes(const bench::SalesDay& dia, int rttVendas, int rttLista, bool piso,
                 bool comparar = true) {
  TcpProxy proxyVendas("127.0.0.1", testsupport::server().port);
  TcpProxy proxyLista("127.0.0.1", testsupport::server().port);
  proxyVendas.setRoundTrip(std::chrono::milliseconds(rttVendas));
  proxyLista.setRoundTrip(std::chrono::milliseconds(rttLista));
  const db::ConnectionSettings vendas = dia.sales->settings();
  auto lista = listaDeUmDia(vendas);
  const db::ConnectionSettings vendasLonge = peloProxy(vendas, proxyVendas);
  const db::ConnectionSettings listaLonge = peloProxy(lista->settings(), proxyLista);
  Acoes a;
  auto medir = [&](Medicao& m, auto acao) {
    proxyVendas.resetExchanges();
    proxyLista.resetExchanges();
    m.segundos = bench::secondsOf(acao);
    m.vendas = proxyVendas.exchanges();
    m.lista = proxyLista.exchanges();
  };
  qint64 venda = 0;
  QString nome;
  if (piso) {
    bench::RawDatabase v(vendasLonge);
    bench::RawDatabase l(listaLonge);
    PisoTrava trava(listaLonge);
    QStringList clientes;
    medir(a.selecao, [&] { clientes = pisoSelecao(v, l, trava); });
    marcar(a.resultado, "selection", listaESituacao(lista->settings()) + clientes);
    venda = clientes.value(0).section('|', 1).toLongLong();
    QStringList produtos;
    medir(a.produtos, [&] { produtos = pisoProdutos(l, trava, venda); });
    marcar(a.resultado, "products", produtos, true);
    nome = vendedorDaVenda(vendas, venda);
    medir(a.troca, [&] { clientes = pisoTroca(v, l, trava, venda, nome.toStdString()); });
    marcar(a.resultado, "swap", listaESituacao(lista->settings()) + clientes);
    devolverVenda(vendas, venda, nome);
    medir(a.completar, [&] { pisoCompletarComTrava(v, l, trava); });
    Blocos::liberar(v);
    Blocos::liberar(l);
  } else {
    bench::ProgramModules modulos(vendasLonge, listaLonge);
    modulos.vendas.conexao.connect();
    modulos.lista.conexao.connect();
    // The lock's own connection is open from the desk's first action on.
    { SalespersonLock primeira(bench::kSalesperson, modulos.lista); }
    ListaPreparada preparada;
    medir(a.selecao, [&] {
      preparada =
          PrepararListaVendedor(modulos.bancos(), modulos.estado, bench::kSalesperson, "False");
    });
    QStringList clientes;
    for (const ItemCliente& c : preparada.clientes)
      clientes << c.texto + "|" + QString::number(c.numeroVenda);
    if (comparar) marcar(a.resultado, "selection", listaESituacao(lista->settings()) + clientes);
    venda = preparada.clientes.value(0).numeroVenda;
    QList<ItemProduto> itens;
    medir(a.produtos, [&] { itens = LerProdutosVenda(modulos.bancos(), modulos.estado, venda); });
    QStringList produtos;
    for (const ItemProduto& p : itens) produtos << p.texto1;
    if (comparar) marcar(a.resultado, "products", produtos, true);
    nome = vendedorDaVenda(vendas, venda);
    modulos.estado.vendedorTroca = nome;
    std::optional<QList<ItemCliente>> depois;
    medir(a.troca, [&] { depois = TrocarVendedor(modulos.bancos(), modulos.estado); });
    clientes.clear();
    for (const ItemCliente& c : depois.value_or(QList<ItemCliente>()))
      clientes << c.texto + "|" + QString::number(c.numeroVenda);
    if (comparar) marcar(a.resultado, "swap", listaESituacao(lista->settings()) + clientes);
    devolverVenda(vendas, venda, nome);
    medir(a.completar, [&] { CompletarCarregamento(modulos.bancos(), modulos.estado); });
  }
  if (comparar) marcar(a.resultado, "completion", conteudo(lista->settings(), vendas));
  return a;
}

void melhor(Medicao& guardada, const Medicao& nova) {
  if (nova.segundos < guardada.segundos) guardada = nova;
}

void melhores(Acoes& guardadas, const Acoes& novas) {
  melhor(guardadas.selecao, novas.selecao);
  melhor(guardadas.produtos, novas.produtos);
  melhor(guardadas.troca, novas.troca);
  melhor(guardadas.completar, novas.completar);
  guardadas.resultado = novas.resultado;
}

// What the window needs before it shows both salespeople lists, the
// program's or the floor's: both connections opened, the salespeople read.
Medicao medirInicio(const bench::SalesDay& dia, int rtt, bool piso) {
  TcpProxy proxyVendas("127.0.0.1", testsupport::server().port);
  TcpProxy proxyLista("127.0.0.1", testsupport::server().port);
  proxyVendas.setRoundTrip(std::chrono::milliseconds(rtt));
  proxyLista.setRoundTrip(std::chrono::milliseconds(rtt));
  auto lista = bench::newDeliveryList(dia.sales->settings(), true);
  const db::ConnectionSettings vendas = peloProxy(dia.sales->settings(), proxyVendas);
  const db::ConnectionSettings remota = peloProxy(lista->settings(), proxyLista);
  Medicao m;
  int vendedores = 0;
  if (piso) {
    m.segundos = bench::secondsOf([&] { vendedores = pisoInicio(vendas, remota); });
  } else {
    bench::ProgramModules modulos(vendas, remota);
    m.segundos = bench::secondsOf([&] {
      modulos.vendas.conexao.connect();
      modulos.lista.conexao.connect();
      vendedores = int(VendedoresDaExpedicao(modulos.vendas).size());
    });
  }
  m.vendas = proxyVendas.exchanges();
  m.lista = proxyLista.exchanges();
  if (vendedores == 0) throw std::runtime_error("no salesperson to show");
  return m;
}

const char* meta(bool cumprida) {
  return cumprida ? "met" : "MISSED";
}

// Ten times the heavy day, in a process of its own: its peak memory is then
// what this work needs, not what the runs before it left in the heap.
bool dezVezes(int rodadas, double local, double longe) {
  std::printf("\ngenerating ten times the heavy day...\n");
  const bench::SalesDay dezVezes = bench::generateSalesDay(10);
  const long memoriaGerada = bench::peakMemoryMb();
  const bool recomecada = bench::resetPeakMemory();
  bool todas = true;
  for (const auto& [rtt, pesado] : {std::pair{0, local}, std::pair{20, longe}}) {
    Acoes dez;
    for (int r = 0; r < rodadas; ++r) melhores(dez, medirAcoes(dezVezes, rtt, rtt, false, false));
    const double razao = (dez.selecao.segundos + dez.completar.segundos) / pesado;
    const bool escala = razao <= 12;
    todas = todas && escala;
    std::printf(
        "ten times the heavy day at %2d / %2d ms: selection %.3f s (%ld / %ld), completion "
        "%.3f s (%ld / %ld): %.2f times the heavy day (goal <= 12) %s\n",
        rtt, rtt, dez.selecao.segundos, dez.selecao.vendas, dez.selecao.lista,
        dez.completar.segundos, dez.completar.vendas, dez.completar.lista, razao, meta(escala));
  }
  const long memoriaDez = bench::peakMemoryMb();
  const bool memoriaDezOk = memoriaDez <= 150;
  std::printf(
      "peak memory while the program worked on ten times the heavy day: %ld MB%s (goal <= "
      "150) %s; %ld MB once the day was generated\n",
      memoriaDez, recomecada ? "" : " (the whole process's)", meta(memoriaDezOk), memoriaGerada);
  return todas && memoriaDezOk;
}

const char kDezVezes[] = "--dez-vezes";

// Runs dezVezes in this program started again; `local` and `longe` are the
// heavy day's selection and completion together at 0/0 and 20/20 ms.
bool dezVezesNoutroProcesso(int rodadas, const Acoes& local, const Acoes& longe) {
  std::fflush(stdout);
  QProcess processo;
  processo.setProcessChannelMode(QProcess::ForwardedChannels);
  processo.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kDezVezes), QString::number(rodadas),
                  QString::number(local.selecao.segundos + local.completar.segundos, 'g', 17),
                  QString::number(longe.selecao.segundos + longe.completar.segundos, 'g', 17)});
  if (!processo.waitForFinished(-1) || processo.exitStatus() != QProcess::NormalExit)
    throw std::runtime_error("the run of ten times the heavy day did not end normally");
  if (processo.exitCode() > 1)
    throw std::runtime_error("the run of ten times the heavy day failed");
  return processo.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  if (argc == 5 && std::string(argv[1]) == kDezVezes) {
    try {
      return dezVezes(std::max(1, std::atoi(argv[2])), std::atof(argv[3]), std::atof(argv[4])) ? 0
                                                                                               : 1;
    } catch (const FbException& e) {
      std::fprintf(stderr, "failed: %s\n", bench::errorText(e).c_str());
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed: %s\n", e.what());
      return 2;
    }
  }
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
        "\nboth servers far away (links sales / list), heavy day, best of %d: seconds "
        "(exchanges sales / list)\n%-10s | %-10s | %-22s | %-22s | %s\n",
        rodadas, "links", "action", "program", "floor", "ratio (goal <= 1.5)");
    Acoes local, longe;
    for (const auto& [rttVendas, rttLista] :
         std::vector<std::pair<int, int>>{{0, 0}, {0, 5}, {0, 20}, {1, 1}, {5, 5}, {20, 20}}) {
      Acoes programa, piso;
      for (int r = 0; r < rodadas; ++r) {
        melhores(programa, medirAcoes(pesado, rttVendas, rttLista, false));
        melhores(piso, medirAcoes(pesado, rttVendas, rttLista, true));
      }
      if (programa.resultado != piso.resultado) {
        std::printf("the program and the floor left or read different rows (%lld against %lld)\n",
                    static_cast<long long>(programa.resultado.size()),
                    static_cast<long long>(piso.resultado.size()));
        bench::printDifferences(piso.resultado, programa.resultado);
        return 2;
      }
      if (rttVendas == 0 && rttLista == 0) local = programa;
      if (rttVendas == 20 && rttLista == 20) longe = programa;
      const std::pair<const char*, Medicao Acoes::*> acoes[] = {{"selection", &Acoes::selecao},
                                                                {"products", &Acoes::produtos},
                                                                {"swap", &Acoes::troca},
                                                                {"completion", &Acoes::completar}};
      bool primeira = true;
      for (const auto& [acao, membro] : acoes) {
        const Medicao& p = programa.*membro;
        const Medicao& f = piso.*membro;
        const bool razao = p.segundos <= 1.5 * f.segundos;
        todas = todas && razao;
        char links[16] = "";
        if (primeira) std::snprintf(links, sizeof links, "%2d / %2d ms", rttVendas, rttLista);
        primeira = false;
        std::printf("%-10s | %-10s | %6.3f (%4ld / %4ld)   | %6.3f (%4ld / %4ld)   | %5.2fx %s\n",
                    links, acao, p.segundos, p.vendas, p.lista, f.segundos, f.vendas, f.lista,
                    p.segundos / f.segundos, meta(razao));
      }
      if (rttVendas == 20 && rttLista == 20) {
        const bool tempos = programa.selecao.segundos <= 2.5 &&
                            programa.completar.segundos <= 1.0 &&
                            programa.produtos.segundos <= 0.3 && programa.troca.segundos <= 0.5;
        todas = todas && tempos;
        std::printf(
            "           | at 20 / 20 ms: selection %.3f s (goal <= 2.5 s), completion %.3f s "
            "(<= 1 s), products %.3f s (<= 0.3 s), swap %.3f s (<= 0.5 s) %s\n",
            programa.selecao.segundos, programa.completar.segundos, programa.produtos.segundos,
            programa.troca.segundos, meta(tempos));
        // A goal below what the floor itself needs becomes 1.2 times the floor's count.
        auto limite = [](long meta, long doPiso) {
          return std::max(double(meta), 1.2 * double(doPiso));
        };
        const double selecaoLista = limite(60, piso.selecao.lista),
                     selecaoVendas = limite(40, piso.selecao.vendas),
                     completarLista = limite(20, piso.completar.lista),
                     completarVendas = limite(20, piso.completar.vendas);
        const bool trocas = programa.selecao.lista <= selecaoLista &&
                            programa.selecao.vendas <= selecaoVendas &&
                            programa.completar.lista <= completarLista &&
                            programa.completar.vendas <= completarVendas;
        todas = todas && trocas;
        std::printf(
            "           | exchanges: selection %ld list (goal <= %.0f), %ld sales (<= %.0f); "
            "completion %ld list (<= %.0f), %ld sales (<= %.0f) %s\n",
            programa.selecao.lista, selecaoLista, programa.selecao.vendas, selecaoVendas,
            programa.completar.lista, completarLista, programa.completar.vendas, completarVendas,
            meta(trocas));
      }
    }

    Medicao inicio, inicioPiso;
    for (int r = 0; r < rodadas; ++r) {
      melhor(inicio, medirInicio(pesado, 20, false));
      melhor(inicioPiso, medirInicio(pesado, 20, true));
    }
    const bool inicioOk = inicio.segundos <= 1.0;
    todas = todas && inicioOk;
    std::printf(
        "\nstart-up at 20 / 20 ms, both connections opened and the salespeople read: %.3f s "
        "(%ld / %ld exchanges), floor %.3f s (%ld / %ld) (goal <= 1 s) %s\n",
        inicio.segundos, inicio.vendas, inicio.lista, inicioPiso.segundos, inicioPiso.vendas,
        inicioPiso.lista, meta(inicioOk));

    const bool memoriaOk = memoria < 100;
    todas = todas && memoriaOk;
    std::printf("peak memory after the heavy day: %ld MB (goal < 100) %s\n", memoria,
                meta(memoriaOk));
    todas = dezVezesNoutroProcesso(rodadas, local, longe) && todas;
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
