#include "app/program.h"
#include "core/EstadoTrabalho.h"
#include "core/application.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "platform/log.h"
#include "support/tcp_proxy.h"
#include "support/test_name.h"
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
    ASSERT_TRUE(raiz.isValid());
    platform::services().root = raiz.path();
    const testsupport::ServerCredentials& servidor = testsupport::server();
    escrever("Expedicao.conf",
             "[Vendas]\nUsuario=" + servidor.user + "\nSenha=" + servidor.password +
                 "\n[ListaEntregas]\nServidor=" + servidor.host + "\nUsuario=" + servidor.user +
                 "\nSenha=" + servidor.password + "\n");
    QFile::setPermissions(raiz.filePath("Expedicao.conf"), QFile::ReadOwner | QFile::WriteOwner);
    // The delivery-list connection's fixed client library, as an installation
    // has it.
    ASSERT_TRUE(QDir(raiz.path()).mkpath("Firebird/WOW64"));
    QFile::link("/usr/lib/x86_64-linux-gnu/libfbclient.so.2",
                raiz.filePath("Firebird/WOW64/libfbclient.so"));
  }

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
    return runProgram(programObjects(modulos));
  }

  ServicosDeTeste servicos;
  QTemporaryDir raiz;
  const std::shared_ptr<ModulosDoPrograma> modulos = std::make_shared<ModulosDoPrograma>();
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
  EXPECT_EQ(menuPrincipal, nullptr);
  EXPECT_EQ(modulos->vendas, nullptr);
  EXPECT_EQ(modulos->lista, nullptr);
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
    janelaVisivel = menuPrincipal->isVisible();
    for (ui::ListView* lista : {menuPrincipal->listaVendedores, menuPrincipal->listaTroca})
      for (int i = 0; i < lista->count(); ++i) vendedores << lista->entry(i).text1;
  });

  EXPECT_EQ(codigo, 0);
  EXPECT_TRUE(entrouNoLaco);
  EXPECT_TRUE(janelaVisivel);
  EXPECT_EQ(vendedores, QStringList({"BEATRIZ", "BEATRIZ"}));
  ASSERT_EQ(servicos.mensagens.textos.size(), 1);
  EXPECT_TRUE(servicos.mensagens.textos[0].startsWith(
      "Erro de conexão com o banco de dados! ListaEntregas.FDB - "));
  EXPECT_EQ(menuPrincipal, nullptr);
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
    const int codigo = executar([&] { vendedores = menuPrincipal->listaVendedores->count(); });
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

struct Falha {
  const char* nome;
  // What the installation looks like: the settings file's text (null: no
  // file), its mode, the INI file's HostName and the database.
  const char* configuracao;
  bool legivelPorOutros;
  const char* hostVendas;
  // The first box, after "Erro de conexão com o banco de dados! <db> - ", and
  // what it names.
  const char* causa;
  QStringList nomeados;
  // Whether the delivery list fails of the same cause: its box is one line.
  bool listaPelaMesmaCausa;
};

// Each start-up fault of the sales connection: the first box says the cause
// in Portuguese first, then where and what to fix; a box that follows from
// it says so in one line; the program ends with exit code 1.
class FalhaNoInicioTest : public InicioProgramaTest, public ::testing::WithParamInterface<Falha> {};

TEST_P(FalhaNoInicioTest, IsExplainedOnceAndEndsWithExitCode1) {
  const Falha& falha = GetParam();
  const testsupport::ServerCredentials& servidor = testsupport::server();
  testsupport::ScratchDatabase vendas({"vendas.sql"});
  const QString conf = raiz.filePath("Expedicao.conf");
  QFile::remove(conf);
  if (falha.configuracao != nullptr) {
    QString texto = QString::fromUtf8(falha.configuracao);
    texto.replace("USUARIO", servidor.user).replace("SENHA", servidor.password);
    escrever("Expedicao.conf", texto);
    QFile::setPermissions(conf, falha.legivelPorOutros
                                    ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    : QFile::ReadOwner | QFile::WriteOwner);
  }
  QString host = QString::fromUtf8(falha.hostVendas);
  host.replace("SERVIDOR", servidor.host);
  escrever("ConnectionDefs_ZER_OZ.ini",
           "[FireBird]\r\nDatabase=" + vendas.path() + "\r\nHostName=" + host + "\r\n");

  EXPECT_EQ(executar([] {}), 1);

  EXPECT_FALSE(entrouNoLaco);
  const QStringList& caixas = servicos.mensagens.textos;
  ASSERT_EQ(caixas.size(), 3) << caixas.join("\n---\n").toStdString();
  const QString primeira = "Erro de conexão com o banco de dados! " + vendas.path() + " - ";
  QString causa = QString::fromUtf8(falha.causa);
  causa.replace("RAIZ", raiz.path()).replace("SERVIDOR", servidor.host);
  EXPECT_TRUE(caixas[0].startsWith(primeira + causa)) << caixas[0].toStdString();
  for (QString nomeado : falha.nomeados)
    EXPECT_TRUE(caixas[0].contains(nomeado.replace("RAIZ", raiz.path())))
        << caixas[0].toStdString();
  EXPECT_FALSE(caixas[0].contains(servidor.password) && !servidor.password.isEmpty());
  if (falha.listaPelaMesmaCausa) {
    EXPECT_TRUE(
        caixas[1].startsWith("Erro de conexão com o banco de dados! ListaEntregas.FDB - mesma "
                             "causa do aviso anterior: "))
        << caixas[1].toStdString();
    EXPECT_FALSE(caixas[1].contains('\r')) << caixas[1].toStdString();
  }
  // The salesperson query met the same cause: one line, and the end.
  EXPECT_TRUE(caixas[2].startsWith(
      "Não foi possível mostrar os vendedores, pela mesma causa do aviso anterior ("))
      << caixas[2].toStdString();
  EXPECT_TRUE(caixas[2].endsWith("O programa será encerrado.")) << caixas[2].toStdString();
  EXPECT_FALSE(caixas[2].contains('\r')) << caixas[2].toStdString();
}

const char* const kConfiguracaoBoa =
    "[Vendas]\nUsuario=USUARIO\nSenha=SENHA\n[ListaEntregas]\nServidor=127.0.0.1\n"
    "Usuario=USUARIO\nSenha=SENHA\n[Conexao]\nTempoLimite=1\n";

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaNoInicioTest,
    ::testing::Values(
        Falha{"SettingsFileMissing",
              nullptr,
              false,
              "SERVIDOR",
              "O arquivo de configuração da instalação RAIZ/Expedicao.conf não foi encontrado.",
              {"Para instalá-lo: sudo install -m 600"},
              true},
        Falha{"SettingsFileReadableByOthers",
              kConfiguracaoBoa,
              true,
              "SERVIDOR",
              "O arquivo de configuração da instalação RAIZ/Expedicao.conf pode ser acessado por "
              "outros usuários além do dono.",
              {"chmod 600 RAIZ/Expedicao.conf"},
              true},
        Falha{"WrongPassword",
              "[Vendas]\nUsuario=USUARIO\nSenha=errada\n[ListaEntregas]\nServidor=\n"
              "Usuario=USUARIO\nSenha=SENHA\n",
              false,
              "SERVIDOR",
              "O servidor SERVIDOR (porta 3050) recusou o usuário ",
              {"Onde corrigir: Usuario e Senha na seção [Vendas] de RAIZ/Expedicao.conf",
               "Mensagem do servidor: "},
              false},
        Falha{"ServerRefusing",
              kConfiguracaoBoa,
              false,
              "127.0.0.1/1",
              "O servidor 127.0.0.1 (porta 1) recusou a conexão ou não está acessível pela rede.",
              {"Servidor: 127.0.0.1, porta 1",
               "Onde corrigir: HostName na seção [FireBird] de RAIZ/ConnectionDefs_ZER_OZ.ini"},
              false},
        Falha{"ServerUnknown",
              kConfiguracaoBoa,
              false,
              "servidor-que-nao-existe.invalid",
              "O servidor servidor-que-nao-existe.invalid não foi encontrado na rede",
              {"HostName na seção [FireBird]"},
              false}),
    testsupport::NameFrom<&Falha::nome>());

// A server that takes the connection and never answers: the cause is the
// time limit, named with the server and its port.
TEST_F(InicioProgramaTest, AStalledSalesServerIsExplainedAsItsTimeLimit) {
  testsupport::ScratchDatabase vendas({"vendas.sql"});
  const testsupport::ServerCredentials& servidor = testsupport::server();
  TcpProxy parado("127.0.0.1", servidor.port);
  parado.pause();
  escrever("Expedicao.conf", "[Vendas]\nUsuario=" + servidor.user + "\nSenha=" + servidor.password +
                                 "\n[ListaEntregas]\nServidor=" + servidor.host +
                                 "\nUsuario=" + servidor.user + "\nSenha=" + servidor.password +
                                 "\n[Conexao]\nTempoLimite=1\n");
  escrever("ConnectionDefs_ZER_OZ.ini", "[FireBird]\r\nDatabase=" + vendas.path() +
                                            "\r\nHostName=127.0.0.1/" +
                                            QString::number(parado.port()) + "\r\n");

  EXPECT_EQ(executar([] {}), 1);

  const QStringList& caixas = servicos.mensagens.textos;
  ASSERT_EQ(caixas.size(), 3) << caixas.join("\n---\n").toStdString();
  EXPECT_TRUE(caixas[0].startsWith(
      "Erro de conexão com o banco de dados! " + vendas.path() + " - O servidor 127.0.0.1 (porta " +
      QString::number(parado.port()) + ") não respondeu dentro do tempo limite de 1 s."))
      << caixas[0].toStdString();
  EXPECT_TRUE(caixas[0].contains("Mensagem do servidor: connection rejected by remote interface"))
      << caixas[0].toStdString();
  // The delivery list has no database on the test server: a cause of its own.
  EXPECT_TRUE(
      caixas[1].contains("não encontrou ou não conseguiu abrir o banco de dados "
                         "ListaEntregas.FDB."))
      << caixas[1].toStdString();
  EXPECT_TRUE(caixas[2].startsWith("Não foi possível mostrar os vendedores, pela mesma causa"))
      << caixas[2].toStdString();
}

// The log a support person reads after a failed connection: server, port,
// database and user tried, never the password.
TEST_F(InicioProgramaTest, TheLogNamesWhatAFailedConnectionTried) {
  QTemporaryDir pastaDoRegistro;
  platform::installLog(pastaDoRegistro.path());
  const QString ausente = QDir(testsupport::server().scratch).filePath("nao-existe.fdb");
  iniApontandoPara(ausente);
  executar([] {});
  platform::uninstallLog();

  QFile arquivo(platform::LogFiles(pastaDoRegistro.path()).pathFor(QDate::currentDate()));
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  const QString registro = QString::fromUtf8(arquivo.readAll());
  const testsupport::ServerCredentials& servidor = testsupport::server();
  EXPECT_TRUE(
      registro.contains(QStringLiteral("Conexão com o banco de dados de vendas falhou após ")))
      << registro.toStdString();
  EXPECT_TRUE(registro.contains(QStringLiteral("servidor %1, porta 3050, banco %2, usuário %3")
                                    .arg(servidor.host, ausente, servidor.user)))
      << registro.toStdString();
  EXPECT_TRUE(registro.contains("códigos Firebird: 335544344")) << registro.toStdString();
  if (!servidor.password.isEmpty()) {
    EXPECT_FALSE(registro.contains(servidor.password));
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
