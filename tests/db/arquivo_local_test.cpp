// The delivery list as a local file (Servidor= empty): the file in the folder
// the program was started from, by its absolute path, so that an alias of the
// same name in the machine's databases.conf never stands in for it.
#include "db/ModuloListaEntregas.h"

#include "core/EstadoTrabalho.h"
#include "platform/services.h"
#include "support/sql_helpers.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using ::testing::HasSubstr;

class ArquivoLocalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    ASSERT_TRUE(pasta.isValid());
    platform::services().root = raiz.path();
    platform::services().workingDirectory = pasta.path();
    QFile ajustes(raiz.filePath("Expedicao.conf"));
    ASSERT_TRUE(ajustes.open(QIODevice::WriteOnly));
    ajustes.write("[ListaEntregas]\nServidor=\nUsuario=SYSDBA\nSenha=\n");
    ajustes.close();
    ASSERT_TRUE(ajustes.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
  }
  void TearDown() override { platform::resetServices(); }

  QString arquivo() const { return QDir(pasta.path()).absoluteFilePath("ListaEntregas.FDB"); }

  QTemporaryDir raiz;
  QTemporaryDir pasta;  // the folder the program was started from
};

TEST_F(ArquivoLocalTest, TheFileIsOpenedByItsFullPathWithTheEmbeddedEngine) {
  ModuloListaEntregas md;
  db::ConnectionSettings& s = md.conexao.settings();
  EXPECT_TRUE(s.host.isEmpty());
  EXPECT_TRUE(QFileInfo(s.database).isAbsolute()) << s.database.toStdString();
  EXPECT_EQ(QDir::fromNativeSeparators(s.database), arquivo());
  EXPECT_TRUE(s.parameters.contains("embedded=only"));

  // The designed library does not exist on a test machine.
  s.clientLibrary.clear();  // the system's own
  {
    db::Connection criacao(s);
    criacao.createDatabase();
    criacao.executeScript("CREATE TABLE StatusLista (ID INTEGER);\nCOMMIT;\n");
  }
  md.Conectar();
  EXPECT_EQ(testsupport::rowsOf(md.conexao, "SELECT TRIM(MON$DATABASE_NAME) FROM MON$DATABASE"),
            QList<QStringList>({{QDir::toNativeSeparators(arquivo())}}));
  md.conexao.dropDatabase();
}

TEST_F(ArquivoLocalTest, AMissingFileIsNamedByItsFullPath) {
  ModuloListaEntregas md;
  md.conexao.settings().clientLibrary.clear();  // the system's own
  try {
    md.Conectar();
    FAIL() << "a missing local file was opened";
  } catch (const std::exception& erro) {
    const std::string texto = erro.what();
    EXPECT_THAT(texto,
                HasSubstr("Banco de dados: " + QDir::toNativeSeparators(arquivo()).toStdString()));
    EXPECT_THAT(texto, HasSubstr("o arquivo " + QDir::toNativeSeparators(arquivo()).toStdString()));
  }
  EXPECT_FALSE(QFile::exists(arquivo()));
}

TEST_F(ArquivoLocalTest, AServerKeepsTheAliasName) {
  QFile ajustes(raiz.filePath("Expedicao.conf"));
  ASSERT_TRUE(ajustes.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ajustes.write("[ListaEntregas]\nServidor=servidor-entregas\nUsuario=EXPEDICAO\nSenha=x\n");
  ajustes.close();
  ModuloListaEntregas md;
  EXPECT_EQ(md.conexao.settings().database.toStdString(), "ListaEntregas.FDB");
  EXPECT_FALSE(md.conexao.settings().parameters.contains("embedded=only"));
}

}  // namespace
