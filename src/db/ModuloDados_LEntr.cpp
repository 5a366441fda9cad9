/*
 * Holds the delivery-list database: its Firebird connection, the queries laid out for it, and the
 * schema work on the tables every salesperson has. Those tables and their indexes, generators and
 * triggers are named from a fixed base plus the code in CodVendedorAtual, which is read again on
 * each call, so the right code must be set before a salesperson's tables are touched. The
 * constructor fills in settings and query layouts, and DataModuleCreate then connects. The schema
 * methods send their statements through QyGeral; CriarTabelas, DeletarTabelas and LimparTabelas go
 * table by table, and a db::Error on one table does not stop the next.
 */
#include "db/ModuloDados_LEntr.h"

#include "core/EstadoTrabalho.h"
#include "db/connection_failure.h"
#include "db/installation_account.h"
#include "firebird_access/error.h"
#include "firebird_access/server_address.h"
#include "firebird_access/transaction.h"
#include "platform/fixed_paths.h"
#include "platform/installation_settings.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

using db::FieldDef;
using db::FieldType;

// The five tables every salesperson has, in the order they are created,
// dropped and emptied.
const QString kListaLancamentos = QStringLiteral("ListaLancamentos");
const QString kListaItens = QStringLiteral("ListaItens");
const QString kCadClientesEnt = QStringLiteral("CadClientesEnt");
const QString kCadClientesComod = QStringLiteral("CadClientesComod");
const QString kPendenciasCli = QStringLiteral("PendenciasCli");

// Must stay below the five names: constants of one source file are initialized in the order they
// are written, so a list placed higher would copy strings not yet constructed.
const QStringList kTabelasVendedor = {kListaLancamentos, kListaItens, kCadClientesEnt,
                                      kCadClientesComod, kPendenciasCli};

// Suffix of the current salesperson's object names, for example "7" for code 7, which gives
// ListaItens7. Each schema method takes it once into a local, so one run keeps to one salesperson
// even if CodVendedorAtual changes meanwhile.
QString codigoVendedor() {
  return QString::number(CodVendedorAtual);
}

FieldDef inteiro(const QString& nome) {
  return {nome, FieldType::Integer};
}
FieldDef data(const QString& nome) {
  return {nome, FieldType::Date};
}
FieldDef hora(const QString& nome) {
  return {nome, FieldType::Time};
}
FieldDef real(const QString& nome) {
  return {nome, FieldType::Float};
}
// `largura` is the width in characters; for the per-salesperson tables it repeats the CHAR width
// in criarTabela, except where the constructor says otherwise, so change both together.
FieldDef texto(const QString& nome, int largura) {
  return {nome, FieldType::FixedText, largura};
}
FieldDef binario(const QString& nome) {
  return {nome, FieldType::Blob};
}

// The ID column: key and auto-increment, because the insert trigger fills it when it arrives null.
// Passing false leaves the field writable, which only QyPendenciasCli asks for.
FieldDef chave(bool somenteLeitura = true) {
  FieldDef id = inteiro(QStringLiteral("ID"));
  id.key = true;
  id.autoIncrement = true;
  id.readOnly = somenteLeitura;
  return id;
}

// Sets the text and the field list without opening the query, so it can be used before there is a
// connection.
void projetarConsulta(db::Query& consulta, const QString& sql, const QList<FieldDef>& campos) {
  consulta.setSql({sql});
  consulta.declareFields(campos);
}

// The text of each schema statement, line by line as it is sent.
QStringList criarTabela(const QString& base, const QString& n) {
  // Here `id` is only a primary key and has no value source of its own; the numbers come from the
  // trigger in criarGatilho, so a table is not ready for inserts without an ID until that trigger
  // exists.
  if (base == kListaLancamentos) {
    return {"CREATE TABLE ListaLancamentos" + n + " ",
            "(id          INTEGER PRIMARY KEY",
            ",numerocli   INTEGER ",
            ",numerovenda INTEGER ",
            ",datasaida   DATE ",
            ",dataemissao DATE ",
            ",contato     CHAR (54) ",
            ",observacoes CHAR (240) ",
            ",formapagto  CHAR (36) ",
            ",liberado    CHAR(1) ",
            ");"};
  }
  if (base == kListaItens) {
    return {"CREATE TABLE ListaItens" + n + " ",
            "(id             INTEGER PRIMARY KEY",
            ",numerovenda    INTEGER ",
            ",numerolanc     INTEGER ",
            ",emissao        DATE ",
            ",codgrupo       CHAR (16) ",
            ",codproduto     CHAR (30) ",
            ",descricao      CHAR (240) ",
            ",quantidade     FLOAT ",
            ",valorunititem  FLOAT ",
            ",valortotalitem FLOAT ",
            ",excluido       CHAR (1) ",
            ");"};
  }
  if (base == kCadClientesEnt) {
    return {"CREATE TABLE CadClientesEnt" + n + " ",
            "(id           INTEGER PRIMARY KEY",
            ",numerocli    INTEGER ",
            ",nome         CHAR(54) ",
            ",cpf_cnpj     CHAR(18) ",
            ",uf           CHAR(2) ",
            ",cep          CHAR(8) ",
            ",endereco     CHAR(54) ",
            ",numero       CHAR(8) ",
            ",complemento  CHAR(24) ",
            ",bairro       CHAR(24) ",
            ",cidade       CHAR(24) ",
            ",codmunicipio INTEGER ",
            ",ddd1         CHAR(5) ",
            ",fone1        CHAR(10) ",
            ",ramal1       CHAR(5) ",
            ",ddd2         CHAR(5) ",
            ",fone2        CHAR(10) ",
            ",ramal2       CHAR(5) ",
            ",dddfax       CHAR(5) ",
            ",fax          CHAR(10) ",
            ",ramalfax     CHAR(5) ",
            ");"};
  }
  if (base == kCadClientesComod) {
    return {"CREATE TABLE CadClientesComod" + n + " ",
            "(id            INTEGER PRIMARY KEY",
            ",numerocli     INTEGER ",
            ",numlancamento INTEGER ",
            ",quantidade    FLOAT ",
            ",produto       CHAR(54) ",
            ",marca         CHAR(24) ",
            ",voltagem      CHAR(8) ",
            ");"};
  }
  // Reached by any base not matched above, so a new base needs its own branch or it would get the
  // columns of PendenciasCli. NumeroFat is not among them: CriarCamposTabelas adds it afterwards,
  // also to a freshly made table.
  return {"CREATE TABLE PendenciasCli" + n + " ",
          "(id          INTEGER PRIMARY KEY",
          ",NumeroVenda INTEGER ",
          ",NumeroCli   INTEGER ",
          ",DataEmissao DATE ",
          ",QtdeItens   FLOAT ",
          ",ValorFat    FLOAT ",
          ",ValorPagto  FLOAT ",
          ",Saldo       FLOAT ",
          ",Foto        BLOB SUB_TYPE BINARY ",
          ");"};
}

// Empty for the two tables that have no index.
QStringList criarIndice(const QString& base, const QString& n) {
  // The index names written here must agree with prefixoIndice, from which DeletarTabelas and the
  // length check build them.
  if (base == kListaLancamentos) {
    return {"CREATE INDEX ListaLancamentos_IDX1_" + n + " ON ListaLancamentos" + n +
            " (numerovenda)"};
  }
  if (base == kListaItens) {
    return {"CREATE INDEX ListaItens_IDX1_" + n + " ON ListaItens" + n + " (numerovenda)"};
  }
  if (base == kPendenciasCli) {
    return {"CREATE INDEX PendeciasCli_IDX1_" + n + " ON PendenciasCli" + n + " (numerovenda)"};
  }
  return {};
}

// The name is sent unquoted, so Firebird stores it in upper case: gen_ListaItens7_id becomes
// GEN_LISTAITENS7_ID, the form any catalogue lookup has to use.
QStringList criarGerador(const QString& base, const QString& n) {
  return {"CREATE GENERATOR gen_" + base + n + "_id"};
}

// An insert that brings its own ID keeps it and does not advance the generator; only a null ID
// draws the next number. For ListaItens and code 7 the trigger is ListaItens7_BI and draws from
// gen_ListaItens7_id. CREATE OR ALTER replaces a trigger of that name instead of failing.
QStringList criarGatilho(const QString& base, const QString& n) {
  return {"CREATE OR ALTER TRIGGER " + base + n + "_BI FOR " + base + n,
          "ACTIVE BEFORE INSERT POSITION 0",
          "as",
          "begin",
          "  if (new.id is null) then",
          "    new.id = gen_id(gen_" + base + n + "_id,1);",
          "end;"};
}

// The index on numerovenda is named after the base, except for the open
// invoices, whose index has always been spelled without the first n.
QString prefixoIndice(const QString& base) {
  // For code 7 this gives PendeciasCli_IDX1_7. Correcting the spelling only here would make
  // DeletarTabelas look for an index that does not exist under that name.
  if (base == kPendenciasCli) return QStringLiteral("PendeciasCli_IDX1_");
  return base + "_IDX1_";
}

// Every object name the schema work gives a salesperson's tables.
QStringList nomesDosObjetos(const QString& n) {
  // For code 7 the list has 18 names: table, generator and trigger for each of the five bases,
  // plus three indexes. An empty result from criarIndice is what marks a base as having no index.
  QStringList nomes;
  for (const QString& base : kTabelasVendedor) {
    nomes << base + n << "gen_" + base + n + "_id" << base + n + "_BI";
    if (!criarIndice(base, n).isEmpty()) nomes << prefixoIndice(base) + n;
  }
  return nomes;
}

// Firebird 3 names hold at most 31 characters.
constexpr qsizetype kTamanhoMaximoDeNome = 31;

// Case is ignored because Firebird reports unquoted names in upper case, while the bases here are
// in mixed case.
bool contemNome(const QStringList& nomes, const QString& nome) {
  return nomes.contains(nome, Qt::CaseInsensitive);
}

// A name read back from the database, sent so that whatever it holds stays one
// identifier.
QString identificadorEntreAspas(const QString& nome) {
  // Inner quotes are doubled, so a"b is sent as "a""b". Quoting also makes the name
  // case-sensitive, so it must be passed exactly as the catalogue spells it.
  QString dobrado = nome;
  dobrado.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + dobrado + QLatin1Char('"');
}

// The schema methods call this outside their try blocks, so a failed connect reaches their caller
// instead of being swallowed like a failed statement.
void reconectar(db::Connection& conexao) {
  conexao.disconnect();
  conexao.connect();
}

// Sends the lines as one statement, not one statement per line. The query is closed and its old
// text cleared first, because addSql appends to what is there.
void executar(db::Query& consulta, const QStringList& linhas) {
  consulta.close();
  consulta.clearSql();
  for (const QString& linha : linhas) consulta.addSql(linha);
  consulta.execute();
}

// True when the one-parameter COUNT(*) statement finds something.
bool existe(db::Query& consulta, const QString& sql, const QString& nome) {
  // COUNT(*) returns one row even when nothing matches, so field 0 can be read without an eof
  // test. The comparison is exact, so callers pass either an upper-cased name or one read from the
  // catalogue.
  consulta.setSql({sql});
  consulta.param(0).setText(nome);
  consulta.open();
  return consulta.field(0).asInt() > 0;
}

// A generator of the same name may outlive its table (the clean-up keeps one
// that another object uses). The table still needs its trigger, or every
// insert that leaves ID empty is refused; only a failure for another reason
// ends the table's block.
void criarGeradorSeFaltar(db::Query& consulta, const QString& base, const QString& n) {
  // Tries first and looks afterwards: if the statement fails but the generator is there, the
  // failure is taken as a duplicate and dropped. An existing generator is used as it stands,
  // keeping its current count. Otherwise the bare throw passes the original error on to
  // CriarTabelas, which then skips the trigger of this table.
  try {
    executar(consulta, criarGerador(base, n));
  } catch (const db::Error&) {
    if (!existe(consulta, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :Par0",
                ("gen_" + base + n + "_id").toUpper()))
      throw;
  }
}

// Firebird refuses to drop a generator that a procedure, a function or another
// object still uses, and says so only at the commit, which would undo every
// drop of the run. Such a generator is left in place, as a refused drop would
// leave it. Uses by triggers do not count: a trigger that still exists names
// its generator, which keeps it off the list, and the triggers dropped in this
// run stay among the dependencies until the commit.
bool geradorEmUsoForaDeGatilhos(db::Query& consulta, const QString& nome) {
  return existe(consulta,
                "SELECT COUNT(*) FROM RDB$DEPENDENCIES WHERE RDB$DEPENDED_ON_NAME = :Par0 "
                "AND RDB$DEPENDED_ON_TYPE = 14 AND RDB$DEPENDENT_TYPE <> 2",
                nome);
}

}  // namespace

// Removes the listed characters wherever they occur, not only at the ends: "12.345-6" becomes
// "123456". Accented letters stay; only the free-standing accent marks in the list go. The table
// bases contain none of these characters, so for them the result equals the input.
QString SemPontuacao(const QString& texto) {
  static const QList<QChar> pontuacao = {
      QLatin1Char(','), QLatin1Char(';'), QLatin1Char('^'),  QLatin1Char('~'), QChar(0x00B4),
      QLatin1Char('`'), QLatin1Char('_'), QLatin1Char('\\'), QLatin1Char('.'), QLatin1Char('-'),
      QLatin1Char('/'), QLatin1Char(':'), QLatin1Char(' ')};
  QString resultado = texto;
  for (QChar c : pontuacao) resultado.remove(c);
  return resultado;
}

// Works on the names alone and needs no connection. The message is converted with toStdString, so
// what() carries UTF-8 and its accents must be read back as such.
void VerificarCodigoVendedor(qint64 codigo) {
  if (codigo < 0) {
    throw std::runtime_error(
        QStringLiteral("O código de vendedor %1 não pode ser usado: as tabelas da lista de "
                       "entregas levam o código no nome, e um código negativo não forma um nome "
                       "válido.")
            .arg(codigo)
            .toStdString());
  }
  // The longest names are the generators of the 16-letter bases: "gen_" + 16 + "_id" is 23
  // characters before the code. Eight digits make 31 and pass; with 123456789 the name
  // gen_ListaLancamentos123456789_id has 32 and the code is refused. A longer base or affix lowers
  // the highest usable code.
  const QStringList nomes = nomesDosObjetos(QString::number(codigo));
  const QString nome =
      *std::max_element(nomes.begin(), nomes.end(),
                        [](const QString& a, const QString& b) { return a.size() < b.size(); });
  if (nome.size() > kTamanhoMaximoDeNome) {
    throw std::runtime_error(
        QStringLiteral("O código de vendedor %1 não pode ser usado: com ele o nome %2 teria %3 "
                       "caracteres, e o Firebird aceita no máximo %4.")
            .arg(codigo)
            .arg(nome)
            .arg(nome.size())
            .arg(kTamanhoMaximoDeNome)
            .toStdString());
  }
}

// Only prepares settings and query layouts; connecting is left to DataModuleCreate.
TMD_LEntr::TMD_LEntr() {
  db::ConnectionSettings& s = ZConnection1.settings();
  s.protocol = QStringLiteral("firebird");
  s.port = 3050;
  s.database = QStringLiteral("ListaEntregas.FDB");
  s.clientLibrary = platform::designedClientLibraryPath();
  s.characterSet = QStringLiteral("WIN1252");
  s.parameters = {"controls_cp=GET_ACP", "codepage=WIN1252", "timeout=60000",
                  "AutoEncodeStrings=ON", "RawStringEncoding=DB_CP"};
  // The installation's delivery settings supply host, port, user and password, so the port set
  // above gives way to the one parsed from deliveryHost. The function captures nothing and changes
  // only the settings it is handed.
  applyInstallationAccount(ZConnection1, [](db::ConnectionSettings& conexao,
                                            const platform::InstallationSettings& instalacao) {
    const db::ServerAddress servidor = db::parseServerAddress(instalacao.deliveryHost, 3050);
    conexao.host = servidor.host;
    conexao.port = servidor.port;
    conexao.user = instalacao.deliveryUser;
    conexao.password = instalacao.deliveryPassword;
  });

  // The table names in these texts are fixed, such as ListaLancamentos1, and do not follow
  // CodVendedorAtual; the constructor never reads the current code.
  projetarConsulta(QyListaLancamentos, "SELECT * FROM ListaLancamentos1",
                   {inteiro("NUMEROCLI"), inteiro("NUMEROVENDA"), data("DATASAIDA"),
                    data("DATAEMISSAO"), texto("CONTATO", 54), texto("OBSERVACOES", 240),
                    texto("FORMAPAGTO", 36), texto("LIBERADO", 1), chave()});
  // The screens show 54 characters of a description; the column holds 240.
  projetarConsulta(
      QyListaItens, "select * from listaitens1",
      {inteiro("NUMEROVENDA"), inteiro("NUMEROLANC"), data("EMISSAO"), texto("CODGRUPO", 16),
       texto("CODPRODUTO", 30), texto("DESCRICAO", 54), real("QUANTIDADE"), real("VALORUNITITEM"),
       real("VALORTOTALITEM"), texto("EXCLUIDO", 1), chave()});
  projetarConsulta(QyCadClientes, "select * from cadclientesent1",
                   {inteiro("NUMEROCLI"), texto("NOME", 54),        texto("CPF_CNPJ", 18),
                    texto("UF", 2),       texto("CEP", 8),          texto("ENDERECO", 54),
                    texto("NUMERO", 8),   texto("COMPLEMENTO", 24), texto("BAIRRO", 24),
                    texto("CIDADE", 24),  inteiro("CODMUNICIPIO"),  texto("DDD1", 5),
                    texto("FONE1", 10),   texto("RAMAL1", 5),       texto("DDD2", 5),
                    texto("FONE2", 10),   texto("RAMAL2", 5),       texto("DDDFAX", 5),
                    texto("FAX", 10),     texto("RAMALFAX", 5),     chave()});
  // StatusLista carries no code in its name and tells salespeople apart by IDVENDEDOR. It is not
  // in kTabelasVendedor, so the per-salesperson create, drop and empty methods leave it alone.
  projetarConsulta(QyStatusLista, "select * from StatusLista",
                   {chave(), inteiro("IDVENDEDOR"), data("DATASAIDA"), hora("HORAINICIO"),
                    hora("HORAFIM"), texto("LISTAFINALIZADA", 1), texto("ENTREGACONCLUIDA", 1)});
  // NUMEROFAT is declared here but is missing from the CREATE TABLE text, so a table read with
  // this layout needs CriarCamposTabelas to have run on it.
  projetarConsulta(QyPendenciasCli, "select * from pendenciascli256",
                   {chave(false), inteiro("NUMEROVENDA"), inteiro("NUMEROCLI"), data("DATAEMISSAO"),
                    real("QTDEITENS"), real("VALORFAT"), real("VALORPAGTO"), real("SALDO"),
                    binario("FOTO"), texto("NUMEROFAT", 24)});
  projetarConsulta(QyCadClientesComod, "select * from cadclientescomod1",
                   {inteiro("NUMEROCLI"), inteiro("NUMLANCAMENTO"), real("QUANTIDADE"),
                    texto("PRODUTO", 54), texto("MARCA", 24), texto("VOLTAGEM", 8), chave()});
}

TMD_LEntr::~TMD_LEntr() = default;

// Can be called again: an open connection is dropped first, so the new one is made with the
// settings as they are now.
void TMD_LEntr::DataModuleCreate() {
  try {
    if (ZConnection1.connected()) ZConnection1.disconnect();
    ZConnection1.connect();
  } catch (const std::exception& e) {
    // Any standard exception is replaced by one built from the database name and the original
    // error, so callers handle one kind of failure.
    throw connectionFailure(ZConnection1.settings().database, e);
  }
}

// The table list is read once, after reconnecting, and a table already on it is skipped together
// with its index, generator and trigger.
void TMD_LEntr::CriarTabelas() {
  reconectar(ZConnection1);
  const QStringList tabelas = ZConnection1.tableNames();
  const QString n = codigoVendedor();
  for (const QString& base : kTabelasVendedor) {
    if (contemNome(tabelas, SemPontuacao(base) + n)) continue;
    // A failing statement leaves this table as far as it got; the next table
    // is still created.
    try {
      // The order matters: the index and the trigger need the table, and the trigger's body names
      // the generator, so the trigger comes last. An error in any step jumps to the catch and
      // leaves out the later steps for this table.
      executar(QyGeral, criarTabela(base, n));
      const QStringList indice = criarIndice(base, n);
      if (!indice.isEmpty()) executar(QyGeral, indice);
      criarGeradorSeFaltar(QyGeral, base, n);
      executar(QyGeral, criarGatilho(base, n));
    } catch (const db::Error&) {
    }
  }
  reconectar(ZConnection1);
  QyGeral.close();
  QyGeral.clearSql();
}

// Answers at the first missing table. Unlike its neighbours it does not reconnect, so it relies on
// a connection that is already open.
bool TMD_LEntr::FaltaTabelaDoVendedor() {
  const QStringList tabelas = ZConnection1.tableNames();
  const QString n = codigoVendedor();
  for (const QString& base : kTabelasVendedor) {
    if (!contemNome(tabelas, SemPontuacao(base) + n)) return true;
  }
  return false;
}

// Meant for a table that exists, so it belongs after CriarTabelas: ALTER TABLE on a missing table
// fails, and nothing here catches the error, so it reaches the caller.
void TMD_LEntr::CriarCamposTabelas() {
  reconectar(ZConnection1);
  const QString n = codigoVendedor();
  // Read once for both tests, which is enough because adding one column does not affect whether
  // the other is there. Each column is tested on its own, so a table lacking just one gets just
  // that one.
  const QStringList campos = ZConnection1.columnNames(kPendenciasCli + n);
  if (!contemNome(campos, QStringLiteral("Foto"))) {
    executar(QyGeral, {"Alter Table PendenciasCli" + n + " ADD Foto BLOB SUB_TYPE BINARY"});
  }
  if (!contemNome(campos, QStringLiteral("NumeroFat"))) {
    executar(QyGeral, {"Alter Table PendenciasCli" + n + " ADD NumeroFat Char(24)"});
  }
  reconectar(ZConnection1);
}

// Dropping a table in Firebird also removes its triggers but not its generator, which no statement
// here drops; LimparObjetosOrfaos is what collects generators that no trigger names any more.
void TMD_LEntr::DeletarTabelas() {
  reconectar(ZConnection1);
  const QStringList tabelas = ZConnection1.tableNames();
  const QString n = codigoVendedor();
  for (const QString& base : kTabelasVendedor) {
    if (!contemNome(tabelas, SemPontuacao(base) + n)) continue;
    try {
      // For the two client tables this forms a name no index was created under, such as
      // CadClientesEnt_IDX1_7, so the lookup finds nothing and no drop is sent.
      const QString indice = prefixoIndice(base) + n;
      if (existe(QyGeral, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :Par0",
                 indice.toUpper())) {
        QyGeral.clearSql();
        QyGeral.addSql("DROP INDEX " + indice);
        QyGeral.execute();
      }
    } catch (const db::Error&) {
    }
    // A separate try, so that a failure on the index does not keep the table from being dropped.
    // The name is upper-cased for the lookup only; the unquoted DROP is folded by Firebird itself.
    try {
      const QString tabela = base + n;
      if (existe(QyGeral, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :Par0",
                 tabela.toUpper())) {
        QyGeral.clearSql();
        QyGeral.addSql("DROP TABLE " + tabela);
        QyGeral.execute();
      }
    } catch (const db::Error&) {
    }
  }
  QyGeral.close();
  QyGeral.clearSql();
}

// Works on the whole database, not just on the current salesperson's objects, and never reads
// CodVendedorAtual. All drops share one transaction and take effect together at the commit.
void TMD_LEntr::LimparObjetosOrfaos() {
  try {
    db::Transaction transacao(ZConnection1);
    // Only triggers of a table that is gone: database-level triggers (on
    // connect, transaction or DDL) belong to no table and are other programs'.
    ZQuery1.setSql(
        {"SELECT TRIM(T.RDB$TRIGGER_NAME) AS NOME FROM RDB$TRIGGERS T LEFT JOIN RDB$RELATIONS R "
         "ON T.RDB$RELATION_NAME = R.RDB$RELATION_NAME WHERE T.RDB$SYSTEM_FLAG = 0 AND "
         "T.RDB$RELATION_NAME IS NOT NULL AND R.RDB$RELATION_NAME IS NULL"});
    ZQuery1.open();
    // ZQuery1 keeps its place in the listing while QyGeral sends the drops; giving the DROP to
    // ZQuery1 would replace the listing being walked.
    while (!ZQuery1.eof()) {
      const QString nome = ZQuery1.field(QStringLiteral("NOME")).asText();
      try {
        QyGeral.setSql({"DROP TRIGGER " + identificadorEntreAspas(nome)});
        QyGeral.execute();
      } catch (const db::Error&) {
      }
      // Stands outside the try so that the loop moves on after a refused drop too; inside it, one
      // failing trigger would be tried forever.
      ZQuery1.next();
    }
    ZQuery1.close();
    // Runs after the trigger drops, so a generator named only by a dropped
    // trigger goes in the same run.
    ZQuery1.setSql(
        {"SELECT TRIM(G.RDB$GENERATOR_NAME) AS NOME FROM RDB$GENERATORS G WHERE "
         "G.RDB$SYSTEM_FLAG = 0 AND NOT EXISTS (  SELECT 1 FROM RDB$TRIGGERS T   WHERE "
         "T.RDB$TRIGGER_SOURCE CONTAINING TRIM(G.RDB$GENERATOR_NAME))"});
    // CONTAINING ignores case, which the test depends on: criarGatilho writes gen_ in lower case
    // in the trigger's source, while the catalogue holds the generator's name in upper case. TRIM
    // matters as well, since the padding of the stored name would otherwise be part of the text
    // searched for.
    ZQuery1.open();
    while (!ZQuery1.eof()) {
      const QString nome = ZQuery1.field(QStringLiteral("NOME")).asText();
      try {
        // Asked before the drop because the error would otherwise come at the commit, beyond the
        // reach of the inner catch, and end in the outer one with every drop undone.
        if (!geradorEmUsoForaDeGatilhos(QyGeral, nome)) {
          QyGeral.setSql({"DROP SEQUENCE " + identificadorEntreAspas(nome)});
          QyGeral.execute();
        }
      } catch (const db::Error&) {
      }
      ZQuery1.next();
    }
    // Both queries are closed before the commit, so neither still has a cursor open on the
    // catalogue when the drops are made final.
    ZQuery1.close();
    QyGeral.close();
    transacao.commit();
  } catch (const db::Error&) {
    // Nothing of a half-done run is kept (the transaction rolled back on the
    // way here), and the caller goes on as if there had been nothing to
    // clean.
    ZQuery1.close();
    QyGeral.close();
  }
}

// Removes rows only: tables, indexes and triggers stay, and the generators are not reset, so new
// rows continue from the earlier ID numbers.
void TMD_LEntr::LimparTabelas() {
  reconectar(ZConnection1);
  const QStringList tabelas = ZConnection1.tableNames();
  const QString n = codigoVendedor();
  // A list of its own rather than kTabelasVendedor, because CadClientesEnt and CadClientesComod
  // keep their rows.
  for (const QString& base : {kListaLancamentos, kListaItens, kPendenciasCli}) {
    if (!contemNome(tabelas, SemPontuacao(base) + n)) continue;
    try {
      executar(QyGeral, {"DELETE FROM " + base + n});
    } catch (const db::Error&) {
    }
  }
  QyGeral.close();
  QyGeral.clearSql();
}
