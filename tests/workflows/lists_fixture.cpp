/*
 * Builds and tears down the pair of scratch databases each list test runs on, and gives the tests
 * short calls to write rows and read them back. The test's own connections use the databases'
 * plain settings, while the modules get the desk settings, so a right the desks lack shows up in
 * the module under test and not in the test's setup. Executar and Valor carry the SQL; Contar and
 * the row builders go through them, so each statement leaves its connection detached.
 */
#include "workflows/lists_fixture.h"

#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "db/salesperson_lock.h"
#include "firebird_access/query.h"
#include "support/sql_helpers.h"

namespace {

// The test's own connections detach after every call: an attachment that has
// used a table would hold up the program's DROP TABLE, which waits for it.
struct Desconectar {
  db::Connection& banco;
  // Runs on a throw as well as on a return, so a refused statement does not leave the connection
  // attached either.
  ~Desconectar() { banco.disconnect(); }
};

}  // namespace

void FixtureListas::SetUp() {
  localeAnterior_ = QLocale();
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

  bancoVendas = std::make_unique<testsupport::ScratchDatabase>(
      QStringList{"vendas.sql", "vendas_acesso.sql"});
  bancoLista = std::make_unique<testsupport::ScratchDatabase>(
      QStringList{"lista_entregas.sql", "lista_entregas_acesso.sql"});
  vendas.settings() = bancoVendas->settings();
  lista.settings() = bancoLista->settings();

  modulos.vendas = std::make_unique<ModuloVendas>();
  modulos.vendas->conexao.settings() = bancoVendas->deskSettings();
  modulos.lista = std::make_unique<ModuloListaEntregas>();
  modulos.lista->conexao.settings() = bancoLista->deskSettings();
  // Reads the clock at each call, not now, so a test may change hojeNoServidor or hoje after SetUp
  // and the module follows.
  modulos.lista->ajusteDoDiaDoServidor = [this](const QDate&) {
    return relogio.hojeNoServidor.isValid() ? relogio.hojeNoServidor : relogio.hoje;
  };

  estado = EstadoTrabalho();
  // The service holds a bare pointer to this fixture's member, so TearDown has to reset the
  // services before the fixture is destroyed.
  platform::services().clock = &relogio;
  estado.dataSaida = relogio.hoje;
}

// Modules and the test's connections go before the scratch databases they point at.
void FixtureListas::TearDown() {
  modulos.lista.reset();
  modulos.vendas.reset();
  vendas.disconnect();
  lista.disconnect();
  bancoLista.reset();
  bancoVendas.reset();
  platform::resetServices();
  QLocale::setDefault(localeAnterior_);
}

void FixtureListas::Executar(db::Connection& banco, const QString& sql,
                             const QVariantList& valores) {
  const Desconectar desconectar{banco};
  testsupport::execute(banco, sql, valores);
}

QString FixtureListas::Valor(db::Connection& banco, const QString& sql,
                             const QVariantList& valores) {
  const Desconectar desconectar{banco};
  const QList<QStringList> linhas = testsupport::rowsOf(banco, sql, valores);
  return linhas.isEmpty() ? QString() : linhas.first().value(0);
}

// No row and text that is not a number both give 0, so a zero alone does not prove that a COUNT
// ran.
int FixtureListas::Contar(db::Connection& banco, const QString& sql, const QVariantList& valores) {
  return Valor(banco, sql, valores).toInt();
}

void FixtureListas::ConcederAMesa(db::Connection& banco, const QString& direito) {
  Executar(banco, "GRANT " + direito + " TO USER " + testsupport::server().deskUser);
}

QString FixtureListas::MensagemOutraMesa(int codigo) {
  const QString mesa =
      Valor(lista, "SELECT TRIM(MESA) FROM TravaVendedor WHERE IDVENDEDOR = :Par0", {codigo});
  // Padding makes 8:05 read "08:05", the two-digit form that "HH:mm" parses below; with no lock
  // row the text is empty and the time invalid.
  const QString desde = Valor(lista,
                              "SELECT LPAD(EXTRACT(HOUR FROM DESDE), 2, '0') || ':' || "
                              "LPAD(EXTRACT(MINUTE FROM DESDE), 2, '0') FROM TravaVendedor "
                              "WHERE IDVENDEDOR = :Par0",
                              {codigo});
  return outraMesaTrabalhando(mesa, QTime::fromString(desde, "HH:mm"));
}

void FixtureListas::Vendedor(int codigo, const QString& nome, const QString& vendedorBras) {
  Executar(vendas,
           "INSERT INTO CadVendedoresNuviTerra (CodVendedor, Vendedor, VendedorBras) "
           "VALUES (:Par0, :Par1, :Par2)",
           {codigo, nome, vendedorBras});
}

void FixtureListas::Cliente(int codigo, const QString& nome) {
  Executar(vendas, "INSERT INTO CadClientes (CodCliente, Nome) VALUES (:Par0, :Par1)",
           {codigo, nome});
  Executar(vendas, "INSERT INTO CadClientesEnt (CodCliente, Cidade) VALUES (:Par0, 'Lages')",
           {codigo});
}

// The sale is issued the day before it leaves: saida 2024-01-04 gives DataEmissao 2024-01-03. The
// salesperson is linked by name, so `vendedor` must match the name given to Vendedor(), not its
// code.
void FixtureListas::Venda(qint64 numero, int cliente, const QDate& saida, const QString& vendedor) {
  Executar(vendas,
           "INSERT INTO Vendas (NumeroVenda, NumeroCli, DataEmissao, DataSaida) "
           "VALUES (:Par0, :Par1, :Par2, :Par3)",
           {numero, cliente, saida.addDays(-1), saida});
  if (!vendedor.isEmpty()) {
    Executar(vendas, "INSERT INTO VendasVendedor (NUMEROVENDA, VENDEDOR) VALUES (:Par0, :Par1)",
             {numero, vendedor});
  }
}

// The total is stored as given, not worked out from quantity and unit price.
void FixtureListas::ItemVenda(qint64 venda, int lanc, const QString& descricao, double quantidade,
                              double unitario, double total) {
  Executar(vendas,
           "INSERT INTO VendasItens (NumeroVenda, NumeroLanc, CodGrupo, CodProduto, Descricao, "
           "Quantidade, ValorUnitItem, ValorTotalItem) "
           "VALUES (:Par0, :Par1, '1', '1', :Par2, :Par3, :Par4, :Par5)",
           {venda, lanc, descricao, quantidade, unitario, total});
}

// Call it before adding other loans, since the drop discards the rows already in the table.
void FixtureListas::ComodatoForaDoWin1252(int cliente) {
  Executar(vendas, "DROP TABLE CadClientesComodNuviTerra");
  Executar(vendas,
           "CREATE TABLE CadClientesComodNuviTerra (CodCliente INTEGER NOT NULL, "
           "NumLancamento INTEGER NOT NULL, Quantidade NUMERIC(15,3), "
           "Produto VARCHAR(54) CHARACTER SET UTF8, Marca VARCHAR(24), Voltagem VARCHAR(8), "
           "DataLancamento DATE, PRIMARY KEY (CodCliente, NumLancamento))");
  // The grants went with the dropped table; without this one the desk would fail for lack of
  // access and not on the character.
  ConcederAMesa(vendas, "SELECT ON CadClientesComodNuviTerra");
  // Inserting needs a UTF8 connection of its own, because Ł and Ź have no WIN1252 code.
  db::Connection unicode(bancoVendas->settings());
  unicode.settings().characterSet = "UTF8";
  Executar(unicode,
           "INSERT INTO CadClientesComodNuviTerra (CodCliente, NumLancamento, Produto) "
           "VALUES (:Par0, 1, :Par1)",
           {cliente, QStringLiteral("ŁÓDŹ")});
}

void FixtureListas::CriarTabelasDoVendedor(int codigo) {
  modulos.lista->CriarTabelas(codigo);
}
