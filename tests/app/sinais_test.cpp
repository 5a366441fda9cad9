#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "sample_data/sql_files.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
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

  void Iniciar(const QString& bancoLista = {},
               const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment()) {
    programa = std::make_unique<QProcess>();
    programa->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programa->setProcessEnvironment(ambiente);
    programa->start(EXPEDICAO_TEST_PROGRAM,
                    {raiz.path(), bancoLista.isEmpty() ? lista.path() : bancoLista});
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

// A second copy on the same root is refused before it connects, with one
// message that names the copy running; the first goes on.
TEST_F(SinaisTest, ASecondCopyIsToldOnceThatOneIsRunning) {
  Iniciar();
  ASSERT_EQ(EsperarLinha("JANELA"), "JANELA") << saida.join('\n').toStdString();

  QProcess segunda;
  segunda.start(EXPEDICAO_TEST_PROGRAM, {raiz.path(), lista.path()});
  ASSERT_TRUE(segunda.waitForFinished(30000));
  const QStringList linhas =
      QString::fromUtf8(segunda.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(segunda.exitCode(), 1);
  EXPECT_EQ(linhas, (QStringList{QString("MENSAGEM O programa já está em execução neste "
                                         "computador (processo %1). Use a janela que já está "
                                         "aberta; esta cópia não será iniciada.")
                                     .arg(programa->processId()),
                                 "FIM 1"}));

  programa->write("selecionar JOAO\n");
  EXPECT_EQ(EsperarLinha("CLIENTES"), "CLIENTES 1") << saida.join('\n').toStdString();
  ASSERT_TRUE(programa->waitForFinished(10000));
  EXPECT_EQ(programa->exitCode(), 0);

  // Once it has ended, the next copy starts.
  saida.clear();
  Iniciar();
  EXPECT_EQ(EsperarLinha("JANELA"), "JANELA") << saida.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalTest,
                         ::testing::Values(CasoSinal{SIGTERM, true}, CasoSinal{SIGINT, true},
                                           CasoSinal{SIGTERM, false}),
                         [](const ::testing::TestParamInfo<CasoSinal>& info) {
                           return std::string(info.param.sinal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                  (info.param.duranteAcao ? "_durante_a_listagem" : "_parado");
                         });

// The delivery list on the embedded engine (an empty Servidor), with a lock
// folder of the test's own, which the engine shares with every program on it
// as a local server does.
class SinalEmbutidoTest : public SinaisTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    SinaisTest::SetUp();
    ambiente.insert("FIREBIRD_LOCK", raiz.filePath("trava"));
    ASSERT_TRUE(QDir(raiz.path()).mkpath("trava"));
    const testsupport::ServerCredentials& s = testsupport::server();
    Escrever("ConnectionDefs_ZER_OZ.ini", "[FireBird]\r\nDatabase=" + vendas.path() +
                                              "\r\nHostName=" + s.host + "/" +
                                              QString::number(s.port) + "\r\n");
    Escrever("Expedicao.conf", "[Vendas]\nUsuario=" + s.user + "\nSenha=" + s.password +
                                   "\n[ListaEntregas]\nServidor=\nUsuario=SYSDBA\nSenha=\n");
    QFile::setPermissions(raiz.filePath("Expedicao.conf"), QFile::ReadOwner | QFile::WriteOwner);
    Escrever("lista_entregas.sql", sampledata::sqlFile("lista_entregas.sql"));
    const QString criacao = "CREATE DATABASE '" + listaLocal +
                            "' DEFAULT CHARACTER SET WIN1252;\nINPUT '" +
                            raiz.filePath("lista_entregas.sql") + "';\nCOMMIT;\n";
    ASSERT_EQ(Isql(criacao, {}), 0) << saida.join('\n').toStdString();
    ASSERT_EQ(Isql("CREATE DATABASE '" + outroBanco + "';\n", {}), 0)
        << saida.join('\n').toStdString();
  }

  // isql on the embedded engine of the same lock folder: another program
  // attaching while, or after, the program runs (to another database: the
  // engine keeps the one it opened to itself).
  int Isql(const QString& script, const QString& banco) {
    QProcess isql;
    isql.setProcessEnvironment(ambiente);
    QStringList argumentos = {"-q", "-ch", "UTF8", "-user", "SYSDBA"};
    if (!banco.isEmpty()) argumentos << banco;
    isql.start("isql-fb", argumentos);
    if (!isql.waitForStarted()) return -1;
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(30000)) {
      isql.kill();
      isql.waitForFinished();
      return -2;
    }
    saida << QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
    return isql.exitStatus() == QProcess::NormalExit ? isql.exitCode() : -3;
  }

  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  const QString listaLocal = raiz.filePath("lista.fdb");
  const QString outroBanco = raiz.filePath("outro.fdb");
};

// After a listing the signal ends the program at once with exit code 0, and
// the lock folder it shared is free: another program attaches through it.
TEST_P(SinalEmbutidoTest, EndsTheProgramAndLeavesTheLockFolderToTheOthers) {
  Iniciar(listaLocal, ambiente);
  ASSERT_EQ(EsperarLinha("JANELA"), "JANELA") << saida.join('\n').toStdString();
  programa->write("listar JOAO\n");
  ASSERT_EQ(EsperarLinha("CLIENTES"), "CLIENTES 1") << saida.join('\n').toStdString();
  ASSERT_EQ(Isql("SELECT COUNT(*) FROM RDB$DATABASE;\n", outroBanco), 0)
      << "the folder is shared while the program runs: " << saida.join('\n').toStdString();

  kill(static_cast<pid_t>(programa->processId()), GetParam());

  ASSERT_TRUE(programa->waitForFinished(10000)) << "still running after the signal";
  EsperarLinha("FIM");
  EXPECT_EQ(programa->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(programa->exitCode(), 0) << saida.join('\n').toStdString();
  EXPECT_EQ(Isql("SELECT COUNT(*) FROM RDB$DATABASE;\n", outroBanco), 0)
      << saida.join('\n').toStdString();
  EXPECT_EQ(Isql("SELECT COUNT(*) FROM StatusLista;\n", listaLocal), 0)
      << "the program's own database is free again: " << saida.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalEmbutidoTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace

namespace {

// Without a display the framework cannot start: the program says why and
// ends as a failed start-up does.
TEST(SemTelaTest, NoDisplayEndsWithExitCode1AndSaysWhy) {
  QProcess programa;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert("QT_QPA_PLATFORM", "xcb");
  ambiente.remove("DISPLAY");
  ambiente.remove("WAYLAND_DISPLAY");
  ambiente.insert("ASAN_OPTIONS", "detect_leaks=0");
  programa.setProcessEnvironment(ambiente);
  QTemporaryDir raiz;
  programa.start(EXPEDICAO_TEST_PROGRAM, {raiz.path(), "ListaEntregas.FDB"});
  ASSERT_TRUE(programa.waitForFinished(30000));
  EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(programa.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(programa.readAllStandardError())
                  .contains("Não foi possível abrir a tela"));
}

}  // namespace
