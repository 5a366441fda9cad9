#include "db/salesperson_lock.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <memory>

namespace {

using std::chrono::milliseconds;

// Salesperson 7 (JOAO) with one sale of the day. The other desk is a program
// of its own (test_desk) that holds the salesperson, reaching the
// delivery-list database through a proxy the test can slow down or freeze
// without closing anything, as a Wi-Fi link, a VPN or a laptop put to sleep
// does. This desk reaches it directly.
class DuasMesasLigacaoTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(7, "JOAO");
    Cliente(1, "ANA");
    CriarTabelasDoVendedor(7);
    Venda(101, 1, relogio.hoje, "JOAO");
    tempoAnterior = salespersonLockTiming();
  }

  void TearDown() override {
    proxy.resume();
    if (outraMesa && outraMesa->state() != QProcess::NotRunning) {
      outraMesa->closeWriteChannel();
      if (!outraMesa->waitForFinished(10000)) {
        outraMesa->kill();
        outraMesa->waitForFinished();
      }
    }
    setSalespersonLockTiming(tempoAnterior);
    FixtureListas::TearDown();
  }

  // The other desk takes salesperson 7 through `porta`, beating every
  // `batida`, its calls limited to `tempoLimite` (zero: none).
  void OutraMesaSegura(int porta, milliseconds batida,
                       milliseconds tempoLimite = milliseconds::zero()) {
    outraMesa = std::make_unique<QProcess>();
    outraMesa->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    outraMesa->start(TEST_DESK,
                     {bancoVendas->path(), bancoLista->path(), "segurar", "7",
                      relogio.hoje.toString(Qt::ISODate), QString::number(porta),
                      QString::number(batida.count()), "0", QString::number(tempoLimite.count())});
    ASSERT_EQ(LinhaDaOutraMesa(), "SEGURANDO");
  }

  QString LinhaDaOutraMesa(int milissegundos = 60000) {
    const QDeadlineTimer prazo(milissegundos);
    while (!outraMesa->canReadLine()) {
      if (prazo.hasExpired() || outraMesa->state() == QProcess::NotRunning) return {};
      outraMesa->waitForReadyRead(100);
    }
    return QString::fromUtf8(outraMesa->readLine()).trimmed();
  }

  QString ComandoDaOutraMesa(const char* comando) {
    outraMesa->write(QByteArray(comando) + "\n");
    return LinhaDaOutraMesa();
  }

  // This desk's selection of salesperson `codigo`: told that the other desk
  // holds it (with the holder's message), or listed.
  std::optional<QString> Selecionar(int codigo = 7) {
    try {
      EXPECT_EQ(PrepararListaVendedor(bancos(), estado, codigo, "False").clientes.size(), 1);
      return std::nullopt;
    } catch (const OutraMesaTrabalhando& e) {
      return QString::fromUtf8(e.what());
    }
  }

  // Selects `codigo` again and again until it lists or `milissegundos` pass.
  bool ListaEmAte(int milissegundos, int codigo = 7) {
    QElapsedTimer olhando;
    olhando.start();
    while (olhando.elapsed() < milissegundos)
      if (!Selecionar(codigo).has_value()) return true;
    return false;
  }

  void MatarOutraMesa() {
    outraMesa->kill();
    ASSERT_TRUE(outraMesa->waitForFinished(10000));
  }

  TcpProxy proxy{"127.0.0.1", testsupport::server().port};
  std::unique_ptr<QProcess> outraMesa;
  SalespersonLockTiming tempoAnterior;
};

// The holder's link goes silent for good: this desk is told who holds the
// salesperson while the holder is heard of, and lists once it has been
// silent for the liveness period; the holder's attachments are ended, so
// when its link comes back it writes nothing more.
TEST_F(DuasMesasLigacaoTest, AHolderWhoseLinkFrozeIsTakenOverAndWritesNothingMore) {
  setSalespersonLockTiming({milliseconds(300), milliseconds(3000)});
  OutraMesaSegura(proxy.port(), milliseconds(300));
  const std::optional<QString> recusa = Selecionar();
  ASSERT_TRUE(recusa.has_value()) << "listed beside a live holder";
  EXPECT_EQ(*recusa, MensagemOutraMesa(7));

  proxy.pause();
  ASSERT_TRUE(ListaEmAte(60000)) << "still refused a minute after the holder's link froze";

  proxy.resume();
  EXPECT_TRUE(ComandoDaOutraMesa("escrever").startsWith("ERRO"));
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM StatusLista WHERE HORAINICIO IS NULL"), 0)
      << "the holder wrote after it was taken over";
}

// A holder on a link of 200 ms round trip keeps beating: however often this
// desk looks, over more than twice the liveness period, it is told to wait,
// and the holder's connections keep working; once it lets go, this desk
// lists.
TEST_F(DuasMesasLigacaoTest, ALiveHolderOnASlowLinkIsNeverCutOff) {
  setSalespersonLockTiming({milliseconds(500), milliseconds(4000)});
  proxy.setRoundTrip(milliseconds(200));
  OutraMesaSegura(proxy.port(), milliseconds(500));

  QElapsedTimer olhando;
  olhando.start();
  while (olhando.elapsed() < 2 * salespersonLockTiming().liveness.count() + 1000)
    ASSERT_TRUE(Selecionar().has_value()) << "a live holder was cut off";

  EXPECT_EQ(ComandoDaOutraMesa("escrever"), "ESCREVEU");
  EXPECT_EQ(ComandoDaOutraMesa("soltar"), "SOLTOU");
  EXPECT_FALSE(Selecionar().has_value());
}

// A holder killed outright beats no more: the salesperson is free once this
// desk has seen its count stand still for the liveness period, and not
// before.
TEST_F(DuasMesasLigacaoTest, AKilledHoldersSalespersonIsFreeOnceItsBeatsStop) {
  setSalespersonLockTiming({milliseconds(300), milliseconds(3000), milliseconds(1000)});
  OutraMesaSegura(testsupport::server().port, milliseconds(300));
  MatarOutraMesa();
  QElapsedTimer desdeAMorte;
  desdeAMorte.start();
  ASSERT_TRUE(ListaEmAte(20000));
  EXPECT_GE(desdeAMorte.elapsed(), 1000) << "taken before its silence was confirmed";
}

// A desk killed in the middle of its selection (its link frozen part-way,
// then its process killed, as an operator ends a hung program): the next
// desk lists once the dead one's beats have stood still, and the list holds
// its sale once, with one status row.
TEST_F(DuasMesasLigacaoTest, ADeskKilledMidSelectionLeavesNothingDoubled) {
  setSalespersonLockTiming({milliseconds(300), milliseconds(3000)});
  proxy.pauseAtExchange(20);
  outraMesa = std::make_unique<QProcess>();
  outraMesa->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  outraMesa->start(TEST_DESK, {bancoVendas->path(), bancoLista->path(), "selecionar", "7",
                               relogio.hoje.toString(Qt::ISODate), QString::number(proxy.port()),
                               "300", "3000"});
  const QDeadlineTimer prazo(30000);
  while (!proxy.pausedAt() && !prazo.hasExpired()) QThread::msleep(50);
  ASSERT_TRUE(proxy.pausedAt().has_value()) << "the other desk's selection never froze";
  MatarOutraMesa();
  proxy.resume();

  ASSERT_TRUE(ListaEmAte(30000)) << "the killed desk kept the salesperson";
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7"), 1);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM StatusLista WHERE IDVENDEDOR = 7"), 1);
}

// A lock row left behind (a release that never arrived, a process long
// dead) names the host and process of a desk alive now, working on another
// salesperson: taking the stale row over ends none of that desk's
// attachments, whose beats go on and whose writes go through.
TEST_F(DuasMesasLigacaoTest, AStaleRowNamingALiveDesksHostAndProcessCutsNothing) {
  setSalespersonLockTiming({milliseconds(300), milliseconds(3000)});
  Vendedor(8, "PEDRO");
  Cliente(2, "BIA");
  CriarTabelasDoVendedor(8);
  Venda(201, 2, relogio.hoje, "PEDRO");
  OutraMesaSegura(testsupport::server().port, milliseconds(300));
  Executar(lista,
           "INSERT INTO TravaVendedor (IDVENDEDOR, DONO, ANEXO, MESA, PROCESSO, DESDE, VIVOEM, "
           "BATIDAS) SELECT 8, 'velho', 2147483000, MESA, PROCESSO, DATEADD(-1 HOUR TO DESDE), "
           "DATEADD(-1 HOUR TO DESDE), 5 FROM TravaVendedor WHERE IDVENDEDOR = 7");

  ASSERT_TRUE(ListaEmAte(30000, 8)) << "the stale row was never taken over";

  EXPECT_EQ(ComandoDaOutraMesa("escrever"), "ESCREVEU");
  EXPECT_TRUE(Selecionar(7).has_value()) << "the live desk lost its salesperson";
}

// The server's clock as the lock row records it, stepped an hour either way
// (daylight saving, NTP, a resumed virtual machine): a trigger shifts every
// time a beat writes. An hour of silence by the server's clock cuts no live
// holder, whose count keeps moving; a holder that seems to have beaten an
// hour from now is still taken over once its count stands still.
class RelogioDoServidorTest : public DuasMesasLigacaoTest,
                              public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DuasMesasLigacaoTest::SetUp();
    Executar(lista, QString("CREATE TRIGGER RelogioDoServidor FOR TravaVendedor BEFORE UPDATE "
                            "POSITION 99 AS BEGIN IF (NEW.VIVOEM IS NOT NULL) THEN "
                            "NEW.VIVOEM = DATEADD(%1 HOUR TO NEW.VIVOEM); END")
                        .arg(GetParam()));
    setSalespersonLockTiming({milliseconds(300), milliseconds(3000)});
  }
};

TEST_P(RelogioDoServidorTest, NeitherCutsALiveHolderNorKeepsADeadOne) {
  OutraMesaSegura(testsupport::server().port, milliseconds(300));
  QElapsedTimer olhando;
  olhando.start();
  while (olhando.elapsed() < 2 * salespersonLockTiming().liveness.count())
    ASSERT_TRUE(Selecionar().has_value()) << "a live holder was cut off";

  MatarOutraMesa();
  EXPECT_TRUE(ListaEmAte(20000)) << "a dead holder was kept";
}

INSTANTIATE_TEST_SUITE_P(UmaHora, RelogioDoServidorTest, ::testing::Values(-1, 1));

// The holder's link freezes for longer than its call time-out but within the
// failure budget beyond it (70 s with TempoLimite=60, here 2 s and 12 s):
// the liveness period derived from the time-out outlasts the freeze, so this
// desk, looking all the while, never takes over; once the link is back the
// holder still holds and writes.
TEST_F(DuasMesasLigacaoTest, AFreezeLongerThanTheCallTimeOutIsNoTakeover) {
  const milliseconds tempoLimite(2000);
  setSalespersonLockTiming({milliseconds(300)});
  modulos.lista->conexao.settings().callTimeout = tempoLimite;
  ASSERT_GT(salespersonLockTimingFor(tempoLimite).liveness, tempoLimite + milliseconds(10000));
  OutraMesaSegura(proxy.port(), milliseconds(300), tempoLimite);

  proxy.pause();
  QElapsedTimer congelado;
  congelado.start();
  while (congelado.elapsed() < tempoLimite.count() + 10000)
    ASSERT_TRUE(Selecionar().has_value()) << "taken over during a freeze the holder outlives";
  proxy.resume();

  EXPECT_EQ(ComandoDaOutraMesa("escrever"), "ESCREVEU");
  EXPECT_TRUE(Selecionar().has_value());
}

}  // namespace
