#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "support/test_name.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

namespace {

const QDate kQuarta{2024, 1, 3};
const QDate kQuinta{2024, 1, 4};

QStringList Textos(const QList<ItemCliente>& itens) {
  QStringList textos;
  for (const ItemCliente& item : itens) textos << item.texto;
  return textos;
}

QList<qint64> Vendas(const QList<ItemCliente>& itens) {
  QList<qint64> numeros;
  for (const ItemCliente& item : itens) numeros << item.numeroVenda;
  return numeros;
}

// Salesperson 7 (JOAO) with tables, two clients and two sales of the day; the
// salesperson 9 (PEDRO) sells to the same client on the same day and must not
// show up on JOAO's list, nor must JOAO's sale of another day.
class SelecaoVendedorTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(7, "JOAO");
    Vendedor(9, "PEDRO");
    Cliente(1, "ANA");
    Cliente(2, "BETO");
    CriarTabelasDoVendedor(7);
  }

  void VendasDoDia(const QDate& dia) {
    Venda(16777217, 1, dia, "JOAO");
    Venda(102, 2, dia, "JOAO");
    Venda(103, 2, dia, "PEDRO");
    Venda(104, 1, dia.addDays(1), "JOAO");
    ItemVenda(16777217, 1, "ARROZ", 2, 10, 20);
  }

  void Liberar(qint64 venda) {
    Executar(lista, "UPDATE ListaLancamentos7 SET liberado = 'S' WHERE numerovenda = :Par0",
             {venda});
  }

  QList<ItemCliente> Selecionar(int codigo = 7, const QString& bras = "False") {
    return PrepararListaVendedor(bancos(), estado, codigo, bras).clientes;
  }
};

TEST_F(SelecaoVendedorTest, ListsTheUnreleasedClientsOfTheDateAndClosesTheStatusRow) {
  VendasDoDia(kQuinta);

  const QList<ItemCliente> itens = Selecionar(7, "False");

  EXPECT_EQ(estado.codVendedor, 7);
  EXPECT_EQ(estado.vendedorBras, "False");
  ASSERT_EQ(itens.size(), 2);
  QStringList textos = Textos(itens);
  for (QString& t : textos) t = t.trimmed();
  EXPECT_EQ(textos, (QStringList{"1 - ANA", "2 - BETO"}));
  EXPECT_EQ(Vendas(itens), (QList<qint64>{16777217, 102}));

  // The list generation found the status row by the start time read back.
  EXPECT_EQ(Valor(lista,
                  "SELECT LISTAFINALIZADA FROM StatusLista WHERE IDVENDEDOR = 7 "
                  "AND DATASAIDA = :Par0 AND HORAINICIO = :Par1",
                  {kQuinta, relogio.agora}),
            "S");
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM StatusLista"), 1);

  // Selected again the same day: what was released stays off the list.
  Liberar(102);
  relogio.agora = relogio.agora.addSecs(60);
  EXPECT_EQ(Vendas(Selecionar()), (QList<qint64>{16777217}));
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM StatusLista"), 1);
}

TEST_F(SelecaoVendedorTest, NothingToServeGivesAnEmptyList) {
  EXPECT_TRUE(Selecionar().isEmpty()) << "no sales of the date";

  VendasDoDia(kQuinta);
  Selecionar();
  Liberar(16777217);
  Liberar(102);
  EXPECT_TRUE(Selecionar().isEmpty()) << "every entry released";
}

struct CasoQuarta {
  QDate hoje;
  QDate saida;
  bool reconstroi;
};

class ReconstrucaoSemanalTest : public SelecaoVendedorTest,
                                public ::testing::WithParamInterface<CasoQuarta> {};

// Only today's weekday by the clock decides the rebuild, and only the first
// selection of the salesperson and date rebuilds: the released entry comes
// back unreleased after a rebuild and stays released otherwise.
TEST_P(ReconstrucaoSemanalTest, OnlyTheFirstSelectionOfAWednesdayRebuilds) {
  const CasoQuarta caso = GetParam();
  relogio.hoje = caso.hoje;
  estado.dataSaida = caso.saida;
  Venda(16777217, 1, caso.saida, "JOAO");
  Executar(lista,
           "INSERT INTO ListaLancamentos7 (numerocli, numerovenda, datasaida, liberado) "
           "VALUES (1, 16777217, :Par0, 'S')",
           {caso.saida});

  EXPECT_EQ(Selecionar().size(), caso.reconstroi ? 1 : 0);

  Liberar(16777217);
  EXPECT_TRUE(Selecionar().isEmpty()) << "second selection of the day";
}

INSTANTIATE_TEST_SUITE_P(Dias, ReconstrucaoSemanalTest,
                         ::testing::Values(CasoQuarta{kQuarta, kQuarta, true},
                                           CasoQuarta{kQuinta, kQuarta, false},
                                           CasoQuarta{kQuarta, kQuinta, true}),
                         [](const ::testing::TestParamInfo<CasoQuarta>& info) {
                           return (DiaDaSemana(info.param.hoje) + "_saida_" +
                                   DiaDaSemana(info.param.saida))
                               .toStdString();
                         });

TEST_F(SelecaoVendedorTest, EntriesOfAnotherDateAreEmptiedFirst) {
  VendasDoDia(kQuinta);
  Executar(lista,
           "INSERT INTO ListaLancamentos7 (numerocli, numerovenda, datasaida, liberado) "
           "VALUES (2, 900, :Par0, 'S')",
           {kQuarta});
  Executar(lista, "INSERT INTO ListaItens7 (numerovenda, numerolanc) VALUES (900, 1)");
  Executar(lista, "INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (5, 'ZECA')");

  EXPECT_EQ(Selecionar().size(), 2);

  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE numerovenda = 900"), 0);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7 WHERE numerovenda = 900"), 0);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt7 WHERE numerocli = 5"), 1);
}

// A salesperson new to the database is listed on any day: the first selection
// creates the tables with everything an insert needs.
TEST_F(SelecaoVendedorTest, ASalespersonWithoutTablesIsListedOnATuesday) {
  relogio.hoje = {2024, 1, 2};
  estado.dataSaida = relogio.hoje;
  Vendedor(8, "MARIA");
  Venda(301, 1, estado.dataSaida, "MARIA");
  Venda(302, 2, estado.dataSaida, "MARIA");
  ItemVenda(301, 1, "ARROZ", 2, 10, 20);

  EXPECT_EQ(Vendas(Selecionar(8)), (QList<qint64>{301, 302}));

  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens8 WHERE id IS NOT NULL"), 1);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt8 WHERE id IS NOT NULL"), 2);
  EXPECT_EQ(Valor(lista, "SELECT LISTAFINALIZADA FROM StatusLista WHERE IDVENDEDOR = 8"), "S");
}

// Only the missing table is created; the others keep their rows, released
// entries included.
TEST_F(SelecaoVendedorTest, OnlyTheMissingTableIsCreatedAndTheOthersKeepTheirRows) {
  VendasDoDia(kQuinta);
  Selecionar();
  Liberar(102);
  Executar(lista, "INSERT INTO CadClientesComod7 (numerocli, produto) VALUES (5, 'FREEZER')");
  // The module's statements on the table would hold up its drop.
  modulos.lista->conexao.disconnect();
  Executar(lista, "DROP TABLE ListaItens7");
  modulos.lista->conexao.connect();

  relogio.agora = relogio.agora.addSecs(60);
  EXPECT_EQ(Vendas(Selecionar()), (QList<qint64>{16777217}));

  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7 WHERE id IS NOT NULL"), 1);
  EXPECT_EQ(Valor(lista, "SELECT liberado FROM ListaLancamentos7 WHERE numerovenda = 102"), "S");
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesComod7 WHERE numerocli = 5"), 1);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt7"), 2);
}

// On a Wednesday, when the tables would be rebuilt: a code that cannot name
// them is refused before anything is deleted or created.
TEST_F(SelecaoVendedorTest, CodeThatCannotNameTheTablesIsRefusedBeforeAnythingIsTouched) {
  relogio.hoje = kQuarta;
  estado.dataSaida = kQuarta;
  const QString objetos =
      "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS) || '/' || (SELECT COUNT(*) FROM "
      "RDB$GENERATORS) || '/' || (SELECT COUNT(*) FROM RDB$TRIGGERS) || '/' || (SELECT COUNT(*) "
      "FROM StatusLista) FROM RDB$DATABASE";
  const QString antes = Valor(lista, objetos);
  const struct {
    qint64 codigo;
    const char* mensagem;  // empty: accepted
  } casos[] = {
      {-5, "O código de vendedor -5 não pode ser usado"},
      {2147483647,
       "O código de vendedor 2147483647 não pode ser usado: com ele o nome "
       "gen_ListaLancamentos2147483647_id teria 33 caracteres, e o Firebird aceita no máximo 31."},
      {100000000, "gen_ListaLancamentos100000000_id teria 32 caracteres"},
      {99999999, ""},
      {0, ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.codigo);
    if (*caso.mensagem == '\0') {
      EXPECT_NO_THROW(VerificarCodigoVendedor(caso.codigo));
      continue;
    }
    try {
      Selecionar(static_cast<int>(caso.codigo));
      ADD_FAILURE() << "the code was accepted";
    } catch (const std::runtime_error& erro) {
      EXPECT_TRUE(QString::fromUtf8(erro.what()).contains(QString::fromUtf8(caso.mensagem)))
          << erro.what();
    }
    EXPECT_EQ(Valor(lista, objetos), antes);
  }
}

// With vendedorbras "True" no client data is copied, so no client row exists.
TEST_F(SelecaoVendedorTest, ClientWithoutClientRowIsListedAsADashOnly) {
  VendasDoDia(kQuinta);
  const QList<ItemCliente> itens = Selecionar(7, "True");
  EXPECT_EQ(Textos(itens), (QStringList{" - ", " - "}));
  EXPECT_EQ(Vendas(itens), (QList<qint64>{16777217, 102}));
}

// Each unreleased entry gets the first row the client table holds for its
// client, in the entries' order; an entry whose client has no row, or no
// number, is a dash.
TEST_F(SelecaoVendedorTest, EachEntryGetsTheFirstClientRowOfItsClient) {
  estado.codVendedor = 7;
  estado.dataSaida = kQuinta;
  for (const char* sql :
       {"INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (5, 'PRIMEIRA')",
        "INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (6, 'SEIS')",
        "INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (5, 'SEGUNDA')",
        "INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (NULL, 'SEM NUMERO')",
        "INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (8, NULL)"})
    Executar(lista, sql, {});
  const struct {
    int venda;
    const char* cliente;  // nullptr: NULL
    const char* liberado;
  } lancamentos[] = {{30, "6", "N"}, {31, "5", "N"},     {32, "9", "N"}, {33, nullptr, "N"},
                     {34, "5", "S"}, {35, "8", nullptr}, {36, "6", "N"}};
  for (const auto& l : lancamentos)
    Executar(lista,
             "INSERT INTO ListaLancamentos7 (numerovenda, numerocli, datasaida, liberado) "
             "VALUES (:Par0, :Par1, :Par2, :Par3)",
             {l.venda, l.cliente ? QVariant(QString(l.cliente)) : QVariant(),
              QDateTime(kQuinta, QTime(0, 0)), l.liberado ? QVariant(l.liberado) : QVariant()});

  const QList<ItemCliente> itens = ClientesAServir(bancos(), estado);

  EXPECT_EQ(Vendas(itens), (QList<qint64>{30, 31, 32, 33, 35, 36}));
  QStringList textos = Textos(itens);
  for (QString& t : textos) t = t.trimmed();
  EXPECT_EQ(textos, (QStringList{"6 - SEIS", "5 - PRIMEIRA", "-", "-", "8 -", "6 - SEIS"}));
}

// What the selection's first request finds to do before the list: nothing,
// a column of the open invoices missing, a table without its trigger,
// entries of another date. Whichever, the work is done and the list ends with
// one status row for the salesperson and date, closed.
struct CasoPreparacao {
  const char* nome;
  const char* antes;  // run on the list database before the selection
};

class PreparacaoDaListaTest : public SelecaoVendedorTest,
                              public ::testing::WithParamInterface<CasoPreparacao> {};

TEST_P(PreparacaoDaListaTest, EndsWithTheTablesWholeAndOneClosedStatusRow) {
  VendasDoDia(kQuinta);
  Executar(lista,
           "INSERT INTO StatusLista (IDVENDEDOR, DATASAIDA, HORAINICIO, LISTAFINALIZADA) "
           "VALUES (7, :Par0, '07:00', 'S')",
           {kQuinta});
  const QString antes = QString::fromUtf8(GetParam().antes);
  if (antes.contains(":Par0"))
    Executar(lista, antes, {kQuarta});
  else if (!antes.isEmpty())
    Executar(lista, antes);

  EXPECT_EQ(Vendas(Selecionar()), (QList<qint64>{16777217, 102}));

  EXPECT_EQ(Contar(lista,
                   "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                   "'PENDENCIASCLI7' AND TRIM(RDB$FIELD_NAME) IN ('FOTO', 'NUMEROFAT')"),
            2);
  EXPECT_EQ(
      Contar(lista, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'LISTAITENS7_BI'"),
      1);
  EXPECT_EQ(
      Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE datasaida <> :Par0", {kQuinta}),
      0);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7 WHERE id IS NULL"), 0);
  EXPECT_EQ(Valor(lista,
                  "SELECT LISTAFINALIZADA || '|' || HORAINICIO FROM StatusLista WHERE "
                  "IDVENDEDOR = 7 AND DATASAIDA = :Par0",
                  {kQuinta}),
            "S|" + relogio.agora.toString("HH:mm:ss.zzz") + "0");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PreparacaoDaListaTest,
    ::testing::Values(
        CasoPreparacao{"NothingToDo", "ALTER TABLE PendenciasCli7 ADD NumeroFat CHAR(24)"},
        // The tables as the weekly rebuild makes them.
        CasoPreparacao{"InvoiceNumberColumnMissing", ""},
        CasoPreparacao{"PhotoColumnMissing", "ALTER TABLE PendenciasCli7 DROP Foto"},
        CasoPreparacao{"ItemsTriggerMissing", "DROP TRIGGER ListaItens7_BI"},
        CasoPreparacao{"EntriesOfAnotherDate",
                       "INSERT INTO ListaLancamentos7 (numerocli, numerovenda, datasaida, "
                       "liberado) VALUES (2, 900, :Par0, 'S')"}),
    testsupport::NameFrom<&CasoPreparacao::nome>());

}  // namespace
