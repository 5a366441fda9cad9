/*
 * Runs GerarLista against a sales database (vendas) and a list database (lista), then checks the
 * rows, the status row and the warnings it leaves behind. Helpers in the fixture class insert
 * sales, items, clients and earlier list entries; the tests call the generation with the shared
 * estado and horaInicio and read the tables back as trimmed text rows. The tables being filled
 * carry the salesperson's code as a suffix, so they must exist before the call. The list is closed
 * only if its StatusLista row has the start time passed in, which is why SetUp uses one constant
 * for both.
 */
#include "workflows/GerarLista.h"

#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "sample_data/sales_generator.h"
#include "support/sql_helpers.h"
#include "workflows/lists_fixture.h"

#include <gmock/gmock.h>
#include <QSet>

namespace {

using ::testing::HasSubstr;

// Goes into both horaInicio and the StatusLista row. A test that wants the two to differ opens its
// own row with another time.
const QTime kInicio{8, 0, 0};

// Salesperson 5 (MARIA) with her tables and the status row of the list being
// built, as the selection leaves them before it calls the generation.
class GerarListaTest : public FixtureListas {
 protected:
  // The base SetUp goes first because the lines after it write to the databases and to estado,
  // which belong to the base fixture. Only salesperson 5 gets list tables here; a test that
  // generates for another code has to create that code's tables itself.
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(5, "MARIA");
    Vendedor(6, "JOAO");
    CriarTabelasDoVendedor(5);
    estado.codVendedor = 5;
    // A value other than the exact "True", so by default the client data is copied and the list is
    // closed.
    estado.vendedorBras = "False";
    horaInicio = kInicio;
    AbrirStatus(kInicio);
  }

  // Opens a list that is not finished, with HORAFIM left NULL. The salesperson is fixed at 5
  // whatever estado.codVendedor holds, so a test for another code inserts its own row.
  void AbrirStatus(const QTime& inicio) {
    Executar(lista,
             "INSERT INTO StatusLista (IDVENDEDOR, DATASAIDA, HORAINICIO, LISTAFINALIZADA) "
             "VALUES (5, :Par0, :Par1, 'N')",
             {estado.dataSaida, inicio});
  }

  // Each row's columns joined by "|", trimmed.
  static QStringList Linhas(db::Connection& banco, const QString& sql) {
    // Trimming hides the padding of fixed-width columns, and a NULL shows as an empty field, so a
    // row with only a contact reads "ANTES||". Because leading blanks vanish too, a test that
    // cares about them must read the value another way.
    QStringList linhas;
    // The row is taken by value because its columns are trimmed in place.
    for (QStringList colunas : testsupport::rowsOf(banco, sql)) {
      for (QString& coluna : colunas) coluna = coluna.trimmed();
      linhas << colunas.join('|');
    }
    return linhas;
  }

  // As plain strings, so that a failure prints readable rows.
  std::vector<std::string> Lista(const QString& sql) { return S(Linhas(lista, sql)); }
  static std::vector<std::string> S(const QStringList& linhas) {
    std::vector<std::string> r;
    for (const QString& linha : linhas) r.push_back(linha.toStdString());
    return r;
  }

  // Writes the client and its delivery row together. Both are needed for the client to be copied
  // to the list, so tests of a missing delivery row insert into CadClientes directly. DDD2 and
  // Fone2 stay NULL and end the expected rows with "||".
  void ClienteCompleto(int codigo, const QString& nome, const QVariant& fantasia = "LOJA") {
    Executar(vendas,
             "INSERT INTO CadClientes (CodCliente, Nome, Fantasia, CPF_CNPJ) "
             "VALUES (:Par0, :Par1, :Par2, '12.345.678/0001-90')",
             {codigo, nome, fantasia});
    Executar(vendas,
             "INSERT INTO CadClientesEnt (CodCliente, UF, CEP, Endereco, Numero, Complemento, "
             "Bairro, Cidade, DDD1, Fone1, DDD2, Fone2) VALUES (:Par0, 'SC', '88500000', :Par1, "
             "'120', 'Sala 2', 'Centro', 'Lages', '49', '32220000', NULL, NULL)",
             {codigo, "Rua Coronel Córdova"});
  }

  // The three texts are QVariant so that a case can store NULL, an empty string or blanks, which
  // the generation does not treat alike.
  void Detalhes(int codigo, const QVariant& contato, const QVariant& observacoes,
                const QVariant& formaPagto) {
    Executar(vendas,
             "INSERT INTO CadClientesDetNuviTerra (CodCliente, Contato, Observacoes, FormaPagto) "
             "VALUES (:Par0, :Par1, :Par2, :Par3)",
             {codigo, contato, observacoes, formaPagto});
  }

  void Comodato(int cliente, int lancamento, const QString& produto) {
    Executar(vendas,
             "INSERT INTO CadClientesComodNuviTerra (CodCliente, NumLancamento, Quantidade, "
             "Produto, Marca, Voltagem) VALUES (:Par0, :Par1, 1, :Par2, 'Metalfrio', '220V')",
             {cliente, lancamento, produto});
  }

  // The defaults belong together: 2.5 x 10.99 = 27.475, rounded to 27.48. The issue date is the
  // day before dispatch, the same day the tests expect as dataemissao of a rebuilt entry.
  void Item(int venda, int lanc, const QString& grupo, const QString& produto,
            const QString& descricao = "ARROZ 5KG", double quantidade = 2.5,
            double unitario = 10.99, double total = 27.48) {
    Executar(vendas,
             "INSERT INTO VendasItens (NumeroVenda, NumeroLanc, Emissao, CodGrupo, CodProduto, "
             "Descricao, Quantidade, ValorUnitItem, ValorTotalItem) "
             "VALUES (:Par0, :Par1, :Par2, :Par3, :Par4, :Par5, :Par6, :Par7, :Par8)",
             {venda, lanc, estado.dataSaida.addDays(-1), grupo, produto, descricao, quantidade,
              unitario, total});
  }

  // A product without such a row is listed, so calling this at all already changes the outcome:
  // the item then depends on the value of exibir.
  void Ajuste(const QString& grupo, const QString& produto, const QVariant& exibir) {
    Executar(vendas,
             "INSERT INTO CadProdutosSomaEnt (CodGrupo, CodProduto, ExibirNoApp) "
             "VALUES (:Par0, :Par1, :Par2)",
             {grupo, produto, exibir});
  }

  // Simulates an entry left by an earlier generation. Its issue date is fixed at 2023-12-01,
  // unlike the date a sale brings, so the result tells a kept entry from a rebuilt one.
  void Lancamento(int venda, int cliente, const QVariant& saida, const QString& liberado,
                  const QString& contato = {}) {
    Executar(lista,
             "INSERT INTO ListaLancamentos5 (numerocli, numerovenda, datasaida, dataemissao, "
             "contato, liberado) VALUES (:Par0, :Par1, :Par2, :Par3, :Par4, :Par5)",
             {cliente, venda, saida, QDate(2023, 12, 1), contato, liberado});
  }

  // Gives "N|" for an open list, "S|" plus the end time for a closed one, and an empty string when
  // the row is gone. A second row for the salesperson would show up after a ";".
  QString Status() {
    return Linhas(lista, "SELECT LISTAFINALIZADA, HORAFIM FROM StatusLista WHERE IDVENDEDOR = 5")
        .join(';');
  }
};

// Three earlier entries cover the three outcomes. Released sale 100 stays as it was and only gains
// its missing item, unreleased sale 200 is written afresh from the sales data, and unreleased sale
// 300, which has no sale behind it, disappears.
TEST_F(GerarListaTest, ReleasedEntriesKeepTheirItemsAndUnreleasedOnesAreRebuilt) {
  ClienteCompleto(1, "ANA");
  ClienteCompleto(2, "BETO");
  Venda(100, 2, estado.dataSaida, "MARIA");  // listed and released before, client since changed
  Item(100, 1, "01", "1");
  Item(100, 2, "01", "2");
  Venda(200, 1, estado.dataSaida, "MARIA");
  Item(200, 1, "01", "1");
  Lancamento(100, 1, estado.dataSaida, "S");
  Executar(
      lista,
      "INSERT INTO ListaItens5 (numerovenda, numerolanc, descricao) VALUES (100, 1, 'ANTIGA')");
  Lancamento(200, 1, estado.dataSaida, "N");
  Executar(lista,
           "INSERT INTO ListaItens5 (numerovenda, numerolanc, descricao) VALUES (200, 7, 'VELHA')");
  Lancamento(300, 1, estado.dataSaida, "N");  // no longer a sale of the date
  // This pending row matches none of the sales used here, so its removal shows that the table is
  // emptied as a whole and not sale by sale.
  Executar(lista, "INSERT INTO PendenciasCli5 (NumeroVenda, NumeroCli) VALUES (1, 1)");

  GerarLista(bancos(), estado, horaInicio);

  // Sale 100 still shows client 1 although Vendas now says client 2, and keeps its old issue date.
  // Sale 200 takes the date of its sale, the day before dispatch.
  EXPECT_EQ(Lista("SELECT numerovenda, numerocli, dataemissao, liberado FROM ListaLancamentos5 "
                  "ORDER BY numerovenda"),
            S(QStringList{"100|1|2023-12-01|S",
                          "200|1|" + estado.dataSaida.addDays(-1).toString(Qt::ISODate) + "|N"}));
  EXPECT_EQ(Lista("SELECT numerovenda, numerolanc, descricao FROM ListaItens5 "
                  "ORDER BY numerovenda, numerolanc"),
            S(QStringList{"100|1|ANTIGA", "100|2|ARROZ 5KG", "200|1|ARROZ 5KG"}));
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM PendenciasCli5"), 0);
  EXPECT_EQ(Status(), "S|" + relogio.agora.toString("HH:mm:ss.zzz"));
}

// The name must match whole and in the same case, so "Maria" and "MARIA DA SILVA" are left out, as
// are an empty name and a sale for the next day.
TEST_F(GerarListaTest, SalesAreLinkedToTheSalespersonByName) {
  ClienteCompleto(1, "ANA");
  Venda(1, 1, estado.dataSaida, "MARIA");
  Venda(2, 1, estado.dataSaida, "JOAO");
  Venda(3, 1, estado.dataSaida, "Maria");
  Venda(4, 1, estado.dataSaida, "MARIA DA SILVA");
  Venda(5, 1, estado.dataSaida, "");
  Venda(6, 1, estado.dataSaida.addDays(1), "MARIA");
  Venda(7, 1, estado.dataSaida, "JOAO");
  // Sale 7 is registered under JOAO and also gets a link to MARIA. One matching link is enough for
  // it to be listed.
  Executar(vendas, "INSERT INTO VendasVendedor (NUMEROVENDA, VENDEDOR) VALUES (7, 'MARIA')");

  GerarLista(bancos(), estado, horaInicio);

  EXPECT_EQ(Lista("SELECT numerovenda, datasaida FROM ListaLancamentos5 ORDER BY numerovenda"),
            S(QStringList{"1|" + estado.dataSaida.toString(Qt::ISODate),
                          "7|" + estado.dataSaida.toString(Qt::ISODate)}));
}

TEST_F(GerarListaTest, ItemsFollowTheProductSettingsAndAreCopiedAsValues) {
  ClienteCompleto(1, "ANA");
  Venda(10, 1, estado.dataSaida, "MARIA");
  const QString longa =
      "Cerveja Pilsen lata 350ml caixa com 12 unidades - edição especial de verão";
  struct Caso {
    int lanc;
    QString produto;
    QVariant exibir;  // invalid: no settings row
    bool listado;
  };
  // Only a missing settings row or an exact "S" lets an item through. The last case is a valid
  // QVariant holding a null string, so it inserts a row with NULL, whereas the invalid QVariant()
  // of the first case inserts no row.
  const QList<Caso> casos = {
      {1, "SEM", QVariant(), true}, {2, "SIM", "S", true},
      {3, "MINUSCULO", "s", false}, {4, "NAO", "N", false},
      {5, "VAZIO", "", false},      {6, "NULO", QVariant(QMetaType::fromType<QString>()), false}};
  for (const Caso& caso : casos) {
    if (caso.exibir.isValid()) Ajuste("07", caso.produto, caso.exibir);
    Item(10, caso.lanc, "07", caso.produto, caso.lanc == 1 ? longa : "ARROZ 5KG");
  }

  GerarLista(bancos(), estado, horaInicio);

  QStringList esperadas;
  for (const Caso& caso : casos)
    if (caso.listado) esperadas << QString::number(caso.lanc);
  EXPECT_EQ(Lista("SELECT numerolanc FROM ListaItens5 ORDER BY numerolanc"), S(esperadas));
  // The description is cut at 54 characters, which falls inside "edição" and leaves "ediç" at the
  // end. The quantity given as 2.5 reads back as "2,5".
  EXPECT_EQ(Lista("SELECT numerovenda, emissao, codgrupo, codproduto, descricao, quantidade, "
                  "valorunititem, valortotalitem FROM ListaItens5 WHERE numerolanc = 1"),
            S(QStringList{"10|" + estado.dataSaida.addDays(-1).toString(Qt::ISODate) + "|07|SEM|" +
                          longa.left(54).trimmed() + "|2,5|10,99|27,48"}));
}

TEST_F(GerarListaTest, ClientDetailsFillTheEntries) {
  // The sentence has 21 characters, so 15 copies make 315, well over the 240 that are kept.
  const QString observacoes300 = QString("Entregar nos fundos. ").repeated(15);
  // Padding brings the contact to exactly 54 characters and the payment text to 36; both must
  // arrive whole, accents included.
  const QString contato54 =
      QString("Conceição Aparecida de Assunção Magalhães Brandão").leftJustified(54, 'x');
  const QString pagto36 = QString("Boleto 28/56/84 dias após a entrega").leftJustified(36, '.');
  struct Caso {
    int cliente;
    QVariant contato, observacoes, formaPagto;
    QString esperado;  // contato|observacoes|formapagto after the generation
  };
  // The three columns are written together or not at all. One non-empty text is enough, so in case
  // 3 the blank contact replaces "ANTES", and in case 4 the NULL texts are written along with
  // "ZÉ". With nothing but NULL or empty strings the old contact stays.
  const QList<Caso> casos = {
      {1, contato54, observacoes300, pagto36,
       contato54 + "|" + observacoes300.left(240).trimmed() + "|" + pagto36},
      {2, "", QVariant(), "", "ANTES||"},         // nothing to copy: as it was
      {3, "   ", "", "", "||"},                   // blanks count as text
      {4, "ZÉ", QVariant(), QVariant(), "ZÉ||"},  // every column written
      {5, QVariant(), QVariant(), QVariant(), "ANTES||"},
  };
  for (const Caso& caso : casos) {
    ClienteCompleto(caso.cliente, "CLIENTE");
    Venda(caso.cliente, caso.cliente, estado.dataSaida, "MARIA");
    // The entry is released so that it survives the generation with the contact "ANTES"; whatever
    // differs afterwards was put there by the client details. Sale and client share a number,
    // which keeps the result in the order of the cases.
    Lancamento(caso.cliente, caso.cliente, estado.dataSaida, "S", "ANTES");
    Detalhes(caso.cliente, caso.contato, caso.observacoes, caso.formaPagto);
  }
  ClienteCompleto(6, "SEM DETALHES");
  Venda(6, 6, estado.dataSaida, "MARIA");
  Lancamento(6, 6, estado.dataSaida, "S", "ANTES");

  GerarLista(bancos(), estado, horaInicio);

  QStringList esperadas;
  for (const Caso& caso : casos) esperadas << caso.esperado;
  esperadas << "ANTES||";
  EXPECT_EQ(Lista("SELECT contato, observacoes, formapagto FROM ListaLancamentos5 "
                  "ORDER BY numerovenda"),
            S(esperadas));
  // The cut at 240 takes 11 whole sentences (231 characters) and "Entregar ", whose final blank is
  // trimmed, so the length is 239. Counting characters in the server shows that accents elsewhere
  // or padding do not hide a longer text.
  EXPECT_EQ(Contar(lista,
                   "SELECT CHAR_LENGTH(TRIM(observacoes)) FROM ListaLancamentos5 "
                   "WHERE numerovenda = 1"),
            observacoes300.left(240).trimmed().size());
}

TEST_F(GerarListaTest, ClientDataAndEveryLoanAreCopiedOnceAndUpdatedLater) {
  // Fantasia is the name of choice, but one made only of blanks gives way to Nome: client 1 is
  // listed as "ANA MARIA" and client 2 as "Bar do Zé".
  ClienteCompleto(1, "ANA MARIA", "   ");
  ClienteCompleto(2, "BETO", " Bar do Zé ");
  Cliente(3, "SEM VENDA");
  Executar(vendas, "INSERT INTO CadClientes (CodCliente, Nome) VALUES (4, 'SEM ENTREGA')");
  // Sale 3 goes to client 1, which leaves client 3 without a sale and so off the list. With sale 9
  // below, client 1 has three sales but must still be copied once.
  for (int c = 1; c <= 4; ++c) Venda(c, c == 3 ? 1 : c, estado.dataSaida, "MARIA");
  Venda(9, 1, estado.dataSaida, "MARIA");  // a second sale of client 1
  Comodato(1, 11, "Freezer");
  Comodato(1, 12, "Chopeira");
  Comodato(1, 13, "Expositor");
  Comodato(4, 41, "Geladeira");  // no delivery row: nothing of client 4 is copied

  GerarLista(bancos(), estado, horaInicio);

  const QStringList clientes = {
      "1|ANA MARIA|12.345.678/0001-90|SC|88500000|Rua Coronel Córdova|120|Sala 2|Centro|Lages|49|"
      "32220000||",
      "2|Bar do Zé|12.345.678/0001-90|SC|88500000|Rua Coronel Córdova|120|Sala 2|Centro|Lages|49|"
      "32220000||"};
  const QString sqlClientes =
      "SELECT numerocli, nome, cpf_cnpj, uf, cep, endereco, numero, complemento, bairro, cidade, "
      "ddd1, fone1, ddd2, fone2 FROM CadClientesEnt5 ORDER BY numerocli";
  EXPECT_EQ(Lista(sqlClientes), S(clientes));
  // Linhas would trim the leading blank away, so the raw value is read here.
  EXPECT_TRUE(
      Valor(lista, "SELECT nome FROM CadClientesEnt5 WHERE numerocli = 2").startsWith(" Bar do Zé"))
      << "Fantasia is written as read";
  const QString sqlComodatos =
      "SELECT numerocli, numlancamento, quantidade, produto, marca, voltagem "
      "FROM CadClientesComod5 ORDER BY numlancamento";
  EXPECT_EQ(Lista(sqlComodatos),
            S(QStringList{"1|11|1|Freezer|Metalfrio|220V", "1|12|1|Chopeira|Metalfrio|220V",
                          "1|13|1|Expositor|Metalfrio|220V"}));

  // Changes one loan and one name at the source. The second generation has to update the rows
  // already copied, without adding new ones or disturbing loans 11 and 13.
  Executar(vendas, "UPDATE CadClientesComodNuviTerra SET Quantidade = 2 WHERE NumLancamento = 12");
  Executar(vendas, "UPDATE CadClientes SET Nome = 'ANA M.' WHERE CodCliente = 1");
  Executar(lista, "UPDATE StatusLista SET LISTAFINALIZADA = 'N'");
  GerarLista(bancos(), estado, horaInicio);

  EXPECT_EQ(Lista(sqlComodatos),
            S(QStringList{"1|11|1|Freezer|Metalfrio|220V", "1|12|2|Chopeira|Metalfrio|220V",
                          "1|13|1|Expositor|Metalfrio|220V"}));
  EXPECT_EQ(Lista("SELECT numerocli, nome FROM CadClientesEnt5 ORDER BY numerocli"),
            S(QStringList{"1|ANA M.", "2|Bar do Zé"}));
}

// The comparison is case-sensitive: "true", "TRUE" and an empty text all behave like "False".
// Entries and items are generated in every case; only the client data and the closing of the
// status row depend on the flag.
TEST_F(GerarListaTest, OnlyTheExactTrueSkipsTheClientDataAndTheClosing) {
  struct Caso {
    QString vendedorBras;
    bool copiaClientes;
  };
  for (const Caso& caso :
       QList<Caso>{{"True", false}, {"true", true}, {"TRUE", true}, {"", true}}) {
    SCOPED_TRACE(caso.vendedorBras.toStdString());
    // The copied clients and the closed status from the previous case would otherwise still be
    // there and decide the checks below.
    Executar(lista, "DELETE FROM CadClientesEnt5");
    Executar(lista, "UPDATE StatusLista SET LISTAFINALIZADA = 'N', HORAFIM = NULL");
    // The sale is inserted on the first pass only, since the loop runs within one test and its
    // data stays in place.
    if (Contar(vendas, "SELECT COUNT(*) FROM Vendas") == 0) {
      ClienteCompleto(1, "ANA");
      Venda(1, 1, estado.dataSaida, "MARIA");
      Item(1, 1, "01", "1");
    }
    estado.vendedorBras = caso.vendedorBras;

    GerarLista(bancos(), estado, horaInicio);

    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos5"), 1);
    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens5"), 1);
    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt5"), caso.copiaClientes ? 1 : 0);
    EXPECT_EQ(Status(), caso.copiaClientes ? "S|" + relogio.agora.toString("HH:mm:ss.zzz") : "N|");
  }
}

// Being released does not protect an entry whose dispatch date is NULL: both 50 and 51 go, and
// only the sale of the date remains.
TEST_F(GerarListaTest, EntryWithoutDispatchDateIsRemoved) {
  ClienteCompleto(1, "ANA");
  Venda(1, 1, estado.dataSaida, "MARIA");
  Lancamento(50, 1, QVariant(), "S");
  Lancamento(51, 1, QVariant(), "N");

  GerarLista(bancos(), estado, horaInicio);

  EXPECT_EQ(Lista("SELECT numerovenda FROM ListaLancamentos5"), S(QStringList{"1"}));
}

// Covers the three fates of the status row: deleted when the date has no entries, closed when it
// has some, and left untouched when its start time is not the one passed in.
TEST_F(GerarListaTest, TheStatusRowIsClosedOnlyWhenItsStartTimeMatches) {
  // Nothing for the date: the row goes.
  GerarLista(bancos(), estado, horaInicio);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM StatusLista"), 0);

  // A released entry of the date counts as something to list.
  AbrirStatus(kInicio);
  // No sale stands behind this entry, so the released entry alone keeps the status row from being
  // deleted.
  Lancamento(1, 1, estado.dataSaida, "S");
  GerarLista(bancos(), estado, horaInicio);
  EXPECT_EQ(Status(), "S|" + relogio.agora.toString("HH:mm:ss.zzz"));

  // Another start time: neither closed nor deleted, with or without entries.
  Executar(lista, "DELETE FROM StatusLista");
  // The row starts at 08:00:01 while horaInicio is still 08:00:00, so the generation finds no row
  // of its own to close or delete.
  AbrirStatus(kInicio.addSecs(1));
  GerarLista(bancos(), estado, horaInicio);
  EXPECT_EQ(Status(), "N|");
  Executar(lista, "DELETE FROM ListaLancamentos5");
  GerarLista(bancos(), estado, horaInicio);
  EXPECT_EQ(Status(), "N|");
}

TEST_F(GerarListaTest, FailuresBeforeTheClientDataReachTheCaller) {
  ClienteCompleto(1, "ANA");
  Venda(1, 1, estado.dataSaida, "MARIA");
  // The item table is needed before the client data, so its absence must surface as db::Error. The
  // server names the table in upper case because unquoted identifiers are folded.
  Executar(lista, "DROP TABLE ListaItens5");
  try {
    GerarLista(bancos(), estado, horaInicio);
    FAIL() << "no error";
  } catch (const db::Error& erro) {
    EXPECT_THAT(erro.what(), HasSubstr("LISTAITENS5"));
  }
  EXPECT_EQ(Status(), "N|");
}

// The client data step reports its failure in the returned warnings instead of throwing. Entries
// and items written before it stay, but the list is not closed.
TEST_F(GerarListaTest, FailuresInTheClientDataAreAbsorbed) {
  ClienteCompleto(1, "ANA");
  ClienteCompleto(2, "BETO");
  Venda(1, 1, estado.dataSaida, "MARIA");
  Venda(2, 2, estado.dataSaida, "MARIA");
  Item(1, 1, "01", "1");
  Comodato(1, 11, "Freezer");
  Executar(lista, "DROP TABLE CadClientesComod5");

  const AvisosDaLista avisos = GerarLista(bancos(), estado, horaInicio);

  ASSERT_TRUE(avisos.falhaDadosClientes);
  EXPECT_THAT(avisos.falhaDadosClientes->toStdString(), HasSubstr("CADCLIENTESCOMOD5"));
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos5"), 2);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens5"), 1);
  // Client 1 was written before its loan failed and is kept. Client 2 has no loans, yet it is
  // missing too, because the failure ends the step.
  EXPECT_EQ(Lista("SELECT numerocli FROM CadClientesEnt5"), S(QStringList{"1"}));
  EXPECT_EQ(Status(), "N|");
}

// The settings row is the one the server's equality finds, as a query per
// line would: a case- and accent-insensitive group column, a numeric product
// code column.
TEST_F(GerarListaTest, ProductSettingsFollowTheSalesColumnsOwnEquality) {
  Executar(vendas, "DROP TABLE CadProdutosSomaEnt");
  Executar(vendas,
           "CREATE TABLE CadProdutosSomaEnt (CodGrupo VARCHAR(16) CHARACTER SET WIN1252 NOT NULL "
           "COLLATE WIN_PTBR, CodProduto INTEGER NOT NULL, ExibirNoApp CHAR(1), SomaEntrega "
           "CHAR(1), PRIMARY KEY (CodGrupo, CodProduto))");
  // Dropping the table also dropped its privileges, so the new one needs the grant again.
  ConcederAMesa(vendas, "SELECT ON CadProdutosSomaEnt");
  ClienteCompleto(1, "ANA");
  Venda(10, 1, estado.dataSaida, "MARIA");
  // Under this collation "bebé" equals both "BEBE" and "Bebe", and the text code "7" has to match
  // the integer 7. A plain text comparison would miss the "N" row and list item 1. Item 3 is
  // listed because product 9 has no settings row.
  Ajuste("bebé", "7", "N");
  Ajuste("bebé", "8", "S");
  Item(10, 1, "BEBE", "7", "CERVEJA");
  Item(10, 2, "Bebe", "8", "REFRIGERANTE");
  Item(10, 3, "BEBE", "9", "AGUA");

  GerarLista(bancos(), estado, horaInicio);

  EXPECT_EQ(Lista("SELECT numerolanc FROM ListaItens5 ORDER BY numerolanc"),
            S(QStringList{"2", "3"}));
}

// The copy writes an item once for its (sale, line), whatever the table
// gained since the generation began: the server skips a present pair.
TEST_F(GerarListaTest, AnItemAlreadyInTheTableIsNeverWrittenTwice) {
  ClienteCompleto(1, "ANA");
  Venda(10, 1, estado.dataSaida, "MARIA");
  Item(10, 1, "01", "1");
  Item(10, 2, "01", "2");
  GerarLista(bancos(), estado, horaInicio);
  // Releasing the entry keeps it and its items through the next generations, so each of them meets
  // pairs that are already in the table.
  Executar(lista, "UPDATE ListaLancamentos5 SET liberado = 'S'");

  GerarLista(bancos(), estado, horaInicio);
  GerarLista(bancos(), estado, horaInicio);

  EXPECT_EQ(Lista("SELECT numerovenda, numerolanc FROM ListaItens5 ORDER BY numerolanc"),
            S(QStringList{"10|1", "10|2"}));
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos5"), 1);
}

// Client details in UTF8, one row of a client on no list and one of this
// list's client holding characters the WIN1252 connection cannot carry: only
// the rows of the list are read, and that client's text loses only those
// characters, told with the client and the field.
TEST_F(GerarListaTest, ClientDetailsOutsideTheConnectionsCharacterSetSpoilOnlyThemselves) {
  Executar(vendas, "DROP TABLE CadClientesDetNuviTerra");
  Executar(vendas,
           "CREATE TABLE CadClientesDetNuviTerra (CodCliente INTEGER NOT NULL PRIMARY KEY, "
           "Contato VARCHAR(54) CHARACTER SET UTF8, Observacoes VARCHAR(1000) CHARACTER SET UTF8, "
           "FormaPagto VARCHAR(36) CHARACTER SET UTF8)");
  ConcederAMesa(vendas, "SELECT ON CadClientesDetNuviTerra");
  db::Connection unicode(bancoVendas->settings());
  // The character set is changed before the first statement runs on this connection; these texts
  // could not be sent through a WIN1252 one.
  unicode.settings().characterSet = "UTF8";
  const QString sql =
      "INSERT INTO CadClientesDetNuviTerra (CodCliente, Contato, Observacoes, FormaPagto) "
      "VALUES (:Par0, :Par1, :Par2, :Par3)";
  // Client 99 has no sale. Its "Ł" would add a second warning if the generation read details
  // beyond the clients on the list.
  Executar(unicode, sql, {99, QStringLiteral("Łukasz"), "x", "y"});
  Executar(unicode, sql, {1, QStringLiteral("Zoë Ševčík"), "portão azul", "BOLETO"});
  Executar(unicode, sql, {2, "CARLA", "fundos", "PIX"});
  for (int cliente = 1; cliente <= 3; ++cliente)
    ClienteCompleto(cliente, "C" + QString::number(cliente));
  Venda(1, 1, estado.dataSaida, "MARIA");
  Venda(2, 2, estado.dataSaida, "MARIA");
  Venda(3, 3, estado.dataSaida, "JOAO");

  const AvisosDaLista avisos = GerarLista(bancos(), estado, horaInicio);

  EXPECT_FALSE(avisos.falhaDadosClientes) << avisos.falhaDadosClientes.value_or("").toStdString();
  // WIN1252 has "ë", "Š" and "í" but not "č", so just that one letter becomes "?". The other two
  // texts of client 1 and the whole of client 2 arrive intact.
  EXPECT_EQ(Lista("SELECT numerocli, contato, observacoes, formapagto FROM ListaLancamentos5 "
                  "ORDER BY numerocli"),
            S(QStringList{"1|Zoë Šev?ík|portão azul|BOLETO", "2|CARLA|fundos|PIX"}));
  ASSERT_EQ(avisos.textosAjustados.size(), 1);
  EXPECT_EQ(avisos.textosAjustados.front().column, "CONTATO");
  EXPECT_EQ(avisos.textosAjustados.front().where, "cliente 1 (venda 1)");

  // Generating for JOAO, whose one client has no details row, must give no warnings: neither those
  // of other clients nor those of the previous call.
  estado.codVendedor = 6;
  CriarTabelasDoVendedor(6);
  const AvisosDaLista outro = GerarLista(bancos(), estado, horaInicio);
  EXPECT_TRUE(outro.textosAjustados.isEmpty());
  EXPECT_EQ(Linhas(lista, "SELECT numerocli FROM ListaLancamentos6"), QStringList{"3"});
}

// A loan whose product holds characters the connection cannot carry: that
// text alone loses them ('?'), told with its client and field; every client
// is copied and the list closes as usual.
TEST_F(GerarListaTest, ATextTheConnectionCannotCarryLosesOnlyItsCharacters) {
  for (int cliente = 1; cliente <= 3; ++cliente) {
    ClienteCompleto(cliente, "CLIENTE " + QString::number(cliente));
    Venda(cliente, cliente, estado.dataSaida, "MARIA");
  }
  // Only client 2 gets a loan, so the single warning and the single copied loan can come from
  // nowhere else. Clients 1 and 3 around it show that the copy goes on.
  ComodatoForaDoWin1252(2);

  const AvisosDaLista avisos = GerarLista(bancos(), estado, horaInicio);

  EXPECT_FALSE(avisos.falhaDadosClientes) << avisos.falhaDadosClientes.value_or("").toStdString();
  EXPECT_EQ(Lista("SELECT numerocli FROM CadClientesEnt5 ORDER BY numerocli"),
            S(QStringList{"1", "2", "3"}));
  EXPECT_EQ(Lista("SELECT numerocli, numlancamento, produto FROM CadClientesComod5"),
            S(QStringList{"2|1|?ÓD?"}));
  EXPECT_EQ(Status().left(2), "S|");
  ASSERT_EQ(avisos.textosAjustados.size(), 1);
  const TextAdjustment& ajuste = avisos.textosAjustados.front();
  // The warning names the table written to, and its position text gives both client and loan,
  // since a client can have several.
  EXPECT_EQ(ajuste.table, "CadClientesComod5");
  EXPECT_EQ(ajuste.column, "PRODUTO");
  EXPECT_EQ(ajuste.where, "cliente 2, comodato 1");
  EXPECT_TRUE(ajuste.replaced);
}

// A whole generated day: only the salesperson's sales of the date, every item
// the product settings allow, the clients that have a delivery row with all
// their loans; a second generation changes nothing.
TEST_F(GerarListaTest, AGeneratedDay) {
  // Sales of other dates and sales without a salesperson are mixed in so that both filters have
  // something to leave out.
  sampledata::OpcoesDiaVendas opcoes;
  opcoes.dataSaida = estado.dataSaida;
  opcoes.vendas = 60;
  opcoes.vendasOutrasDatas = 20;
  opcoes.primeiroCliente = 1000;
  opcoes.pctVendasSemVendedor = 10;
  const sampledata::DiaVendasGerado dia = sampledata::gerarDiaVendas(vendas, opcoes);
  estado.codVendedor = 2;
  CriarTabelasDoVendedor(2);
  Executar(lista,
           "INSERT INTO StatusLista (IDVENDEDOR, DATASAIDA, HORAINICIO, LISTAFINALIZADA) "
           "VALUES (2, :Par0, :Par1, 'N')",
           {estado.dataSaida, kInicio});

  QStringList vendasEsperadas;
  int itens = 0;
  // A set, so that a client with several sales counts once, as in the copied client table.
  QSet<int> clientesDasVendas;
  for (const sampledata::VendaGerada& venda : dia.vendasDoVendedor(2, estado.dataSaida)) {
    vendasEsperadas << QString::number(venda.numero);
    itens += venda.itensListados;
    clientesDasVendas << venda.cliente;
  }
  int clientes = 0, comodatos = 0;
  for (const sampledata::ClienteGerado& cliente : dia.clientes) {
    // Clients without a delivery row are skipped together with their loans, just as the generation
    // leaves them out.
    if (!cliente.entrega || !clientesDasVendas.contains(cliente.codigo)) continue;
    ++clientes;
    comodatos += cliente.comodatos;
  }
  // Without these two guards, a generated day with no clients or loans would let the counts below
  // pass by comparing zero with zero.
  ASSERT_GT(clientes, 0);
  ASSERT_GT(comodatos, 0);
  // Both lists hold numbers as text and are sorted as text, so "10" comes before "9" in each and
  // the comparison still holds.
  vendasEsperadas.sort();

  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    GerarLista(bancos(), estado, horaInicio);
    QStringList listadas = Linhas(lista, "SELECT numerovenda FROM ListaLancamentos2");
    listadas.sort();
    EXPECT_EQ(S(listadas), S(vendasEsperadas));
    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens2"), itens);
    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt2"), clientes);
    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesComod2"), comodatos);
    EXPECT_EQ(Valor(lista, "SELECT LISTAFINALIZADA FROM StatusLista WHERE IDVENDEDOR = 2"), "S");
    // Reopens the list so that the second pass has to close it again; otherwise its "S" could be
    // left over from the first.
    Executar(lista, "UPDATE StatusLista SET LISTAFINALIZADA = 'N'");
  }
}

}  // namespace
