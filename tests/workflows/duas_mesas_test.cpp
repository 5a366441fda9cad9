#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "db/salesperson_lock.h"
#include "firebird_access/error.h"
#include "firebird_access/transaction.h"
#include "support/sql_helpers.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/ProdutosCliente.h"
#include "workflows/Romaneio.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/TrocaVendedor.h"
#include "workflows/lists_fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

const QDate kQuarta{2024, 1, 3};
const QDate kQuinta{2024, 1, 4};

// Salesperson 7 (JOAO) with two sales of the day, one of them with an
// invoice, and his list already shown once on this desk. A second module
// set on the same delivery-list database plays the other desk.
class DuasMesasTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(7, "JOAO");
    Vendedor(9, "PEDRO");
    Cliente(1, "ANA");
    Cliente(2, "BETO");
    CriarTabelasDoVendedor(7);
    Venda(101, 1, kQuinta, "JOAO");
    Venda(102, 2, kQuinta, "JOAO");
    ItemVenda(101, 1, "ARROZ", 2, 10, 20);
    Executar(vendas,
             "INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, "
             "VencimentoFat, ValorFat, ValorPagto) VALUES (101, 1, 'F1', :Par0, :Par0, 50, 0)",
             {kQuinta});
    ASSERT_EQ(PrepararListaVendedor(bancos(), estado, 7, "False").clientes.size(), 2);
    outraMesa.conexao.settings() = bancoLista->deskSettings();
  }

  // What the other desk holds until the test lets go.
  std::unique_ptr<SalespersonLock> TravarNaOutraMesa(int codigo) {
    return std::make_unique<SalespersonLock>(codigo, outraMesa);
  }

  // Every row an action could write, on both sides.
  QString Retrato() {
    QStringList partes;
    for (const char* sql :
         {"SELECT LIST(IDVENDEDOR || ':' || DATASAIDA || ':' || HORAINICIO || ':' || "
          "LISTAFINALIZADA) FROM StatusLista",
          "SELECT LIST(id || ':' || numerovenda || ':' || liberado) FROM ListaLancamentos7",
          "SELECT LIST(id || ':' || numerovenda) FROM ListaItens7",
          "SELECT LIST(id || ':' || numerovenda) FROM PendenciasCli7"})
      partes << Valor(lista, sql);
    for (const char* sql : {"SELECT LIST(NUMEROVENDA || ':' || VENDEDOR) FROM VendasVendedor",
                            "SELECT LIST(NUMEROVENDA) FROM GerarPDPend"})
      partes << Valor(vendas, sql);
    return partes.join(" | ");
  }

  // A row in the loans table, which only a rebuild of the tables takes away.
  void MarcarTabelas() {
    Executar(lista, "INSERT INTO CadClientesComod7 (numerocli, numlancamento) VALUES (999, 1)");
  }
  bool TabelasMarcadas() {
    return Contar(lista, "SELECT COUNT(*) FROM CadClientesComod7 WHERE numerocli = 999") == 1;
  }

  ModuloListaEntregas outraMesa;
};

struct AcaoDaMesa {
  const char* nome;
  std::function<void(const Bancos& bancos, EstadoTrabalho& estado)> executar;
};

const AcaoDaMesa kAcoes[] = {
    {"Selecao", [](const Bancos& bancos,
                   EstadoTrabalho& estado) { PrepararListaVendedor(bancos, estado, 7, "False"); }},
    {"Produtos",
     [](const Bancos& bancos, EstadoTrabalho& estado) { LerProdutosVenda(bancos, estado, 101); }},
    {"Romaneio",
     [](const Bancos& bancos, EstadoTrabalho& estado) { MontarRomaneio(bancos, estado, "JOAO"); }},
    {"Carregamento",
     [](const Bancos& bancos, EstadoTrabalho& estado) { CompletarCarregamento(bancos, estado); }},
    {"Troca",
     [](const Bancos& bancos, EstadoTrabalho& estado) {
       estado.numeroVenda = 101;
       estado.vendedorTroca = "PEDRO";
       TrocarVendedor(bancos, estado);
     }},
};

// While the other desk works on the salesperson, every action of this desk
// is told so and writes nothing; once the other desk is done, it runs.
TEST_F(DuasMesasTest, AnotherDeskOnTheSalespersonStopsEveryActionBeforeItRuns) {
  for (const AcaoDaMesa& acao : kAcoes) {
    SCOPED_TRACE(acao.nome);
    const QString antes = Retrato();
    auto trava = TravarNaOutraMesa(7);
    try {
      acao.executar(bancos(), estado);
      ADD_FAILURE() << "the action ran beside the other desk";
    } catch (const OutraMesaTrabalhando& e) {
      EXPECT_EQ(QString::fromStdString(e.what()), MensagemOutraMesa(7));
      EXPECT_TRUE(QString::fromStdString(e.what()).contains(
          QRegularExpression("^Outra mesa \\(.+, desde \\d\\d:\\d\\d\\) está "
                             "trabalhando com este vendedor\\. Tente "
                             "novamente em instantes\\.$")))
          << e.what();
    }
    EXPECT_EQ(Retrato(), antes);
    EXPECT_EQ(estado.codVendedor, 7);

    trava.reset();
    EXPECT_NO_THROW(acao.executar(bancos(), estado));
  }
  EXPECT_EQ(Contar(vendas, "SELECT COUNT(*) FROM GerarPDPend"), 1) << "the completion ran once";
  EXPECT_EQ(Valor(vendas, "SELECT TRIM(VENDEDOR) FROM VendasVendedor WHERE NUMEROVENDA = 101"),
            "PEDRO");
}

// A short action of the other desk (a products read, a swap) is waited out.
TEST_F(DuasMesasTest, ADeskThatLetsGoWithinTheWaitLetsTheOtherThrough) {
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez == 0 ? "lock row inserted by the other desk" : "lock row there already");
    if (vez == 0) Executar(lista, "DELETE FROM TravaVendedor");
    auto trava = TravarNaOutraMesa(7);
    std::thread soltar([&trava] {
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      trava.reset();
    });
    EXPECT_NO_THROW(LerProdutosVenda(bancos(), estado, 101));
    soltar.join();
  }
}

TEST_F(DuasMesasTest, AnotherSalespersonsDeskHoldsNothingUp) {
  auto trava = TravarNaOutraMesa(9);
  EXPECT_EQ(PrepararListaVendedor(bancos(), estado, 7, "False").clientes.size(), 2);
}

// A database of an earlier version (no lock table, or one without the
// holder's columns) cannot keep a desk that was taken over from writing: it
// is refused, naming the script that upgrades it, before anything is
// written; once the script has run, its rows and rebuild days are kept.
TEST_F(DuasMesasTest, ADatabaseOfAnEarlierVersionIsRefusedUntilItsScriptHasRun) {
  const char* const kVersoesAnteriores[] = {
      "DROP TABLE TravaVendedor",
      "CREATE TABLE TravaVendedor (IDVENDEDOR INTEGER NOT NULL PRIMARY KEY, RECRIADAEM DATE)",
  };
  for (const char* versao : kVersoesAnteriores) {
    SCOPED_TRACE(versao);
    modulos.lista = std::make_unique<ModuloListaEntregas>();
    modulos.lista->conexao.settings() = bancoLista->deskSettings();
    Executar(lista, "DROP TRIGGER TravaVendedor_Commit");
    Executar(lista, "DROP TABLE TravaVendedor");
    if (QString(versao).startsWith("CREATE")) {
      Executar(lista, versao);
      Executar(lista, "INSERT INTO TravaVendedor VALUES (7, '2024-01-03')");
      ConcederAMesa(lista, "SELECT, INSERT, UPDATE ON TravaVendedor");
    }
    const QString antes = Retrato();
    try {
      PrepararListaVendedor(bancos(), estado, 7, "False");
      ADD_FAILURE() << "listed without the commit check";
    } catch (const std::exception& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains("lista_entregas_acesso.sql")) << e.what();
    }
    EXPECT_EQ(Retrato(), antes);

    bancoLista->runScript("lista_entregas_acesso.sql");
    EXPECT_EQ(PrepararListaVendedor(bancos(), estado, 7, "False").clientes.size(), 2);
    EXPECT_EQ(Contar(lista,
                     "SELECT COUNT(*) FROM TravaVendedor WHERE IDVENDEDOR = 7 AND DONO IS NULL "
                     "AND MESA IS NOT NULL AND DESDE IS NOT NULL"),
              1)
        << "held with its holder named, then let go";
  }
  EXPECT_EQ(Valor(lista, "SELECT RECRIADAEM FROM TravaVendedor WHERE IDVENDEDOR = 7"),
            "2024-01-03");
}

// The week of the rebuild is the delivery-list server's: a desk whose clock
// says Wednesday on the server's Tuesday rebuilds nothing, and one a day
// behind rebuilds on the server's Wednesday.
TEST_F(DuasMesasTest, TheWednesdayIsTheServersNotTheDesks) {
  MarcarTabelas();
  relogio.hoje = kQuarta;
  relogio.hojeNoServidor = kQuarta.addDays(-1);
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_TRUE(TabelasMarcadas()) << "rebuilt on the desk's Wednesday";
  EXPECT_EQ(Valor(lista,
                  "SELECT COALESCE(RECRIADAEM, '-') FROM TravaVendedor WHERE "
                  "IDVENDEDOR = 7"),
            "-");

  relogio.hoje = kQuarta.addDays(-1);
  relogio.hojeNoServidor = kQuarta;
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_FALSE(TabelasMarcadas()) << "not rebuilt on the server's Wednesday";
  EXPECT_EQ(Valor(lista, "SELECT RECRIADAEM FROM TravaVendedor WHERE IDVENDEDOR = 7"),
            "2024-01-03");
}

// The rebuild drops the tables under every desk that shows the salesperson's
// list: it happens on the first preparation of a Wednesday only, whichever
// desk and dispatch date come later that day.
TEST_F(DuasMesasTest, TheTablesAreRebuiltOncePerWednesday) {
  relogio.hoje = kQuarta;
  estado.dataSaida = kQuarta;

  MarcarTabelas();
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_FALSE(TabelasMarcadas()) << "the first preparation of the Wednesday rebuilt the tables";
  EXPECT_EQ(Valor(lista, "SELECT RECRIADAEM FROM TravaVendedor WHERE IDVENDEDOR = 7"),
            "2024-01-03");

  MarcarTabelas();
  estado.dataSaida = kQuarta.addDays(7);
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_TRUE(TabelasMarcadas()) << "another dispatch date the same Wednesday";

  relogio.hoje = kQuarta.addDays(7);
  estado.dataSaida = kQuarta.addDays(14);
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_FALSE(TabelasMarcadas()) << "the next Wednesday rebuilds again";
}

// Dispatch date Wednesday, prepared on Tuesday: the Wednesday still rebuilds
// the tables, once.
TEST_F(DuasMesasTest, AWednesdayListBuiltOnTuesdayIsRebuiltOnTheWednesday) {
  relogio.hoje = kQuarta.addDays(-1);
  estado.dataSaida = kQuarta;
  PrepararListaVendedor(bancos(), estado, 7, "False");

  MarcarTabelas();
  relogio.hoje = kQuarta;
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_FALSE(TabelasMarcadas()) << "rebuilt on the Wednesday";

  MarcarTabelas();
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_TRUE(TabelasMarcadas()) << "once";
}

// The other desk showed salesperson 7's list and let go: its prepared
// statements on the tables are gone with its lock, so the Wednesday rebuild on
// this desk drops and makes them, and records it. A table that cannot be
// dropped leaves the rebuild unrecorded, to the next selection.
TEST_F(DuasMesasTest, TheRebuildIsNotHeldOffByTheOtherDesksStatements) {
  outraMesa.ajusteDoDiaDoServidor = modulos.lista->ajusteDoDiaDoServidor;
  const Bancos daOutraMesa{*modulos.vendas, outraMesa};
  PrepararListaVendedor(daOutraMesa, estado, 7, "False");
  ASSERT_TRUE(LerProdutosVenda(daOutraMesa, estado, 101).size() > 0);
  Executar(lista, "INSERT INTO CadClientesComod7 (numerocli, numlancamento) VALUES (999, 1)");

  relogio.hoje = kQuarta;
  PrepararListaVendedor(bancos(), estado, 7, "False");

  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesComod7 WHERE numerocli = 999"), 0);
  EXPECT_EQ(Valor(lista, "SELECT RECRIADAEM FROM TravaVendedor WHERE IDVENDEDOR = 7"),
            "2024-01-03");

  // A view on the items keeps their table from being dropped.
  Executar(lista, "UPDATE TravaVendedor SET RECRIADAEM = NULL WHERE IDVENDEDOR = 7");
  Executar(lista, "CREATE VIEW VItens7 AS SELECT * FROM ListaItens7");
  PrepararListaVendedor(bancos(), estado, 7, "False");
  EXPECT_EQ(
      Valor(lista, "SELECT COALESCE(RECRIADAEM, '-') FROM TravaVendedor WHERE IDVENDEDOR = 7"),
      "-");
}

// A desk's link died while its take of the salesperson was on the server:
// the server keeps that take uncommitted, holding the row's lock, with
// nothing written in the row to judge it by. Its transaction names the
// holder: meanwhile this desk is told which host holds the salesperson, and
// once that take has stood still for the liveness period its attachment is
// ended and the salesperson is this desk's.
TEST_F(DuasMesasTest, ATakeLeftUncommittedByADeadLinkIsJudgedByItsTransaction) {
  const SalespersonLockTiming anterior = salespersonLockTiming();
  setSalespersonLockTiming({std::chrono::milliseconds(300), std::chrono::milliseconds(8000)});
  db::Connection morta;
  morta.settings() = bancoLista->deskSettings();
  db::Transaction tomada(morta);
  testsupport::execute(morta,
                       "UPDATE TravaVendedor SET DONO = 'morta', ANEXO = CURRENT_CONNECTION, "
                       "BATIDAS = 0, DESDE = CURRENT_TIMESTAMP WHERE IDVENDEDOR = 7");
  const QString mesa = Valor(lista,
                             "SELECT TRIM(MON$REMOTE_HOST) FROM MON$ATTACHMENTS WHERE "
                             "MON$USER = :Par0 AND MON$REMOTE_PROCESS IS NOT NULL",
                             {testsupport::server().deskUser.toUpper()});

  try {
    PrepararListaVendedor(bancos(), estado, 7, "False");
    ADD_FAILURE() << "listed beside an uncommitted take";
  } catch (const OutraMesaTrabalhando& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Outra mesa (" + mesa + ", desde "))
        << e.what();
  }
  bool listou = false;
  QElapsedTimer olhando;
  olhando.start();
  while (!listou && olhando.elapsed() < 30000) {
    try {
      listou = PrepararListaVendedor(bancos(), estado, 7, "False").clientes.size() == 2;
    } catch (const OutraMesaTrabalhando&) {
    }
  }
  EXPECT_TRUE(listou) << "the uncommitted take kept the salesperson";
  EXPECT_THROW(tomada.commit(), db::Error) << "the dead take's attachment was not ended";
  setSalespersonLockTiming(anterior);
}

}  // namespace
