#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/salesperson_lock.h"
#include "firebird_access/call_watchdog.h"
#include "firebird_access/query.h"
#include "support/sql_helpers.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <QDeadlineTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Salesperson 7 (JOAO) with two sales of the day, three item lines and one
// open invoice. This
// desk (A) reaches the delivery-list database's data through a proxy the test
// freezes; its lock and heartbeat connections, and the other desk (B, a
// second module set), reach it directly, as when one link of a desk stalls
// and the others do not.
//
// A gate on one table of the list makes the interleaving exact instead of
// timed: A's first insert into it waits there (in a transaction of its own)
// until the test has set the proxy to freeze at A's next request, the commit
// of that step.
class CommitSemRespostaTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(7, "JOAO");
    Cliente(1, "ANA");
    Cliente(2, "BETO");
    CriarTabelasDoVendedor(7);
    Venda(101, 1, relogio.hoje, "JOAO");
    Venda(102, 2, relogio.hoje, "JOAO");
    ItemVenda(101, 1, "ARROZ", 2, 10, 20);
    ItemVenda(101, 2, "FEIJAO", 1, 8, 8);
    ItemVenda(102, 1, "CAFE", 3, 12, 36);

    Executar(vendas,
             "INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, "
             "VencimentoFat, ValorFat, ValorPagto) VALUES (101, 1, 'F1', :Par0, :Par0, 50, 0)",
             {relogio.hoje});
    // Row 1: 0 off, 1 armed, 2 an insert reached the gate. Row 2: the gate,
    // shut while the test's transaction inserts it, open when that is rolled
    // back.
    Executar(lista, "CREATE TABLE Portao (ID INTEGER NOT NULL PRIMARY KEY, VALOR INTEGER)");
    Executar(lista, "INSERT INTO Portao VALUES (1, 0)");
    ConcederAMesa(lista, "ALL ON Portao");

    db::ConnectionSettings direto = bancoLista->deskSettings();
    db::ConnectionSettings pelaLigacao = direto;
    pelaLigacao.host = QStringLiteral("127.0.0.1");
    pelaLigacao.port = proxy.port();
    pelaLigacao.callTimeout = milliseconds(3000);
    // Settings take effect at the next connect.
    modulos.lista->conexao.disconnect();
    modulos.lista->conexao.settings() = pelaLigacao;
    // Opened before the lock would copy the data connection's settings.
    direto.parameters << QStringLiteral("lock_timeout=1");
    modulos.lista->conexaoDaTrava.settings() = direto;
    modulos.lista->conexaoDaTrava.connect();
    outraMesa.conexao.settings() = bancoLista->deskSettings();
    portao.settings() = bancoLista->settings();
  }

  void TearDown() override {
    proxy.resume();
    if (portao.inTransaction()) portao.rollback();
    portao.disconnect();
    FixtureListas::TearDown();
  }

  qint64 AnexoDosDadosDeA() {
    db::Query q(modulos.lista->conexao);
    q.setSql({"SELECT CURRENT_CONNECTION FROM RDB$DATABASE"});
    q.open();
    return q.field(0).asInt64();
  }

  // The first insert into `tabela` waits at the gate while it is armed.
  void PortaoEm(const QString& tabela) {
    Executar(lista, "CREATE TRIGGER PortaoDe" + tabela + " FOR " + tabela +
                        " AFTER INSERT AS BEGIN "
                        "IF (EXISTS (SELECT 1 FROM Portao WHERE ID = 1 AND VALOR = 1)) THEN BEGIN "
                        "IN AUTONOMOUS TRANSACTION DO UPDATE Portao SET VALOR = 2 WHERE ID = 1; "
                        "IN AUTONOMOUS TRANSACTION DO INSERT INTO Portao VALUES (2, 0); "
                        "END END");
  }

  // Desk A runs `acao` on a worker of its own, as the program's background
  // action does, and its link freezes right after it sent the request that
  // follows its first insert into the gated table: the step's commit. A's
  // call gets no answer and A gives the action up, while the server has not
  // received the commit yet. Then desk B runs `acao` to the end, and A's link
  // comes back. What B failed with, if it failed.
  using Acao = std::function<void(const Bancos& bancos, EstadoTrabalho& estado)>;
  std::optional<QString> CommitDeAChegaDepoisDeB(const Acao& acao) {
    const qint64 anexoDeA = AnexoDosDadosDeA();
    Executar(lista, "UPDATE Portao SET VALOR = 1 WHERE ID = 1");
    portao.startTransaction();
    testsupport::execute(portao, "INSERT INTO Portao VALUES (2, 0)");

    std::optional<QString> falhaDeA;
    std::thread mesaA([&] {
      const db::ActionCalls umaAcao;
      try {
        acao(bancos(), estado);
      } catch (const std::exception& e) {
        falhaDeA = QString::fromUtf8(e.what());
      }
    });
    CongelarNoProximoPedidoDeA();
    mesaA.join();
    EXPECT_TRUE(falhaDeA.has_value()) << "desk A's action went through a frozen link";
    EXPECT_TRUE(proxy.pausedAt().has_value());
    Executar(lista, "UPDATE Portao SET VALOR = 0 WHERE ID = 1");

    std::optional<QString> falhaDeB;
    try {
      acao(Bancos{*modulos.vendas, outraMesa}, estado);
    } catch (const std::exception& e) {
      falhaDeB = QString::fromUtf8(e.what());
    }

    proxy.resume();
    EsperarFimDoAnexo(anexoDeA);
    return falhaDeB;
  }

  // Once A's insert waits at the gate: the link is set to freeze at A's next
  // request, and the gate opens.
  void CongelarNoProximoPedidoDeA() {
    const QDeadlineTimer prazo(60000);
    while (Contar(lista, "SELECT COUNT(*) FROM Portao WHERE ID = 1 AND VALOR = 2") == 0) {
      if (prazo.hasExpired()) {
        ADD_FAILURE() << "desk A never reached the gate";
        break;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    proxy.pauseAtNextRequest();
    portao.rollback();
  }

  void EsperarFimDoAnexo(qint64 anexo) {
    const QDeadlineTimer prazo(60000);
    while (Contar(lista, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :Par0",
                  {anexo}) > 0) {
      ASSERT_FALSE(prazo.hasExpired()) << "desk A's data attachment never ended";
      std::this_thread::sleep_for(milliseconds(20));
    }
  }

  TcpProxy proxy{"127.0.0.1", testsupport::server().port};
  ModuloListaEntregas outraMesa;
  db::Connection portao;
};

// The items step's commit: B writes the whole list anew; A's commit, when
// it arrives, must find nothing left to commit: every item once, as one run
// leaves the list.
TEST_F(CommitSemRespostaTest, TheSelectionsItemsAreWrittenOnce) {
  PortaoEm("ListaItens7");
  const std::optional<QString> falhaDeB =
      CommitDeAChegaDepoisDeB([](const Bancos& bancos, EstadoTrabalho& estado) {
        PrepararListaVendedor(bancos, estado, 7, "False");
      });
  EXPECT_FALSE(falhaDeB.has_value()) << "desk B: " << falhaDeB.value_or(QString()).toStdString();
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7"), 2);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7"), 3) << "items doubled";
  EXPECT_EQ(Contar(lista,
                   "SELECT COUNT(*) FROM (SELECT numerovenda, numerolanc FROM ListaItens7 "
                   "GROUP BY numerovenda, numerolanc HAVING COUNT(*) > 1)"),
            0);
}

// The completion's commit (the release and the pending rows): B completes
// the list itself, and the drivers get the open invoice once.
TEST_F(CommitSemRespostaTest, TheCompletionsPendingRowsAreWrittenOnce) {
  ASSERT_EQ(PrepararListaVendedor(bancos(), estado, 7, "False").clientes.size(), 2);
  PortaoEm("PendenciasCli7");
  const std::optional<QString> falhaDeB = CommitDeAChegaDepoisDeB(
      [](const Bancos& bancos, EstadoTrabalho& estado) { CompletarCarregamento(bancos, estado); });
  EXPECT_FALSE(falhaDeB.has_value()) << "desk B: " << falhaDeB.value_or(QString()).toStdString();
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM PendenciasCli7"), 1) << "pending rows doubled";
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 2);
}

}  // namespace
