// A delivery-list database made before this program, by another account,
// brought to this version by the README's upgrade command (the upgrade script
// then the access script, in one isql-fb run by the installer); then the
// desks' account, which owns nothing there, does the program's schema work
// on the old tables.
#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "firebird_access/connection.h"
#include "support/isql.h"
#include "support/sql_helpers.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using Linhas = QList<QStringList>;

const QStringList kBases = {"ListaLancamentos", "ListaItens", "CadClientesEnt", "CadClientesComod",
                            "PendenciasCli"};

// The tables of one salesperson as the earlier program made them: the
// program's own shapes, but the open invoices without the columns a later
// version added, each with its generator, its trigger and, where the program
// has one, its index; a few rows in each, numbered by the triggers.
QString tabelasAntigas(int n) {
  const QString c = QString::number(n);
  QString sql =
      "CREATE TABLE ListaLancamentos" + c +
      " (id INTEGER PRIMARY KEY, numerocli INTEGER, numerovenda INTEGER, datasaida DATE, "
      "dataemissao DATE, contato CHAR(54), observacoes CHAR(240), formapagto CHAR(36), liberado "
      "CHAR(1));\n"
      "CREATE TABLE ListaItens" +
      c +
      " (id INTEGER PRIMARY KEY, numerovenda INTEGER, numerolanc INTEGER, emissao DATE, codgrupo "
      "CHAR(16), codproduto CHAR(30), descricao CHAR(240), quantidade FLOAT, valorunititem FLOAT, "
      "valortotalitem FLOAT, excluido CHAR(1));\n"
      "CREATE TABLE CadClientesEnt" +
      c +
      " (id INTEGER PRIMARY KEY, numerocli INTEGER, nome CHAR(54), cpf_cnpj CHAR(18), uf CHAR(2), "
      "cep CHAR(8), endereco CHAR(54), numero CHAR(8), complemento CHAR(24), bairro CHAR(24), "
      "cidade CHAR(24), codmunicipio INTEGER, ddd1 CHAR(5), fone1 CHAR(10), ramal1 CHAR(5), ddd2 "
      "CHAR(5), fone2 CHAR(10), ramal2 CHAR(5), dddfax CHAR(5), fax CHAR(10), ramalfax CHAR(5));\n"
      "CREATE TABLE CadClientesComod" +
      c +
      " (id INTEGER PRIMARY KEY, numerocli INTEGER, numlancamento INTEGER, quantidade FLOAT, "
      "produto CHAR(54), marca CHAR(24), voltagem CHAR(8));\n"
      "CREATE TABLE PendenciasCli" +
      c +
      " (id INTEGER PRIMARY KEY, NumeroVenda INTEGER, NumeroCli INTEGER, DataEmissao DATE, "
      "QtdeItens FLOAT, ValorFat FLOAT, ValorPagto FLOAT, Saldo FLOAT);\n"
      "CREATE INDEX ListaLancamentos_IDX1_" +
      c + " ON ListaLancamentos" + c +
      " (numerovenda);\n"
      "CREATE INDEX ListaItens_IDX1_" +
      c + " ON ListaItens" + c +
      " (numerovenda);\n"
      "CREATE INDEX PendeciasCli_IDX1_" +
      c + " ON PendenciasCli" + c + " (numerovenda);\n";
  sql += "SET TERM ^ ;\n";
  for (const QString& base : kBases) {
    const QString tabela = base + c;
    sql += "CREATE GENERATOR gen_" + tabela + "_id^\n";
    sql +=
        "CREATE OR ALTER TRIGGER " + tabela + "_BI FOR " + tabela +
        " ACTIVE BEFORE INSERT POSITION 0 as begin if (new.id is null) then new.id = gen_id(gen_" +
        tabela + "_id,1); end^\n";
  }
  sql += "SET TERM ; ^\nCOMMIT;\n";
  for (int venda = 1; venda <= 3; ++venda) {
    const QString v = QString::number(n * 100 + venda);
    sql += "INSERT INTO ListaLancamentos" + c +
           " (numerocli, numerovenda, datasaida, liberado) VALUES (" + v + ", " + v +
           ", '2024-05-06', 'N');\n";
    sql += "INSERT INTO ListaItens" + c +
           " (numerovenda, numerolanc, descricao, quantidade) VALUES (" + v +
           ", 1, 'Água', 2.5);\n";
    sql += "INSERT INTO CadClientesEnt" + c + " (numerocli, nome, cidade) VALUES (" + v +
           ", 'João', 'São Paulo');\n";
    sql += "INSERT INTO CadClientesComod" + c + " (numerocli, numlancamento, produto) VALUES (" +
           v + ", 1, 'Bebedouro');\n";
    sql += "INSERT INTO PendenciasCli" + c + " (NumeroVenda, NumeroCli, ValorFat) VALUES (" + v +
           ", " + v + ", 10.5);\n";
  }
  return sql + "COMMIT;\n";
}

// StatusLista as the earlier program made it: the table alone, numbered by
// whoever inserted.
const char* kStatusAntigo =
    "CREATE TABLE StatusLista (ID INTEGER NOT NULL PRIMARY KEY, IDVENDEDOR INTEGER, DATASAIDA "
    "DATE, HORAINICIO TIME, HORAFIM TIME, LISTAFINALIZADA CHAR(1), ENTREGACONCLUIDA CHAR(1));\n"
    "COMMIT;\n"
    "INSERT INTO StatusLista VALUES (40, 3, '2024-05-06', '08:00', '09:00', 'S', 'S');\n"
    "INSERT INTO StatusLista VALUES (41, 8, '2024-05-06', '08:10', NULL, 'N', NULL);\n"
    // A generator left by a salesperson's tables dropped long ago.
    "CREATE GENERATOR gen_ListaItens99_id;\n"
    "COMMIT;\n";

// The README's upgrade command, as the installer runs it: the two scripts as
// the site has them, read by one isql-fb run.
testsupport::IsqlRun atualizarNa(const QTemporaryDir& pasta, const QString& banco) {
  QString comando;
  for (const char* script : {"lista_entregas_atualizacao.sql", "lista_entregas_acesso.sql"}) {
    QFile arquivo(pasta.filePath(script));
    EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(testsupport::siteScript(script).toUtf8());
    comando += "INPUT '" + arquivo.fileName() + "';\n";
  }
  return testsupport::runIsql(banco, comando);
}

class ListaEntregasAtualizacaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pasta.isValid());
    const testsupport::ServerCredentials& s = testsupport::server();
    {
      db::Connection dono(banco.settings());
      dono.executeScript(QStringLiteral("GRANT CREATE TABLE TO USER %1;\n"
                                        "GRANT CREATE SEQUENCE TO USER %1;\nCOMMIT;\n")
                             .arg(s.otherUser));
    }
    db::ConnectionSettings outra = banco.settings();
    outra.user = s.otherUser;
    outra.password = s.otherPassword;
    db::Connection antiga(outra);
    antiga.executeScript(QString::fromUtf8(kStatusAntigo) + tabelasAntigas(3) + tabelasAntigas(8));
    antes = linhasDeTudo(banco.settings());
  }
  void TearDown() override { md.conexao.disconnect(); }

  testsupport::IsqlRun atualizar() { return atualizarNa(pasta, banco.path()); }

  // Every row of the old tables, as `quem` reads them.
  static QHash<QString, Linhas> linhasDeTudo(const db::ConnectionSettings& quem) {
    db::Connection conexao(quem);
    QHash<QString, Linhas> linhas;
    QStringList tabelas = {"StatusLista"};
    for (const int n : {3, 8})
      for (const QString& base : kBases) tabelas << base + QString::number(n);
    for (const QString& tabela : tabelas)
      linhas.insert(tabela,
                    testsupport::rowsOf(conexao, "SELECT * FROM " + tabela + " ORDER BY ID"));
    return linhas;
  }

  QStringList donos(int n) {
    db::Connection conexao(banco.settings());
    QStringList resultado;
    for (const QString& base : kBases)
      resultado
          << testsupport::rowsOf(
                 conexao,
                 "SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :Par0",
                 {(base + QString::number(n)).toUpper()})
                 .value(0)
                 .value(0);
    return resultado;
  }

  // The desks' rights to alter or drop what others own, as the server keeps them.
  Linhas direitosSobreOAlheio() {
    db::Connection conexao(banco.settings());
    return testsupport::rowsOf(
        conexao,
        "SELECT TRIM(RDB$RELATION_NAME), RDB$PRIVILEGE FROM RDB$USER_PRIVILEGES WHERE RDB$USER = "
        ":Par0 "
        "AND RDB$RELATION_NAME IN ('SQL$TABLES', 'SQL$GENERATORS') AND RDB$PRIVILEGE IN ('L', "
        "'O') ORDER BY 1, 2",
        {testsupport::server().deskUser});
  }

  void comoMesa(int vendedor) {
    md.conexao.disconnect();
    md.conexao.settings() = banco.deskSettings();
    estado.codVendedor = vendedor;
  }

  QTemporaryDir pasta;
  testsupport::ScratchDatabase banco;
  QHash<QString, Linhas> antes;
  ModuloListaEntregas md;
  EstadoTrabalho estado;  // the salesperson the module works on
};

TEST_F(ListaEntregasAtualizacaoTest, EveryRowIsKeptAndTheDeskWorksOnTheOldTables) {
  testsupport::IsqlRun atualizacao = atualizar();
  ASSERT_EQ(atualizacao.exitCode, 0) << atualizacao.output.toStdString();
  atualizacao = atualizar();
  ASSERT_EQ(atualizacao.exitCode, 0) << "run again: " << atualizacao.output.toStdString();
  EXPECT_THAT(atualizacao.output.toStdString(), Not(HasSubstr("NOTE")));

  // Read by the desks' account: kept, and readable by it.
  EXPECT_EQ(linhasDeTudo(banco.deskSettings()), antes);

  // The status rows the desk opens are numbered past the old ones.
  comoMesa(3);
  {
    db::Connection mesa(banco.deskSettings());
    testsupport::execute(mesa,
                         "INSERT INTO StatusLista (IdVendedor, DataSaida, HoraInicio, "
                         "ListaFinalizada) VALUES (3, '2024-05-07', '08:00', 'N')");
    EXPECT_EQ(testsupport::rowsOf(mesa,
                                  "SELECT MIN(ID) FROM StatusLista WHERE DataSaida = "
                                  "'2024-05-07'"),
              Linhas({{"42"}}));
  }

  // A day's list on the old tables: nothing missing, the new columns added,
  // the list emptied, and new rows numbered past the old ones.
  EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
  md.CriarCamposTabelas(estado.codVendedor);
  EXPECT_TRUE(md.conexao.columnNames("PendenciasCli3").contains("NUMEROFAT"));
  EXPECT_TRUE(md.conexao.columnNames("PendenciasCli3").contains("FOTO"));
  md.LimparTabelas(estado.codVendedor);
  md.conexao.disconnect();
  {
    db::Connection mesa(banco.deskSettings());
    for (const QString& base : kBases) {
      const QString tabela = base + "3";
      testsupport::execute(mesa, "INSERT INTO " + tabela + " (ID) VALUES (NULL)");
      EXPECT_EQ(testsupport::rowsOf(mesa, "SELECT MAX(ID) FROM " + tabela), Linhas({{"4"}}))
          << tabela.toStdString();
    }
  }
  // A table that lost its trigger gets it back from the desk, over the old
  // generator.
  {
    db::Connection dono(banco.settings());
    testsupport::execute(dono, "DROP TRIGGER ListaItens8_BI");
  }
  comoMesa(8);
  ASSERT_TRUE(md.FaltaTabelaDoVendedor(estado.codVendedor));
  md.CriarTabelas(estado.codVendedor);
  EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
  {
    db::Connection mesa(banco.deskSettings());
    testsupport::execute(mesa, "INSERT INTO ListaItens8 (ID) VALUES (NULL)");
    EXPECT_EQ(testsupport::rowsOf(mesa, "SELECT MAX(ID) FROM ListaItens8"), Linhas({{"4"}}));
  }
}

TEST_F(ListaEntregasAtualizacaoTest, TheWednesdayRebuildReplacesTheOldTablesWithTheDesksOwn) {
  const testsupport::IsqlRun atualizacao = atualizar();
  ASSERT_EQ(atualizacao.exitCode, 0) << atualizacao.output.toStdString();
  const QString mesa = testsupport::server().deskUser;
  const QString outra = testsupport::server().otherUser;

  comoMesa(3);
  EXPECT_TRUE(md.DeletarTabelas(estado.codVendedor));
  md.LimparObjetosOrfaos();
  md.CriarTabelas(estado.codVendedor);
  md.CriarCamposTabelas(estado.codVendedor);
  EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
  EXPECT_EQ(donos(3), QStringList(kBases.size(), mesa));
  // The other salesperson's old tables and rows stay, and the generator of
  // tables long gone went with the clean-up.
  EXPECT_EQ(donos(8), QStringList(kBases.size(), outra));
  QHash<QString, Linhas> depois = linhasDeTudo(banco.settings());
  for (const QString& base : kBases) {
    EXPECT_EQ(depois.value(base + "8"), antes.value(base + "8")) << base.toStdString();
    EXPECT_EQ(depois.value(base + "3"), Linhas()) << base.toStdString();
  }
  {
    db::Connection dono(banco.settings());
    EXPECT_EQ(testsupport::rowsOf(dono,
                                  "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME IN "
                                  "('GEN_LISTAITENS99_ID', 'GEN_LISTAITENS8_ID')"),
              Linhas({{"1"}}));
  }

  // Once the last old tables are the desk's, an upgrade run takes back the
  // rights over others' objects, and the desk goes on with its own.
  ASSERT_FALSE(direitosSobreOAlheio().isEmpty());
  comoMesa(8);
  EXPECT_TRUE(md.DeletarTabelas(estado.codVendedor));
  md.LimparObjetosOrfaos();
  md.CriarTabelas(estado.codVendedor);
  const testsupport::IsqlRun outraVez = atualizar();
  ASSERT_EQ(outraVez.exitCode, 0) << outraVez.output.toStdString();
  EXPECT_EQ(direitosSobreOAlheio(), Linhas());
  EXPECT_TRUE(md.DeletarTabelas(estado.codVendedor));
  md.LimparObjetosOrfaos();
  md.CriarTabelas(estado.codVendedor);
  md.CriarCamposTabelas(estado.codVendedor);
  EXPECT_EQ(donos(8), QStringList(kBases.size(), mesa));
}

// A database made by this program's own scripts has nothing of another owner:
// the upgrade gives the desk no right over others' objects.
TEST(ListaEntregasAtualizacaoNovaTest, ADatabaseOfThisVersionGetsNoRightOverOthersObjects) {
  testsupport::ScratchDatabase banco({"lista_entregas.sql"});
  QTemporaryDir pasta;
  const testsupport::IsqlRun run = atualizarNa(pasta, banco.path());
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_THAT(run.output.toStdString(), Not(HasSubstr("NOTE")));
  db::Connection dono(banco.settings());
  EXPECT_EQ(
      testsupport::rowsOf(dono,
                          "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :Par0 AND "
                          "RDB$RELATION_NAME IN ('SQL$TABLES', 'SQL$GENERATORS') AND "
                          "RDB$PRIVILEGE IN ('L', 'O')",
                          {testsupport::server().deskUser}),
      Linhas({{"0"}}));
}

}  // namespace
