#include "db/salesperson_lock.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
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
  // `batida`.
  void OutraMesaSegura(int porta, milliseconds batida) {
    outraMesa = std::make_unique<QProcess>();
    outraMesa->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    outraMesa->start(TEST_DESK, {bancoVendas->path(), bancoLista->path(), "segurar", "7",
                                 relogio.hoje.toString(Qt::ISODate), QString::number(porta),
                                 QString::number(batida.count())});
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

  // This desk's selection of salesperson 7: told that the other desk holds
  // it (with the holder's message), or listed.
  std::optional<QString> Selecionar() {
    try {
      EXPECT_EQ(PrepararListaVendedor(7, "False").clientes.size(), 1);
      return std::nullopt;
    } catch (const OutraMesaTrabalhando& e) {
      return QString::fromUtf8(e.what());
    }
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
  QElapsedTimer desdeOCongelamento;
  desdeOCongelamento.start();
  bool listou = false;
  while (!listou && desdeOCongelamento.elapsed() < 60000) listou = !Selecionar().has_value();
  ASSERT_TRUE(listou) << "still refused a minute after the holder's link froze";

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
  outraMesa->kill();
  ASSERT_TRUE(outraMesa->waitForFinished(10000));
  QElapsedTimer desdeAMorte;
  desdeAMorte.start();
  bool listou = false;
  while (!listou && desdeAMorte.elapsed() < 20000) listou = !Selecionar().has_value();
  ASSERT_TRUE(listou);
  EXPECT_GE(desdeAMorte.elapsed(), 1000) << "taken before its silence was confirmed";
}

}  // namespace
