#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

namespace {

// The program in a process of its own (test_program) on a root of the
// test's own: the sales database behind a proxy the test can pause, named in
// HostName with the proxy's port; salesperson JOAO with one sale today.
class SinaisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    const testsupport::ServerCredentials& s = testsupport::server();
    Executar(vendas,
             "INSERT INTO CadVendedoresNuviTerra (CodVendedor, Vendedor) VALUES (7, 'JOAO')");
    Executar(vendas, "INSERT INTO CadClientes (CodCliente, Nome) VALUES (1, 'ANA')");
    Executar(vendas, "INSERT INTO CadClientesEnt (CodCliente, Cidade) VALUES (1, 'Lages')");
    Executar(vendas,
             "INSERT INTO Vendas (NumeroVenda, NumeroCli, DataEmissao, DataSaida) VALUES (101, 1, "
             "CURRENT_DATE, CURRENT_DATE)");
    Executar(vendas, "INSERT INTO VendasVendedor (NUMEROVENDA, VENDEDOR) VALUES (101, 'JOAO')");
    Escrever("ConnectionDefs_ZER_OZ.ini", "[FireBird]\r\nDatabase=" + vendas.path() +
                                              "\r\nHostName=127.0.0.1/" +
                                              QString::number(proxy.port()) + "\r\n");
    Escrever("Expedicao.conf", "[Vendas]\nUsuario=" + s.user + "\nSenha=" + s.password +
                                   "\n[ListaEntregas]\nServidor=" + s.host + "/" +
                                   QString::number(s.port) + "\nUsuario=" + s.user +
                                   "\nSenha=" + s.password + "\n");
    QFile::setPermissions(raiz.filePath("Expedicao.conf"), QFile::ReadOwner | QFile::WriteOwner);
  }

  void TearDown() override {
    proxy.resume();
    if (programa && programa->state() != QProcess::NotRunning) {
      programa->kill();
      programa->waitForFinished();
    }
  }

  static void Executar(const testsupport::ScratchDatabase& banco, const QString& sql) {
    db::Connection conexao(banco.settings());
    db::Query q(conexao);
    q.addSql(sql);
    q.execute();
  }

  void Escrever(const QString& nome, const QString& conteudo) {
    QFile arquivo(raiz.filePath(nome));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(conteudo.toUtf8());
  }

  void Iniciar() {
    programa = std::make_unique<QProcess>();
    programa->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programa->start(EXPEDICAO_TEST_PROGRAM, {raiz.path(), lista.path()});
    ASSERT_TRUE(programa->waitForStarted());
  }

  // The program's next line that starts with `inicio`; the lines before it
  // are kept in `saida`.
  QString EsperarLinha(const QString& inicio, int milissegundos = 30000) {
    const QDeadlineTimer prazo(milissegundos);
    for (;;) {
      while (programa->canReadLine()) {
        const QString linha = QString::fromUtf8(programa->readLine()).trimmed();
        saida << linha;
        if (linha.startsWith(inicio)) return linha;
      }
      if (prazo.hasExpired() || programa->state() == QProcess::NotRunning) return {};
      programa->waitForReadyRead(100);
    }
  }

  testsupport::ScratchDatabase vendas{{"vendas.sql"}};
  testsupport::ScratchDatabase lista{{"lista_entregas.sql"}};
  TcpProxy proxy{"127.0.0.1", testsupport::server().port};
  QTemporaryDir raiz;
  std::unique_ptr<QProcess> programa;
  QStringList saida;
};

struct CasoSinal {
  int sinal;
  bool duranteAcao;
};

class SinalTest : public SinaisTest, public ::testing::WithParamInterface<CasoSinal> {};

// With the sales link stalled the selection hangs in the list generation
// until the signal: the program ends at once with exit code 0, shows nothing,
// and the next start lists normally.
TEST_P(SinalTest, EndsTheProgramCleanlyAndTheNextStartListsNormally) {
  const CasoSinal caso = GetParam();
  Iniciar();
  ASSERT_EQ(EsperarLinha("JANELA"), "JANELA") << saida.join('\n').toStdString();
  if (caso.duranteAcao) {
    proxy.pause();
    programa->write("selecionar JOAO\n");
    ASSERT_EQ(EsperarLinha("SELECIONANDO"), "SELECIONANDO") << saida.join('\n').toStdString();
    programa->waitForFinished(1500);  // the worker reaches the stalled link
  }
  ASSERT_EQ(programa->state(), QProcess::Running);

  kill(static_cast<pid_t>(programa->processId()), caso.sinal);

  ASSERT_TRUE(programa->waitForFinished(10000)) << "still running after the signal";
  EsperarLinha("FIM");
  EXPECT_EQ(programa->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(programa->exitCode(), 0) << saida.join('\n').toStdString();
  EXPECT_TRUE(saida.filter("MENSAGEM").isEmpty()) << saida.join('\n').toStdString();
  // The action's list never reached the screen.
  EXPECT_TRUE(saida.filter("CLIENTES").isEmpty()) << saida.join('\n').toStdString();

  proxy.resume();
  saida.clear();
  Iniciar();
  ASSERT_EQ(EsperarLinha("JANELA"), "JANELA") << saida.join('\n').toStdString();
  programa->write("selecionar JOAO\n");
  EXPECT_EQ(EsperarLinha("CLIENTES"), "CLIENTES 1") << saida.join('\n').toStdString();
  ASSERT_TRUE(programa->waitForFinished(10000));
  EXPECT_EQ(programa->exitCode(), 0) << saida.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalTest,
                         ::testing::Values(CasoSinal{SIGTERM, true}, CasoSinal{SIGINT, true},
                                           CasoSinal{SIGTERM, false}),
                         [](const ::testing::TestParamInfo<CasoSinal>& info) {
                           return std::string(info.param.sinal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                  (info.param.duranteAcao ? "_durante_a_listagem" : "_parado");
                         });

}  // namespace
