// The list generation and the loading completion against a delivery-list
// server far away: the list connection goes through the tests' proxy, which
// adds a round-trip time and counts the request/response exchanges; the
// sales database stays local. Side by side, in the same run, with a batched
// floor on Firebird's own interfaces: the same rows, the same sales-side
// queries, the list read once per table and written in EXECUTE BLOCKs of 128
// statements in one transaction, the fewest list round trips Firebird 3
// allows for them. The rows the program leaves are compared with the
// floor's, row by row.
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
#include "sample_data/sales_generator.h"
#include "shared/raw_firebird.h"
#include "shared/timer.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/GerarLista.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace Firebird;

const QDate kDataSaida{2024, 1, 4};
const QTime kHoraInicio{8, 0, 0};
constexpr int kVendedor = 1;

// ---------------------------------------------------------------------------
// The floor's values: what a column of a result holds, written into a
// parameter of another type as the program's copies in text form convert it.

struct Valor {
  enum class Tipo { Nulo, Inteiro, Real, Data, Hora, Texto } tipo = Tipo::Nulo;
  std::int64_t inteiro = 0;
  double real = 0;
  std::string texto;

  static Valor deInteiro(std::int64_t v) { return {Tipo::Inteiro, v, 0, {}}; }
  static Valor deReal(double v) { return {Tipo::Real, 0, v, {}}; }
  static Valor deTexto(std::string v) { return {Tipo::Texto, 0, 0, std::move(v)}; }
  static Valor deData(const QDate& d) { return {Tipo::Data, d.toJulianDay() - 2400001, 0, {}}; }
  static Valor deHora(const QTime& t) {
    return {Tipo::Hora, t.msecsSinceStartOfDay() * 10LL, 0, {}};
  }
  bool nulo() const { return tipo == Tipo::Nulo; }
  std::int64_t comoInteiro() const { return tipo == Tipo::Real ? std::llround(real) : inteiro; }
  double comoReal() const { return tipo == Tipo::Real ? real : double(inteiro); }
  // Without the blanks a CHAR column pads with.
  std::string semBrancos() const {
    std::string t = texto;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

using Linha = std::vector<Valor>;

struct Coluna {
  unsigned tipo, tamanho, deslocamento, deslocamentoNulo;
  int escala;
  std::string nome;
};

std::vector<Coluna> colunas(ThrowStatusWrapper& st, IMessageMetadata* meta) {
  std::vector<Coluna> c;
  for (unsigned i = 0; i < meta->getCount(&st); ++i) {
    std::string nome = meta->getAlias(&st, i);
    for (char& ch : nome) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    c.push_back({meta->getType(&st, i) & ~1u, meta->getLength(&st, i), meta->getOffset(&st, i),
                 meta->getNullOffset(&st, i), meta->getScale(&st, i), nome});
  }
  return c;
}

Valor ler(const Coluna& c, const unsigned char* buf) {
  if (*reinterpret_cast<const short*>(buf + c.deslocamentoNulo)) return {};
  const unsigned char* p = buf + c.deslocamento;
  auto escalado = [&](std::int64_t v) {
    return c.escala < 0 ? Valor::deReal(double(v) * std::pow(10.0, c.escala)) : Valor::deInteiro(v);
  };
  switch (c.tipo) {
    case SQL_SHORT:
      return escalado(*reinterpret_cast<const std::int16_t*>(p));
    case SQL_LONG:
      return escalado(*reinterpret_cast<const std::int32_t*>(p));
    case SQL_INT64:
      return escalado(*reinterpret_cast<const std::int64_t*>(p));
    case SQL_FLOAT:
      return Valor::deReal(*reinterpret_cast<const float*>(p));
    case SQL_DOUBLE:
      return Valor::deReal(*reinterpret_cast<const double*>(p));
    case SQL_TYPE_DATE:
      return {Valor::Tipo::Data, *reinterpret_cast<const ISC_DATE*>(p), 0, {}};
    case SQL_TYPE_TIME:
      return {Valor::Tipo::Hora, *reinterpret_cast<const ISC_TIME*>(p), 0, {}};
    case SQL_TEXT:
      return Valor::deTexto(std::string(reinterpret_cast<const char*>(p), c.tamanho));
    case SQL_VARYING:
      return Valor::deTexto(std::string(reinterpret_cast<const char*>(p + 2),
                                        *reinterpret_cast<const std::uint16_t*>(p)));
    default:
      return {};
  }
}

// A null copied into a text column arrives as an empty text, as in the
// program's copies in text form.
void escrever(const Coluna& c, unsigned char* buf, const Valor& v) {
  const bool texto = c.tipo == SQL_TEXT || c.tipo == SQL_VARYING;
  short* nulo = reinterpret_cast<short*>(buf + c.deslocamentoNulo);
  *nulo = v.nulo() && !texto ? -1 : 0;
  if (*nulo) return;
  unsigned char* p = buf + c.deslocamento;
  auto escalado = [&] {
    return c.escala < 0 ? std::llround(v.comoReal() * std::pow(10.0, -c.escala)) : v.comoInteiro();
  };
  switch (c.tipo) {
    case SQL_SHORT:
      *reinterpret_cast<std::int16_t*>(p) = std::int16_t(escalado());
      break;
    case SQL_LONG:
      *reinterpret_cast<std::int32_t*>(p) = std::int32_t(escalado());
      break;
    case SQL_INT64:
      *reinterpret_cast<std::int64_t*>(p) = escalado();
      break;
    case SQL_FLOAT:
      *reinterpret_cast<float*>(p) = float(v.comoReal());
      break;
    case SQL_DOUBLE:
      *reinterpret_cast<double*>(p) = v.comoReal();
      break;
    case SQL_TYPE_DATE:
      *reinterpret_cast<ISC_DATE*>(p) = ISC_DATE(v.inteiro);
      break;
    case SQL_TYPE_TIME:
      *reinterpret_cast<ISC_TIME*>(p) = ISC_TIME(v.inteiro);
      break;
    case SQL_TEXT: {
      const std::size_t n = std::min<std::size_t>(v.texto.size(), c.tamanho);
      std::memcpy(p, v.texto.data(), n);
      std::memset(p + n, ' ', c.tamanho - n);
      break;
    }
    case SQL_VARYING: {
      const std::size_t n = std::min<std::size_t>(v.texto.size(), c.tamanho);
      *reinterpret_cast<std::uint16_t*>(p) = std::uint16_t(n);
      std::memcpy(p + 2, v.texto.data(), n);
      break;
    }
    default:
      throw std::runtime_error("unexpected parameter type in " + c.nome);
  }
}

// One statement prepared once, run in the transaction given.
class Comando {
 public:
  Comando(bench::RawDatabase& banco, ITransaction* tra, const std::string& sql) : banco_(banco) {
    ThrowStatusWrapper& st = banco.status();
    stmt_ = banco.attachment()->prepare(&st, tra, 0, sql.c_str(), SQL_DIALECT_V6,
                                        IStatement::PREPARE_PREFETCH_METADATA);
    in_ = stmt_->getInputMetadata(&st);
    out_ = stmt_->getOutputMetadata(&st);
    entradas_ = colunas(st, in_);
    saidas_ = colunas(st, out_);
    bufIn_.resize(in_->getMessageLength(&st));
    bufOut_.resize(out_->getMessageLength(&st));
  }
  ~Comando() {
    in_->release();
    out_->release();
    stmt_->free(&banco_.status());
  }
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  int coluna(const char* nome) const {
    for (std::size_t i = 0; i < saidas_.size(); ++i)
      if (saidas_[i].nome == nome) return int(i);
    throw std::runtime_error(std::string("no column ") + nome);
  }

  Comando& operator()(const std::vector<Valor>& valores) {
    for (std::size_t i = 0; i < valores.size(); ++i)
      escrever(entradas_.at(i), bufIn_.data(), valores[i]);
    return *this;
  }

  void executar(ITransaction* tra) {
    stmt_->execute(&banco_.status(), tra, in_, bufIn_.data(), nullptr, nullptr);
  }

  std::vector<Linha> abrir(ITransaction* tra) {
    std::vector<Linha> linhas;
    IResultSet* rs = stmt_->openCursor(&banco_.status(), tra, in_, bufIn_.data(), out_, 0);
    while (rs->fetchNext(&banco_.status(), bufOut_.data()) == IStatus::RESULT_OK) {
      Linha linha;
      for (const Coluna& c : saidas_) linha.push_back(ler(c, bufOut_.data()));
      linhas.push_back(std::move(linha));
    }
    rs->close(&banco_.status());
    return linhas;
  }

 private:
  bench::RawDatabase& banco_;
  IStatement* stmt_ = nullptr;
  IMessageMetadata* in_ = nullptr;
  IMessageMetadata* out_ = nullptr;
  std::vector<Coluna> entradas_, saidas_;
  std::vector<unsigned char> bufIn_, bufOut_;
};

// INSERTs and UPDATEs of the floor, sent as EXECUTE BLOCKs of at most 128
// statements, each block and its parameters under 64 KB.
class Blocos {
 public:
  Blocos(bench::RawDatabase& banco, ITransaction* tra) : banco_(banco), tra_(tra) {}
  ~Blocos() noexcept(false) { enviar(); }

  // In the statements, "#k" stands for the k-th value's parameter.
  void inserir(const std::string& tabela, const std::vector<std::string>& cols,
               const std::vector<Valor>& valores) {
    std::string lista, marcas;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      lista += (i ? ", " : "") + cols[i];
      marcas += (i ? ", #" : "#") + std::to_string(i);
    }
    adicionar(tabela, cols, valores,
              "INSERT INTO " + tabela + " (" + lista + ") VALUES (" + marcas + ");");
  }

  void atualizar(const std::string& tabela, const std::vector<std::string>& cols,
                 std::vector<Valor> valores, const Valor& id) {
    std::string sets;
    for (std::size_t i = 0; i < cols.size(); ++i)
      sets += (i ? ", " : "") + cols[i] + " = #" + std::to_string(i);
    std::vector<std::string> todas = cols;
    todas.push_back("ID");
    valores.push_back(id);
    adicionar(
        tabela, todas, valores,
        "UPDATE " + tabela + " SET " + sets + " WHERE ID = #" + std::to_string(cols.size()) + ";");
  }

  void enviar() {
    if (corpo_.empty()) return;
    const std::string sql = "EXECUTE BLOCK (" + declaracoes_ + ") AS BEGIN " + corpo_ + " END";
    declaracoes_.clear();
    corpo_.clear();
    std::vector<Valor> valores;
    valores.swap(valores_);
    bytes_ = 0;
    comandos_ = 0;
    ThrowStatusWrapper& st = banco_.status();
    // Full blocks of one kind have one text: prepared once.
    IStatement*& stmt = preparados()[{banco_.attachment(), sql}];
    if (!stmt) {
      stmt = banco_.attachment()->prepare(&st, tra_, 0, sql.c_str(), SQL_DIALECT_V6,
                                          IStatement::PREPARE_PREFETCH_METADATA);
    }
    IMessageMetadata* in = stmt->getInputMetadata(&st);
    const std::vector<Coluna> cols = colunas(st, in);
    std::vector<unsigned char> buf(in->getMessageLength(&st));
    for (std::size_t i = 0; i < valores.size(); ++i) escrever(cols[i], buf.data(), valores[i]);
    stmt->execute(&st, tra_, in, buf.data(), nullptr, nullptr);
    in->release();
  }

  using Preparados = std::map<std::pair<IAttachment*, std::string>, IStatement*>;
  static Preparados& preparados() {
    static Preparados todos;
    return todos;
  }
  // Before the attachments go.
  static void liberar(bench::RawDatabase& banco) {
    for (auto it = preparados().begin(); it != preparados().end();) {
      if (it->first.first != banco.attachment()) {
        ++it;
        continue;
      }
      it->second->free(&banco.status());
      it = preparados().erase(it);
    }
  }

 private:
  void adicionar(const std::string& tabela, const std::vector<std::string>& cols,
                 const std::vector<Valor>& valores, std::string sql) {
    const std::size_t texto = sql.size() + cols.size() * (tabela.size() + 40);
    const std::size_t bytes = cols.size() * 80;
    if (comandos_ == 128 || declaracoes_.size() + corpo_.size() + texto > 60000 ||
        bytes_ + bytes > 60000)
      enviar();
    for (std::size_t i = cols.size(); i-- > 0;) {
      std::string nome = ":p";
      nome += std::to_string(valores_.size() + i);
      std::string marca = "#";
      marca += std::to_string(i);
      for (std::size_t at; (at = sql.find(marca)) != std::string::npos;)
        sql.replace(at, marca.size(), nome);
    }
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (!declaracoes_.empty()) declaracoes_ += ", ";
      declaracoes_ += "p";
      declaracoes_ += std::to_string(valores_.size() + i);
      declaracoes_ += " TYPE OF COLUMN " + tabela + "." + cols[i] + " = ?";
    }
    corpo_ += sql + " ";
    valores_.insert(valores_.end(), valores.begin(), valores.end());
    bytes_ += bytes;
    ++comandos_;
  }

  bench::RawDatabase& banco_;
  ITransaction* tra_;
  std::string declaracoes_, corpo_;
  std::vector<Valor> valores_;
  std::size_t bytes_ = 0;
  int comandos_ = 0;
};

// The floor of the list generation of salesperson 1: the Part's sales-side
// queries, the list tables read once and written in blocks, one transaction
// on each side.
void pisoGerarLista(bench::RawDatabase& vendas, bench::RawDatabase& lista) {
  const Valor data = Valor::deData(kDataSaida);
  const Valor nao = Valor::deTexto("N");
  const std::string n = std::to_string(kVendedor);
  ITransaction* tv = vendas.startTransaction();
  ITransaction* tl = lista.startTransaction();

  // Step 1.
  Comando(lista, tl, "DELETE FROM PendenciasCli" + n).executar(tl);
  Comando(lista, tl,
          "EXECUTE BLOCK (d TYPE OF COLUMN ListaLancamentos" + n +
              ".datasaida = ?) AS "
              "DECLARE nv INTEGER; BEGIN FOR SELECT numerovenda FROM ListaLancamentos" +
              n + " WHERE datasaida = :d AND liberado = 'N' INTO :nv DO DELETE FROM ListaItens" +
              n + " WHERE numerovenda = :nv; END")({data})
      .executar(tl);
  Comando(lista, tl,
          "DELETE FROM ListaLancamentos" + n + " WHERE datasaida = ? AND liberado = ?")({data, nao})
      .executar(tl);
  std::set<std::int64_t> lancamentos;
  for (const Linha& l :
       Comando(lista, tl, "SELECT numerovenda FROM ListaLancamentos" + n).abrir(tl))
    lancamentos.insert(l[0].comoInteiro());
  std::set<std::pair<std::int64_t, std::int64_t>> itensListados;
  for (const Linha& l :
       Comando(lista, tl, "SELECT numerovenda, numerolanc FROM ListaItens" + n).abrir(tl))
    itensListados.insert({l[0].comoInteiro(), l[1].comoInteiro()});

  // Step 2.
  {
    Comando doDia(vendas, tv,
                  "SELECT NumeroCli,NumeroVenda,DataEmissao,DataSaida FROM vendas "
                  "WHERE datasaida = ?");
    Comando vendedor(vendas, tv,
                     "SELECT Vendedor FROM cadvendedoresnuviterra WHERE codvendedor = ?");
    Comando vendaVendedor(vendas, tv,
                          "SELECT NumeroVenda FROM vendasvendedor WHERE numerovenda = ? and "
                          "vendedor = ?");
    const std::vector<Linha> v = vendedor({Valor::deInteiro(kVendedor)}).abrir(tv);
    const Valor nome = v.empty() ? Valor::deTexto("") : v[0][0];
    Blocos blocos(lista, tl);
    for (const Linha& venda : doDia({data}).abrir(tv)) {
      if (vendaVendedor({venda[1], nome}).abrir(tv).empty()) continue;
      if (!lancamentos.insert(venda[1].comoInteiro()).second) continue;
      blocos.inserir("ListaLancamentos" + n,
                     {"NumeroCli", "NumeroVenda", "DataEmissao", "DataSaida", "Liberado"},
                     {venda[0], venda[1], venda[2], venda[3], nao});
    }
  }

  // Step 3.
  {
    std::unordered_map<std::int64_t, Linha> detalhes;
    for (const Linha& l : Comando(vendas, tv,
                                  "SELECT CodCliente,Contato,Observacoes,FormaPagto FROM "
                                  "CadClientesDetNuviTerra")
                              .abrir(tv))
      detalhes.emplace(l[0].comoInteiro(), l);
    Comando(lista, tl, "DELETE FROM ListaLancamentos" + n + " where datasaida is null")
        .executar(tl);
    Blocos blocos(lista, tl);
    for (const Linha& l :
         Comando(lista, tl, "SELECT ID, NumeroCli FROM ListaLancamentos" + n).abrir(tl)) {
      const auto d = detalhes.find(l[1].comoInteiro());
      if (d == detalhes.end()) continue;
      const Linha& det = d->second;
      if (det[1].texto.empty() && det[2].texto.empty() && det[3].texto.empty()) continue;
      Valor obs = det[2];
      if (obs.texto.size() > 240) obs.texto.resize(240);
      blocos.atualizar("ListaLancamentos" + n, {"Contato", "Observacoes", "FormaPagto"},
                       {det[1], obs, det[3]}, l[0]);
    }
  }

  // Step 4.
  const std::vector<Linha> entradas =
      Comando(lista, tl,
              "SELECT NumeroVenda, NumeroCli FROM ListaLancamentos" + n + " ORDER BY numerovenda")
          .abrir(tl);
  {
    Comando itens(vendas, tv,
                  "SELECT NumeroVenda,NumeroLanc,Emissao,CodGrupo,CodProduto,Descricao,"
                  "Quantidade,ValorUnitItem,ValorTotalItem FROM vendasitens WHERE numerovenda = ? "
                  "order by numerolanc");
    Comando ajuste(vendas, tv,
                   "SELECT ExibirNoApp FROM CadProdutosSomaEnt WHERE CodGrupo = ? and "
                   "CodProduto = ?");
    Blocos blocos(lista, tl);
    for (const Linha& entrada : entradas) {
      for (Linha item : itens({entrada[0]}).abrir(tv)) {
        const std::vector<Linha> a = ajuste({item[3], item[4]}).abrir(tv);
        if (!a.empty() && a[0][0].semBrancos() != "S") continue;
        if (!itensListados.insert({item[0].comoInteiro(), item[1].comoInteiro()}).second) continue;
        if (item[5].texto.size() > 54) item[5].texto.resize(54);
        blocos.inserir("ListaItens" + n,
                       {"NumeroVenda", "NumeroLanc", "Emissao", "CodGrupo", "CodProduto",
                        "Descricao", "Quantidade", "ValorUnitItem", "ValorTotalItem"},
                       item);
      }
    }
  }

  // Step 6.
  {
    std::map<std::int64_t, Valor> clientesNaLista;
    for (const Linha& l :
         Comando(lista, tl, "SELECT ID, NumeroCli FROM CadClientesEnt" + n).abrir(tl))
      clientesNaLista.emplace(l[1].comoInteiro(), l[0]);
    std::map<std::pair<std::int64_t, std::int64_t>, Valor> comodatosNaLista;
    for (const Linha& l :
         Comando(lista, tl, "SELECT ID, NumeroCli, NumLancamento FROM CadClientesComod" + n)
             .abrir(tl))
      comodatosNaLista.emplace(std::pair{l[1].comoInteiro(), l[2].comoInteiro()}, l[0]);
    Comando entrega(vendas, tv,
                    "SELECT UF, CEP, Endereco, Numero, Complemento, Bairro, Cidade, DDD1, Fone1, "
                    "DDD2, Fone2 FROM CadClientesEnt WHERE CodCliente = ?");
    Comando cliente(vendas, tv,
                    "SELECT CodCliente, Nome, Fantasia, CPF_CNPJ FROM CadClientes WHERE "
                    "CodCliente = ?");
    Comando comodatos(vendas, tv,
                      "SELECT CodCliente, NumLancamento, Quantidade, Produto, Marca, Voltagem "
                      "FROM CadClientesComodNuviTerra WHERE CodCliente = ?");
    const std::vector<std::string> colunasCliente = {
        "Nome",   "CPF_CNPJ", "UF",   "CEP",   "Endereco", "Numero", "Complemento",
        "Bairro", "Cidade",   "DDD1", "Fone1", "DDD2",     "Fone2"};
    const std::vector<std::string> colunasComodato = {"NumLancamento", "Quantidade", "Produto",
                                                      "Marca", "Voltagem"};
    std::set<std::int64_t> copiados;
    Blocos blocos(lista, tl);
    for (const Linha& entrada : entradas) {
      if (!copiados.insert(entrada[1].comoInteiro()).second) continue;
      const std::vector<Linha> e = entrega({entrada[1]}).abrir(tv);
      if (e.empty()) continue;
      const Linha cli = cliente({entrada[1]}).abrir(tv).at(0);
      const bool semFantasia = cli[2].texto.find_first_not_of(' ') == std::string::npos;
      std::vector<Valor> valores = {semFantasia ? cli[1] : cli[2], cli[3]};
      valores.insert(valores.end(), e[0].begin(), e[0].end());
      const auto naLista = clientesNaLista.find(cli[0].comoInteiro());
      if (naLista != clientesNaLista.end()) {
        blocos.atualizar("CadClientesEnt" + n, colunasCliente, valores, naLista->second);
      } else {
        std::vector<std::string> todas = {"NumeroCli"};
        todas.insert(todas.end(), colunasCliente.begin(), colunasCliente.end());
        valores.insert(valores.begin(), cli[0]);
        blocos.inserir("CadClientesEnt" + n, todas, valores);
      }
      for (const Linha& k : comodatos({entrada[1]}).abrir(tv)) {
        const std::vector<Valor> v(k.begin() + 1, k.end());
        const auto achado = comodatosNaLista.find({k[0].comoInteiro(), k[1].comoInteiro()});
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
  const std::vector<Linha> status =
      Comando(
          lista, tl,
          "SELECT ID FROM StatusLista WHERE IdVendedor = ? and DataSaida = ? and HoraInicio = ?")(
          {Valor::deInteiro(kVendedor), data, Valor::deHora(kHoraInicio)})
          .abrir(tl);
  if (!status.empty()) {
    Comando(lista, tl, "UPDATE StatusLista SET HoraFim = ?, ListaFinalizada = 'S' WHERE ID = ?")(
        {Valor::deHora(QTime::currentTime()), status[0][0]})
        .executar(tl);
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
  const std::string n = std::to_string(kVendedor);
  ITransaction* tl = lista.startTransaction();
  ITransaction* tv = vendas.startTransaction();
  const std::vector<Linha> entradas =
      Comando(lista, tl, "SELECT NumeroCli FROM ListaLancamentos" + n + " ORDER BY NumeroVenda")
          .abrir(tl);
  std::set<std::int64_t> registradas;
  for (const Linha& l : Comando(lista, tl, "SELECT NumeroVenda FROM PendenciasCli" + n).abrir(tl))
    registradas.insert(l[0].comoInteiro());
  Comando titulos(vendas, tv,
                  "SELECT NumeroVenda, NumeroCli, Emissao, NumeroFat, ValorFat, ValorPagto FROM "
                  "SP_TITULOS_PENDENTES_CLIENTE(?) ORDER BY VencimentoFat, NumeroVenda");
  Comando soma(vendas, tv,
               "SELECT COALESCE(SUM(Quantidade),0) FROM VendasItens WHERE NumeroVenda = ?");
  std::vector<std::vector<Valor>> pendencias;
  std::set<std::int64_t> perguntados;
  for (const Linha& entrada : entradas) {
    if (!perguntados.insert(entrada[0].comoInteiro()).second) continue;
    for (const Linha& t : titulos({entrada[0]}).abrir(tv)) {
      if (!registradas.insert(t[0].comoInteiro()).second) continue;
      const double fat = t[4].comoReal(), pago = t[5].comoReal();
      pendencias.push_back({t[0], t[1], t[2], soma({t[0]}).abrir(tv).at(0).at(0),
                            Valor::deReal(duasCasas(fat)), Valor::deReal(duasCasas(pago)),
                            Valor::deReal(duasCasas(std::abs(fat - pago))), t[3]});
    }
  }
  {
    Blocos fila(vendas, tv);
    for (const auto& p : pendencias)
      fila.inserir("GerarPDPend", {"NumeroVenda", "IDVendedor"},
                   {p[0], Valor::deInteiro(kVendedor)});
  }
  tv->commit(&vendas.status());
  Comando(lista, tl, "UPDATE ListaLancamentos" + n + " SET liberado = 'S' WHERE liberado = 'N'")
      .executar(tl);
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

class Modulos {
 public:
  Modulos(const db::ConnectionSettings& vendas, db::ConnectionSettings lista) {
    MD = new TMD;
    MD->ZConnection1.settings() = vendas;
    MD_LEntr = new TMD_LEntr;
    MD_LEntr->ZConnection1.settings() = std::move(lista);
    CodVendedorAtual = kVendedor;
    VendedorBrasAtual = "False";
    DataSaidaAtual = kDataSaida;
    HoraInicioLista = kHoraInicio;
  }
  ~Modulos() {
    delete MD_LEntr;
    MD_LEntr = nullptr;
    delete MD;
    MD = nullptr;
  }
  Modulos(const Modulos&) = delete;
  Modulos& operator=(const Modulos&) = delete;
};

// A new delivery-list database with salesperson 1's tables and the open
// status row of the list.
std::unique_ptr<testsupport::ScratchDatabase> novaLista(const db::ConnectionSettings& vendas) {
  auto lista = std::make_unique<testsupport::ScratchDatabase>(QStringList{"lista_entregas.sql"});
  Modulos modulos(vendas, lista->settings());
  MD_LEntr->CriarTabelas();
  MD_LEntr->CriarCamposTabelas();
  db::Query status(MD_LEntr->ZConnection1);
  status.addSql(
      "INSERT INTO StatusLista (IDVENDEDOR, DATASAIDA, HORAINICIO, LISTAFINALIZADA) "
      "VALUES (:Par0, :Par1, :Par2, 'N')");
  status.param(0).setInt(kVendedor);
  status.param(1).setDate(kDataSaida);
  status.param(2).setTime(kHoraInicio);
  status.execute();
  return lista;
}

// What a run left in the salesperson's tables and the queue, without the
// keys and the times.
QStringList conteudo(const db::ConnectionSettings& lista, const db::ConnectionSettings& vendas) {
  QStringList linhas;
  auto ler = [&](const db::ConnectionSettings& banco, const char* sql) {
    db::Connection conexao(banco);
    db::Query q(conexao);
    q.addSql(sql);
    q.open();
    for (; !q.eof(); q.next()) {
      QStringList colunas;
      for (int i = 0; i < q.fieldCount(); ++i) colunas << q.field(i).asText();
      linhas << colunas.join('|');
    }
  };
  for (const char* sql :
       {"SELECT numerocli, numerovenda, datasaida, dataemissao, contato, observacoes, formapagto, "
        "liberado FROM ListaLancamentos1 ORDER BY numerovenda",
        "SELECT numerovenda, numerolanc, emissao, codgrupo, codproduto, descricao, quantidade, "
        "valorunititem, valortotalitem FROM ListaItens1 ORDER BY numerovenda, numerolanc",
        "SELECT numerocli, nome, cpf_cnpj, uf, cep, endereco, numero, complemento, bairro, cidade, "
        "ddd1, fone1, ddd2, fone2 FROM CadClientesEnt1 ORDER BY numerocli",
        "SELECT numerocli, numlancamento, quantidade, produto, marca, voltagem FROM "
        "CadClientesComod1 ORDER BY numerocli, numlancamento",
        "SELECT numerovenda, numerocli, dataemissao, qtdeitens, valorfat, valorpagto, saldo, "
        "numerofat FROM PendenciasCli1 ORDER BY id",
        "SELECT listafinalizada FROM StatusLista"})
    ler(lista, sql);
  ler(vendas, "SELECT numerovenda, idvendedor FROM GerarPDPend ORDER BY id");
  return linhas;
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

struct Dia {
  std::unique_ptr<testsupport::ScratchDatabase> vendas;
  sampledata::DiaVendasGerado gerado;
};

Dia gerarDia(int escala) {
  Dia dia;
  dia.vendas = std::make_unique<testsupport::ScratchDatabase>(QStringList{"vendas.sql"});
  db::Connection conexao(dia.vendas->settings());
  dia.gerado = sampledata::gerarDiaVendas(conexao, sampledata::diaPesado(kDataSaida, escala));
  return dia;
}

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
void medir(const Dia& dia, TcpProxy& proxy, bool piso, Medida& m) {
  const db::ConnectionSettings vendas = dia.vendas->settings();
  limparFila(vendas);
  auto lista = novaLista(vendas);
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
    Modulos modulos(vendas, remota);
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

// The program with the sales database far away too (not a goal: its
// per-sale and per-line lookups are the next cost), both links through
// proxies at the same round-trip time.
void medirVendasRemotas(const Dia& dia, int rtt) {
  TcpProxy proxyVendas("127.0.0.1", testsupport::server().port);
  TcpProxy proxyLista("127.0.0.1", testsupport::server().port);
  proxyVendas.setRoundTrip(std::chrono::milliseconds(rtt));
  proxyLista.setRoundTrip(std::chrono::milliseconds(rtt));
  limparFila(dia.vendas->settings());
  auto lista = novaLista(dia.vendas->settings());
  Modulos modulos(peloProxy(dia.vendas->settings(), proxyVendas),
                  peloProxy(lista->settings(), proxyLista));
  MD->ZConnection1.connect();
  MD_LEntr->ZConnection1.connect();
  proxyVendas.resetExchanges();
  proxyLista.resetExchanges();
  const double gerar = bench::secondsOf([] { GerarLista(); });
  const long vendasGerar = proxyVendas.exchanges(), listaGerar = proxyLista.exchanges();
  proxyVendas.resetExchanges();
  proxyLista.resetExchanges();
  const double completar = bench::secondsOf([] { PublicarPendencias(); });
  std::printf(
      "sales database remote too, %d ms: GerarLista %.3f s (sales %ld, list %ld "
      "exchanges), completion %.3f s (sales %ld, list %ld exchanges)\n",
      rtt, gerar, vendasGerar, listaGerar, completar, proxyVendas.exchanges(),
      proxyLista.exchanges());
}

long picoMemoriaMb() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss / 1024;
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
    const Dia pesado = gerarDia(1);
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
        int mostradas = 0;
        for (qsizetype i = 0;
             i < std::min(piso.resultado.size(), programa.resultado.size()) && mostradas < 5; ++i) {
          if (piso.resultado[i] == programa.resultado[i]) continue;
          std::printf("  floor:   %s\n  program: %s\n", qPrintable(piso.resultado[i]),
                      qPrintable(programa.resultado[i]));
          ++mostradas;
        }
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
    const long memoria = picoMemoriaMb();
    std::printf("\n");
    medirVendasRemotas(pesado, 1);

    std::printf("\ngenerating four times the work...\n");
    const Dia quadruplo = gerarDia(4);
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
