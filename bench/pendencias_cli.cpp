// The publication of pending invoices against the local server, side by side
// with a floor: the same procedure calls, item sums and inserts through
// prepared statements on Firebird's own interfaces, each statement committed
// on its own as the component layer commits them.
//
// Prints the times and two ratios: the program over the floor at 300 clients
// (goal: at most 1.5), and the program at 1,200 clients over the program at
// 300 (goal: at most 4.6).

#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "firebird_access/client_library.h"
#include "firebird_access/query.h"
#include "shared/raw_firebird.h"
#include "shared/timer.h"
#include "support/test_server.h"
#include "workflows/CarregamentoCompleto.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace {

using namespace Firebird;

constexpr int kVendedor = 7;
constexpr int kRodadas = 3;

// Client c has one entry on the list (sale 100000 + c) and two open invoices:
// that sale's and one of an earlier sale (200000 + c), four items each, and a
// paid invoice the procedure leaves out.
void Povoar(const testsupport::ScratchDatabase& vendasDb,
            const testsupport::ScratchDatabase& listaDb, int clientes) {
  db::Connection vendas(vendasDb.settings());
  db::Connection lista(listaDb.settings());
  vendas.startTransaction();
  lista.startTransaction();
  db::Query entrada(lista);
  entrada.setSql({"INSERT INTO ListaLancamentos7 (numerocli, numerovenda, datasaida, liberado)",
                  "VALUES (:Par0, :Par1, '2024-01-04', 'S')"});
  db::Query item(vendas);
  item.setSql({"INSERT INTO VendasItens (NumeroVenda, NumeroLanc, Quantidade)",
               "VALUES (:Par0, :Par1, :Par2)"});
  db::Query titulo(vendas);
  titulo.setSql(
      {"INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, VencimentoFat,",
       "ValorFat, ValorPagto, Pago) VALUES (:Par0, :Par1, :Par2, '2023-12-01', :Par3, :Par4,",
       ":Par5, :Par6)"});
  auto titular = [&](int venda, int cliente, int parcela, double valor, double pago,
                     const char* quitado) {
    titulo.param(0).setInt(venda);
    titulo.param(1).setInt(cliente);
    titulo.param(2).setText(QString("%1/%2").arg(venda).arg(parcela));
    titulo.param(3).setDate(QDate(2024, 1, 1).addDays(parcela * 7 + cliente % 13));
    titulo.param(4).setDouble(valor);
    titulo.param(5).setDouble(pago);
    titulo.param(6).setText(quitado);
    titulo.execute();
  };
  for (int c = 1; c <= clientes; ++c) {
    const int atual = 100000 + c, anterior = 200000 + c;
    entrada.param(0).setInt(c);
    entrada.param(1).setInt(atual);
    entrada.execute();
    for (int venda : {atual, anterior}) {
      for (int lanc = 1; lanc <= 4; ++lanc) {
        item.param(0).setInt(venda);
        item.param(1).setInt(lanc);
        item.param(2).setDouble(lanc * 1.5);
        item.execute();
      }
    }
    titular(atual, c, 1, 150.75 + c % 50, 0, "N");
    titular(anterior, c, 2, 89.9 + c % 30, 30.05, "N");
    titular(anterior, c, 1, 89.9, 89.9, "S");
  }
  lista.commit();
  vendas.commit();
}

// Outside the timed runs: both runs start from an empty pending table and
// queue, with the deleted rows' garbage collected.
void Esvaziar(const testsupport::ScratchDatabase& vendasDb,
              const testsupport::ScratchDatabase& listaDb) {
  db::Connection vendas(vendasDb.settings());
  db::Connection lista(listaDb.settings());
  for (auto [banco, tabela] : {std::pair{&lista, "PendenciasCli7"}, {&vendas, "GerarPDPend"}}) {
    db::Query q(*banco);
    q.addSql(QString("DELETE FROM %1").arg(tabela));
    q.execute();
    q.setSql({QString("SELECT COUNT(*) FROM %1").arg(tabela)});
    q.open();
  }
}

// ---------------------------------------------------------------------------
// The floor, on the client library's own interfaces.

// A message buffer laid out by its metadata: the benchmarks' shared one.
using Mensagem = bench::RawMessage;

// Metadata with the given columns turned into other types; the rest as the
// server described them.
struct Tipo {
  unsigned coluna, tipo, tamanho;
};
IMessageMetadata* Converter(ThrowStatusWrapper& st, IMessageMetadata* original,
                            const std::vector<Tipo>& tipos) {
  if (tipos.empty()) return original;
  IMetadataBuilder* construtor = original->getBuilder(&st);
  for (const Tipo& t : tipos) {
    construtor->setType(&st, t.coluna, t.tipo);
    if (t.tamanho) construtor->setLength(&st, t.coluna, t.tamanho);
    construtor->setScale(&st, t.coluna, 0);
  }
  IMessageMetadata* convertido = construtor->getMetadata(&st);
  construtor->release();
  original->release();
  return convertido;
}

// A prepared statement with its messages, laid out once.
struct Comando {
  IStatement* sql = nullptr;
  std::unique_ptr<Mensagem> entrada, saida;
};

class Piso {
 public:
  Piso(const testsupport::ScratchDatabase& vendasDb, const testsupport::ScratchDatabase& listaDb)
      : biblioteca_(db::detail::ClientLibrary::load(QString())),
        status_(biblioteca_.master()->getStatus()),
        st_(status_) {
    vendas_ = Anexar(vendasDb.path());
    lista_ = Anexar(listaDb.path());
    Preparar();
  }
  ~Piso() {
    for (Comando* c : {&lancamentos_, &pendencias_, &titulos_, &soma_, &gravar_, &enfileirar_}) {
      c->entrada.reset();
      c->saida.reset();
      c->sql->free(&st_);
    }
    lista_->detach(&st_);
    vendas_->detach(&st_);
    status_->dispose();
  }

  void Publicar() {
    std::vector<int> clientes = LerLancamentos();
    std::unordered_set<int> registradas = LerPendencias();
    for (int cliente : clientes) {
      // Every open invoice of the client, fetched whole as the layer does.
      std::vector<Titulo> titulos = LerTitulos(cliente);
      for (const Titulo& t : titulos) {
        if (!registradas.insert(t.venda).second) continue;
        const double qtde = SomarItens(t.venda);
        Gravar(t, qtde);
        Enfileirar(t.venda);
      }
    }
  }

 private:
  struct Titulo {
    int venda, cliente;
    ISC_DATE emissao;
    std::string fatura;
    double valorFat, valorPagto;
  };

  IAttachment* Anexar(const QString& caminho) {
    const testsupport::ServerCredentials& s = testsupport::server();
    IXpbBuilder* dpb = biblioteca_.util()->getXpbBuilder(&st_, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st_, isc_dpb_user_name, s.user.toUtf8().constData());
    dpb->insertString(&st_, isc_dpb_password, s.password.toUtf8().constData());
    dpb->insertString(&st_, isc_dpb_lc_ctype, "WIN1252");
    const QByteArray alvo = QString("%1/%2:%3").arg(s.host).arg(s.port).arg(caminho).toUtf8();
    IAttachment* a = biblioteca_.dispatcher()->attachDatabase(
        &st_, alvo.constData(), dpb->getBufferLength(&st_), dpb->getBuffer(&st_));
    dpb->dispose();
    return a;
  }

  // Each statement runs in a read-committed transaction of its own.
  ITransaction* Iniciar(IAttachment* banco) {
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_wait};
    return banco->startTransaction(&st_, sizeof tpb, tpb);
  }

  // Input and output as the server describes them, except the columns in
  // `saidas` and `entradas`, turned into the given types.
  Comando PrepararEm(IAttachment* banco, const char* sql, const std::vector<Tipo>& entradas = {},
                     const std::vector<Tipo>& saidas = {}) {
    ITransaction* t = Iniciar(banco);
    Comando c;
    c.sql = banco->prepare(&st_, t, 0, sql, SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    t->commit(&st_);
    c.entrada =
        std::make_unique<Mensagem>(st_, Converter(st_, c.sql->getInputMetadata(&st_), entradas));
    c.saida =
        std::make_unique<Mensagem>(st_, Converter(st_, c.sql->getOutputMetadata(&st_), saidas));
    return c;
  }

  void Preparar() {
    lancamentos_ = PrepararEm(lista_, "SELECT * FROM ListaLancamentos7 ORDER BY NumeroVenda");
    pendencias_ = PrepararEm(lista_, "SELECT * FROM PendenciasCli7");
    titulos_ =
        PrepararEm(vendas_,
                   "SELECT NumeroVenda, NumeroCli, Emissao, NumeroFat, VencimentoFat, "
                   "ValorFat, ValorPagto, Pago, Historico "
                   "FROM SP_TITULOS_PENDENTES_CLIENTE(?) "
                   "ORDER BY VencimentoFat, NumeroVenda",
                   {}, {{5, SQL_DOUBLE + 1, sizeof(double)}, {6, SQL_DOUBLE + 1, sizeof(double)}});
    soma_ = PrepararEm(vendas_,
                       "SELECT COALESCE(SUM(Quantidade),0) AS QtdeItens FROM VendasItens "
                       "WHERE NumeroVenda = ?",
                       {}, {{0, SQL_DOUBLE + 1, sizeof(double)}});
    gravar_ = PrepararEm(lista_,
                         "INSERT INTO PendenciasCli7 (NumeroVenda, NumeroCli, DataEmissao, "
                         "QtdeItens, ValorFat, ValorPagto, Saldo, NumeroFat) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {{7, SQL_VARYING + 1, 24}});
    enfileirar_ =
        PrepararEm(vendas_, "INSERT INTO GerarPDPend (NumeroVenda, IDVendedor) VALUES (?, ?)");
  }

  // Opens the statement in a transaction of its own and hands every row to
  // `linha`.
  void Ler(IAttachment* banco, Comando& c, const std::function<void(const Mensagem&)>& linha) {
    ITransaction* t = Iniciar(banco);
    IResultSet* rs = c.sql->openCursor(&st_, t, c.entrada->metadata(), c.entrada->buffer(),
                                       c.saida->metadata(), 0);
    while (rs->fetchNext(&st_, c.saida->buffer()) == IStatus::RESULT_OK) linha(*c.saida);
    rs->close(&st_);
    t->commit(&st_);
  }

  // A statement with at most one row of result, in a transaction of its own.
  void Executar(IAttachment* banco, Comando& c, bool comSaida = false) {
    ITransaction* t = Iniciar(banco);
    c.sql->execute(&st_, t, c.entrada->metadata(), c.entrada->buffer(),
                   comSaida ? c.saida->metadata() : nullptr,
                   comSaida ? c.saida->buffer() : nullptr);
    t->commit(&st_);
  }

  unsigned Coluna(const Comando& c, const char* nome) {
    IMessageMetadata* meta = c.saida->metadata();
    for (unsigned i = 0, n = meta->getCount(&st_); i < n; ++i)
      if (std::strcmp(meta->getField(&st_, i), nome) == 0) return i;
    throw std::runtime_error(std::string("sem a coluna ") + nome);
  }

  std::vector<int> LerLancamentos() {
    const unsigned coluna = Coluna(lancamentos_, "NUMEROCLI");
    std::vector<int> clientes;
    Ler(lista_, lancamentos_, [&](const Mensagem& m) { clientes.push_back(m.read<int>(coluna)); });
    return clientes;
  }

  std::unordered_set<int> LerPendencias() {
    const unsigned coluna = Coluna(pendencias_, "NUMEROVENDA");
    std::unordered_set<int> vendas;
    Ler(lista_, pendencias_, [&](const Mensagem& m) { vendas.insert(m.read<int>(coluna)); });
    return vendas;
  }

  std::vector<Titulo> LerTitulos(int cliente) {
    titulos_.entrada->write<int>(0, cliente);
    std::vector<Titulo> titulos;
    Ler(vendas_, titulos_, [&](const Mensagem& m) {
      titulos.push_back({m.read<int>(0), m.read<int>(1), m.read<ISC_DATE>(2), m.readText(3),
                         m.read<double>(5), m.read<double>(6)});
    });
    return titulos;
  }

  double SomarItens(int venda) {
    soma_.entrada->write<int>(0, venda);
    Executar(vendas_, soma_, true);
    return soma_.saida->read<double>(0);
  }

  static float DuasCasas(double valor) { return float(std::round(valor * 100) / 100); }

  void Gravar(const Titulo& t, double qtde) {
    Mensagem& m = *gravar_.entrada;
    m.write<int>(0, t.venda);
    m.write<int>(1, t.cliente);
    m.write<ISC_DATE>(2, t.emissao);
    m.write<float>(3, float(qtde));
    m.write<float>(4, DuasCasas(t.valorFat));
    m.write<float>(5, DuasCasas(t.valorPagto));
    m.write<float>(6, DuasCasas(std::abs(t.valorFat - t.valorPagto)));
    m.writeText(7, t.fatura.data(), static_cast<unsigned short>(t.fatura.size()));
    Executar(lista_, gravar_);
  }

  void Enfileirar(int venda) {
    enfileirar_.entrada->write<int>(0, venda);
    enfileirar_.entrada->write<int>(1, kVendedor);
    Executar(vendas_, enfileirar_);
  }

  db::detail::ClientLibrary& biblioteca_;
  IStatus* status_;
  ThrowStatusWrapper st_;
  IAttachment* vendas_ = nullptr;
  IAttachment* lista_ = nullptr;
  Comando lancamentos_, pendencias_, titulos_, soma_, gravar_, enfileirar_;
};

// ---------------------------------------------------------------------------

// Both runs must have done the whole work: two pending rows and two queue
// rows per client.
void ConferirResultado(const testsupport::ScratchDatabase& vendasDb,
                       const testsupport::ScratchDatabase& listaDb, int clientes,
                       const char* quem) {
  db::Connection vendas(vendasDb.settings());
  db::Connection lista(listaDb.settings());
  for (auto [banco, tabela] : {std::pair{&lista, "PendenciasCli7"}, {&vendas, "GerarPDPend"}}) {
    db::Query q(*banco);
    q.addSql(QString("SELECT COUNT(*) FROM %1").arg(tabela));
    q.open();
    if (q.field(0).asInt() != 2 * clientes)
      throw std::runtime_error(std::string(quem) + ": " + tabela + " com " +
                               q.field(0).asText().toStdString() + " linhas");
  }
}

struct Medida {
  double programa = 1e9, piso = 1e9;
};

// The best of a few alternating rounds of each, on one pair of databases.
Medida Medir(int clientes) {
  testsupport::ScratchDatabase vendasDb({"vendas.sql"});
  testsupport::ScratchDatabase listaDb({"lista_entregas.sql"});
  ModuloVendas vendas;
  vendas.conexao.settings() = vendasDb.settings();
  ModuloListaEntregas lista;
  lista.conexao.settings() = listaDb.settings();
  EstadoTrabalho estado;
  estado.codVendedor = kVendedor;
  lista.CriarTabelas(kVendedor);
  lista.CriarCamposTabelas(kVendedor);
  Povoar(vendasDb, listaDb, clientes);

  Medida m;
  {
    Piso piso(vendasDb, listaDb);
    for (int r = 0; r < kRodadas; ++r) {
      Esvaziar(vendasDb, listaDb);
      m.programa = std::min(m.programa, bench::secondsOf([&] {
                              PublicarPendencias({vendas, lista}, estado);
                            }));
      ConferirResultado(vendasDb, listaDb, clientes, "programa");
      Esvaziar(vendasDb, listaDb);
      m.piso = std::min(m.piso, bench::secondsOf([&] { piso.Publicar(); }));
      ConferirResultado(vendasDb, listaDb, clientes, "piso");
    }
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  try {
    // A smaller base size may be given for a quick look; the goals are stated
    // for 300.
    const int base = argc > 1 ? std::atoi(argv[1]) : 300;
    const Medida pequena = Medir(base);
    const Medida grande = Medir(4 * base);
    std::printf("clientes  programa(s)  piso(s)  programa/piso\n");
    for (auto [n, m] : {std::pair{base, pequena}, {4 * base, grande}})
      std::printf("%8d  %11.3f  %7.3f  %13.2f\n", n, m.programa, m.piso, m.programa / m.piso);
    const double contraPiso = pequena.programa / pequena.piso;
    const double escala = grande.programa / pequena.programa;
    std::printf("%d clientes, programa/piso: %.2f (meta <= 1.50) %s\n", base, contraPiso,
                contraPiso <= 1.5 ? "ok" : "FORA DA META");
    std::printf("%d/%d clientes, programa: %.2f (meta <= 4.60) %s\n", 4 * base, base, escala,
                escala <= 4.6 ? "ok" : "FORA DA META");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const FbException& e) {
    char texto[1024];
    db::detail::ClientLibrary::load(QString()).util()->formatStatus(texto, sizeof texto,
                                                                    e.getStatus());
    std::fprintf(stderr, "%s\n", texto);
    return 1;
  }
}
