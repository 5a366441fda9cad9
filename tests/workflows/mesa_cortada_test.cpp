#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/ModuloListaEntregas.h"
#include "db/salesperson_lock.h"
#include "support/sql_helpers.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <gmock/gmock.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using std::chrono::milliseconds;
using ::testing::HasSubstr;

// An action of this desk and the step at which another desk takes its
// salesperson over.
struct Corte {
  const char* acao;  // "selecionar" or "completar"
  const char* passo;
};

void PrintTo(const Corte& corte, std::ostream* os) {
  *os << corte.acao << " em \"" << corte.passo << "\"";
}

const Corte kCortes[] = {
    {"selecionar", "tabelas do vendedor"},    {"selecionar", "vendas do vendedor"},
    {"selecionar", "itens das vendas"},       {"selecionar", "dados dos clientes"},
    {"selecionar", "fechamento do status"},   {"completar", "pendências novas e fila"},
    {"completar", "gravação das pendências"},
};

// Salesperson 7 (JOAO) with two sales of the day, their items, and an open
// invoice of each client, so that every step of a selection and of a
// completion has something to write. For a completion the list is built
// first; for a selection the salesperson is new, so that its tables are
// made by the selection's schema work.
class MesaCortadaBase : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    tempoAnterior = salespersonLockTiming();
    Vendedor(7, "JOAO");
    Cliente(1, "ANA");
    Cliente(2, "BIA");
    Venda(101, 1, relogio.hoje, "JOAO");
    Venda(102, 2, relogio.hoje, "JOAO");
    ItemVenda(101, 1, "ARROZ", 2, 5, 10);
    ItemVenda(102, 1, "FEIJAO", 1, 8, 8);
    for (const int cliente : {1, 2}) {
      Executar(vendas,
               "INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, "
               "VencimentoFat, ValorFat, ValorPagto) VALUES (:Par0, :Par1, :Par2, :Par3, :Par4, "
               "100, 0)",
               {100 + cliente, cliente, QString("F%1").arg(cliente), relogio.hoje.addDays(-30),
                relogio.hoje.addDays(-1)});
    }
  }

  void TearDown() override {
    action_log::setStepObserver(nullptr);
    setSalespersonLockTiming(tempoAnterior);
    FixtureListas::TearDown();
  }

  // Everything the delivery-list database holds but the lock rows, table by
  // table, row by row: what a desk writes shows here.
  QStringList Retrato() {
    QStringList retrato;
    const QList<QStringList> tabelas = testsupport::rowsOf(
        lista,
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
        "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME <> 'TRAVAVENDEDOR' ORDER BY 1");
    for (const QStringList& tabela : tabelas) {
      QStringList linhas;
      for (const QStringList& linha : testsupport::rowsOf(lista, "SELECT * FROM " + tabela[0]))
        linhas << linha.join('|');
      linhas.sort();
      retrato << tabela[0] + ": " + linhas.join("; ");
    }
    lista.disconnect();
    return retrato;
  }

  // Runs this desk's action with `aoChegar` called once, on the action's own
  // thread, when it reaches `corte.passo`; returns the failure it ended with.
  std::optional<std::string> Agir(const Corte& corte, const std::function<void()>& aoChegar) {
    if (QString(corte.acao) == "completar") {
      PrepararListaVendedor(bancos(), estado, 7, "False");
      EXPECT_GT(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7"), 0);
    }
    bool chegou = false;
    action_log::setStepObserver([&](const char* passo) {
      if (chegou || QString::fromUtf8(passo) != QString::fromUtf8(corte.passo)) return;
      chegou = true;
      aoChegar();
    });
    std::optional<std::string> falha;
    try {
      if (QString(corte.acao) == "completar")
        CompletarCarregamento(bancos(), estado);
      else
        PrepararListaVendedor(bancos(), estado, 7, "False");
    } catch (const std::exception& e) {
      EXPECT_TRUE(interrompeAAcao(e)) << e.what();
      falha = e.what();
    }
    action_log::setStepObserver(nullptr);
    EXPECT_TRUE(chegou) << "the action never reached the step";
    return falha;
  }

  SalespersonLockTiming tempoAnterior;
};

// Another desk took the salesperson over while this desk's attachments
// stayed (it could not end them, or the server had not yet): the database's
// commit check refuses whatever this desk commits from then on, whichever
// step it is in. The operator is told, and nothing of it is written.
class MesaTomadaTest : public MesaCortadaBase, public ::testing::WithParamInterface<Corte> {};

TEST_P(MesaTomadaTest, WritesNothingOnceTheRowNamesAnotherDesk) {
  setSalespersonLockTiming({milliseconds(300), milliseconds(3000)});
  QStringList antes;
  const std::optional<std::string> falha = Agir(GetParam(), [&] {
    Executar(lista, "UPDATE TravaVendedor SET DONO = 'outra mesa' WHERE IDVENDEDOR = 7");
    antes = Retrato();
  });
  ASSERT_TRUE(falha.has_value()) << "the action reported success after it was taken over";
  EXPECT_THAT(*falha, HasSubstr("Outra mesa tomou este vendedor"));
  EXPECT_EQ(Retrato(), antes);
  EXPECT_EQ(Valor(lista, "SELECT DONO FROM TravaVendedor WHERE IDVENDEDOR = 7"), "outra mesa")
      << "the release took back a row that was no longer this desk's";
}

INSTANTIATE_TEST_SUITE_P(EmCadaPasso, MesaTomadaTest, ::testing::ValuesIn(kCortes));

// This desk reaches the delivery-list database through a proxy. At the step,
// its link freezes; the other desk, a program of its own on a direct link,
// waits out this desk's silence, ends its attachments, takes the
// salesperson and lists; then the link comes back. This desk's action fails
// and what the other desk left stays exactly as it was.
class MesaCortadaTest : public MesaCortadaBase, public ::testing::WithParamInterface<Corte> {
 protected:
  void SetUp() override {
    MesaCortadaBase::SetUp();
    modulos.lista->conexao.settings().port = proxy.port();
  }
  void TearDown() override {
    proxy.resume();
    MesaCortadaBase::TearDown();
  }

  // The other desk's selection of salesperson 7: its one line of output.
  QString OutraMesaSeleciona() {
    QProcess outra;
    outra.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    outra.start(TEST_DESK, {bancoVendas->path(), bancoLista->path(), "selecionar", "7",
                            relogio.hoje.toString(Qt::ISODate),
                            QString::number(testsupport::server().port), "300", "3000"});
    if (!outra.waitForFinished(60000)) outra.kill();
    return QString::fromUtf8(outra.readAllStandardOutput()).trimmed();
  }

  TcpProxy proxy{"127.0.0.1", testsupport::server().port};
};

TEST_P(MesaCortadaTest, ADeskWhoseLinkComesBackAfterATakeoverWritesNothing) {
  setSalespersonLockTiming({milliseconds(300), milliseconds(3000)});
  QStringList depoisDaOutra;
  const std::optional<std::string> falha = Agir(GetParam(), [&] {
    proxy.pause();
    EXPECT_EQ(OutraMesaSeleciona(), "LISTOU 2");
    depoisDaOutra = Retrato();
    proxy.resume();
  });
  EXPECT_TRUE(falha.has_value()) << "the action reported success after it was cut off";
  EXPECT_EQ(Retrato(), depoisDaOutra);
}

INSTANTIATE_TEST_SUITE_P(EmCadaPasso, MesaCortadaTest,
                         ::testing::Values(kCortes[0], kCortes[2], kCortes[4], kCortes[6]));

}  // namespace
