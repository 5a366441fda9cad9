#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "workflows/GerarLista.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <QSet>

namespace {

const QDate kQuinta{2024, 1, 4};

// One copied text column: where it comes from in the sales database, where it
// goes in the list, and the list column's width.
struct ColunaCopiada {
  const char* tabelaVendas;
  const char* colunaVendas;
  const char* tabelaLista;  // without the salesperson's code
  const char* colunaLista;
  const char* leitura;  // reads the list value back; :Par0 is the client or the sale
  int largura;
};

// Every text the generation copies, with the list column's width. The notes
// are cut to 240 by design and the descriptions to the 54 the items query
// declares; those cuts are the list's own rule, not an adjustment.
const ColunaCopiada kColunas[] = {
    {"CadClientesDetNuviTerra", "Contato", "ListaLancamentos", "CONTATO",
     "SELECT contato FROM ListaLancamentos7 WHERE numerocli = :Par0", 54},
    {"CadClientesDetNuviTerra", "Observacoes", "ListaLancamentos", "OBSERVACOES",
     "SELECT observacoes FROM ListaLancamentos7 WHERE numerocli = :Par0", 240},
    {"CadClientesDetNuviTerra", "FormaPagto", "ListaLancamentos", "FORMAPAGTO",
     "SELECT formapagto FROM ListaLancamentos7 WHERE numerocli = :Par0", 36},
    {"VendasItens", "CodGrupo", "ListaItens", "CODGRUPO",
     "SELECT codgrupo FROM ListaItens7 WHERE numerovenda = :Par0", 16},
    {"VendasItens", "CodProduto", "ListaItens", "CODPRODUTO",
     "SELECT codproduto FROM ListaItens7 WHERE numerovenda = :Par0", 30},
    {"VendasItens", "Descricao", "ListaItens", "DESCRICAO",
     "SELECT descricao FROM ListaItens7 WHERE numerovenda = :Par0", 54},
    {"CadClientes", "Fantasia", "CadClientesEnt", "NOME",
     "SELECT nome FROM CadClientesEnt7 WHERE numerocli = :Par0", 54},
    {"CadClientes", "CPF_CNPJ", "CadClientesEnt", "CPF_CNPJ",
     "SELECT cpf_cnpj FROM CadClientesEnt7 WHERE numerocli = :Par0", 18},
    {"CadClientesEnt", "UF", "CadClientesEnt", "UF",
     "SELECT uf FROM CadClientesEnt7 WHERE numerocli = :Par0", 2},
    {"CadClientesEnt", "CEP", "CadClientesEnt", "CEP",
     "SELECT cep FROM CadClientesEnt7 WHERE numerocli = :Par0", 8},
    {"CadClientesEnt", "Endereco", "CadClientesEnt", "ENDERECO",
     "SELECT endereco FROM CadClientesEnt7 WHERE numerocli = :Par0", 54},
    {"CadClientesEnt", "Numero", "CadClientesEnt", "NUMERO",
     "SELECT numero FROM CadClientesEnt7 WHERE numerocli = :Par0", 8},
    {"CadClientesEnt", "Complemento", "CadClientesEnt", "COMPLEMENTO",
     "SELECT complemento FROM CadClientesEnt7 WHERE numerocli = :Par0", 24},
    {"CadClientesEnt", "Bairro", "CadClientesEnt", "BAIRRO",
     "SELECT bairro FROM CadClientesEnt7 WHERE numerocli = :Par0", 24},
    {"CadClientesEnt", "Cidade", "CadClientesEnt", "CIDADE",
     "SELECT cidade FROM CadClientesEnt7 WHERE numerocli = :Par0", 24},
    {"CadClientesEnt", "DDD1", "CadClientesEnt", "DDD1",
     "SELECT ddd1 FROM CadClientesEnt7 WHERE numerocli = :Par0", 5},
    {"CadClientesEnt", "Fone1", "CadClientesEnt", "FONE1",
     "SELECT fone1 FROM CadClientesEnt7 WHERE numerocli = :Par0", 10},
    {"CadClientesEnt", "DDD2", "CadClientesEnt", "DDD2",
     "SELECT ddd2 FROM CadClientesEnt7 WHERE numerocli = :Par0", 5},
    {"CadClientesEnt", "Fone2", "CadClientesEnt", "FONE2",
     "SELECT fone2 FROM CadClientesEnt7 WHERE numerocli = :Par0", 10},
    {"CadClientesComodNuviTerra", "Produto", "CadClientesComod", "PRODUTO",
     "SELECT produto FROM CadClientesComod7 WHERE numerocli = :Par0", 54},
    {"CadClientesComodNuviTerra", "Marca", "CadClientesComod", "MARCA",
     "SELECT marca FROM CadClientesComod7 WHERE numerocli = :Par0", 24},
    {"CadClientesComodNuviTerra", "Voltagem", "CadClientesComod", "VOLTAGEM",
     "SELECT voltagem FROM CadClientesComod7 WHERE numerocli = :Par0", 8},
};

constexpr int kExcesso = 309;
constexpr int kClienteLongo = 1;
constexpr int kClienteComum = 2;
constexpr int kVendaLonga = 101;
constexpr int kVendaComum = 102;

// Salesperson 7 with two clients: one whose every copied text is longer than
// its list column, the other plain. The sales columns are widened so that
// the sales database can hold such texts, as the sales system's may.
class TextosAjustadosTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    Vendedor(7, "JOAO");
    CriarTabelasDoVendedor(7);
    // The item's product is looked up by its codes, which are the key there.
    Executar(vendas, "ALTER TABLE CadProdutosSomaEnt DROP CONSTRAINT PK_CadProdutosSomaEnt");
    for (const ColunaCopiada& c : kColunas) {
      Alargar(c.tabelaVendas, c.colunaVendas, c.largura);
      if (QString(c.tabelaVendas) == "VendasItens" && QString(c.colunaVendas) != "Descricao")
        Alargar("CadProdutosSomaEnt", c.colunaVendas, c.largura);
    }
    for (int cliente : {kClienteLongo, kClienteComum}) {
      Cliente(cliente, "CLIENTE");
      Executar(vendas,
               "INSERT INTO CadClientesDetNuviTerra (CodCliente, Contato) VALUES (:Par0, 'C')",
               {cliente});
      Executar(vendas,
               "INSERT INTO CadClientesComodNuviTerra (CodCliente, NumLancamento, Produto) "
               "VALUES (:Par0, 1, 'P')",
               {cliente});
    }
    Venda(kVendaLonga, kClienteLongo, kQuinta, "JOAO");
    Venda(kVendaComum, kClienteComum, kQuinta, "JOAO");
    ItemVenda(kVendaLonga, 1, "D", 1, 1, 1);
    ItemVenda(kVendaComum, 1, "D", 1, 1, 1);
  }

  // Wide enough for the texts below; the notes are 1000 wide already.
  void Alargar(const QString& tabela, const QString& coluna, int largura) {
    if (coluna == "Observacoes") return;
    Executar(vendas, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)")
                         .arg(tabela, coluna)
                         .arg(largura + kExcesso));
  }

  // Writes `texto` into the column for the long client or its sale.
  void Gravar(const ColunaCopiada& c, const QString& texto) {
    const bool daVenda = QString(c.tabelaVendas) == "VendasItens";
    Executar(vendas,
             QStringLiteral("UPDATE %1 SET %2 = :Par0 WHERE %3 = :Par1")
                 .arg(c.tabelaVendas, c.colunaVendas, daVenda ? "NumeroVenda" : "CodCliente"),
             {texto, daVenda ? kVendaLonga : kClienteLongo});
  }

  QString NaLista(const ColunaCopiada& c) {
    const bool daVenda = QString(c.tabelaLista) == "ListaItens";
    return Valor(lista, c.leitura, {daVenda ? kVendaLonga : kClienteLongo}).trimmed();
  }
};

// The list is complete: both clients are listed with all their rows, the long
// texts are cut to their columns, the sales database keeps them whole, and the
// notice names every column that was cut.
TEST_F(TextosAjustadosTest, TextsLongerThanTheirColumnsAreCutAndNamed) {
  for (const ColunaCopiada& c : kColunas)
    Gravar(c, QString(c.largura, 'A') + "BCDEFGHIJ" + QString(kExcesso - 9, 'Z'));

  const ListaPreparada preparada = PrepararListaVendedor(bancos(), estado, 7, "False");

  EXPECT_EQ(preparada.clientes.size(), 2);
  EXPECT_EQ(preparada.avisos.falhaDadosClientes.value_or(""), "");
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt7"), 2);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesComod7"), 2);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7"), 2);
  EXPECT_EQ(Valor(lista, "SELECT LISTAFINALIZADA FROM StatusLista"), "S");

  QSet<QString> avisadas;
  for (const TextAdjustment& a : preparada.avisos.textosAjustados) {
    EXPECT_TRUE(a.cut && !a.replaced) << a.column.toStdString();
    avisadas.insert(a.table + "." + a.column);
  }
  const QStringList linhas = describeAdjustments(preparada.avisos.textosAjustados);
  EXPECT_TRUE(linhas.contains("cliente 1, nome: cortado em 54 caracteres"))
      << linhas.join('\n').toStdString();
  EXPECT_TRUE(linhas.contains("venda 101, item 1, codgrupo: cortado em 16 caracteres"));
  for (const ColunaCopiada& c : kColunas) {
    SCOPED_TRACE(c.colunaLista);
    EXPECT_EQ(NaLista(c), QString(c.largura, 'A'));
    const bool regraDaLista =
        QString(c.colunaLista) == "OBSERVACOES" || QString(c.colunaLista) == "DESCRICAO";
    EXPECT_EQ(avisadas.contains(QString(c.tabelaLista) + "7." + c.colunaLista), !regraDaLista);
    EXPECT_EQ(Contar(vendas, QStringLiteral("SELECT MAX(CHAR_LENGTH(%2)) FROM %1")
                                 .arg(c.tabelaVendas, c.colunaVendas)),
              c.largura + kExcesso)
        << "the sales database keeps the whole text";
  }
}

}  // namespace

namespace {

// A sales column in a character set wider than the list's, holding a
// character the list cannot hold: the server cannot pass that client's loan
// through the connection's character set as it is. The loan is read as the
// bytes the table holds, its product loses only that character, and the
// notice names the client and the field; the other clients' data is copied.
TEST_F(TextosAjustadosTest, AClientWhoseTextCannotTravelKeepsEveryClientOnTheList) {
  ComodatoForaDoWin1252(kClienteLongo);
  Executar(vendas,
           "INSERT INTO CadClientesComodNuviTerra (CodCliente, NumLancamento, Produto) "
           "VALUES (:Par0, 1, 'GELADEIRA')",
           {kClienteComum});

  const ListaPreparada preparada = PrepararListaVendedor(bancos(), estado, 7, "False");

  EXPECT_EQ(preparada.clientes.size(), 2);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt7"), 2);
  EXPECT_EQ(Valor(lista, "SELECT TRIM(produto) FROM CadClientesComod7 WHERE numerocli = 2"),
            "GELADEIRA");
  EXPECT_EQ(Valor(lista, "SELECT TRIM(produto) FROM CadClientesComod7 WHERE numerocli = 1"),
            "?ÓD?");
  EXPECT_EQ(Valor(lista, "SELECT LISTAFINALIZADA FROM StatusLista"), "S");
  EXPECT_FALSE(preparada.avisos.falhaDadosClientes);
  const QStringList aviso = describeAdjustments(preparada.avisos.textosAjustados);
  EXPECT_TRUE(aviso.filter("cliente 1, comodato 1, produto").size() == 1)
      << aviso.join('\n').toStdString();
}

}  // namespace
