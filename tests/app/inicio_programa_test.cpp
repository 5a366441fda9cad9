#include "app/program.h"
#include "core/EstadoTrabalho.h"
#include "core/application.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"
#include "ui/MenuPrincipal.h"
#include "ui/test_services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// The program started as the operator starts it, on an installation root of
// the test's own: the INI file and the settings file below it, the sales
// database on the local server, and no delivery-list database there.
class InicioProgramaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReiniciarEstadoTrabalho();
    ASSERT_TRUE(raiz.isValid());
    platform::services().root = raiz.path();
    const testsupport::ServerCredentials& servidor = testsupport::server();
    escrever("Expedicao.conf",
             "[Vendas]\nUsuario=" + servidor.user + "\nSenha=" + servidor.password +
                 "\n[ListaEntregas]\nServidor=" + servidor.host + "\nUsuario=" + servidor.user +
                 "\nSenha=" + servidor.password + "\n");
    QFile::setPermissions(raiz.filePath("Expedicao.conf"), QFile::ReadOwner | QFile::WriteOwner);
  }
  void TearDown() override { ReiniciarEstadoTrabalho(); }

  void escrever(const QString& nome, const QString& conteudo) {
    QFile arquivo(raiz.filePath(nome));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(conteudo.toUtf8());
  }

  void iniApontandoPara(const QString& banco) {
    escrever("ConnectionDefs_ZER_OZ.ini", "[FireBird]\r\nDatabase=" + banco + "\r\nHostName=" +
                                              testsupport::server().host + "\r\n");
  }

  // Runs the program; once its event loop runs, `noLaco` looks at the screen
  // and the program is told to end.
  int executar(std::function<void()> noLaco) {
    QTimer laco;
    laco.setSingleShot(true);
    QObject::connect(&laco, &QTimer::timeout, [&] {
      entrouNoLaco = true;
      noLaco();
      QCoreApplication::quit();
    });
    laco.start(0);
    return runProgram();
  }

  ServicosDeTeste servicos;
  QTemporaryDir raiz;
  bool entrouNoLaco = false;
};

TEST_F(InicioProgramaTest, UnreachableSalesDatabaseEndsWithExitCode1AfterTheMessage) {
  const QString ausente = QDir(testsupport::server().scratch).filePath("nao-existe.fdb");
  iniApontandoPara(ausente);

  EXPECT_EQ(executar([] {}), 1);

  EXPECT_FALSE(entrouNoLaco);
  const QStringList& mensagens = servicos.mensagens.textos;
  ASSERT_EQ(mensagens.size(), 3);
  EXPECT_TRUE(mensagens[0].startsWith("Erro de conexão com o banco de dados! " + ausente + " - "))
      << mensagens[0].toStdString();
  EXPECT_TRUE(mensagens[1].startsWith("Erro de conexão com o banco de dados! ListaEntregas.FDB"))
      << mensagens[1].toStdString();
  // The salesperson query tried the database again and ended the start-up.
  EXPECT_FALSE(mensagens[2].startsWith("Erro de conexão")) << mensagens[2].toStdString();
  EXPECT_TRUE(mensagens[2].contains("nao-existe.fdb")) << mensagens[2].toStdString();
  EXPECT_EQ(MenuPrincipalForm1, nullptr);
  EXPECT_EQ(MD, nullptr);
  EXPECT_EQ(MD_LEntr, nullptr);
}

TEST_F(InicioProgramaTest, UnreachableDeliveryListDatabaseStillShowsTheSalespeople) {
  testsupport::ScratchDatabase vendas({"vendas.sql"});
  {
    db::Connection conexao(vendas.settings());
    db::Query q(conexao);
    q.addSql("INSERT INTO CadVendedoresNuviTerra (CodVendedor, Vendedor) VALUES (5, 'BEATRIZ')");
    q.execute();
  }
  iniApontandoPara(vendas.path());

  QStringList vendedores;
  bool janelaVisivel = false;
  const int codigo = executar([&] {
    janelaVisivel = MenuPrincipalForm1->isVisible();
    for (ui::ListView* lista :
         {MenuPrincipalForm1->ListViewVendedores, MenuPrincipalForm1->ListViewTrocaVendedor})
      for (int i = 0; i < lista->count(); ++i) vendedores << lista->entry(i).text1;
  });

  EXPECT_EQ(codigo, 0);
  EXPECT_TRUE(entrouNoLaco);
  EXPECT_TRUE(janelaVisivel);
  EXPECT_EQ(vendedores, QStringList({"BEATRIZ", "BEATRIZ"}));
  ASSERT_EQ(servicos.mensagens.textos.size(), 1);
  EXPECT_TRUE(servicos.mensagens.textos[0].startsWith(
      "Erro de conexão com o banco de dados! ListaEntregas.FDB - "));
  EXPECT_EQ(MenuPrincipalForm1, nullptr);
}

// A server that accepts the connection and never answers, while the program
// starts, with a time limit of one second in the settings file: the
// connection error comes within the limit, and a stalled delivery-list server
// still lets the window show the salespeople.
TEST_F(InicioProgramaTest, StalledServerAtStartUpGivesTheConnectionErrorInTime) {
  testsupport::ScratchDatabase vendas({"vendas.sql"});
  {
    db::Connection conexao(vendas.settings());
    db::Query q(conexao);
    q.addSql("INSERT INTO CadVendedoresNuviTerra (CodVendedor, Vendedor) VALUES (5, 'BEATRIZ')");
    q.execute();
  }
  const testsupport::ServerCredentials& servidor = testsupport::server();
  const struct {
    const char* nome;
    bool vendasParado;
  } casos[] = {{"delivery-list server stalled", false}, {"sales server stalled", true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TcpProxy parado("127.0.0.1", servidor.port);
    parado.pause();
    const QString enderecoParado = "127.0.0.1/" + QString::number(parado.port());
    escrever("Expedicao.conf", "[Vendas]\nUsuario=" + servidor.user +
                                   "\nSenha=" + servidor.password + "\n[ListaEntregas]\nServidor=" +
                                   (caso.vendasParado ? servidor.host : enderecoParado) +
                                   "\nUsuario=" + servidor.user + "\nSenha=" + servidor.password +
                                   "\n[Conexao]\nTempoLimite=1\n");
    escrever("ConnectionDefs_ZER_OZ.ini",
             "[FireBird]\r\nDatabase=" + vendas.path() +
                 "\r\nHostName=" + (caso.vendasParado ? enderecoParado : servidor.host) + "\r\n");
    servicos.mensagens.textos.clear();
    entrouNoLaco = false;

    QElapsedTimer decorrido;
    decorrido.start();
    int vendedores = 0;
    const int codigo =
        executar([&] { vendedores = MenuPrincipalForm1->ListViewVendedores->count(); });
    const qint64 duracao = decorrido.elapsed();

    ASSERT_FALSE(servicos.mensagens.textos.isEmpty());
    EXPECT_TRUE(servicos.mensagens.textos[0].startsWith("Erro de conexão com o banco de dados! "))
        << servicos.mensagens.textos[0].toStdString();
    // The whole start-up: one second of connect time-out per attempt (two for
    // the sales server: the creation and the salesperson query), on a loaded
    // machine.
    EXPECT_LT(duracao, caso.vendasParado ? 8000 : 5000);
    if (caso.vendasParado) {
      EXPECT_EQ(codigo, 1);
      EXPECT_FALSE(entrouNoLaco);
    } else {
      EXPECT_EQ(codigo, 0);
      EXPECT_TRUE(entrouNoLaco);
      EXPECT_EQ(vendedores, 1);
      ASSERT_EQ(servicos.mensagens.textos.size(), 1);
      EXPECT_TRUE(servicos.mensagens.textos[0].startsWith(
          "Erro de conexão com o banco de dados! ListaEntregas.FDB - "));
    }
  }
}

// What escapes an event handler is shown, and the program goes on.
TEST(ApplicationTest, ErrorEscapingAnEventHandlerIsShownAndTheProgramGoesOn) {
  ServicosDeTeste servicos;
  struct Falho : QObject {
    bool event(QEvent*) override { throw std::runtime_error("o banco caiu"); }
  } falho;
  QEvent evento(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&falho, &evento));
  EXPECT_EQ(servicos.mensagens.textos, QStringList({"o banco caiu"}));

  QTimer::singleShot(0, [] { throw std::runtime_error("de novo"); });
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(servicos.mensagens.textos.last(), "de novo");
}

}  // namespace
