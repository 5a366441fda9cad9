/*
 * Fills a sales database with made-up but plausible rows inside a single transaction and returns a
 * record of what was written, so that a caller can compare query results with it. gerarDiaVendas
 * opens the transaction and runs one Gerador, which writes salespeople, products, clients, sales
 * and invoices in that order. The order matters: sales pick from the products and salesperson
 * names already gathered in memory, and invoices are worked out from the sales stored per client.
 * Every random choice draws from one engine seeded by the options, so adding, removing or moving a
 * draw changes the rows generated after it.
 */
#include "sample_data/sales_generator.h"

#include "firebird_access/query.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace sampledata {

namespace {

// These lists are read through Sorteio::umDe, which decodes the bytes as UTF-8, so the accented
// text needs a UTF-8 build. Changing the length of a list changes the range of its draw, and so
// the data a given seed produces.
const std::array kPrenomes = {"José",     "Maria",  "João",  "Ana",    "Antônio", "Francisca",
                              "Carlos",   "Luíza",  "Paulo", "Márcia", "Sérgio",  "Conceição",
                              "Raimundo", "Cássia", "Luís",  "Fátima", "André",   "Irene"};
const std::array kSobrenomes = {"Silva",     "Santos",  "Oliveira",  "Souza",    "Pereira",
                                "Lima",      "Araújo",  "Gonçalves", "Ribeiro",  "Magalhães",
                                "Conceição", "Brandão", "Assunção",  "Nogueira", "Damásio"};
const std::array kNegocios = {"Mercearia",     "Padaria",     "Bar e Lanchonete", "Supermercado",
                              "Açougue",       "Empório",     "Restaurante",      "Mercadinho",
                              "Distribuidora", "Conveniência"};
const std::array kCidades = {"São Paulo", "Guarulhos", "Osasco", "Santo André",    "Mauá",
                             "Diadema",   "Barueri",   "Cotia",  "Taboão da Serra"};
const std::array kBairros = {"Centro",        "Vila Nova",        "Jardim América",
                             "São João",      "Bela Vista",       "Parque Industrial",
                             "Vila Operária", "Jardim das Flores"};
const std::array kRuas = {"Rua das Acácias",
                          "Avenida Brasil",
                          "Rua Sete de Setembro",
                          "Rua São Bento",
                          "Avenida Getúlio Vargas",
                          "Travessa da Paz",
                          "Rua Marechal Deodoro da Fonseca",
                          "Rua Tiradentes"};
const std::array kFormasPagto = {
    "Dinheiro",          "Boleto 28 dias",    "Boleto 28/56 dias", "PIX",
    "Cartão de crédito", "Cheque pré-datado", "Depósito em conta"};
// Each sentence ends with a space because observacoes() joins them without a separator.
const std::array kObservacoes = {
    "Entregar pela manhã, antes das 10h. ",
    "Portão lateral; tocar a campainha do depósito. ",
    "Cliente fecha para almoço das 12h às 14h. ",
    "Conferir a mercadoria com o gerente antes de descarregar. ",
    "Não aceita entrega aos sábados. ",
    "Estacionar na rua de trás, a rua da frente é estreita. ",
    "Receber o pagamento em dinheiro na entrega, sem troco acima de R$ 100,00. ",
};
const std::array kProdutos = {"Refrigerante Cola 2L fardo com 6 unidades",
                              "Água Mineral sem gás 500ml pacote com 12",
                              "Cerveja Pilsen lata 350ml caixa com 12 unidades",
                              "Suco de Laranja integral 1L",
                              "Açúcar refinado 1kg fardo com 10 pacotes",
                              "Café torrado e moído a vácuo 500g",
                              "Óleo de soja 900ml caixa com 20 unidades, embalagem econômica",
                              "Biscoito recheado chocolate 140g",
                              "Feijão carioca tipo 1 1kg",
                              "Arroz agulhinha tipo 1 5kg",
                              "Leite longa vida integral 1L caixa com 12 unidades",
                              "Detergente líquido neutro 500ml"};
const std::array kEquipamentos = {"Freezer horizontal 2 portas", "Visa-cooler vertical 1 porta",
                                  "Chopeira elétrica", "Expositor de bebidas",
                                  "Geladeira expositora"};
const std::array kMarcas = {"Metalfrio", "Fricon", "Gelopar", "Imbera", "Consul"};
const std::array kVoltagens = {"110V", "220V", "Bivolt"};
// Values written for hidden products. The lowercase "s" is among them, so a product counts as
// listed only with an exact uppercase "S" or with no settings row.
const std::array kAjustesOcultos = {"N", "s", ""};

class Sorteio {
 public:
  explicit Sorteio(std::uint32_t semente) : motor_(semente) {}

  // Both ends are included, and minimo must not exceed maximo: the standard distribution has no
  // defined result for an empty range. Callers that pass size - 1 therefore need a list that isn't
  // empty.
  int entre(int minimo, int maximo) {
    return std::uniform_int_distribution<int>(minimo, maximo)(motor_);
  }
  // The draw is 1 to 100, so 0 percent never succeeds and 100 percent always does. A draw is used
  // up even in those two cases.
  bool chance(int percentual) { return entre(1, 100) <= percentual; }
  template <typename Lista>
  QString umDe(const Lista& lista) {
    return QString::fromUtf8(lista[entre(0, int(lista.size()) - 1)]);
  }

 private:
  std::mt19937 motor_;
};

// One INSERT prepared once and run per row.
class Insercao {
 public:
  Insercao(db::Connection& conexao, const QString& sql) : query_(conexao) { query_.addSql(sql); }

  // Each setter returns the object, so a row reads as one chain ending in executar(). Indices
  // count from 0 and match :Par0, :Par1 and so on. The type of the argument picks the overload, so
  // the cast to double in gerarComodato is what sends a whole quantity through setDouble.
  Insercao& operator()(int indice, int valor) {
    query_.param(indice).setInt(valor);
    return *this;
  }
  Insercao& operator()(int indice, const QString& valor) {
    query_.param(indice).setText(valor);
    return *this;
  }
  Insercao& operator()(int indice, const char* valor) {
    return (*this)(indice, QString::fromUtf8(valor));
  }
  Insercao& operator()(int indice, const QDate& valor) {
    query_.param(indice).setDate(valor);
    return *this;
  }
  Insercao& operator()(int indice, double valor) {
    query_.param(indice).setDouble(valor);
    return *this;
  }
  // The statement is reused from row to row, so an optional column is set to null explicitly
  // instead of relying on what the previous row left in the parameter.
  Insercao& nulo(int indice) {
    query_.param(indice).setNull();
    return *this;
  }
  void executar() { query_.execute(); }

 private:
  db::Query query_;
};

// Amounts stay whole centavos in all sums and become a double only when bound to a column: 1999
// gives 19.99.
double centavos(int valor) {
  return valor / 100.0;
}

// A product kept in memory so that gerarVenda can copy it into items. listado stays true when no
// settings row is written for it.
struct Produto {
  QString grupo;
  QString codigo;
  QString descricao;
  int precoCentavos = 0;
  bool listado = true;
};

// Holds the statements and the running state of one generation. It is good for one run, because
// gerar() moves the collected result out at the end.
class Gerador {
 public:
  Gerador(db::Connection& conexao, const OpcoesDiaVendas& opcoes)
      : opcoes_(opcoes),
        sorteio_(opcoes.semente),
        vendedor_(conexao,
                  "INSERT INTO CadVendedoresNuviTerra (CodVendedor, Vendedor, VendedorBras, "
                  "ExibirExpedicao) VALUES (:Par0, :Par1, :Par2, :Par3)"),
        cliente_(conexao,
                 "INSERT INTO CadClientes (CodCliente, Nome, Fantasia, CPF_CNPJ, DataCadastro) "
                 "VALUES (:Par0, :Par1, :Par2, :Par3, :Par4)"),
        entrega_(conexao,
                 "INSERT INTO CadClientesEnt (CodCliente, UF, CEP, Endereco, Numero, Complemento, "
                 "Bairro, Cidade, CodMunicipio, DDD1, Fone1, DDD2, Fone2) VALUES (:Par0, :Par1, "
                 ":Par2, :Par3, :Par4, :Par5, :Par6, :Par7, :Par8, :Par9, :Par10, :Par11, :Par12)"),
        detalhes_(conexao,
                  "INSERT INTO CadClientesDetNuviTerra (CodCliente, Contato, Observacoes, "
                  "FormaPagto) VALUES (:Par0, :Par1, :Par2, :Par3)"),
        comodato_(conexao,
                  "INSERT INTO CadClientesComodNuviTerra (CodCliente, NumLancamento, Quantidade, "
                  "Produto, Marca, Voltagem, DataLancamento) VALUES (:Par0, :Par1, :Par2, :Par3, "
                  ":Par4, :Par5, :Par6)"),
        ajuste_(conexao,
                "INSERT INTO CadProdutosSomaEnt (CodGrupo, CodProduto, ExibirNoApp, SomaEntrega) "
                "VALUES (:Par0, :Par1, :Par2, :Par3)"),
        venda_(conexao,
               "INSERT INTO Vendas (NumeroVenda, NumeroCli, Nome, DataEmissao, DataSaida, "
               "Situacao, ValorTotal) VALUES (:Par0, :Par1, :Par2, :Par3, :Par4, :Par5, :Par6)"),
        vendaVendedor_(conexao,
                       "INSERT INTO VendasVendedor (NUMEROVENDA, VENDEDOR, CONTATO, CODEMPRESA) "
                       "VALUES (:Par0, :Par1, :Par2, :Par3)"),
        item_(conexao,
              "INSERT INTO VendasItens (NumeroVenda, NumeroLanc, Emissao, CodGrupo, CodProduto, "
              "Descricao, Quantidade, ValorUnitItem, ValorTotalItem) VALUES (:Par0, :Par1, :Par2, "
              ":Par3, :Par4, :Par5, :Par6, :Par7, :Par8)"),
        titulo_(conexao,
                "INSERT INTO ContasReceber (NumeroVenda, NumeroCli, NumeroFat, Emissao, "
                "VencimentoFat, ValorFat, ValorPagto, Pago, Historico) VALUES (:Par0, :Par1, "
                ":Par2, :Par3, :Par4, :Par5, :Par6, :Par7, :Par8)") {}

  DiaVendasGerado gerar() {
    gerarVendedores();
    gerarProdutos();
    gerarClientes();
    // Sales go round the salespeople in turn: with 4 of them, sales 0 to 5 get codes 1, 2, 3, 4,
    // 1, 2. qMax keeps the remainder from dividing by zero.
    for (int i = 0; i < opcoes_.vendas; ++i)
      gerarVenda(opcoes_.dataSaida, clienteDaVendaDoDia(i), 1 + i % qMax(1, opcoes_.vendedores));
    // These sales leave one to five days before the date and go to random clients and salespeople.
    // They run after the loop above, so their numbers follow those of the date's sales.
    for (int i = 0; i < opcoes_.vendasOutrasDatas; ++i)
      gerarVenda(opcoes_.dataSaida.addDays(-sorteio_.entre(1, 5)), clienteQualquer(),
                 sorteio_.entre(1, qMax(1, opcoes_.vendedores)));
    gerarTitulos();
    return std::move(gerado_);
  }

 private:
  int totalClientes() const { return opcoes_.clientes > 0 ? opcoes_.clientes : opcoes_.vendas; }

  // With no client count given, sale i belongs to client i, so each client has exactly one sale of
  // the date. With a count, clients are drawn at random, and some may get several sales or none.
  int clienteDaVendaDoDia(int i) {
    if (opcoes_.clientes > 0) return clienteQualquer();
    return opcoes_.primeiroCliente + i;
  }

  int clienteQualquer() { return opcoes_.primeiroCliente + sorteio_.entre(0, totalClientes() - 1); }

  void gerarVendedores() {
    for (int codigo = 1; codigo <= opcoes_.vendedores; ++codigo) {
      const QString nome = QStringLiteral("VENDEDOR %1").arg(codigo);
      vendedor_(0, codigo)(1, nome)(2, "False")(3, "S").executar();
      gerado_.vendedores.append(nome);
    }
  }

  void gerarProdutos() {
    for (int p = 0; p < opcoes_.produtos; ++p) {
      Produto produto;
      // Groups cycle through six values while codes keep rising, so no code repeats: p = 7 gives
      // group "02" and code "001007".
      produto.grupo = QStringLiteral("%1").arg(1 + p % 6, 2, 10, QLatin1Char('0'));
      produto.codigo = QStringLiteral("%1").arg(1000 + p, 6, 10, QLatin1Char('0'));
      produto.descricao = sorteio_.umDe(kProdutos);
      if (sorteio_.chance(30))
        produto.descricao += QStringLiteral(" - lote %1").arg(sorteio_.entre(1, 99));
      produto.precoCentavos = sorteio_.entre(150, 25000);
      // Only some products get a settings row, and only some of those are hidden. listado follows
      // the value written, which lets gerarVenda count listed items without reading the table
      // back.
      if (sorteio_.chance(opcoes_.pctProdutosComAjuste)) {
        const bool oculto = sorteio_.chance(opcoes_.pctAjustesOcultos);
        const QString exibir = oculto ? sorteio_.umDe(kAjustesOcultos) : QStringLiteral("S");
        ajuste_(0, produto.grupo)(1, produto.codigo)(2, exibir)(3, "S").executar();
        produto.listado = !oculto;
      }
      produtos_.append(produto);
    }
  }

  QString nomePessoa() { return sorteio_.umDe(kPrenomes) + " " + sorteio_.umDe(kSobrenomes); }

  // Every third client code gets the shape of a personal CPF and the others that of a company
  // CNPJ: code 3 gives 000.000.000-00, code 4 gives 00.000.000/0001-00, with random digits. The
  // last two digits are random too, not computed check digits.
  QString documento(int codigo) {
    if (codigo % 3 == 0)
      return QStringLiteral("%1.%2.%3-%4")
          .arg(sorteio_.entre(100, 999))
          .arg(sorteio_.entre(100, 999))
          .arg(sorteio_.entre(100, 999))
          .arg(sorteio_.entre(10, 99));
    return QStringLiteral("%1.%2.%3/0001-%4")
        .arg(sorteio_.entre(10, 99))
        .arg(sorteio_.entre(100, 999))
        .arg(sorteio_.entre(100, 999))
        .arg(sorteio_.entre(10, 99));
  }

  // Joins zero to seven sentences, possibly with repeats. Zero gives an empty text, and trimmed()
  // drops the space after the last sentence.
  QString observacoes() {
    QString texto;
    const int partes = sorteio_.entre(0, 7);
    for (int i = 0; i < partes; ++i) texto += sorteio_.umDe(kObservacoes);
    return texto.trimmed();
  }

  void gerarClientes() {
    for (int i = 0; i < totalClientes(); ++i) {
      ClienteGerado cliente;
      cliente.codigo = opcoes_.primeiroCliente + i;
      // The longest name the present lists can build has 29 characters, so the cut at 54 takes
      // effect only if longer entries are added.
      const QString nome = (nomePessoa() + " " + sorteio_.umDe(kSobrenomes)).left(54);
      // A blank trade name is written as three spaces, not as null or an empty text, so a reader
      // has to trim it to see that it is blank.
      const QString fantasia = sorteio_.chance(opcoes_.pctClientesFantasiaVazia)
                                   ? QStringLiteral("   ")
                                   : (sorteio_.umDe(kNegocios) + " " + sorteio_.umDe(kSobrenomes));
      cliente_(0, cliente.codigo)(1, nome)(2, fantasia)(3, documento(cliente.codigo))(
          4, opcoes_.dataSaida.addDays(-sorteio_.entre(30, 3000)))
          .executar();

      // Each optional row has its own draw, so clients show every mix of them. The flags in
      // ClienteGerado are set only where the row was written and must stay in step with the
      // inserts.
      if (sorteio_.chance(opcoes_.pctClientesComEntrega)) {
        gerarEntrega(cliente.codigo);
        cliente.entrega = true;
      }
      if (sorteio_.chance(opcoes_.pctClientesComDetalhes)) {
        detalhes_(0, cliente.codigo)(1, nomePessoa())(2, observacoes())(3,
                                                                        sorteio_.umDe(kFormasPagto))
            .executar();
        cliente.detalhes = true;
      }
      if (sorteio_.chance(opcoes_.pctClientesComComodato)) {
        for (int c = 0; c < opcoes_.comodatosPorCliente; ++c) gerarComodato(cliente.codigo);
        cliente.comodatos = opcoes_.comodatosPorCliente;
      }
      gerado_.clientes.append(cliente);
    }
  }

  void gerarEntrega(int codigo) {
    // The postal code is drawn with seven digits and padded to eight, so it starts with a zero:
    // 1234567 becomes "01234567".
    entrega_(0, codigo)(1, "SP")(
        2, QString::number(sorteio_.entre(1000000, 9999999)).rightJustified(8, QLatin1Char('0')))(
        3, sorteio_.umDe(kRuas))(4, QString::number(sorteio_.entre(1, 3999)));
    if (sorteio_.chance(40))
      entrega_(5, QStringLiteral("Loja %1").arg(sorteio_.entre(1, 20)));
    else
      entrega_.nulo(5);
    entrega_(6, sorteio_.umDe(kBairros))(7, sorteio_.umDe(kCidades))(8, 3550308)(9, "11")(
        10, QStringLiteral("9%1").arg(sorteio_.entre(10000000, 99999999)));
    // The second area code and phone are set or left null together, so there is no area code
    // without a number.
    if (sorteio_.chance(50))
      entrega_(11, "11")(12, QString::number(sorteio_.entre(20000000, 49999999)));
    else
      entrega_.nulo(11).nulo(12);
    entrega_.executar();
  }

  void gerarComodato(int codigo) {
    // The counter runs across all clients, so loan numbers don't restart at 1 for each client.
    ++ultimoComodato_;
    comodato_(0, codigo)(1, ultimoComodato_)(2, double(sorteio_.entre(1, 3)))(
        3, sorteio_.umDe(kEquipamentos))(4, sorteio_.umDe(kMarcas))(5, sorteio_.umDe(kVoltagens))(
        6, opcoes_.dataSaida.addDays(-sorteio_.entre(10, 900)))
        .executar();
  }

  // Writes the items first and the sale after them, because the total is known only once the items
  // are summed. A foreign key from VendasItens to Vendas would refuse this order.
  void gerarVenda(const QDate& dataSaida, int cliente, int vendedor) {
    VendaGerada venda;
    // The number comes from the count of sales so far, so each sale must be appended to
    // gerado_.vendas exactly once, at the end: with primeiraVenda 1000 the first two are 1000 and
    // 1001.
    venda.numero = opcoes_.primeiraVenda + int(gerado_.vendas.size());
    venda.cliente = cliente;
    venda.dataSaida = dataSaida;
    venda.itens = opcoes_.itensPorVenda;
    const QDate emissao = dataSaida.addDays(-sorteio_.entre(0, 3));

    int totalCentavos = 0;
    for (int lanc = 1; lanc <= venda.itens; ++lanc) {
      const Produto& produto = produtos_[sorteio_.entre(0, int(produtos_.size()) - 1)];
      // About one item in five has its quantity halved, which gives fractions such as 7 / 2 = 3.5.
      const double quantidade = sorteio_.entre(1, 40) / (sorteio_.chance(20) ? 2.0 : 1.0);
      // Each item is rounded to a whole centavo before it is added, so the sale total equals the
      // sum of its item totals: 3.5 at 333 centavos is 1165.5, stored as 1166. An item is at most
      // 1,000,000 centavos, so an int total has room for over 2,000 items.
      const int itemCentavos = int(std::lround(quantidade * produto.precoCentavos));
      item_(0, venda.numero)(1, lanc)(2, emissao)(3, produto.grupo)(4, produto.codigo)(
          5, produto.descricao)(6, quantidade)(7, centavos(produto.precoCentavos))(
          8, centavos(itemCentavos))
          .executar();
      totalCentavos += itemCentavos;
      if (produto.listado) ++venda.itensListados;
    }

    venda_(0, venda.numero)(1, cliente)(2, QStringLiteral("Cliente %1").arg(cliente))(3, emissao)(
        4, dataSaida)(5, "FATURADA")(6, centavos(totalCentavos))
        .executar();
    // A sale without a salesperson row keeps vendedor 0 in the result. Codes start at 1 and the
    // name list at 0, hence the index vendedor - 1.
    if (!sorteio_.chance(opcoes_.pctVendasSemVendedor)) {
      venda.vendedor = vendedor;
      vendaVendedor_(0, venda.numero)(1, gerado_.vendedores[vendedor - 1])(2, nomePessoa())(3, 1)
          .executar();
    }
    vendasDoCliente_[cliente].append({venda.numero, totalCentavos, emissao});
    gerado_.vendas.append(venda);
  }

  void gerarTitulos() {
    int fatura = 50000;
    // Walks the client list and not the hash, whose order Qt doesn't guarantee; a changing order
    // would shift the draws and invoice numbers. value() gives an empty list for a client without
    // sales, who gets no invoices.
    for (const ClienteGerado& cliente : gerado_.clientes) {
      const QList<VendaDoCliente>& vendas = vendasDoCliente_.value(cliente.codigo);
      if (vendas.isEmpty()) continue;
      for (int t = 0; t < opcoes_.titulosPorCliente; ++t) {
        const VendaDoCliente& venda = vendas[t % vendas.size()];
        // With 2 invoices and one sale of 10,000 centavos, both fall on that sale at 5,000 each.
        // With 2 invoices and three sales, the division gives 0, qMax makes it 1, and the first
        // two sales get one full invoice each.
        const int parcelas = qMax(1, opcoes_.titulosPorCliente / int(vendas.size()));
        const int valor = qMax(1, venda.totalCentavos / parcelas);
        const bool pago = sorteio_.chance(30);
        // An unpaid invoice has a one in five chance of a part payment of a third, so 5,000 may
        // show 1,666 paid while Pago stays "N".
        const int pagoCentavos = pago ? valor : (sorteio_.chance(20) ? valor / 3 : 0);
        // The invoice number rises across all clients while the suffix restarts for each:
        // "50001-1", "50002-2", then "50003-1". Due dates fall 28, 56 and so on days after issue.
        titulo_(0, venda.numero)(1, cliente.codigo)(
            2, QStringLiteral("%1-%2").arg(++fatura).arg(t + 1))(3, venda.emissao)(
            4, venda.emissao.addDays(28 * (t + 1)))(5, centavos(valor))(6, centavos(pagoCentavos))(
            7, pago ? "S" : "N")(8, "Venda a prazo")
            .executar();
      }
    }
  }

  struct VendaDoCliente {
    int numero = 0;
    int totalCentavos = 0;
    QDate emissao;
  };

  // Only a reference is kept, so the options must outlive the generator.
  const OpcoesDiaVendas& opcoes_;
  Sorteio sorteio_;
  Insercao vendedor_, cliente_, entrega_, detalhes_, comodato_, ajuste_, venda_, vendaVendedor_,
      item_, titulo_;
  QList<Produto> produtos_;
  QHash<int, QList<VendaDoCliente>> vendasDoCliente_;
  int ultimoComodato_ = 0;
  DiaVendasGerado gerado_;
};

}  // namespace

// escala multiplies only the sales. As clientes stays 0, the clients grow with them: escala 2
// gives 2,400 sales, 2,400 clients and 600 sales per salesperson.
OpcoesDiaVendas diaPesado(const QDate& dataSaida, int escala) {
  OpcoesDiaVendas opcoes;
  opcoes.dataSaida = dataSaida;
  opcoes.vendedores = 4;
  opcoes.vendas = 1200 * escala;
  opcoes.itensPorVenda = 8;
  opcoes.comodatosPorCliente = 2;
  opcoes.pctClientesComEntrega = 100;
  opcoes.pctClientesComDetalhes = 100;
  opcoes.pctClientesComComodato = 100;
  return opcoes;
}

// Keeps the order of generation. Code 0 returns the date's sales that have no salesperson row.
QList<VendaGerada> DiaVendasGerado::vendasDoVendedor(int codigo, const QDate& data) const {
  QList<VendaGerada> resultado;
  for (const VendaGerada& venda : vendas)
    if (venda.vendedor == codigo && venda.dataSaida == data) resultado.append(venda);
  return resultado;
}

DiaVendasGerado gerarDiaVendas(db::Connection& conexao, const OpcoesDiaVendas& opcoes) {
  conexao.startTransaction();
  try {
    // The Gerador is a temporary, so its statements are destroyed before the commit, and before
    // the rollback if it throws.
    DiaVendasGerado gerado = Gerador(conexao, opcoes).gerar();
    conexao.commit();
    return gerado;
  } catch (...) {
    // Undoes the partial rows, then passes the original exception on to the caller.
    conexao.rollback();
    throw;
  }
}

}  // namespace sampledata
