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

#include "core/EstadoTrabalho.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "firebird_access/query.h"
#include "platform/services.h"
#include "sample_data/sales_generator.h"
#include "support/test_server.h"
#include "workflows/GerarLista.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using namespace Firebird;

const QDate kDataSaida{2024, 1, 4};
const QTime kHoraInicio{8, 0, 0};
constexpr int kVendedor = 1;

// ---------------------------------------------------------------------------
// The floor: a minimal program on the OO API.

struct Api {
  IMaster* master = nullptr;
  IProvider* provider = nullptr;
  IUtil* util = nullptr;

  static Api& get() {
    static Api api = [] {
      void* biblioteca = dlopen("libfbclient.so.2", RTLD_NOW);
      if (!biblioteca) throw std::runtime_error(dlerror());
      auto entrada = reinterpret_cast<IMaster* (*)()>(dlsym(biblioteca, "fb_get_master_interface"));
      if (!entrada) throw std::runtime_error("fb_get_master_interface not found");
      Api a;
      a.master = entrada();
      a.provider = a.master->getDispatcher();
      a.util = a.master->getUtilInterface();
      return a;
    }();
    return api;
  }
};

std::string mensagem(const FbException& e) {
  char texto[1024];
  Api::get().util->formatStatus(texto, sizeof texto, e.getStatus());
  return texto;
}

// A value as the floor carries it between the two databases.
struct Valor {
  enum class Tipo { Nulo, Inteiro, Real, Data, Hora, Texto } tipo = Tipo::Nulo;
  std::int64_t inteiro = 0;
  double real = 0;
  std::string texto;

  static Valor deInteiro(std::int64_t v) { return {Tipo::Inteiro, v, 0, {}}; }
  static Valor deTexto(std::string v) { return {Tipo::Texto, 0, 0, std::move(v)}; }
  static Valor deData(const QDate& d) { return {Tipo::Data, d.toJulianDay() - 2400001, 0, {}}; }
  static Valor deHora(const QTime& t) {
    return {Tipo::Hora, t.msecsSinceStartOfDay() * 10LL, 0, {}};
  }

  bool nulo() const { return tipo == Tipo::Nulo; }
  std::int64_t comoInteiro() const { return tipo == Tipo::Real ? std::llround(real) : inteiro; }
  double comoReal() const { return tipo == Tipo::Real ? real : double(inteiro); }
  // Without the blanks a CHAR column pads with.
  std::string comoTexto() const {
    std::string t = texto;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

using Linha = std::vector<Valor>;

struct Coluna {
  unsigned tipo, escala, tamanho, deslocamento, deslocamentoNulo;
  int escalaComSinal;
  std::string nome;
};

std::vector<Coluna> colunas(ThrowStatusWrapper& st, IMessageMetadata* meta) {
  std::vector<Coluna> c;
  for (unsigned i = 0; i < meta->getCount(&st); ++i) {
    std::string nome = meta->getAlias(&st, i);
    for (char& ch : nome) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    c.push_back({meta->getType(&st, i) & ~1u, 0, meta->getLength(&st, i), meta->getOffset(&st, i),
                 meta->getNullOffset(&st, i), meta->getScale(&st, i), nome});
  }
  return c;
}

double potencia10(int e) {
  return std::pow(10.0, e);
}

Valor ler(const Coluna& c, const unsigned char* buf) {
  if (*reinterpret_cast<const short*>(buf + c.deslocamentoNulo)) return {};
  const unsigned char* p = buf + c.deslocamento;
  auto escalado = [&](std::int64_t v) {
    if (c.escalaComSinal < 0)
      return Valor{Valor::Tipo::Real, 0, v * potencia10(c.escalaComSinal), {}};
    return Valor::deInteiro(v);
  };
  switch (c.tipo) {
    case SQL_SHORT:
      return escalado(*reinterpret_cast<const std::int16_t*>(p));
    case SQL_LONG:
      return escalado(*reinterpret_cast<const std::int32_t*>(p));
    case SQL_INT64:
      return escalado(*reinterpret_cast<const std::int64_t*>(p));
    case SQL_FLOAT:
      return {Valor::Tipo::Real, 0, *reinterpret_cast<const float*>(p), {}};
    case SQL_DOUBLE:
      return {Valor::Tipo::Real, 0, *reinterpret_cast<const double*>(p), {}};
    case SQL_TYPE_DATE:
      return {Valor::Tipo::Data, *reinterpret_cast<const ISC_DATE*>(p), 0, {}};
    case SQL_TYPE_TIME:
      return {Valor::Tipo::Hora, *reinterpret_cast<const ISC_TIME*>(p), 0, {}};
    case SQL_TEXT:
      return Valor::deTexto(std::string(reinterpret_cast<const char*>(p), c.tamanho));
    case SQL_VARYING: {
      const auto n = *reinterpret_cast<const std::uint16_t*>(p);
      return Valor::deTexto(std::string(reinterpret_cast<const char*>(p + 2), n));
    }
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
    return c.escalaComSinal < 0 ? std::llround(v.comoReal() * potencia10(-c.escalaComSinal))
                                : v.comoInteiro();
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

class Banco {
 public:
  explicit Banco(const db::ConnectionSettings& s) : st_(Api::get().master->getStatus()) {
    try {
      IXpbBuilder* dpb = Api::get().util->getXpbBuilder(&st_, IXpbBuilder::DPB, nullptr, 0);
      dpb->insertString(&st_, isc_dpb_user_name, s.user.toUtf8().constData());
      dpb->insertString(&st_, isc_dpb_password, s.password.toUtf8().constData());
      dpb->insertString(&st_, isc_dpb_lc_ctype, "WIN1252");
      dpb->insertInt(&st_, isc_dpb_sql_dialect, 3);
      const std::string nome =
          (s.host + "/" + QString::number(s.port) + ":" + s.database).toStdString();
      att_ = Api::get().provider->attachDatabase(&st_, nome.c_str(), dpb->getBufferLength(&st_),
                                                 dpb->getBuffer(&st_));
      dpb->dispose();
    } catch (const FbException& e) {
      throw std::runtime_error(mensagem(e));
    }
  }
  ~Banco() {
    try {
      att_->detach(&st_);
    } catch (const FbException&) {
    }
    st_.dispose();
  }
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  IAttachment* att() { return att_; }
  ThrowStatusWrapper& st() { return st_; }

  // Each statement commits on its own, as the component layer's do.
  template <typename Trabalho>
  void transacao(Trabalho&& trabalho) {
    ITransaction* tra = att_->startTransaction(&st_, sizeof kTpb, kTpb);
    try {
      trabalho(tra);
      tra->commit(&st_);
    } catch (...) {
      tra->rollback(&st_);
      throw;
    }
  }

 private:
  static constexpr unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_nowait};
  ThrowStatusWrapper st_;
  IAttachment* att_ = nullptr;
};

// One statement, prepared once.
class Comando {
 public:
  Comando(Banco& banco, const char* sql) : banco_(banco) {
    ThrowStatusWrapper& st = banco.st();
    banco.transacao([&](ITransaction* tra) {
      stmt_ = banco.att()->prepare(&st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    });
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
    stmt_->free(&banco_.st());
  }
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  int coluna(const char* nome) const {
    for (std::size_t i = 0; i < saidas_.size(); ++i)
      if (saidas_[i].nome == nome) return int(i);
    throw std::runtime_error(std::string("no column ") + nome);
  }

  Comando& operator()(std::initializer_list<Valor> valores) {
    unsigned i = 0;
    for (const Valor& v : valores) escrever(entradas_.at(i++), bufIn_.data(), v);
    return *this;
  }
  Comando& operator()(const std::vector<Valor>& valores) {
    unsigned i = 0;
    for (const Valor& v : valores) escrever(entradas_.at(i++), bufIn_.data(), v);
    return *this;
  }

  void executar() {
    banco_.transacao([&](ITransaction* tra) {
      stmt_->execute(&banco_.st(), tra, in_, bufIn_.data(), nullptr, nullptr);
    });
  }

  const std::vector<Linha>& abrir() {
    linhas_.clear();
    banco_.transacao([&](ITransaction* tra) {
      IResultSet* rs = stmt_->openCursor(&banco_.st(), tra, in_, bufIn_.data(), out_, 0);
      while (rs->fetchNext(&banco_.st(), bufOut_.data()) == IStatus::RESULT_OK) {
        Linha linha;
        linha.reserve(saidas_.size());
        for (const Coluna& c : saidas_) linha.push_back(ler(c, bufOut_.data()));
        linhas_.push_back(std::move(linha));
      }
      rs->close(&banco_.st());
    });
    return linhas_;
  }

 private:
  Banco& banco_;
  IStatement* stmt_ = nullptr;
  IMessageMetadata* in_ = nullptr;
  IMessageMetadata* out_ = nullptr;
  std::vector<Coluna> entradas_, saidas_;
  std::vector<unsigned char> bufIn_, bufOut_;
  std::vector<Linha> linhas_;
};

// The list generation of salesperson 1, written directly on the API with the
// same statements, searches and writes.
class Piso {
 public:
  Piso(const db::ConnectionSettings& vendas, const db::ConnectionSettings& lista)
      : vendas_(vendas), lista_(lista) {}

  void executar() {
    const Valor data = Valor::deData(kDataSaida);
    const Valor nao = Valor::deTexto("N");

    // Step 1.
    Comando(lista_, "DELETE FROM pendenciascli1").executar();
    {
      Comando abertos(lista_,
                      "SELECT * FROM ListaLancamentos1 WHERE datasaida = ? and liberado = ?");
      Comando apagarItens(lista_, "DELETE FROM ListaItens1 WHERE numerovenda = ?");
      const int nv = abertos.coluna("NUMEROVENDA");
      for (const Linha& l : abertos({data, nao}).abrir()) apagarItens({l[nv]}).executar();
      Comando(lista_,
              "DELETE FROM ListaLancamentos1 WHERE datasaida = ? and liberado = ?")({data, nao})
          .executar();
    }
    std::unordered_set<std::int64_t> lancamentos;
    {
      Comando todos(lista_, "SELECT * FROM ListaLancamentos1 order by numerovenda");
      const int nv = todos.coluna("NUMEROVENDA");
      for (const Linha& l : todos.abrir()) lancamentos.insert(l[nv].comoInteiro());
    }
    std::set<std::pair<std::int64_t, std::int64_t>> itensListados;
    {
      Comando todos(lista_, "SELECT * FROM ListaItens1 order by numerovenda");
      const int nv = todos.coluna("NUMEROVENDA"), nl = todos.coluna("NUMEROLANC");
      for (const Linha& l : todos.abrir())
        itensListados.insert({l[nv].comoInteiro(), l[nl].comoInteiro()});
    }

    // Step 2.
    {
      Comando vendas(vendas_,
                     "SELECT NumeroCli,NumeroVenda,Nome,DataEmissao,DataSaida,Situacao from vendas "
                     "where datasaida = ?");
      Comando vendedor(vendas_, "SELECT * FROM cadvendedoresnuviterra WHERE codvendedor = ?");
      Comando vendaVendedor(vendas_,
                            "SELECT NumeroVenda,Vendedor,Contato FROM vendasvendedor WHERE "
                            "numerovenda = ? and vendedor = ?");
      Comando incluir(lista_,
                      "INSERT INTO ListaLancamentos1 (NumeroCli, NumeroVenda, DataEmissao, "
                      "DataSaida, Liberado) VALUES (?, ?, ?, ?, ?)");
      const std::vector<Linha> doDia = vendas({data}).abrir();
      const std::vector<Linha>& v = vendedor({Valor::deInteiro(kVendedor)}).abrir();
      const Valor nome = v.empty() ? Valor::deTexto("") : v[0][vendedor.coluna("VENDEDOR")];
      const int cli = vendas.coluna("NUMEROCLI"), nv = vendas.coluna("NUMEROVENDA"),
                emi = vendas.coluna("DATAEMISSAO"), sai = vendas.coluna("DATASAIDA");
      for (const Linha& venda : doDia) {
        if (vendaVendedor({venda[nv], nome}).abrir().empty()) continue;
        if (!lancamentos.insert(venda[nv].comoInteiro()).second) continue;
        incluir({venda[cli], venda[nv], venda[emi], venda[sai], nao}).executar();
      }
    }

    // Step 3.
    {
      Comando detalhes(
          vendas_, "SELECT CodCliente,Contato,Observacoes,FormaPagto FROM CadClientesDetNuviTerra");
      std::unordered_map<std::int64_t, Linha> porCliente;
      for (const Linha& l : detalhes.abrir()) porCliente.emplace(l[0].comoInteiro(), l);
      Comando(lista_, "DELETE FROM ListaLancamentos1 where datasaida is null").executar();
      Comando todos(lista_, "SELECT * FROM ListaLancamentos1 order by numerovenda");
      Comando editar(lista_,
                     "UPDATE ListaLancamentos1 SET Contato = ?, Observacoes = ?, FormaPagto = ? "
                     "WHERE ID = ?");
      const int id = todos.coluna("ID"), cli = todos.coluna("NUMEROCLI");
      for (const Linha& l : todos.abrir()) {
        const auto d = porCliente.find(l[cli].comoInteiro());
        if (d == porCliente.end()) continue;
        const Linha& det = d->second;
        if (det[1].texto.empty() && det[2].texto.empty() && det[3].texto.empty()) continue;
        Valor obs = det[2];
        if (obs.texto.size() > 240) obs.texto.resize(240);
        editar({det[1], obs, det[3], l[id]}).executar();
      }
    }

    // Step 4.
    Comando todos(lista_, "SELECT * FROM ListaLancamentos1 order by numerovenda");
    const std::vector<Linha> entradas = todos.abrir();
    const int lnv = todos.coluna("NUMEROVENDA"), lcli = todos.coluna("NUMEROCLI");
    {
      Comando itens(
          vendas_,
          "SELECT NumeroVenda,NumeroLanc,Emissao,CodGrupo,CodProduto,Descricao,"
          "Quantidade,ValorUnitItem,ValorTotalItem FROM vendasitens WHERE numerovenda = ? "
          "order by numerolanc");
      Comando ajuste(vendas_,
                     "SELECT * FROM CadProdutosSomaEnt WHERE CodGrupo = ? and CodProduto = ?");
      Comando incluir(lista_,
                      "INSERT INTO ListaItens1 (NumeroVenda, NumeroLanc, Emissao, CodGrupo, "
                      "CodProduto, Descricao, Quantidade, ValorUnitItem, ValorTotalItem) VALUES "
                      "(?, ?, ?, ?, ?, ?, ?, ?, ?)");
      const int exibir = ajuste.coluna("EXIBIRNOAPP");
      for (const Linha& entrada : entradas) {
        for (const Linha& item : itens({entrada[lnv]}).abrir()) {
          const std::vector<Linha>& a = ajuste({item[3], item[4]}).abrir();
          if (!a.empty() && a[0][exibir].comoTexto() != "S") continue;
          if (!itensListados.insert({item[0].comoInteiro(), item[1].comoInteiro()}).second)
            continue;
          Valor descricao = item[5];
          if (descricao.texto.size() > 54) descricao.texto.resize(54);
          incluir(
              {item[0], item[1], item[2], item[3], item[4], descricao, item[6], item[7], item[8]})
              .executar();
        }
      }
    }

    // Step 6.
    {
      Comando entrega(vendas_, "SELECT * FROM CadClientesEnt WHERE CodCliente = ?");
      Comando cliente(vendas_, "SELECT * FROM CadClientes WHERE CodCliente = ?");
      Comando noDestino(lista_, "SELECT * FROM CadClientesEnt1 WHERE NumeroCli = ?");
      Comando incluirCliente(lista_,
                             "INSERT INTO CadClientesEnt1 (NumeroCli, Nome, CPF_CNPJ, UF, CEP, "
                             "Endereco, Numero, Complemento, Bairro, Cidade, DDD1, Fone1, DDD2, "
                             "Fone2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      Comando editarCliente(lista_,
                            "UPDATE CadClientesEnt1 SET Nome = ?, CPF_CNPJ = ?, UF = ?, CEP = ?, "
                            "Endereco = ?, Numero = ?, Complemento = ?, Bairro = ?, Cidade = ?, "
                            "DDD1 = ?, Fone1 = ?, DDD2 = ?, Fone2 = ? WHERE ID = ?");
      Comando comodatos(vendas_, "SELECT * FROM CadClientesComodNuviTerra WHERE CodCliente = ?");
      Comando comodatoNoDestino(
          lista_, "SELECT * FROM CadClientesComod1 WHERE NumeroCli = ? and NumLancamento = ?");
      Comando incluirComodato(lista_,
                              "INSERT INTO CadClientesComod1 (NumeroCli, NumLancamento, "
                              "Quantidade, Produto, Marca, Voltagem) VALUES (?, ?, ?, ?, ?, ?)");
      Comando editarComodato(lista_,
                             "UPDATE CadClientesComod1 SET NumLancamento = ?, Quantidade = ?, "
                             "Produto = ?, Marca = ?, Voltagem = ? WHERE ID = ?");
      std::vector<int> colunasEntrega;
      for (const char* c : {"UF", "CEP", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE",
                            "DDD1", "FONE1", "DDD2", "FONE2"})
        colunasEntrega.push_back(entrega.coluna(c));
      const int cCod = cliente.coluna("CODCLIENTE"), cNome = cliente.coluna("NOME"),
                cFantasia = cliente.coluna("FANTASIA"), cDoc = cliente.coluna("CPF_CNPJ");
      const int dId = noDestino.coluna("ID"), kId = comodatoNoDestino.coluna("ID");
      const int kCod = comodatos.coluna("CODCLIENTE"), kLanc = comodatos.coluna("NUMLANCAMENTO"),
                kQtd = comodatos.coluna("QUANTIDADE"), kProd = comodatos.coluna("PRODUTO"),
                kMarca = comodatos.coluna("MARCA"), kVolt = comodatos.coluna("VOLTAGEM");

      for (const Linha& entrada : entradas) {
        const std::vector<Linha> e = entrega({entrada[lcli]}).abrir();
        if (e.empty()) continue;
        const std::vector<Linha> c = cliente({entrada[lcli]}).abrir();
        const Linha& cli = c.at(0);
        const std::string fantasia = cli[cFantasia].comoTexto();
        const bool fantasiaVazia = fantasia.find_first_not_of(' ') == std::string::npos;
        const Valor& nome = fantasiaVazia ? cli[cNome] : cli[cFantasia];
        std::vector<Valor> campos = {nome, cli[cDoc]};
        for (int col : colunasEntrega) campos.push_back(e[0][col]);

        const std::vector<Linha>& destino = noDestino({cli[cCod]}).abrir();
        if (!destino.empty()) {
          campos.push_back(destino[0][dId]);
          editarCliente(campos).executar();
        } else {
          campos.insert(campos.begin(), cli[cCod]);
          incluirCliente(campos).executar();
        }

        for (const Linha& k : comodatos({entrada[lcli]}).abrir()) {
          const std::vector<Linha>& d = comodatoNoDestino({k[kCod], k[kLanc]}).abrir();
          if (!d.empty())
            editarComodato({k[kLanc], k[kQtd], k[kProd], k[kMarca], k[kVolt], d[0][kId]})
                .executar();
          else
            incluirComodato({k[kCod], k[kLanc], k[kQtd], k[kProd], k[kMarca], k[kVolt]}).executar();
        }
      }
    }

    // Step 7.
    {
      Comando status(lista_,
                     "SELECT * FROM StatusLista WHERE IdVendedor = ? and DataSaida = ? and "
                     "HoraInicio = ?");
      const std::vector<Linha>& s =
          status({Valor::deInteiro(kVendedor), data, Valor::deHora(kHoraInicio)}).abrir();
      if (!s.empty()) {
        Comando daData(lista_, "SELECT * FROM ListaLancamentos1 WHERE datasaida = ?");
        if (!daData({data}).abrir().empty()) {
          Comando(lista_, "UPDATE StatusLista SET HoraFim = ?, ListaFinalizada = ? WHERE ID = ?")(
              {Valor::deHora(QTime::currentTime()), Valor::deTexto("S"), s[0][status.coluna("ID")]})
              .executar();
        }
      }
    }
  }

 private:
  Banco vendas_;
  Banco lista_;
};

// ---------------------------------------------------------------------------
// The program's own generation, through the two modules.

class Modulos {
 public:
  Modulos(const db::ConnectionSettings& vendas, const db::ConnectionSettings& lista) {
    MD = new TMD;
    MD->ZConnection1.settings() = vendas;
    MD_LEntr = new TMD_LEntr;
    MD_LEntr->ZConnection1.settings() = lista;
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

// What a generation left in the salesperson's tables, without the keys.
QStringList conteudo(const db::ConnectionSettings& lista) {
  db::Connection conexao(lista);
  QStringList linhas;
  for (const char* sql :
       {"SELECT numerocli, numerovenda, datasaida, dataemissao, contato, observacoes, formapagto, "
        "liberado FROM ListaLancamentos1 ORDER BY numerovenda",
        "SELECT numerovenda, numerolanc, emissao, codgrupo, codproduto, descricao, quantidade, "
        "valorunititem, valortotalitem FROM ListaItens1 ORDER BY numerovenda, numerolanc",
        "SELECT numerocli, nome, cpf_cnpj, uf, cep, endereco, numero, complemento, bairro, cidade, "
        "ddd1, fone1, ddd2, fone2 FROM CadClientesEnt1 ORDER BY numerocli",
        "SELECT numerocli, numlancamento, quantidade, produto, marca, voltagem FROM "
        "CadClientesComod1 ORDER BY numerocli, numlancamento",
        "SELECT listafinalizada FROM StatusLista"}) {
    db::Query q(conexao);
    q.addSql(sql);
    q.open();
    for (; !q.eof(); q.next()) {
      QStringList colunas;
      for (int i = 0; i < q.fieldCount(); ++i) colunas << q.field(i).asText();
      linhas << colunas.join('|');
    }
  }
  return linhas;
}

using Relogio = std::chrono::steady_clock;

double segundosDe(const std::function<void()>& trabalho) {
  const auto inicio = Relogio::now();
  trabalho();
  return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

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

// The best of `tentativas` runs of the program's generation; the result of
// the last run is left in `resultado`.
double melhorGeracao(const Dia& dia, int tentativas, QStringList* resultado = nullptr) {
  double melhor = 1e9;
  for (int t = 0; t < tentativas; ++t) {
    auto lista = novaLista(dia.vendas->settings());
    {
      Modulos modulos(dia.vendas->settings(), lista->settings());
      melhor = std::min(melhor, segundosDe([] { GerarLista(); }));
    }
    if (resultado) *resultado = conteudo(lista->settings());
  }
  return melhor;
}

double melhorPiso(const Dia& dia, int tentativas, QStringList* resultado) {
  double melhor = 1e9;
  for (int t = 0; t < tentativas; ++t) {
    auto lista = novaLista(dia.vendas->settings());
    {
      Piso piso(dia.vendas->settings(), lista->settings());
      melhor = std::min(melhor, segundosDe([&] { piso.executar(); }));
    }
    *resultado = conteudo(lista->settings());
  }
  return melhor;
}

long picoMemoriaMb() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  const int tentativas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  try {
    std::printf("generating the heavy day...\n");
    const Dia pesado = gerarDia(1);
    const int doVendedor = int(pesado.gerado.vendasDoVendedor(kVendedor, kDataSaida).size());

    QStringList doPrograma, doPiso;
    double programa = 1e9, piso = 1e9;
    // Alternated so that both meet the server in the same state.
    for (int t = 0; t < tentativas; ++t) {
      programa = std::min(programa, melhorGeracao(pesado, 1, &doPrograma));
      piso = std::min(piso, melhorPiso(pesado, 1, &doPiso));
    }
    const long memoria = picoMemoriaMb();
    if (doPrograma != doPiso) {
      std::printf("the floor and the program wrote different rows (%lld against %lld)\n",
                  static_cast<long long>(doPiso.size()), static_cast<long long>(doPrograma.size()));
      int mostradas = 0;
      for (qsizetype i = 0; i < std::min(doPiso.size(), doPrograma.size()) && mostradas < 5; ++i) {
        if (doPiso[i] == doPrograma[i]) continue;
        std::printf("  floor:   %s\n  program: %s\n", qPrintable(doPiso[i]),
                    qPrintable(doPrograma[i]));
        ++mostradas;
      }
      return 2;
    }

    std::printf("generating four times the sales...\n");
    const Dia quadruplo = gerarDia(4);
    double programa4 = 1e9, piso4 = 1e9;
    QStringList doPiso4;
    for (int t = 0; t < std::max(1, tentativas - 1); ++t) {
      programa4 = std::min(programa4, melhorGeracao(quadruplo, 1));
      piso4 = std::min(piso4, melhorPiso(quadruplo, 1, &doPiso4));
    }

    std::printf("\nheavy day: %d sales of the salesperson among %lld, %lld rows written\n",
                doVendedor, static_cast<long long>(pesado.gerado.vendas.size()),
                static_cast<long long>(doPrograma.size()));
    std::printf("  GerarLista            %8.3f s\n", programa);
    std::printf("  floor (OO API)        %8.3f s\n", piso);
    std::printf("  ratio                 %8.2f   (goal <= 1.30)\n", programa / piso);
    std::printf("four times the sales:\n");
    std::printf("  GerarLista            %8.3f s\n", programa4);
    std::printf("  ratio to heavy day    %8.2f   (goal <= 4.80)\n", programa4 / programa);
    // The per-entry searches of the unindexed client and loan tables grow
    // with the list in any implementation; the floor shows how much.
    std::printf("  floor (OO API)        %8.3f s, %.2f times its heavy day\n", piso4, piso4 / piso);
    std::printf("peak memory after the heavy day: %ld MB (goal < 100)\n", memoria);
    return 0;
  } catch (const FbException& e) {
    std::fprintf(stderr, "failed: %s\n", mensagem(e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
}
