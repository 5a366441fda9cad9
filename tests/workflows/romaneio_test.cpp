/*
 * Checks how Quantidade adds and prints, and the sheet that MontarRomaneio builds from a
 * salesperson's list. SetUp writes a small fixed set of entries, clients, items and loans, and the
 * main test follows those rows into clients, their sales, and the products to load with their
 * totals. The expected numbers depend on those rows, so a change in SetUp means working the totals
 * out again. The client order is also compared with ClientesAServir, which reads the same tables
 * through the same estado.
 */
#include "workflows/Romaneio.h"
#include "core/EstadoTrabalho.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

namespace {

// A sum of quantities reads as the sum of the decimals the list shows for
// them, not of their binary values.
TEST(Quantidade, SumsReadAsTheDecimalsShown) {
  struct Caso {
    std::vector<float> parcelas;
    const char* texto;
  };
  // 0.1f widened to double is about 0.1000000015, so adding the raw values would show stray
  // digits. The large sum also fixes that no thousands separator and no exponent appear, and the
  // last case that a sum cancelling out reads 0.
  const Caso casos[] = {
      {{}, "0"},
      {{0.1f}, "0,1"},
      {{0.1f, 0.2f}, "0,3"},
      {{0.1f, 0.1f, 0.1f}, "0,3"},
      {{1.5f, 0.25f, 0.1f}, "1,85"},
      {{2.675f}, "2,675"},
      {{1234567.0f, 1.0f}, "1234568"},
      {{-1.5f, 1.5f}, "0"},
  };
  const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
  for (const Caso& c : casos) {
    Quantidade soma;
    for (float p : c.parcelas) soma += Quantidade(p);
    EXPECT_EQ(soma.texto(brasil), c.texto) << c.parcelas.size();
  }
  // A null quantity reads as blank, unlike the empty sum above, which reads 0. Adding a value to
  // it gives that value, so one null does not blank a total.
  Quantidade nula = Quantidade::Nula();
  EXPECT_EQ(nula.texto(brasil), "");
  nula += Quantidade(2.5f);
  EXPECT_EQ(nula.texto(brasil), "2,5");
  EXPECT_EQ(Quantidade(1.5f).texto(QLocale::c()), "1.5");
}

// Salesperson 7's list of the day, written straight into his tables: one
// client with two sales, one without client data, one released entry, one
// of another date and one whose released flag is empty.
class RomaneioTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    CriarTabelasDoVendedor(7);
    estado.codVendedor = 7;
    const QDate hoje = relogio.hoje;
    // Client 20's sales 501 and 503 have another client's sale between them, so grouping by client
    // cannot rely on neighbouring entries.
    Lancamento(501, 20, hoje, "N");
    Lancamento(502, 21, hoje, "N");
    Lancamento(503, 20, hoje, "N");
    Lancamento(504, 22, hoje, "S");
    Lancamento(505, 23, hoje.addDays(1), "N");
    // An empty flag counts as not released: client 24 is expected on the sheet.
    Lancamento(506, 24, hoje, QVariant());
    // Client 21 of sale 502 gets no row here or below, which makes it the client without data.
    Executar(lista,
             "INSERT INTO CadClientesEnt7 (numerocli, nome, endereco, numero, complemento, "
             "bairro, cidade, uf, ddd1, fone1, ramal1) VALUES (20, 'JOSÉ DA CONCEIÇÃO', "
             "'RUA SÃO JOÃO', '12', 'APTO 3', 'CENTRO', 'SÃO PAULO', 'SP', '11', '55551234', '')");
    ClienteSimples(22, "RITA");
    ClienteSimples(23, "OTÁVIO");
    ClienteSimples(24, "LÚCIA");
    Item(501, "P1", "AÇÚCAR CRISTAL 5KG", 1.5, 10.25, 15.375);
    Item(501, "P2", "ÁGUA MINERAL", 2, 3.3, 6.6);
    Item(502, "P1", "AÇÚCAR CRISTAL 5KG", 0.25, 10, 2.5);
    Item(503, "P1", "AÇÚCAR CRISTAL 5KG", 0.1, 10, 1);
    // The quantities of 100 in sales 504 and 505 make a leak obvious: if the released entry or the
    // one of another date were counted, the totals would jump by 100.
    Item(504, "P1", "AÇÚCAR CRISTAL 5KG", 100, 1, 100);
    Item(505, "P2", "ÁGUA MINERAL", 100, 1, 100);
    // The text ends in a blank, which the expected length below leaves out.
    Item(506, "P3", "BISCOITO " + QString("MUITO LONGO ").repeated(19), 3, 1, 3);
    // Same code as the sugar above but another description, so the two must not be added together.
    Item(506, "P1", "AÇÚCAR REFINADO", 0.5, 1, 0.5);
    Executar(lista,
             "INSERT INTO CadClientesComod7 (numerocli, numlancamento, quantidade, produto, "
             "marca) VALUES (20, 1, 1, 'GELADEIRA EXPOSITORA', 'BRASTEMP')");
    Executar(lista,
             "INSERT INTO CadClientesComod7 (numerocli, numlancamento, quantidade, produto, "
             "marca) VALUES (22, 1, 1, 'FREEZER', 'METALFRIO')");
  }

  void Lancamento(int venda, int cliente, const QDate& saida, const QVariant& liberado) {
    Executar(lista,
             "INSERT INTO ListaLancamentos7 (numerovenda, numerocli, datasaida, liberado) "
             "VALUES (:Par0, :Par1, :Par2, :Par3)",
             {venda, cliente, saida, liberado});
  }

  void ClienteSimples(int numero, const QString& nome) {
    Executar(lista, "INSERT INTO CadClientesEnt7 (numerocli, nome) VALUES (:Par0, :Par1)",
             {numero, nome});
  }

  void Item(int venda, const QString& codigo, const QString& descricao, double quantidade,
            double unitario, double total) {
    Executar(lista,
             "INSERT INTO ListaItens7 (numerovenda, codproduto, descricao, quantidade, "
             "valorunititem, valortotalitem) VALUES (:Par0, :Par1, :Par2, :Par3, :Par4, :Par5)",
             {venda, codigo, descricao, quantidade, unitario, total});
  }
};

TEST_F(RomaneioTest, UnreleasedEntriesOfTheDateByClientInTheClientsListsOrder) {
  const Romaneio r = MontarRomaneio(bancos(), estado, "JOAO");

  EXPECT_EQ(r.codVendedor, 7);
  EXPECT_EQ(r.nomeVendedor, "JOAO");
  EXPECT_EQ(r.dataSaida, relogio.hoje);
  EXPECT_EQ(r.emitidoEm, QDateTime(relogio.hoje, relogio.agora));

  // The clients list shows the same clients, in the same order.
  QStringList daLista;
  // The clients list has one item per sale, so client 20 comes up twice and is kept once. Clients
  // without data all read as a dash and would merge here, so the comparison holds only while the
  // fixture has one of them.
  for (const ItemCliente& item : ClientesAServir(bancos(), estado))
    if (!daLista.contains(item.texto.trimmed())) daLista << item.texto.trimmed();
  QStringList doRomaneio;
  for (const ClienteRomaneio& c : r.clientes) doRomaneio << c.texto.trimmed();
  EXPECT_EQ(doRomaneio, daLista);
  ASSERT_EQ(doRomaneio, (QStringList{"20 - JOSÉ DA CONCEIÇÃO", "-", "24 - LÚCIA"}));
  EXPECT_EQ(r.clientes[1].texto, " - ");
  // Sales 501, 502, 503 and 506; 504 is released and 505 is of another date.
  EXPECT_EQ(r.quantidadeVendas(), 4);

  const ClienteRomaneio& jose = r.clientes[0];
  EXPECT_FALSE(jose.semDados);
  EXPECT_EQ(
      QStringList({jose.endereco, jose.numeroEndereco, jose.complemento, jose.bairro, jose.cidade,
                   jose.uf, jose.telefone}),
      QStringList({"RUA SÃO JOÃO", "12", "APTO 3", "CENTRO", "SÃO PAULO", "SP", "(11) 55551234"}));
  ASSERT_EQ(jose.vendas.size(), 2);
  EXPECT_EQ(jose.vendas[0].numeroVenda, 501);
  EXPECT_EQ(jose.vendas[1].numeroVenda, 503);
  ASSERT_EQ(jose.vendas[0].itens.size(), 2);
  // Amounts are whole cents: 10.25 becomes 1025, and 15.375 becomes 1538.
  EXPECT_EQ(jose.vendas[0].itens[0].unitario, 1025);
  EXPECT_EQ(jose.vendas[0].itens[0].valor, 1538) << "a half cent goes up";
  EXPECT_EQ(jose.vendas[0].total, 1538 + 660);
  ASSERT_EQ(jose.comodatos.size(), 1);
  EXPECT_EQ(jose.comodatos[0].produto, "GELADEIRA EXPOSITORA");
  EXPECT_EQ(jose.comodatos[0].marca, "BRASTEMP");

  const ClienteRomaneio& semDados = r.clientes[1];
  EXPECT_TRUE(semDados.semDados);
  // The number comes from the entry, since there is no client row to take it from.
  EXPECT_EQ(semDados.numero, 21);
  EXPECT_EQ(semDados.vendas[0].numeroVenda, 502);

  ASSERT_EQ(r.clientes[2].vendas[0].itens.size(), 2);
  // 9 for "BISCOITO ", 19 times 12 for "MUITO LONGO ", less the last blank: 236 characters.
  EXPECT_EQ(r.clientes[2].vendas[0].itens[0].descricao.size(), 9 + 12 * 19 - 1)
      << "the whole description, without the blanks that fill the column";

  // By description; each product added up over the listed sales only.
  QStringList produtos;
  for (const ProdutoParaCarregar& p : r.produtos) produtos << p.codigo + " " + p.total.texto();
  // P1 is 1.5 + 0.25 + 0.1 from sales 501, 502 and 503. The order follows the descriptions, with
  // ÁGUA before BISCOITO; comparing plain character codes would put the accented letter last.
  EXPECT_EQ(produtos, (QStringList{"P1 1,85", "P1 0,5", "P2 2", "P3 3"}))
      << "a code with two descriptions is two lines";
  // 1.85 + 0.5 + 2 + 3, across different products.
  EXPECT_EQ(r.totalUnidades.texto(), "7,35");
}

TEST_F(RomaneioTest, AListWithoutEntriesGivesAnEmptySheet) {
  // The fixture's entries are of today and tomorrow, so this date matches none of them.
  estado.dataSaida = relogio.hoje.addDays(-3);
  const Romaneio r = MontarRomaneio(bancos(), estado, "JOAO");
  EXPECT_TRUE(r.clientes.isEmpty());
  EXPECT_TRUE(r.produtos.isEmpty());
  // The total of no products is zero, not the null quantity that would print as blank.
  EXPECT_EQ(r.totalUnidades.texto(), "0");
}

}  // namespace
