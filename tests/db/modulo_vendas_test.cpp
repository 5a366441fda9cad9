/*
 * Checks how a ModuloVendas picks its connection settings and reports connection failures, using
 * files written under a temporary root and, in several tests, a live test server. A test writes
 * the INI file and the settings file first, then calls Conectar, then inspects md.conexao or the
 * exception. Without an INI file Conectar returns unconnected, and a failure surfaces only at the
 * first query, in its plain form. With one, Conectar connects at once and its failure message
 * opens with kPrefixo. The fixture points the process-wide platform services at the temporary
 * root, and the path helpers resolve below it.
 */
#include "db/ModuloVendas.h"

#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "platform/fixed_paths.h"
#include "platform/services.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ibase.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string str(const QString& s) {
  return s.toStdString();
}

// Marks a failure raised by Conectar: tests require it there and require its absence when a
// query's own connection attempt fails. The trailing space is part of the expected text.
const QString kPrefixo = QStringLiteral("Erro de conexão com o banco de dados! ");

// An installation root of its own per test: the INI file, the settings file
// and the fixed client library are files below it.
class ModuloVendasTest : public ::testing::Test {
 protected:
  // The root must be redirected before a test asks for a path. An invalid temporary directory is a
  // fatal failure here, so the test body does not run against some other root.
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    platform::services().root = raiz.path();
  }
  // The services outlive the fixture, so they are reset before raiz is destroyed and its directory
  // deleted.
  void TearDown() override { platform::resetServices(); }

  // Creates the parent directories and replaces earlier content, so a test can write the same file
  // repeatedly. A failed ASSERT leaves only this helper, not the calling test.
  void Escrever(const QString& caminho, const QByteArray& conteudo,
                QFileDevice::Permissions permissoes = QFileDevice::ReadOwner |
                                                      QFileDevice::WriteOwner) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivo.write(conteudo);
    arquivo.close();
    // Set explicitly because the mode given at creation depends on the process umask, and the
    // settings file is refused when its permissions are too wide.
    ASSERT_TRUE(arquivo.setPermissions(permissoes));
  }

  void EscreverIni(const QByteArray& conteudo) { Escrever(platform::iniFilePath(), conteudo); }

  void EscreverCredenciais(QFileDevice::Permissions permissoes = QFileDevice::ReadOwner |
                                                                 QFileDevice::WriteOwner) {
    const testsupport::ServerCredentials& s = testsupport::server();
    Escrever(platform::installationSettingsPath(),
             "[Vendas]\nUsuario=" + s.user.toUtf8() + "\nSenha=" + s.password.toUtf8() + "\n",
             permissoes);
  }

  // The message a plain connection with these settings fails with.
  static QString FalhaDe(const db::ConnectionSettings& settings) {
    // Uses a second, separate connection, so the message comes without the text Conectar puts
    // around it and can be compared with the tail of the module's message.
    db::Connection conexao(settings);
    try {
      conexao.connect();
    } catch (const db::Error& erro) {
      return erro.message();
    }
    // ASSERT and FAIL need a void function, so a connection that unexpectedly succeeds is recorded
    // here and the caller continues with an empty string.
    ADD_FAILURE() << "the connection did not fail";
    return {};
  }

  // Conectar's failure message.
  static QString FalhaDaCriacao(ModuloVendas& md) {
    try {
      md.Conectar();
    } catch (const std::exception& erro) {
      return QString::fromUtf8(erro.what());
    }
    ADD_FAILURE() << "Conectar did not fail";
    return {};
  }

  QTemporaryDir raiz;
};

TEST_F(ModuloVendasTest, DesignedSettingsStayWhenTheIniFileIsMissing) {
  EscreverCredenciais();
  ModuloVendas md;
  EXPECT_NO_THROW(md.Conectar());

  const db::ConnectionSettings& s = md.conexao.settings();
  // No exception does not mean connected: without the INI file nothing has been tried yet.
  EXPECT_FALSE(md.conexao.connected());
  EXPECT_EQ(s.protocol, "firebird");
  EXPECT_EQ(s.host, "localhost");
  EXPECT_EQ(s.port, 3050);
  EXPECT_EQ(s.database, platform::salesDatabasePath());
  EXPECT_EQ(s.clientLibrary, platform::designedClientLibraryPath());
  EXPECT_EQ(s.characterSet, "WIN1252");
  EXPECT_EQ(s.parameters, QStringList({"RawStringEncoding=DB_CP", "codepage=WIN1252"}));

  // The first query connects with those settings, and its failure is an
  // ordinary one: here the designed client library is not installed.
  db::Query consulta(md.conexao);
  // RDB$DATABASE is Firebird's one-row system table, so the query depends on no application
  // schema.
  consulta.setSql({"SELECT 1 FROM RDB$DATABASE"});
  try {
    consulta.open();
    FAIL() << "the query connected";
  } catch (const db::Error& erro) {
    // The attempt happens inside open(), outside Conectar, so the module's prefix must not appear.
    EXPECT_THAT(str(erro.message()), Not(StartsWith(str(kPrefixo))));
    EXPECT_THAT(str(erro.message()), HasSubstr(str(platform::designedClientLibraryPath())));
  }
}

TEST_F(ModuloVendasTest, IniSettingsAndTheClientLibraryRule) {
  const QString outraBiblioteca = raiz.filePath("outra/libfbclient.so");
  struct Caso {
    const char* nome;
    bool bibliotecaFixa;
    QByteArray linhaBiblioteca;
    QString esperada;
  };
  // The fixed library wins whenever its file exists; otherwise the INI key decides, and without
  // the key the path becomes empty instead of keeping the designed one. The odd spelling in the
  // second case, with the lowercase section name below, also shows that names match regardless of
  // case.
  const QList<Caso> casos = {
      {"fixed library present", true, "LibraryLocation=" + outraBiblioteca.toUtf8(),
       platform::fixedClientLibraryPath()},
      {"fixed library absent", false, "libraryLOCATION=" + outraBiblioteca.toUtf8(),
       outraBiblioteca},
      {"fixed library absent, no key", false, "", ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // All cases share one root, so the file left by an earlier case would decide the later ones.
    QFile::remove(platform::fixedClientLibraryPath());
    if (caso.bibliotecaFixa) Escrever(platform::fixedClientLibraryPath(), "not a library");
    // Keys the module must not take from the file sit beside the three it reads.
    EscreverIni("[firebird]\r\nDatabase=/nao/existe/DADOS.FDB\r\nHostName=127.0.0.1\r\n" +
                caso.linhaBiblioteca +
                "\r\nPort=1\r\nUser=SYSDBA\r\nPassword=masterkey\r\nCharacterSet=UTF8\r\n"
                "Protocol=interbase\r\n");
    ModuloVendas md;
    // Connecting cannot succeed in any case, yet the settings checked below must already be in
    // place when the exception leaves.
    EXPECT_THROW(md.Conectar(), std::exception);

    const db::ConnectionSettings& s = md.conexao.settings();
    EXPECT_EQ(s.clientLibrary, caso.esperada);
    EXPECT_EQ(s.database, "/nao/existe/DADOS.FDB");
    EXPECT_EQ(s.host, "127.0.0.1");
    // Port=1 in the file is ignored, as are its protocol and character set.
    EXPECT_EQ(s.port, 3050);
    EXPECT_EQ(s.protocol, "firebird");
    EXPECT_EQ(s.characterSet, "WIN1252");
    // The file's User and Password are ignored too, and this test writes no settings file that
    // could supply them.
    EXPECT_TRUE(s.user.isEmpty());
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_FALSE(md.conexao.connected());
  }
}

TEST_F(ModuloVendasTest, ConnectsWithTheIniFileAndTheInstallationCredentials) {
  // Declared before the module, so it is destroyed after it.
  testsupport::ScratchDatabase banco({"vendas.sql"});
  EscreverCredenciais();
  EscreverIni("[FireBird]\nDatabase=" + banco.path().toUtf8() +
              "\nHostName=" + testsupport::server().host.toUtf8() + "\n");

  ModuloVendas md;
  ASSERT_NO_THROW(md.Conectar());
  EXPECT_TRUE(md.conexao.connected());

  // The connection reaches the INI file's database: a queue row written
  // through it gets its number from the database.
  db::Query consulta(md.conexao);
  // RETURNING makes the INSERT yield a row, which is why it is run with open() and read like a
  // query. ID is not among the inserted columns, so a positive value must come from the database.
  consulta.setSql(
      {"INSERT INTO GerarPDPend (NUMEROVENDA, IDVENDEDOR) VALUES (77, 3) RETURNING ID"});
  consulta.open();
  EXPECT_GT(consulta.field("ID").asInt(), 0);
}

TEST_F(ModuloVendasTest, ConnectionErrorNamesTheDatabaseAndCarriesTheMessage) {
  EscreverCredenciais();
  // A path below the temporary root where no database is created, so the server has nothing to
  // open.
  const QString semBanco = platform::salesDatabasePath();
  struct Caso {
    const char* nome;
    QByteArray linhaBanco;
    QString banco;
  };
  // With no Database key the name right after the prefix stays empty, giving "dados!  - O
  // servidor" with two spaces, while the later mentions show "(vazio)".
  const QList<Caso> casos = {
      {"database missing on the server", "Database=" + semBanco.toUtf8(), semBanco},
      {"no Database key", "", ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EscreverIni("[FireBird]\n" + caso.linhaBanco +
                "\nHostName=" + testsupport::server().host.toUtf8() + "\n");
    ModuloVendas md;
    const QString mensagem = FalhaDaCriacao(md);
    // The cause first, then where and what to fix, and the server's message
    // last and unchanged.
    const db::ConnectionSettings& s = md.conexao.settings();
    const QString servidor = testsupport::server().host;
    // Compared in full, so wording, order and the \r separators are all fixed by this test.
    // FalhaDe(s) makes a fresh attempt with the module's own settings, so both attempts must fail
    // with the same server message.
    const QString esperada =
        kPrefixo + caso.banco + " - " + "O servidor " + servidor +
        " (porta 3050) não encontrou ou não conseguiu abrir o banco de dados " +
        (caso.banco.isEmpty() ? QStringLiteral("(vazio)") : caso.banco) +
        ".\r\rServidor: " + servidor + ", porta 3050\rBanco de dados: " +
        (caso.banco.isEmpty() ? QStringLiteral("(vazio)") : caso.banco) + "\rUsuário: " + s.user +
        "\rBiblioteca cliente: " +
        (s.clientLibrary.isEmpty() ? QStringLiteral("a do sistema") : s.clientLibrary) +
        "\rOnde corrigir: Database na seção [FireBird] de " + platform::iniFilePath() +
        "\r\rMensagem do servidor: " + FalhaDe(s);
    EXPECT_EQ(str(mensagem), str(esperada));
    EXPECT_FALSE(md.conexao.connected());
  }
}

// The module's own text over the server's failure keeps what callers tell
// failures apart by.
TEST_F(ModuloVendasTest, ConnectionErrorKeepsTheServerErrorCodes) {
  EscreverCredenciais();
  // The part after the slash is the port. The test relies on nothing listening on 3059, which
  // makes the failure a network error and not a missing database.
  EscreverIni("[FireBird]\nDatabase=" + platform::salesDatabasePath().toUtf8() +
              "\nHostName=127.0.0.1/3059\n");
  ModuloVendas md;
  // Catching db::Error is part of the check: a generic exception with the same text would escape
  // and fail the test.
  try {
    md.Conectar();
    FAIL() << "connected";
  } catch (const db::Error& erro) {
    EXPECT_THAT(str(erro.message()), StartsWith(str(kPrefixo)));
    EXPECT_EQ(erro.category(), db::ErrorCategory::ConnectionLost);
    EXPECT_TRUE(erro.hasCode(isc_network_error));
  }
}

TEST_F(ModuloVendasTest, HostNameMayNameThePortAndTheSettingsFileTheTimeLimit) {
  testsupport::ScratchDatabase banco({"vendas.sql"});
  // Gives the server a second port, so a successful connection shows that the port in HostName was
  // used and not the default.
  TcpProxy outraPorta("127.0.0.1", testsupport::server().port);
  const testsupport::ServerCredentials& s = testsupport::server();
  // Written in full here because EscreverCredenciais would replace the file with one holding only
  // the [Vendas] section.
  Escrever(platform::installationSettingsPath(), "[Vendas]\nUsuario=" + s.user.toUtf8() +
                                                     "\nSenha=" + s.password.toUtf8() +
                                                     "\n[Conexao]\nTempoLimite=2.5\n");
  EscreverIni("[FireBird]\nDatabase=" + banco.path().toUtf8() + "\nHostName=127.0.0.1/" +
              QByteArray::number(outraPorta.port()) + "\n");

  ModuloVendas md;
  ASSERT_NO_THROW(md.Conectar());
  EXPECT_TRUE(md.conexao.connected());
  // The host setting keeps only the part before the slash; the number after it goes to the port.
  EXPECT_EQ(str(md.conexao.settings().host), "127.0.0.1");
  EXPECT_EQ(md.conexao.settings().port, outraPorta.port());
  // TempoLimite is in seconds and accepts fractions: 2.5 becomes 2500 ms.
  EXPECT_EQ(md.conexao.settings().callTimeout, std::chrono::milliseconds(2500));
  md.conexao.disconnect();
}

TEST_F(ModuloVendasTest, MissingSettingsFileIsNamedInTheConnectionError) {
  // The database exists, so the failure can be put down to the absent settings file alone.
  testsupport::ScratchDatabase banco({"vendas.sql"});
  EscreverIni("[FireBird]\nDatabase=" + banco.path().toUtf8() +
              "\nHostName=" + testsupport::server().host.toUtf8() + "\n");
  ModuloVendas md;
  // Read before Conectar: a new module starts with a 60-second limit.
  EXPECT_EQ(md.conexao.settings().callTimeout, std::chrono::seconds(60));
  const QString mensagem = FalhaDaCriacao(md);
  EXPECT_THAT(str(mensagem), StartsWith(str(kPrefixo + banco.path() + " - ")));
  EXPECT_THAT(str(mensagem), HasSubstr(str(platform::installationSettingsPath() +
                                           QString::fromUtf8(" não foi encontrado"))));
}

TEST_F(ModuloVendasTest, RefusedSettingsFileSurfacesWhereConnectingIsFirstTried) {
  testsupport::ScratchDatabase banco({"vendas.sql"});
  // Owner read and write plus read for group and others, mode 644, which is wider than the module
  // accepts.
  EscreverCredenciais(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther);
  const QString senha = testsupport::server().password;

  // No INI file: creation says nothing, the first query does.
  {
    // The inner scope ends this module before the INI file is written, so the second half starts
    // with a new one.
    ModuloVendas md;
    EXPECT_NO_THROW(md.Conectar());
    db::Query consulta(md.conexao);
    consulta.setSql({"SELECT 1 FROM RDB$DATABASE"});
    try {
      consulta.open();
      FAIL() << "the query connected";
    } catch (const std::exception& erro) {
      const std::string mensagem = erro.what();
      EXPECT_THAT(mensagem, HasSubstr("chmod 600"));
      EXPECT_THAT(mensagem, Not(StartsWith(str(kPrefixo))));
      // The file holds the password, and the refusal must not repeat it in its message.
      EXPECT_THAT(mensagem, Not(HasSubstr(str(senha))));
    }
  }

  // With the INI file the creation reports it as its connection failure.
  EscreverIni("[FireBird]\nDatabase=" + banco.path().toUtf8() +
              "\nHostName=" + testsupport::server().host.toUtf8() + "\n");
  ModuloVendas md;
  const QString mensagem = FalhaDaCriacao(md);
  // Same refusal as above, now raised inside Conectar, so it carries the prefix and the database
  // path from the INI file.
  EXPECT_THAT(str(mensagem), StartsWith(str(kPrefixo + banco.path() + " - ")));
  EXPECT_THAT(str(mensagem), HasSubstr("chmod 600"));
  EXPECT_THAT(str(mensagem), Not(HasSubstr(str(senha))));
  EXPECT_FALSE(md.conexao.connected());
}

}  // namespace
