/*
 * Describes the tables kept for each salesperson in one static list, and derives from it the
 * creation statement, the columns to copy from the sales tables, the columns added later and the
 * names of generators and triggers. A change to a column entry therefore reaches creation, copy
 * and later additions together. Lookups by base name or column throw when nothing matches, while
 * the lookup of copied columns returns an empty list. The lists are built on first use and never
 * change afterwards, so the references and pointers handed out stay valid while the program runs.
 */
#include "db/TabelasVendedor.h"

#include <algorithm>
#include <stdexcept>

namespace {

using C = ColunaLista;

// The sales tables the copy reads.
const QString kVendas = QStringLiteral("Vendas");
const QString kDetalhes = QStringLiteral("CadClientesDetNuviTerra");
const QString kItens = QStringLiteral("VendasItens");
// The same text as the base of a salesperson's table, but here it names the sales table, which
// carries no salesperson code.
const QString kEnderecos = QStringLiteral("CadClientesEnt");
const QString kClientes = QStringLiteral("CadClientes");
const QString kComodatos = QStringLiteral("CadClientesComodNuviTerra");

}  // namespace

// The order of the columns is the order in which criarTabela writes them. A column without a
// source pair is one the copy lookup never returns, such as "liberado"; the id column is not
// listed because criarTabela adds it itself.
const QList<TabelaVendedor>& tabelasVendedor() {
  static const QList<TabelaVendedor> tabelas = {
      {kListaLancamentos,
       "ListaLancamentos_IDX1_",
       true,
       true,
       true,
       {
           {"numerocli", "INTEGER", {kVendas, "NumeroCli"}},
           {"numerovenda", "INTEGER", {kVendas, "NumeroVenda"}},
           {"datasaida", "DATE", {kVendas, "DataSaida"}},
           {"dataemissao", "DATE", {kVendas, "DataEmissao"}},
           {"contato", "CHAR(54)", {kDetalhes, "Contato"}},
           // Kept whole up to the column's width, without a notice.
           {"observacoes", "CHAR(240)", {kDetalhes, "Observacoes"}, C::SoNaCriacao, 240},
           {"formapagto", "CHAR(36)", {kDetalhes, "FormaPagto"}},
           {"liberado", "CHAR(1)"},  // "N" when copied, "S" from the loading completion
       }},
      {kListaItens,
       "ListaItens_IDX1_",
       true,
       true,
       true,
       {
           {"numerovenda", "INTEGER", {kItens, "NumeroVenda"}},
           {"numerolanc", "INTEGER", {kItens, "NumeroLanc"}},
           {"emissao", "DATE", {kItens, "Emissao"}},
           {"codgrupo", "CHAR(16)", {kItens, "CodGrupo"}},
           {"codproduto", "CHAR(30)", {kItens, "CodProduto"}},
           // The screens show 54 characters of a description.
           {"descricao", "CHAR(240)", {kItens, "Descricao"}, C::SoNaCriacao, 54},
           {"quantidade", "FLOAT", {kItens, "Quantidade"}},
           {"valorunititem", "FLOAT", {kItens, "ValorUnitItem"}},
           {"valortotalitem", "FLOAT", {kItens, "ValorTotalItem"}},
           {"excluido", "CHAR(1)"},  // the drivers' programs'
       }},
      {kCadClientesEnt,
       "CadClientesEnt_IDX1_",
       false,
       false,
       true,
       {
           {"numerocli", "INTEGER", {kEnderecos, "CodCliente"}},
           // The trade name, or the name when the client has none.
           {"nome", "CHAR(54)", {kClientes, "Nome"}},
           {"cpf_cnpj", "CHAR(18)", {kClientes, "CPF_CNPJ"}},
           {"uf", "CHAR(2)", {kEnderecos, "UF"}},
           {"cep", "CHAR(8)", {kEnderecos, "CEP"}},
           {"endereco", "CHAR(54)", {kEnderecos, "Endereco"}},
           {"numero", "CHAR(8)", {kEnderecos, "Numero"}},
           {"complemento", "CHAR(24)", {kEnderecos, "Complemento"}},
           {"bairro", "CHAR(24)", {kEnderecos, "Bairro"}},
           {"cidade", "CHAR(24)", {kEnderecos, "Cidade"}},
           {"codmunicipio", "INTEGER"},
           {"ddd1", "CHAR(5)", {kEnderecos, "DDD1"}},
           {"fone1", "CHAR(10)", {kEnderecos, "Fone1"}},
           {"ramal1", "CHAR(5)"},
           {"ddd2", "CHAR(5)", {kEnderecos, "DDD2"}},
           {"fone2", "CHAR(10)", {kEnderecos, "Fone2"}},
           {"ramal2", "CHAR(5)"},
           {"dddfax", "CHAR(5)"},
           {"fax", "CHAR(10)"},
           {"ramalfax", "CHAR(5)"},
       }},
      {kCadClientesComod,
       "CadClientesComod_IDX1_",
       false,
       false,
       true,
       {
           {"numerocli", "INTEGER", {kComodatos, "CodCliente"}},
           {"numlancamento", "INTEGER", {kComodatos, "NumLancamento"}},
           {"quantidade", "FLOAT", {kComodatos, "Quantidade"}},
           {"produto", "CHAR(54)", {kComodatos, "Produto"}},
           {"marca", "CHAR(24)", {kComodatos, "Marca"}},
           {"voltagem", "CHAR(8)", {kComodatos, "Voltagem"}},
       }},
      // Written by the loading completion from the open-invoices procedure
      // (CarregamentoCompleto.cpp), not by the copy.
      {kPendenciasCli,
       "PendeciasCli_IDX1_",
       true,
       true,
       false,
       {
           {"NumeroVenda", "INTEGER"},
           {"NumeroCli", "INTEGER"},
           {"DataEmissao", "DATE"},
           {"QtdeItens", "FLOAT"},
           {"ValorFat", "FLOAT"},
           {"ValorPagto", "FLOAT"},
           {"Saldo", "FLOAT"},
           {"Foto", "BLOB SUB_TYPE BINARY", {}, C::NaCriacaoEAcrescida},  // the drivers'
           {"NumeroFat", "CHAR(24)", {}, C::SoAcrescida},
       }},
  };
  return tabelas;
}

// The base must match exactly, case included, and without the salesperson code: "ListaItens" is
// found, "ListaItens7" throws. An unknown base is a programming error, hence logic_error.
const TabelaVendedor& tabelaVendedor(const QString& base) {
  const QList<TabelaVendedor>& tabelas = tabelasVendedor();
  const auto achada = std::find_if(tabelas.begin(), tabelas.end(),
                                   [&base](const TabelaVendedor& t) { return t.base == base; });
  if (achada == tabelas.end()) throw std::logic_error("no salesperson table " + base.toStdString());
  return *achada;
}

// Keeps the declared order. For ListaLancamentos and "vendas" it gives numerocli, numerovenda,
// datasaida and dataemissao. An empty name would match the columns that have no source, which is
// why colunasCopiadas skips those before calling it.
QList<ColunaLista> TabelaVendedor::copiadasDe(const QString& tabelaVendas) const {
  QList<ColunaLista> copiadas;
  for (const ColunaLista& c : colunas) {
    if (c.origem.tabela.compare(tabelaVendas, Qt::CaseInsensitive) == 0) copiadas << c;
  }
  return copiadas;
}

// The sales table may be written in any case, the base may not. A pair that copies nothing gives
// the shared empty list, so the caller gets a valid reference either way.
const QList<ColunaLista>& colunasCopiadas(const QString& base, const QString& tabelaVendas) {
  // Made once, whole, before any copy asks: the copy asks per row.
  static const QHash<QString, QList<ColunaLista>> porTabela = [] {
    QHash<QString, QList<ColunaLista>> todas;
    for (const TabelaVendedor& t : tabelasVendedor()) {
      for (const ColunaLista& c : t.colunas) {
        if (c.origem.tabela.isEmpty()) continue;
        // One key for each pair of tables: CadClientesEnt yields "CadClientesEnt|CADCLIENTES",
        // with nome and cpf_cnpj, and "CadClientesEnt|CADCLIENTESENT" for the address columns.
        const QString chave = t.base + QLatin1Char('|') + c.origem.tabela.toUpper();
        // The first column of a pair brings in the whole list for it, so the later columns of the
        // same pair have nothing to add.
        if (!todas.contains(chave)) todas.insert(chave, t.copiadasDe(c.origem.tabela));
      }
    }
    return todas;
  }();
  static const QList<ColunaLista> nenhuma;
  const auto achadas = porTabela.constFind(base + QLatin1Char('|') + tabelaVendas.toUpper());
  return achadas == porTabela.constEnd() ? nenhuma : *achadas;
}

// Ignores case because the list itself mixes "numerovenda" and "NumeroVenda".
const ColunaLista& TabelaVendedor::coluna(const QString& nome) const {
  const auto achada = std::find_if(colunas.begin(), colunas.end(), [&nome](const ColunaLista& c) {
    return c.nome.compare(nome, Qt::CaseInsensitive) == 0;
  });
  if (achada == colunas.end())
    throw std::logic_error("no column " + nome.toStdString() + " in " + base.toStdString());
  return *achada;
}

// Returns the statement in pieces, to be joined in order: "CREATE TABLE ListaItens7 ", "(id
// INTEGER PRIMARY KEY", ",numerovenda INTEGER" and so on, then ");". The name goes in unquoted, so
// Firebird stores it in upper case.
QStringList criarTabela(const TabelaVendedor& tabela, const QString& nome) {
  QStringList linhas = {"CREATE TABLE " + nome + " ", "(id INTEGER PRIMARY KEY"};
  for (const ColunaLista& c : tabela.colunas) {
    // The comma can lead each column because the id column always comes before it. Columns not
    // meant for creation are left out here.
    if (c.naCriacao()) linhas << "," + c.nome + " " + c.tipo;
  }
  linhas << ");";
  return linhas;
}

// Counts over all the tables, not for one of them.
int quantidadeDeColunasAcrescidas() {
  int quantas = 0;
  for (const TabelaVendedor& t : tabelasVendedor())
    quantas += static_cast<int>(std::count_if(t.colunas.begin(), t.colunas.end(),
                                              [](const ColunaLista& c) { return c.acrescida(); }));
  return quantas;
}

// Does not check the code: -1 would give "ListaItens-1", which is no plain Firebird name.
// VerificarCodigoVendedor is what refuses such codes.
QString TabelaDoVendedor(const QString& base, qint64 vendedor) {
  return base + QString::number(vendedor);
}

// Takes the full table name, code included: "ListaItens7" gives "gen_ListaItens7_id". The seven
// added characters count towards Firebird's limit on name length.
QString nomeDoGerador(const QString& tabela) {
  return "gen_" + tabela + "_id";
}

QString nomeDoGatilho(const QString& tabela) {
  return tabela + "_BI";
}

// The pointers lead into the static list, so the caller must not delete them.
QList<const TabelaVendedor*> tabelasComAcrescimos() {
  QList<const TabelaVendedor*> tabelas;
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    if (std::any_of(tabela.colunas.begin(), tabela.colunas.end(),
                    [](const ColunaLista& c) { return c.acrescida(); }))
      tabelas << &tabela;
  }
  return tabelas;
}

// Compares whole names, not parts of them, and ignores case because Firebird reports unquoted
// names in upper case.
bool contemNome(const QStringList& nomes, const QString& nome) {
  return nomes.contains(nome, Qt::CaseInsensitive);
}

// Records one found object under its table. For "T" and "B", nome is used directly as the key, so
// it must be the table's name in upper case to share an entry with the generator. Other types are
// ignored.
void AnotarObjeto(QHash<QString, ObjetosDaTabela>& objetos, const QString& tipo,
                  const QString& nome, qint64 vendedor) {
  if (tipo == "T") objetos[nome].tabela = true;
  if (tipo == "B") objetos[nome].gatilho = true;
  if (tipo != "G") return;
  // A generator comes under its own name, so its table is found by building each candidate: for
  // salesperson 7, "GEN_LISTAITENS7_ID" marks the entry "LISTAITENS7". A generator of another
  // salesperson matches none and is dropped.
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    const QString dela = TabelaDoVendedor(tabela.base, vendedor);
    // This creates the entry when the table has not been seen, so a key alone does not show that
    // the table exists; its tabela flag does.
    if (nomeDoGerador(dela).compare(nome, Qt::CaseInsensitive) == 0)
      objetos[dela.toUpper()].gerador = true;
  }
}
