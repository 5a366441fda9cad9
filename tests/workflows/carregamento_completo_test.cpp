#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

// A row of PendenciasCli7 as read back, amounts in the column's precision.
struct Pendencia {
  int venda;
  int cliente;
  QDate emissao;
  float qtdeItens;
  float valorFat;
  float valorPagto;
  float saldo;
  QString numeroFat;

  bool operator==(const Pendencia& o) const {
    return venda == o.venda && cliente == o.cliente && emissao == o.emissao &&
           qtdeItens == o.qtdeItens && valorFat == o.valorFat && valorPagto == o.valorPagto &&
           saldo == o.saldo && numeroFat == o.numeroFat;
  }
  friend void PrintTo(const Pendencia& p, std::ostream* os) {
    *os << "{" << p.venda << ", " << p.cliente << ", " << p.emissao.toString().toStdString() << ", "
        << p.qtdeItens << ", " << p.valorFat << ", " << p.valorPagto << ", " << p.saldo << ", "
        << p.numeroFat.toStdString() << "}";
  }
};

const QDate kEmissao{2023, 12, 1};
const QDate kQuinta{2024, 1, 4};  // the fixture's today

// Salesperson 7 (JOAO) with the five tables and the invoice-number column, as
// a salesperson selection leaves them.
class CarregamentoCompletoTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(7, "JOAO");
    CriarTabelasDoVendedor(7);
    estado.codVendedor = 7;
    modulos.lista->CriarCamposTabelas(estado.codVendedor);
  }

  void Entrada(int venda, int cliente, const QVariant& liberado = "N",
               const QDate& saida = kQuinta) {
    Executar(lista,
             "INSERT INTO ListaLancamentos7 (numerocli, numerovenda, datasaida, liberado) "
             "VALUES (:Par0, :Par1, :Par2, :Par3)",
             {cliente, venda, saida, liberado});
  }

  void Titulo(int venda, int cliente, const QString& fatura, const QDate& vencimento,
              double valorFat, double valorPagto) {
    Executar(vendas,
             "INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, "
             "VencimentoFat, ValorFat, ValorPagto) "
             "VALUES (:Par0, :Par1, :Par2, :Par3, :Par4, :Par5, :Par6)",
             {venda, cliente, fatura, kEmissao, vencimento, valorFat, valorPagto});
  }

  void Item(int venda, int lanc, double quantidade) {
    ItemVenda(venda, lanc, "ARROZ", quantidade, 1, quantidade);
  }

  // What the worker of the loading button runs.
  void Completar() { PublicarPendencias(bancos(), estado); }

  QStringList Liberados() {
    db::Query q(lista);
    q.addSql("SELECT COALESCE(liberado, '-') FROM ListaLancamentos7 ORDER BY numerovenda");
    q.open();
    QStringList flags;
    for (; !q.eof(); q.next()) flags << q.field(0).asText();
    return flags;
  }

  // In the order they were inserted.
  QList<Pendencia> Pendencias() {
    db::Query q(lista);
    q.addSql(
        "SELECT NumeroVenda, NumeroCli, DataEmissao, QtdeItens, ValorFat, ValorPagto, Saldo, "
        "TRIM(NumeroFat) FROM PendenciasCli7 ORDER BY id");
    q.open();
    QList<Pendencia> linhas;
    for (; !q.eof(); q.next()) {
      linhas << Pendencia{q.field(0).asInt(),           q.field(1).asInt(),
                          q.field(2).asDate(),          float(q.field(3).asDouble()),
                          float(q.field(4).asDouble()), float(q.field(5).asDouble()),
                          float(q.field(6).asDouble()), q.field(7).asText()};
    }
    return linhas;
  }

  // Sale and salesperson of every queue row, in the order they were queued.
  QList<QPair<int, int>> Fila() {
    db::Query q(vendas);
    q.addSql("SELECT NUMEROVENDA, IDVENDEDOR FROM GerarPDPend ORDER BY ID");
    q.open();
    QList<QPair<int, int>> linhas;
    for (; !q.eof(); q.next()) linhas << qMakePair(q.field(0).asInt(), q.field(1).asInt());
    return linhas;
  }
};

TEST_F(CarregamentoCompletoTest, ReleasesEveryUnreleasedEntryWhateverItsDate) {
  Entrada(1, 1, "N");
  Entrada(2, 1, "N", kQuinta.addDays(-30));
  Entrada(3, 1, "S");
  Entrada(4, 1, "X");
  Entrada(5, 1, "n");
  Entrada(6, 1, QVariant());

  LiberarLista(bancos(), estado);

  EXPECT_EQ(Liberados(), (QStringList{"S", "S", "S", "X", "n", "-"}));
}

// Clients 3 and 1, entered in that order, with amounts that cover the three
// ways of the balance, one of them past a thousand (no group separator may
// reach the float column); sale 300 has no items.
TEST_F(CarregamentoCompletoTest, RecordsAndQueuesTheOpenInvoicesOfAReleasedList) {
  Entrada(300, 3, "S");
  Entrada(100, 1, "S");
  Entrada(200, 2, "S", kQuinta.addDays(-7));
  Titulo(300, 3, "300/1", {2024, 2, 1}, 100, 100);
  Titulo(100, 1, "100/1", {2024, 2, 1}, 100, 120);
  Titulo(200, 2, "200/1", {2024, 2, 1}, 1250.10, 30.05);
  Item(100, 1, 2.5);
  Item(100, 2, 1);
  Item(200, 1, 4);

  Completar();

  EXPECT_EQ(Pendencias(),
            (QList<Pendencia>{{100, 1, kEmissao, 3.5f, 100, 120, 20, "100/1"},
                              {200, 2, kEmissao, 4, 1250.1f, 30.05f, 1220.05f, "200/1"},
                              {300, 3, kEmissao, 0, 100, 100, 0, "300/1"}}));
  EXPECT_EQ(Fila(), (QList<QPair<int, int>>{{100, 7}, {200, 7}, {300, 7}}));
  EXPECT_EQ(Liberados(), (QStringList{"S", "S", "S"}));
}

// Client 1 has two entries and three open invoices: sale 101 twice (the later
// due date stored first) and sale 100 once.
TEST_F(CarregamentoCompletoTest, RecordsEachSaleOnceWithItsEarliestDueInvoice) {
  Entrada(100, 1);
  Entrada(101, 1);
  Titulo(101, 1, "101/2", {2024, 3, 1}, 50, 0);
  Titulo(101, 1, "101/1", {2024, 2, 1}, 40, 0);
  Titulo(100, 1, "100/1", {2024, 2, 15}, 30, 0);

  Completar();

  EXPECT_EQ(Pendencias(), (QList<Pendencia>{{101, 1, kEmissao, 0, 40, 0, 40, "101/1"},
                                            {100, 1, kEmissao, 0, 30, 0, 30, "100/1"}}));
  EXPECT_EQ(Fila(), (QList<QPair<int, int>>{{101, 7}, {100, 7}}));
}

// The real road: selection lists the sale, the loading is completed twice,
// and the next selection of the day publishes the released list's invoices
// again in the same step that empties the table: the drivers keep them, and
// nothing is queued anew, by the selection or by a completion after it.
TEST_F(CarregamentoCompletoTest, ASelectionAfterTheCompletionKeepsTheInvoicesAndQueuesNothing) {
  Cliente(1, "ANA");
  Cliente(2, "BETO");
  Venda(100, 1, estado.dataSaida, "JOAO");
  Titulo(100, 1, "100/1", {2024, 2, 1}, 80, 0);
  PrepararListaVendedor(bancos(), estado, 7, "False");

  Completar();
  Completar();

  const QList<Pendencia> umaVez{{100, 1, kEmissao, 0, 80, 0, 80, "100/1"}};
  EXPECT_EQ(Pendencias(), umaVez);
  EXPECT_EQ(Fila().size(), 1);

  // A sale added since, with an invoice of its own: not loaded, not published.
  Venda(200, 2, estado.dataSaida, "JOAO");
  Titulo(200, 2, "200/1", {2024, 2, 1}, 30, 0);
  relogio.agora = relogio.agora.addSecs(60);
  PrepararListaVendedor(bancos(), estado, 7, "False");

  EXPECT_EQ(Pendencias(), umaVez);
  EXPECT_EQ(Fila().size(), 1);
  EXPECT_EQ(Liberados(), (QStringList{"S", "N"}));

  Completar();
  EXPECT_EQ(Pendencias(),
            (QList<Pendencia>{umaVez.first(), {200, 2, kEmissao, 0, 30, 0, 30, "200/1"}}));
  EXPECT_EQ(Fila(), (QList<QPair<int, int>>{{100, 7}, {200, 7}}));
}

TEST_F(CarregamentoCompletoTest, MissingProcedureFailsWithTheDatabaseMessageAndReleasesNothing) {
  Entrada(100, 1);
  Titulo(100, 1, "100/1", {2024, 2, 1}, 80, 0);
  Executar(vendas, "DROP PROCEDURE SP_TITULOS_PENDENTES_CLIENTE");

  try {
    Completar();
    FAIL() << "no error";
  } catch (const db::Error& e) {
    EXPECT_THAT(e.message().toStdString(), HasSubstr("SP_TITULOS_PENDENTES_CLIENTE"));
    EXPECT_THAT(e.message().toStdString(), HasSubstr("Procedure unknown"));
  }
  EXPECT_EQ(Liberados(), QStringList{"N"});
  EXPECT_TRUE(Pendencias().isEmpty());
}

// A queue insert that fails leaves nothing queued, released or recorded:
// the next run, once the cause is gone, does it all.
TEST_F(CarregamentoCompletoTest, AFailedQueueInsertLeavesTheWholeCompletionToTheNextRun) {
  Entrada(100, 1, "N");
  Entrada(200, 2, "N");
  Titulo(100, 1, "100/1", {2024, 2, 1}, 80, 0);
  Titulo(200, 2, "200/1", {2024, 2, 1}, 90, 0);
  // The queue refuses the sales listed in a table of its own, so that the
  // cause can go without a schema change.
  Executar(vendas, "CREATE TABLE FilaRecusada (NumeroVenda INTEGER)");
  ConcederAMesa(vendas, "SELECT ON FilaRecusada");
  Executar(vendas,
           "ALTER TABLE GerarPDPend ADD CONSTRAINT FILA_RECUSADA CHECK (NOT EXISTS (SELECT 1 "
           "FROM FilaRecusada R WHERE R.NumeroVenda = GerarPDPend.NumeroVenda))");
  Executar(vendas, "INSERT INTO FilaRecusada VALUES (200)");

  EXPECT_THROW(Completar(), db::Error);
  EXPECT_EQ(Fila(), (QList<QPair<int, int>>{}));
  EXPECT_TRUE(Pendencias().isEmpty());
  EXPECT_EQ(Liberados(), (QStringList{"N", "N"}));

  Executar(vendas, "DELETE FROM FilaRecusada");
  Completar();

  EXPECT_EQ(Fila(), (QList<QPair<int, int>>{{100, 7}, {200, 7}}));
  EXPECT_EQ(Pendencias().size(), 2);
  EXPECT_EQ(Liberados(), (QStringList{"S", "S"}));
}

}  // namespace
