/*
 * Runs the module that creates, completes, empties and drops the numbered tables of a salesperson
 * against a scratch Firebird database. Most tests act through md and then read the system tables
 * through olho, whose separate connections see only what was committed. Reading the settings and
 * failing to connect are tested apart, with a settings file in a temporary root. Expected names
 * are mostly in upper case, as Firebird stores unquoted identifiers, and are sorted like the
 * queries' results. A rebuild goes DeletarTabelas, LimparObjetosOrfaos, CriarTabelas, because
 * dropping a table leaves its generator behind.
 */
#include "db/ModuloListaEntregas.h"

#include "core/EstadoTrabalho.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "platform/services.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

std::string str(const QString& s) {
  return s.toStdString();
}

// Lists compared and printed as plain strings.
std::string lista(const QStringList& nomes) {
  return nomes.join(QLatin1Char('|')).toStdString();
}
// Turns the names into standard strings so that the gmock container matchers can compare them with
// plain literals and print them readably.
std::vector<std::string> v(const QStringList& nomes) {
  std::vector<std::string> r;
  for (const QString& nome : nomes) r.push_back(nome.toStdString());
  return r;
}

// What the database holds, looked at through connections of their own that
// keep nothing open (an open statement would hold tables in use). UTF8, so
// that any stored name can be read.
class Olho {
 public:
  // The settings are taken by value, so the change of character set stays in this object and the
  // module under test keeps its own.
  explicit Olho(db::ConnectionSettings s) : settings_(std::move(s)) {
    settings_.characterSet = QStringLiteral("UTF8");
  }

  // Gives the first column of the result, one trimmed entry per row, and an empty list when there
  // are no rows. The query is declared after the connection and is therefore destroyed before it,
  // so nothing stays open when the caller goes on with schema work.
  QStringList coluna(const QString& sql) const {
    db::Connection conexao(settings_);
    db::Query consulta(conexao);
    consulta.setSql({sql});
    consulta.open();
    QStringList valores;
    for (; !consulta.eof(); consulta.next()) valores << consulta.field(0).asText().trimmed();
    return valores;
  }

  // Runs the commands in order over one connection. A command that fails throws to the caller and
  // the rest of the list is not run, so a later command may rely on an earlier one, as an INSERT
  // does on the SET GENERATOR before it.
  void executar(const QStringList& comandos) const {
    db::Connection conexao(settings_);
    db::Query consulta(conexao);
    for (const QString& comando : comandos) {
      consulta.setSql({comando});
      consulta.execute();
    }
  }

  // Views are rows of RDB$RELATIONS too; they have a view BLR and tables do not, which keeps a
  // test's own views out of this list.
  QStringList tabelas() const {
    return coluna(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
  }
  // Firebird names the index behind an unnamed primary key with the RDB$ prefix and does not flag
  // it as a system object, so the name has to be filtered as well.
  QStringList indices() const {
    return coluna(
        "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1");
  }
  QStringList geradores() const {
    return coluna(
        "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
        "ORDER BY 1");
  }
  QStringList gatilhos() const {
    return coluna(
        "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1");
  }
  // The name is compared as text and must be given exactly as stored: "LISTAITENS17" and
  // "ListaItens17" are different tables here.
  QStringList colunas(const QString& tabela) const {
    return coluna(
        "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" +
        tabela + "' ORDER BY RDB$FIELD_POSITION");
  }
  // The name goes in unquoted, so Firebird folds it to upper case before looking for the table. A
  // missing table throws instead of counting as 0.
  int linhas(const QString& tabela) const {
    return coluna("SELECT COUNT(*) FROM " + tabela).value(0).toInt();
  }

 private:
  db::ConnectionSettings settings_;
};

// The order matters to the test that skips the first table with mid(1): LISTALANCAMENTOS has to
// stay in front.
const QStringList kBases = {"LISTALANCAMENTOS", "LISTAITENS", "CADCLIENTESENT", "CADCLIENTESCOMOD",
                            "PENDENCIASCLI"};

QStringList tabelasDe(const QString& n) {
  QStringList nomes;
  for (const QString& base : kBases) nomes << base + n;
  return nomes;
}
QStringList geradoresDe(const QString& n) {
  QStringList nomes;
  for (const QString& base : kBases) nomes << "GEN_" + base + n + "_ID";
  return nomes;
}
QStringList gatilhosDe(const QString& n) {
  QStringList nomes;
  for (const QString& base : kBases) nomes << base + n + "_BI";
  return nomes;
}
// Three of the five tables have an index of their own. The names are written out instead of built
// from kBases because the last one is spelled PENDECIASCLI in the database, unlike its table.
QStringList indicesDe(const QString& n) {
  return {"LISTALANCAMENTOS_IDX1_" + n, "LISTAITENS_IDX1_" + n, "PENDECIASCLI_IDX1_" + n};
}

// Takes a copy to sort, so a list built in place can be passed. The sorting is needed because the
// system table queries end in ORDER BY 1 and the lists are compared as one joined string.
QStringList ordenado(QStringList nomes) {
  nomes.sort();
  return nomes;
}

// Looks for a part of a name, so one call finds GEN_LISTAITENS17_ID as well as LISTAITENS_IDX1_17.
// The comparison heeds letter case.
bool temAlgumDe(const QStringList& onde, const QString& parte) {
  for (const QString& nome : onde)
    if (nome.contains(parte)) return true;
  return false;
}

EstadoTrabalho comVendedor(qint32 codigo) {
  EstadoTrabalho estado;
  estado.codVendedor = codigo;
  return estado;
}

class ModuloListaEntregasTest : public ::testing::Test {
 protected:
  // The settings the module was built with are replaced as a whole before its first connection, so
  // these tests need no settings file.
  void SetUp() override { md.conexao.settings() = banco.settings(); }
  // The module's connection is closed while the scratch database object still exists.
  void TearDown() override { md.conexao.disconnect(); }

  void comoVendedor(int codigo) { estado.codVendedor = codigo; }

  // The script brings StatusLista and TravaVendedor with their own index, generator and triggers,
  // which is why these names turn up in the expected lists beside the salesperson's. The member
  // has to be declared before olho, which is initialised from its settings.
  testsupport::ScratchDatabase banco{{"lista_entregas.sql"}};
  Olho olho{banco.settings()};
  ModuloListaEntregas md;
  EstadoTrabalho estado = comVendedor(17);  // the salesperson the module works on
};

// ---------------------------------------------------------------- SemPontuacao

TEST(SemPontuacao, RemovesTheThirteenCharactersAndNothingElse) {
  // The fifth case puts each of the thirteen characters between two others, so "1,2;3^4" becomes
  // "1234" and the whole becomes "1234567890abcd". The last case holds accented letters and
  // punctuation that have to come through unchanged.
  const struct {
    QString entrada;
    QString saida;
  } casos[] = {
      {"a.b-c/d", "abcd"},
      {QString::fromUtf8("São Paulo"), QString::fromUtf8("SãoPaulo")},
      {"ListaLancamentos", "ListaLancamentos"},
      {"", ""},
      {QString::fromUtf8("1,2;3^4~5´6`7_8\\9.0-a/b:c d"), "1234567890abcd"},
      {QString::fromUtf8("ÁéÇ\"'!?()*"), QString::fromUtf8("ÁéÇ\"'!?()*")},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(str(SemPontuacao(caso.entrada)), str(caso.saida)) << str(caso.entrada);
}

// ------------------------------------------------------------ Conectar

class CriacaoModuloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    // The module looks for Expedicao.conf under this root, so the file written by a test is the
    // one it reads. The override is undone in TearDown because the services are shared by the
    // whole process.
    platform::services().root = raiz.path();
  }
  void TearDown() override { platform::resetServices(); }

  // Opening with WriteOnly truncates, so a second call in the same test replaces the earlier
  // settings. The permissions are set last, and on each call, because the module refuses a file
  // that others can read.
  void gravarAjustes(const QString& texto, QFile::Permissions permissoes) {
    QFile arquivo(raiz.filePath("Expedicao.conf"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(texto.toUtf8());
    arquivo.close();
    ASSERT_TRUE(arquivo.setPermissions(permissoes));
  }
  // Takes the host, user and password of the test server, so the test of a successful connection
  // uses real credentials that came through the file.
  void gravarAjustesDoServidor(QFile::Permissions permissoes) {
    const auto& servidor = testsupport::server();
    gravarAjustes("[ListaEntregas]\nServidor=" + servidor.host + "\nUsuario=" + servidor.user +
                      "\nSenha=" + servidor.password + "\n",
                  permissoes);
  }

  // Read and write for the owner alone, the mode that chmod 600 gives.
  static constexpr QFile::Permissions kSoDono = QFile::ReadOwner | QFile::WriteOwner;

  QTemporaryDir raiz;
};

TEST_F(CriacaoModuloTest, ConnectsWithTheInstallationsHostUserAndPassword) {
  testsupport::ScratchDatabase banco({"lista_entregas.sql"});
  gravarAjustesDoServidor(kSoDono);
  ModuloListaEntregas md;
  // A reference, not a copy: the checks made after Conectar see the settings as the module holds
  // them at that moment.
  const db::ConnectionSettings& s = md.conexao.settings();
  EXPECT_EQ(str(s.protocol), "firebird");
  EXPECT_EQ(s.port, 3050);
  EXPECT_EQ(str(s.database), "ListaEntregas.FDB");
  EXPECT_EQ(str(s.characterSet), "WIN1252");
  // Only the start of the path is compared, which shows that the library is looked for inside the
  // installation's folder and leaves the rest of the path open.
  EXPECT_EQ(str(s.clientLibrary.left(raiz.path().size())), str(raiz.path()));
  EXPECT_EQ(str(s.parameters.join('|')),
            "controls_cp=GET_ACP|codepage=WIN1252|timeout=60000|AutoEncodeStrings=ON|"
            "RawStringEncoding=DB_CP");
  // Constructing the module reads the settings but does not connect; that is left to Conectar or
  // to a first query.
  EXPECT_FALSE(md.conexao.connected());

  // The designed library and alias do not exist on a test machine.
  md.conexao.settings().database = banco.path();
  // With these two replaced, host, user and password are still those read from the file, so the
  // connection below succeeds only if they were taken over correctly.
  md.conexao.settings().clientLibrary = banco.settings().clientLibrary;
  md.Conectar();
  EXPECT_TRUE(md.conexao.connected());
  EXPECT_EQ(str(s.host), str(testsupport::server().host));
  EXPECT_EQ(str(s.user), str(testsupport::server().user));
  md.conexao.disconnect();

  // The server may name its port as Firebird writes it.
  gravarAjustes("[ListaEntregas]\nServidor=entregas.exemplo/3051\n", kSoDono);
  // A new module is needed because the file is read on construction. The part after the slash
  // becomes the port, so "entregas.exemplo/3051" gives the host "entregas.exemplo" and port 3051
  // in place of the default 3050.
  ModuloListaEntregas comPorta;
  EXPECT_EQ(str(comPorta.conexao.settings().host), "entregas.exemplo");
  EXPECT_EQ(comPorta.conexao.settings().port, 3051);
}

TEST_F(CriacaoModuloTest, FailuresReadAsConnectionErrorsOfTheDeliveryListDatabase) {
  const QString prefixo =
      QString::fromUtf8("Erro de conexão com o banco de dados! ListaEntregas.FDB - ");

  // A settings file that others can read is refused.
  gravarAjustesDoServidor(kSoDono | QFile::ReadOther | QFile::ReadGroup);
  {
    // Construction has to pass even with a refused file. The refusal is kept and comes out as an
    // exception at the first attempt to connect.
    ModuloListaEntregas md;
    try {
      md.Conectar();
      ADD_FAILURE() << "a settings file readable by others was accepted";
    } catch (const db::Error& e) {
      EXPECT_THAT(e.what(), StartsWith(str(prefixo)));
      EXPECT_THAT(e.what(), HasSubstr("chmod 600"));
      // The refused file contains the password, and the message must not repeat it.
      EXPECT_THAT(e.what(), Not(HasSubstr(str(testsupport::server().password))));
    }
    EXPECT_FALSE(md.conexao.connected());
    // Every later attempt, a query's included, still says why.
    db::Query consulta(md.conexao);
    consulta.setSql({"SELECT 1 FROM RDB$DATABASE"});
    EXPECT_THAT([&] { consulta.open(); },
                testing::ThrowsMessage<db::Error>(HasSubstr("chmod 600")));
  }

  // No server answers (whatever aliases this machine's server knows): the
  // client library's own message follows the prefix.
  gravarAjustesDoServidor(kSoDono);
  ModuloListaEntregas md;
  // The name "x" is never opened; the call serves only to get the path of a client library that
  // can be loaded, so that the failure comes from the network and not from the library.
  md.conexao.settings().clientLibrary = testsupport::serverSettings("x").clientLibrary;
  md.conexao.settings().port = 1;
  try {
    md.Conectar();
    ADD_FAILURE() << "connected where no server answers";
  } catch (const db::Error& e) {
    EXPECT_THAT(e.what(), StartsWith(str(prefixo)));
    // The library's wording varies with its version and platform, so the test asks only that some
    // text follows the prefix.
    EXPECT_GT(std::string(e.what()).size(), str(prefixo).size());
  }
  EXPECT_FALSE(md.conexao.connected());
}

// ---------------------------------------------------------------- CriarTabelas

TEST_F(ModuloListaEntregasTest, CriarTabelasCreatesTheFiveTablesWithTheirObjects) {
  // Starts from a database that has only the script's objects, so the full lists below also show
  // that nothing beyond the salesperson's own objects was created.
  md.CriarTabelas(estado.codVendedor);

  EXPECT_EQ(lista(olho.tabelas()), lista(ordenado(tabelasDe("17") << "STATUSLISTA"
                                                                  << "TRAVAVENDEDOR")));
  EXPECT_EQ(lista(olho.indices()), lista(ordenado(indicesDe("17") << "STATUSLISTA_IDX1")));
  EXPECT_EQ(lista(olho.geradores()), lista(ordenado(geradoresDe("17") << "GEN_STATUSLISTA_ID")));
  EXPECT_EQ(lista(olho.gatilhos()), lista(ordenado(gatilhosDe("17") << "STATUSLISTA_BI"
                                                                    << "TRAVAVENDEDOR_COMMIT")));
  // The module stays connected after the work; callers do not have to connect again.
  EXPECT_TRUE(md.conexao.connected());

  // Columns are compared in their stored order. PENDENCIASCLI17 already has FOTO at this point but
  // not NUMEROFAT, which is added by CriarCamposTabelas.
  const struct {
    QString tabela;
    QString colunas;
  } esperadas[] = {
      {"LISTALANCAMENTOS17",
       "ID NUMEROCLI NUMEROVENDA DATASAIDA DATAEMISSAO CONTATO OBSERVACOES FORMAPAGTO LIBERADO"},
      {"LISTAITENS17",
       "ID NUMEROVENDA NUMEROLANC EMISSAO CODGRUPO CODPRODUTO DESCRICAO QUANTIDADE VALORUNITITEM "
       "VALORTOTALITEM EXCLUIDO"},
      {"CADCLIENTESENT17",
       "ID NUMEROCLI NOME CPF_CNPJ UF CEP ENDERECO NUMERO COMPLEMENTO BAIRRO CIDADE CODMUNICIPIO "
       "DDD1 FONE1 RAMAL1 DDD2 FONE2 RAMAL2 DDDFAX FAX RAMALFAX"},
      {"CADCLIENTESCOMOD17", "ID NUMEROCLI NUMLANCAMENTO QUANTIDADE PRODUTO MARCA VOLTAGEM"},
      {"PENDENCIASCLI17",
       "ID NUMEROVENDA NUMEROCLI DATAEMISSAO QTDEITENS VALORFAT VALORPAGTO SALDO FOTO"},
  };
  for (const auto& e : esperadas)
    EXPECT_EQ(str(olho.colunas(e.tabela).join(' ')), str(e.colunas)) << str(e.tabela);
}

TEST_F(ModuloListaEntregasTest, InsertsWithoutIdTakeTheTablesGeneratorAndGivenIdsStay) {
  md.CriarTabelas(estado.codVendedor);
  for (const QString& tabela : tabelasDe("17")) {
    // With the generator at 40, the first NULL becomes 41. The given 7 stays and does not advance
    // the generator, so the next NULL becomes 42, and sorting by ID gives "7 41 42".
    olho.executar({"SET GENERATOR GEN_" + tabela + "_ID TO 40",
                   "INSERT INTO " + tabela + " (ID) VALUES (NULL)",
                   "INSERT INTO " + tabela + " (ID) VALUES (7)",
                   "INSERT INTO " + tabela + " (ID) VALUES (NULL)"});
    EXPECT_EQ(str(olho.coluna("SELECT ID FROM " + tabela + " ORDER BY ID").join(' ')), "7 41 42")
        << str(tabela);
  }

  // Everything present: nothing is touched, the rows stay.
  md.CriarTabelas(estado.codVendedor);
  for (const QString& tabela : tabelasDe("17")) EXPECT_EQ(olho.linhas(tabela), 3) << str(tabela);
  EXPECT_TRUE(md.conexao.connected());
}

TEST_F(ModuloListaEntregasTest, CriarTabelasLeavesATablePresentInAnyLetterCaseAsItIs) {
  // The quoted name is stored in mixed case and the unquoted one in upper case. Both tables have a
  // single column X, so any change to them, or a second table beside them, would show in the
  // column lists.
  olho.executar(
      {"CREATE TABLE \"ListaItens17\" (X INTEGER)", "CREATE TABLE listalancamentos17 (x integer)"});

  md.CriarTabelas(estado.codVendedor);

  const QStringList tabelas = olho.tabelas();
  EXPECT_TRUE(tabelas.contains("ListaItens17"));
  // Firebird would accept LISTAITENS17 beside "ListaItens17", as the stored names differ. The
  // module therefore has to compare without regard to letter case to find the table present.
  EXPECT_FALSE(tabelas.contains("LISTAITENS17"));
  EXPECT_EQ(lista(olho.colunas("ListaItens17")), "X");
  EXPECT_EQ(lista(olho.colunas("LISTALANCAMENTOS17")), "X");
  // A table that was already there gets no index, generator or trigger in this case, although its
  // definition is not the module's own.
  for (const QString& base : {QString("LISTAITENS"), QString("LISTALANCAMENTOS")}) {
    EXPECT_FALSE(temAlgumDe(olho.indices(), base)) << str(base);
    EXPECT_FALSE(temAlgumDe(olho.geradores(), base)) << str(base);
    EXPECT_FALSE(temAlgumDe(olho.gatilhos(), base)) << str(base);
  }
  EXPECT_THAT(v(olho.gatilhos()),
              IsSupersetOf({"CADCLIENTESENT17_BI", "CADCLIENTESCOMOD17_BI", "PENDENCIASCLI17_BI"}));
}

TEST_F(ModuloListaEntregasTest, AFailingStatementEndsOnlyItsOwnTablesBlock) {
  // Index names are unique across the whole database, so this index on StatusLista makes the
  // CREATE INDEX for ListaLancamentos17 fail after its table was made. The second command takes
  // the name of the items' generator, a clash that must not end that table's block.
  olho.executar({"CREATE INDEX ListaLancamentos_IDX1_17 ON StatusLista (HORAINICIO)",
                 "CREATE GENERATOR gen_ListaItens17_id"});

  md.CriarTabelas(estado.codVendedor);

  // Taken index name: nothing of the table's block is left.
  EXPECT_FALSE(olho.tabelas().contains("LISTALANCAMENTOS17"));
  // The generator and trigger are checked along with the table, since one left behind would get in
  // the way of a later attempt to create the table.
  EXPECT_FALSE(olho.geradores().contains("GEN_LISTALANCAMENTOS17_ID"));
  EXPECT_FALSE(olho.gatilhos().contains("LISTALANCAMENTOS17_BI"));
  // An existing generator is taken as it is: the table still gets its trigger,
  // which numbers from the generator's value.
  EXPECT_TRUE(olho.tabelas().contains("LISTAITENS17"));
  EXPECT_TRUE(olho.indices().contains("LISTAITENS_IDX1_17"));
  EXPECT_TRUE(olho.gatilhos().contains("LISTAITENS17_BI"));
  olho.executar({"SET GENERATOR gen_ListaItens17_id TO 40",
                 "INSERT INTO ListaItens17 (numerovenda) VALUES (1)"});
  EXPECT_EQ(lista(olho.coluna("SELECT ID FROM ListaItens17")), "41");
  // The rest is complete.
  EXPECT_THAT(v(olho.tabelas()), IsSupersetOf(v(tabelasDe("17").mid(1))));
  EXPECT_THAT(v(olho.gatilhos()),
              IsSupersetOf({"CADCLIENTESENT17_BI", "CADCLIENTESCOMOD17_BI", "PENDENCIASCLI17_BI"}));
  EXPECT_TRUE(olho.indices().contains("PENDECIASCLI_IDX1_17"));
}

// A name taken by a view: CREATE TABLE is refused, the table's block ends as
// before, and support finds the step and the server's message in the log.
TEST_F(ModuloListaEntregasTest, ASwallowedCreateTableFailureLeavesItsLogLine) {
  olho.executar({"CREATE VIEW CadClientesComod17 AS SELECT 1 AS X FROM RDB$DATABASE"});
  // A Qt message handler is a plain function pointer, so the lambda below cannot capture anything.
  // This static pointer is its way to the test's local list.
  static QStringList* registradas = nullptr;
  QStringList linhas;
  registradas = &linhas;
  // While this handler is installed, messages of other levels or categories are dropped. The
  // previous handler is kept so that it can be put back.
  const QtMessageHandler anterior = qInstallMessageHandler(
      [](QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem) {
        if (tipo == QtWarningMsg && QByteArray(contexto.category) == "expedicao.database")
          registradas->append(mensagem);
      });

  EXPECT_NO_THROW(md.CriarTabelas(estado.codVendedor));
  // The handler is restored before the pointer is cleared. In the other order, a warning arriving
  // in between would write through a null pointer.
  qInstallMessageHandler(anterior);
  registradas = nullptr;

  EXPECT_FALSE(olho.gatilhos().contains("CADCLIENTESCOMOD17_BI"));
  // One failed table gives one line: the four other tables were created without a warning, and the
  // failed one is not reported again for its later steps.
  ASSERT_EQ(linhas.size(), 1) << linhas.join('\n').toStdString();
  EXPECT_THAT(linhas.first().toStdString(),
              HasSubstr("criação da tabela CadClientesComod17 falhou; o programa segue: "));
  EXPECT_THAT(linhas.first().toStdString(), HasSubstr("CADCLIENTESCOMOD17"));
  // Database messages often span several lines; the log entry has to be folded into one so that it
  // can be found and read as a unit.
  EXPECT_FALSE(linhas.first().contains('\n'));
}

// ---------------------------------------------------------- CriarCamposTabelas

TEST_F(ModuloListaEntregasTest, CriarCamposTabelasAddsFotoAndNumeroFatWhereMissing) {
  md.CriarTabelas(estado.codVendedor);
  // FOTO came with the table, so this call adds only NUMEROFAT and takes the table from nine
  // columns to ten. The second call finds both and leaves the count at ten.
  md.CriarCamposTabelas(estado.codVendedor);
  EXPECT_THAT(v(olho.colunas("PENDENCIASCLI17")),
              ElementsAre("ID", "NUMEROVENDA", "NUMEROCLI", "DATAEMISSAO", "QTDEITENS", "VALORFAT",
                          "VALORPAGTO", "SALDO", "FOTO", "NUMEROFAT"));
  md.CriarCamposTabelas(estado.codVendedor);
  EXPECT_EQ(olho.colunas("PENDENCIASCLI17").size(), 10);
  EXPECT_TRUE(md.conexao.connected());

  comoVendedor(18);
  // A table with nothing but ID stands for the case where both columns are missing; they are added
  // in the order FOTO, NUMEROFAT.
  olho.executar({"CREATE TABLE PendenciasCli18 (ID INTEGER)"});
  md.CriarCamposTabelas(estado.codVendedor);
  // Name, type (8 INTEGER, 261 BLOB, 14 CHAR), sub-type (0 binary) and length.
  EXPECT_EQ(lista(olho.coluna(
                "SELECT TRIM(R.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE || ' ' || "
                "COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || ' ' || COALESCE(F.RDB$CHARACTER_LENGTH, 0) "
                "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'PENDENCIASCLI18' "
                "ORDER BY R.RDB$FIELD_POSITION")),
            "ID 8 0 0|FOTO 261 0 0|NUMEROFAT 14 0 24");
}

TEST_F(ModuloListaEntregasTest, CriarCamposTabelasWithoutTheTableFailsToTheCaller) {
  // Nobody created tables for 99. CriarTabelas logs a failed table and goes on, but this method
  // lets the error through to its caller, and it does not create the missing table itself.
  comoVendedor(99);
  try {
    md.CriarCamposTabelas(estado.codVendedor);
    ADD_FAILURE() << "no error without the table";
  } catch (const db::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("PENDENCIASCLI99"));
  }
  EXPECT_FALSE(olho.tabelas().contains("PENDENCIASCLI99"));
}

// -------------------------------------------------------------- DeletarTabelas

TEST_F(ModuloListaEntregasTest, DeletarTabelasDropsOnlyThisSalespersonsTables) {
  // Salesperson 18 is set up first and never dropped, so that a DROP reaching beyond number 17
  // would show in the lists.
  comoVendedor(18);
  md.CriarTabelas(estado.codVendedor);
  comoVendedor(17);
  md.CriarTabelas(estado.codVendedor);

  md.DeletarTabelas(estado.codVendedor);

  EXPECT_EQ(lista(olho.tabelas()), lista(ordenado(tabelasDe("18") << "STATUSLISTA"
                                                                  << "TRAVAVENDEDOR")));
  EXPECT_EQ(lista(olho.indices()), lista(ordenado(indicesDe("18") << "STATUSLISTA_IDX1")));
  EXPECT_EQ(lista(olho.gatilhos()), lista(ordenado(gatilhosDe("18") << "STATUSLISTA_BI"
                                                                    << "TRAVAVENDEDOR_COMMIT")));
  // Dropping a table leaves its generator behind.
  EXPECT_THAT(v(olho.geradores()), IsSupersetOf(v(geradoresDe("17"))));

  // Nothing of salesperson 99 exists: nothing changes.
  const QStringList geradores = olho.geradores();
  comoVendedor(99);
  md.DeletarTabelas(estado.codVendedor);
  EXPECT_EQ(lista(olho.tabelas()), lista(ordenado(tabelasDe("18") << "STATUSLISTA"
                                                                  << "TRAVAVENDEDOR")));
  EXPECT_EQ(olho.geradores(), geradores);
}

TEST_F(ModuloListaEntregasTest, DeletarTabelasGoesOnPastATableThatCannotBeDropped) {
  md.CriarTabelas(estado.codVendedor);
  // A view on the items refuses their DROP TABLE at once.
  olho.executar({"CREATE VIEW VItens17 AS SELECT * FROM ListaItens17"});

  md.DeletarTabelas(estado.codVendedor);

  // The items' table is the second of the five, so the three that follow it in kBases being gone
  // shows that the refusal did not stop the loop.
  EXPECT_EQ(lista(olho.tabelas()), "LISTAITENS17|STATUSLISTA|TRAVAVENDEDOR");
  // The index of ListaItens17 is gone although its table stayed: the index is dropped by a
  // statement of its own, which the view does not prevent.
  EXPECT_EQ(lista(olho.indices()), "STATUSLISTA_IDX1");
}

// ------------------------------------------------------- LimparObjetosOrfaos

// Database-level triggers (on connect, transaction, DDL) belong to no table
// and are other programs': they stay, and so do the generators they name.
TEST_F(ModuloListaEntregasTest, LimparObjetosOrfaosDropsWhatNoTableOrTriggerHolds) {
  md.CriarTabelas(estado.codVendedor);
  // Two of these generators are named by no trigger, gen_solto and the quoted one, and have to go.
  // The other two are named by a trigger on connect and by one on StatusLista. The trigger on
  // StatusLista writes gen_usado in lower case while the stored name is GEN_USADO, so the search
  // in trigger sources must not depend on letter case.
  olho.executar({
      "CREATE GENERATOR gen_solto",
      "CREATE GENERATOR gen_da_conexao",
      "CREATE GENERATOR Gen_Usado",
      "CREATE GENERATOR \"gen com \"\"aspas\"\"\"",
      "CREATE TRIGGER trg_conexao ON CONNECT AS DECLARE X BIGINT; BEGIN X = GEN_ID(gen_da_conexao, "
      "0); END",
      "CREATE TRIGGER \"Gatilho \"\"de outro\"\" 1\" ON TRANSACTION COMMIT AS BEGIN END",
      "CREATE TRIGGER trg_ddl BEFORE ANY DDL STATEMENT AS BEGIN END",
      "CREATE TRIGGER StatusLista_AI FOR StatusLista AFTER INSERT AS DECLARE X BIGINT; "
      "BEGIN X = gen_id(gen_usado, 0); END",
  });
  // Doubled quotes inside a quoted identifier are stored as one. Seeing the generator here first
  // makes its absence later a result of the clean-up, which has to double the quotes again to drop
  // it.
  ASSERT_TRUE(olho.geradores().contains("gen com \"aspas\""));
  // Leaves the five generators of 17 without table or trigger, while 18 is then made complete. The
  // clean-up has to tell the two sets apart.
  md.DeletarTabelas(estado.codVendedor);
  comoVendedor(18);
  md.CriarTabelas(estado.codVendedor);

  md.LimparObjetosOrfaos();

  const QStringList gatilhos = ordenado(gatilhosDe("18") << "STATUSLISTA_BI"
                                                         << "TRAVAVENDEDOR_COMMIT"
                                                         << "STATUSLISTA_AI"
                                                         << "TRG_CONEXAO"
                                                         << "Gatilho \"de outro\" 1"
                                                         << "TRG_DDL");
  const QStringList geradores = ordenado(geradoresDe("18") << "GEN_STATUSLISTA_ID"
                                                           << "GEN_USADO"
                                                           << "GEN_DA_CONEXAO");
  EXPECT_EQ(lista(olho.gatilhos()), lista(gatilhos));
  EXPECT_EQ(lista(olho.geradores()), lista(geradores));
  // The clean-up must not leave a transaction open on the module's connection, as later statements
  // would then wait for a commit that nobody makes.
  EXPECT_FALSE(md.conexao.inTransaction());

  // A second run finds nothing more to drop and must not reach further than the first.
  md.LimparObjetosOrfaos();
  EXPECT_EQ(lista(olho.gatilhos()), lista(gatilhos));
  EXPECT_EQ(lista(olho.geradores()), lista(geradores));
  EXPECT_FALSE(md.conexao.inTransaction());
}

TEST_F(ModuloListaEntregasTest, LimparObjetosOrfaosKeepsEverythingWhenAListingFails) {
  // This generator is an orphan and would normally be dropped. It is here to show that an
  // incomplete listing leads to no drops at all, since an object in use might be missing from what
  // was read.
  olho.executar({"CREATE GENERATOR gen_solto",
                 // A name that the connection's WIN1252 cannot carry makes the
                 // generator listing fail.
                 QString::fromUtf8("CREATE GENERATOR \"GEN_中\"")});

  // The failed listing is not passed on to the caller; an exception here would fail the test.
  md.LimparObjetosOrfaos();

  EXPECT_TRUE(olho.geradores().contains("GEN_SOLTO"));
  EXPECT_FALSE(md.conexao.inTransaction());
  // Back to auto-commit: a statement of the module is seen elsewhere at once.
  db::Query consulta(md.conexao);
  consulta.setSql({"CREATE GENERATOR gen_depois"});
  consulta.execute();
  EXPECT_TRUE(olho.geradores().contains("GEN_DEPOIS"));
}

// Firebird refuses to drop a generator a procedure uses, and says so only at
// the commit: one such generator must not keep the generators of the dropped
// tables, which would leave the recreated tables without their triggers.
TEST_F(ModuloListaEntregasTest, AGeneratorAProcedureUsesStaysWithoutHoldingBackTheOthers) {
  md.CriarTabelas(estado.codVendedor);
  // The procedure makes the first generator undroppable, while gen_solto and the five generators
  // of 17 are free to go. A single commit for all of them would fail as a whole and keep all six.
  olho.executar({"CREATE GENERATOR gen_do_procedimento", "CREATE GENERATOR gen_solto",
                 "CREATE PROCEDURE P_NUMERO RETURNS (X BIGINT) AS BEGIN "
                 "X = GEN_ID(gen_do_procedimento, 1); SUSPEND; END"});

  md.DeletarTabelas(estado.codVendedor);
  md.LimparObjetosOrfaos();

  // Seven generators besides the one of StatusLista existed before the clean-up, and only the one
  // the procedure uses is left.
  EXPECT_EQ(lista(olho.geradores()), "GEN_DO_PROCEDIMENTO|GEN_STATUSLISTA_ID");
  EXPECT_EQ(lista(olho.gatilhos()), "STATUSLISTA_BI|TRAVAVENDEDOR_COMMIT");
  EXPECT_FALSE(md.conexao.inTransaction());

  // Creating the tables again shows that the names of their generators are really free and that
  // each table gets its trigger.
  md.CriarTabelas(estado.codVendedor);
  EXPECT_EQ(lista(olho.gatilhos()), lista(ordenado(gatilhosDe("17") << "STATUSLISTA_BI"
                                                                    << "TRAVAVENDEDOR_COMMIT")));
}

TEST_F(ModuloListaEntregasTest, WeeklyRebuildStartsTheTablesAfresh) {
  md.CriarTabelas(estado.codVendedor);
  // Two rows per table bring each generator to 2. If a generator outlived the rebuild, the first
  // new row would get 3; the test expects 1.
  for (const QString& tabela : tabelasDe("17"))
    olho.executar({"INSERT INTO " + tabela + " (ID) VALUES (NULL)",
                   "INSERT INTO " + tabela + " (ID) VALUES (NULL)"});

  md.DeletarTabelas(estado.codVendedor);
  md.LimparObjetosOrfaos();
  // Checked between the clean-up and the new tables, as afterwards the recreated generators would
  // hide a leftover one.
  EXPECT_EQ(lista(olho.geradores()), "GEN_STATUSLISTA_ID");
  md.CriarTabelas(estado.codVendedor);

  EXPECT_EQ(lista(olho.gatilhos()), lista(ordenado(gatilhosDe("17") << "STATUSLISTA_BI"
                                                                    << "TRAVAVENDEDOR_COMMIT")));
  for (const QString& tabela : tabelasDe("17")) {
    olho.executar({"INSERT INTO " + tabela + " (ID) VALUES (NULL)"});
    EXPECT_EQ(lista(olho.coluna("SELECT ID FROM " + tabela)), "1") << str(tabela);
  }
}

// ------------------------------------ every table with its generator and trigger

// A table that lost its trigger, or its trigger and generator (an older
// clean-up dropped it under another desk), is found by the every-day check
// and made whole; the clean-up in between keeps the generator of a table that
// exists, and the IDs go on past the table's rows.
TEST_F(ModuloListaEntregasTest, TheEveryDayCheckMakesWhatATableLost) {
  // The %1 is filled with the salesperson's number. The second case also removes the generator,
  // which Firebird allows only after the trigger that uses it is gone, so the order inside the
  // list matters.
  const struct {
    const char* caso;
    QStringList remocoes;
  } casos[] = {
      {"gatilho", {"DROP TRIGGER ListaItens%1_BI"}},
      {"gatilho e gerador", {"DROP TRIGGER ListaItens%1_BI", "DROP SEQUENCE gen_ListaItens%1_id"}},
  };
  int codigo = 20;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    // Each case gets a salesperson of its own, 21 and then 22, so the tables of one case cannot
    // influence the next.
    comoVendedor(++codigo);
    const QString n = QString::number(codigo);
    md.CriarTabelas(estado.codVendedor);
    EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
    const QString itens = "ListaItens" + n;
    olho.executar({"INSERT INTO " + itens + " (numerovenda) VALUES (1)",
                   "INSERT INTO " + itens + " (numerovenda) VALUES (2)"});
    for (const QString& remocao : caso.remocoes) olho.executar({remocao.arg(n)});
    // The tables are all there, yet the check has to report something missing, because a table
    // without its trigger would refuse rows or leave them without a number.
    EXPECT_TRUE(md.FaltaTabelaDoVendedor(estado.codVendedor));

    md.LimparObjetosOrfaos();
    // A case with one removal still has its generator, which no trigger names any more; the
    // clean-up has to keep it because its table exists. With two removals the generator was
    // dropped by the test and is absent.
    EXPECT_EQ(olho.geradores().contains("GEN_LISTAITENS" + n + "_ID"), caso.remocoes.size() == 1);
    md.CriarTabelas(estado.codVendedor);

    EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
    EXPECT_TRUE(olho.gatilhos().contains("LISTAITENS" + n + "_BI"));
    olho.executar({"INSERT INTO " + itens + " (numerovenda) VALUES (3)"});
    // The two rows inserted before the loss have IDs 1 and 2. In the second case the generator is
    // made anew, and it has to start after the highest ID in the table: starting from zero it
    // would give 1 again.
    EXPECT_EQ(lista(olho.coluna("SELECT ID FROM " + itens + " ORDER BY ID")), "1|2|3");
  }
}

// Another desk's schema work holds the database's own row (which numbers the
// new tables) until it commits: the block that meets it is refused ("update
// conflicts with concurrent update") and made again a moment later, instead
// of leaving the list without its table.
TEST_F(ModuloListaEntregasTest, ATableBlockMeetingAnotherDesksSchemaWorkIsMadeAgain) {
  // Declared before the thread, which uses it by reference. From the start of the thread until the
  // join, this connection is left to the thread alone.
  db::Connection outraMesa(banco.settings());
  db::Query comando(outraMesa);
  // An explicit transaction keeps the change uncommitted, and with it the hold on the database's
  // row, until the thread commits.
  outraMesa.startTransaction();
  comando.setSql({"COMMENT ON DATABASE IS 'outra mesa'"});
  comando.execute();
  std::thread confirmar([&outraMesa] {
    // Long enough for CriarTabelas to run into the held row first; after the commit its next
    // attempt can succeed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    outraMesa.commit();
  });

  EXPECT_NO_THROW(md.CriarTabelas(estado.codVendedor));
  // The join has to be reached on every path, as destroying a thread that was not joined ends the
  // process. EXPECT_NO_THROW helps here: it catches an exception, records the failure and lets the
  // test go on.
  confirmar.join();

  EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
  EXPECT_THAT(v(olho.tabelas()), IsSupersetOf(v(tabelasDe("17"))));
}

// Two desks rebuild two salespeople at the same moment: the other desk's
// whole rebuild, and its orphan clean-up again, run at every step of this
// desk's table blocks (after a table, after its generator, before its
// commit). No clean-up may drop a generator a table is about to use: all ten
// tables take inserts.
TEST_F(ModuloListaEntregasTest, TwoDesksRebuildingTwoSalespeopleLeaveTenUsableTables) {
  // The other desk is a second module with its own connection to the same database, so its work is
  // committed separately from that of md.
  ModuloListaEntregas outra;
  outra.conexao.settings() = banco.settings();
  // Salesperson 18 is left complete and 17 is dropped and cleaned up, so md creates everything for
  // 17 while the other desk has old tables of 18 to replace.
  comoVendedor(18);
  md.CriarTabelas(estado.codVendedor);
  comoVendedor(17);
  md.CriarTabelas(estado.codVendedor);
  md.DeletarTabelas(estado.codVendedor);
  md.LimparObjetosOrfaos();

  bool outraRecriou = false;
  QStringList etapas;
  // The hook is called from inside md.CriarTabelas on this same thread, so the other desk's work
  // falls at exact points between the steps and the test does not depend on timing.
  md.schemaStepHook = [&](const QString& etapa) {
    etapas << etapa;
    // The full rebuild of 18 runs once, at the first step that creates a trigger. At that point
    // the table's generator is not yet named by any trigger and would look like an orphan. The
    // remaining steps run only the clean-up.
    if (!outraRecriou && etapa.startsWith("criação do gatilho")) {
      outraRecriou = true;
      outra.DeletarTabelas(18);
      outra.LimparObjetosOrfaos();
      outra.CriarTabelas(18);
    } else {
      outra.LimparObjetosOrfaos();
    }
  };
  md.CriarTabelas(estado.codVendedor);
  // The hook refers to local variables of this test while md belongs to the fixture, so it is
  // removed before they go out of scope.
  md.schemaStepHook = nullptr;

  EXPECT_TRUE(outraRecriou);
  // Makes sure that the other desk really got in often: 20 steps over five tables is an average of
  // four for each.
  EXPECT_GE(etapas.size(), 20) << lista(etapas);
  EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
  comoVendedor(18);
  EXPECT_FALSE(md.FaltaTabelaDoVendedor(estado.codVendedor));
  // An insert without an ID works only with a trigger and a generator in place, so it tests the
  // whole set for each table. A count of 1 also shows that the rebuilt tables of both salespeople
  // started empty.
  for (const QString& tabela : tabelasDe("17") + tabelasDe("18")) {
    EXPECT_NO_THROW(olho.executar({"INSERT INTO " + tabela + " (ID) VALUES (NULL)"}))
        << str(tabela);
    EXPECT_EQ(olho.linhas(tabela), 1) << str(tabela);
  }
}

// --------------------------------------------------------------- LimparTabelas

TEST_F(ModuloListaEntregasTest, LimparTabelasEmptiesEntriesItemsAndOpenInvoicesOnly) {
  comoVendedor(18);
  md.CriarTabelas(estado.codVendedor);
  comoVendedor(17);
  md.CriarTabelas(estado.codVendedor);
  // One row in each of the ten tables, so a remaining row or an emptied table can be told apart by
  // a count of 1 or 0.
  for (const QString& tabela : tabelasDe("17") + tabelasDe("18"))
    olho.executar({"INSERT INTO " + tabela + " (ID) VALUES (NULL)"});

  md.LimparTabelas(estado.codVendedor);

  for (const char* tabela : {"LISTALANCAMENTOS17", "LISTAITENS17", "PENDENCIASCLI17"})
    EXPECT_EQ(olho.linhas(tabela), 0) << tabela;
  // The two client tables of 17 keep their rows; the emptying covers only the three tables above.
  // Those of 18 show that the number is respected.
  for (const QString& tabela :
       QStringList{"CADCLIENTESENT17", "CADCLIENTESCOMOD17"} + tabelasDe("18"))
    EXPECT_EQ(olho.linhas(tabela), 1) << str(tabela);

  // Missing tables are passed over.
  comoVendedor(19);
  // Only one of the three tables to be emptied exists for 19. It comes last in kBases, so its row
  // being gone shows that the missing ones did not end the work.
  olho.executar(
      {"CREATE TABLE PendenciasCli19 (ID INTEGER)", "INSERT INTO PendenciasCli19 (ID) VALUES (1)"});
  md.LimparTabelas(estado.codVendedor);
  EXPECT_EQ(olho.linhas("PENDENCIASCLI19"), 0);
}

// ---------------------------------------------------------- the columns' types

// Each column with its type and width, as the tables are made and completed:
// what the copies, the readers of the list and the other programs rely on.
TEST_F(ModuloListaEntregasTest, TablesHoldTheirColumnsWithTheirTypesAndWidths) {
  comoVendedor(256);
  // Both calls are needed for the full layout: the first makes the tables, the second adds
  // NUMEROFAT at the end of the open invoices.
  md.CriarTabelas(estado.codVendedor);
  md.CriarCamposTabelas(estado.codVendedor);

  // Turns a table's columns into one line of text: type 14 with length 54 reads "CHAR(54)", and
  // type 261 with sub-type 0 reads "BLOB 0". A type outside the list appears as its bare number,
  // so an unexpected one fails the comparison and shows what it was.
  const auto tipos = [this](const QString& tabela) {
    return lista(olho.coluna(
        "SELECT TRIM(R.RDB$FIELD_NAME) || ' ' || CASE F.RDB$FIELD_TYPE WHEN 8 THEN 'INTEGER' "
        "WHEN 10 THEN 'FLOAT' WHEN 12 THEN 'DATE' WHEN 14 THEN 'CHAR(' || "
        "F.RDB$CHARACTER_LENGTH || ')' WHEN 261 THEN 'BLOB ' || F.RDB$FIELD_SUB_TYPE ELSE "
        "F.RDB$FIELD_TYPE END FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME "
        "= R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = '" +
        tabela + "' ORDER BY R.RDB$FIELD_POSITION"));
  };
  EXPECT_EQ(tipos("LISTALANCAMENTOS256"),
            "ID INTEGER|NUMEROCLI INTEGER|NUMEROVENDA INTEGER|DATASAIDA DATE|DATAEMISSAO DATE|"
            "CONTATO CHAR(54)|OBSERVACOES CHAR(240)|FORMAPAGTO CHAR(36)|LIBERADO CHAR(1)");
  EXPECT_EQ(tipos("LISTAITENS256"),
            "ID INTEGER|NUMEROVENDA INTEGER|NUMEROLANC INTEGER|EMISSAO DATE|CODGRUPO CHAR(16)|"
            "CODPRODUTO CHAR(30)|DESCRICAO CHAR(240)|QUANTIDADE FLOAT|VALORUNITITEM FLOAT|"
            "VALORTOTALITEM FLOAT|EXCLUIDO CHAR(1)");
  EXPECT_EQ(tipos("CADCLIENTESENT256"),
            "ID INTEGER|NUMEROCLI INTEGER|NOME CHAR(54)|CPF_CNPJ CHAR(18)|UF CHAR(2)|CEP CHAR(8)|"
            "ENDERECO CHAR(54)|NUMERO CHAR(8)|COMPLEMENTO CHAR(24)|BAIRRO CHAR(24)|CIDADE "
            "CHAR(24)|CODMUNICIPIO INTEGER|DDD1 CHAR(5)|FONE1 CHAR(10)|RAMAL1 CHAR(5)|DDD2 "
            "CHAR(5)|FONE2 CHAR(10)|RAMAL2 CHAR(5)|DDDFAX CHAR(5)|FAX CHAR(10)|RAMALFAX CHAR(5)");
  EXPECT_EQ(tipos("CADCLIENTESCOMOD256"),
            "ID INTEGER|NUMEROCLI INTEGER|NUMLANCAMENTO INTEGER|QUANTIDADE FLOAT|PRODUTO "
            "CHAR(54)|MARCA CHAR(24)|VOLTAGEM CHAR(8)");
  // FOTO stands before NUMEROFAT because it came with CREATE TABLE, while the latter was appended
  // afterwards by ALTER TABLE.
  EXPECT_EQ(tipos("PENDENCIASCLI256"),
            "ID INTEGER|NUMEROVENDA INTEGER|NUMEROCLI INTEGER|DATAEMISSAO DATE|QTDEITENS FLOAT|"
            "VALORFAT FLOAT|VALORPAGTO FLOAT|SALDO FLOAT|FOTO BLOB 0|NUMEROFAT CHAR(24)");
}

}  // namespace
