/*
 * Reads the sales database for the list generation and returns rows as SalesRow, either in a list
 * or keyed by client. Each read first gathers its columns in a Colunas, from the copy definitions
 * in tabelaVendedor, so a column added there also enters the SELECT. The sales of the date come
 * from a plain query; the other reads hand readPerNumber a FOR SELECT body in which :numero_lido
 * is the client or sale number and SUSPEND emits a row. Outputs, SELECT and INTO are matched by
 * position, so they have to grow together.
 */
#include "workflows/LeiturasVendas.h"

#include "db/TabelasVendedor.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "workflows/statements.h"

#include <QDateTime>

namespace {

// The outputs of a read, and how its SELECT and INTO name them.
struct Colunas {
  QList<PerNumberRead::Output> saidas;
  QStringList selecao;
  QStringList destinos;

  // A column already asked for is skipped whatever its letter case, since each name is also the
  // INTO variable and can stand there once. The first request wins: when two joined tables share a
  // column, the table added first supplies it.
  void ler(const QString& tabela, const QString& coluna, const QString& alias = {}) {
    for (const PerNumberRead::Output& o : saidas) {
      if (o.column.compare(coluna, Qt::CaseInsensitive) == 0) return;
    }
    saidas.append({tabela, coluna});
    selecao << (alias.isEmpty() ? coluna : alias + "." + coluna);
    destinos << ":" + coluna;
  }
  // The columns `base` copies from the sales table `tabela`.
  void copiadas(const QString& base, const QString& tabela, const QString& alias = {}) {
    for (const ColunaLista& c : tabelaVendedor(base).copiadasDe(tabela))
      ler(tabela, c.origem.coluna, alias);
  }
  QString select() const { return selecao.join(", "); }
  QString into() const { return destinos.join(", "); }
};

// Rows must carry CodCliente. A later row for the same client replaces the earlier one, so this
// suits only reads that give one row per client.
QHash<int, SalesRow> PorCliente(const QList<SalesRow>& linhas) {
  QHash<int, SalesRow> porCliente;
  for (const SalesRow& linha : linhas) porCliente.insert(linha.number("CodCliente"), linha);
  return porCliente;
}

}  // namespace

// The same equality on the name as a query per sale, in one request.
QList<SalesRow> VendasDoVendedor(db::Connection& conexao, const QDate& dataSaida,
                                 qint64 codigoVendedor) {
  db::Query vendas(conexao);
  Colunas colunas;
  colunas.copiadas(kListaLancamentos, "Vendas", "v");
  // EXISTS keeps a sale single even when several vendasvendedor rows match it, where a join would
  // repeat it. COALESCE turns a missing salesperson into '', because an equality with NULL would
  // match nothing.
  prepareStatement(
      vendas,
      {"SELECT " + colunas.select() + " FROM vendas v",
       "WHERE v.datasaida = :Par0 AND EXISTS (SELECT 1 FROM vendasvendedor vv",
       "WHERE vv.numerovenda = v.numerovenda AND vv.vendedor = CAST(COALESCE(",
       "(SELECT FIRST 1 c.Vendedor FROM cadvendedoresnuviterra c",
       "WHERE c.codvendedor = :Par1), '') AS TYPE OF COLUMN vendasvendedor.vendedor))"},
      {QDateTime(dataSaida, QTime(0, 0)), codigoVendedor});
  // Plain column names, without the "v." alias used in the SELECT, are what the rows are read and
  // later looked up by.
  QStringList nomes;
  for (const PerNumberRead::Output& o : colunas.saidas) nomes << o.column;
  vendas.open();
  QList<SalesRow> linhas;
  for (; !vendas.eof(); vendas.next()) linhas.append(salesRowOf(vendas, nomes));
  return linhas;
}

QHash<int, SalesRow> DetalhesDosClientes(db::Connection& conexao, const QList<int>& clientes) {
  db::Query vendas(conexao);
  const QString tabela = QStringLiteral("CadClientesDetNuviTerra");
  Colunas colunas;
  // Asked for explicitly because PorCliente keys on it; if the copied columns name it too, ler
  // drops the repeat.
  colunas.ler(tabela, "CodCliente");
  colunas.copiadas(kListaLancamentos, tabela);
  // FIRST 1 gives at most one row per client, and a client without details is simply absent from
  // the hash.
  const PerNumberRead detalhes{colunas.saidas, "FOR SELECT FIRST 1 " + colunas.select() + " FROM " +
                                                   tabela +
                                                   " WHERE CodCliente = :numero_lido INTO " +
                                                   colunas.into() + " DO SUSPEND;"};
  const QHash<int, SalesRow> porCliente = PorCliente(readPerNumber(vendas, detalhes, clientes));
  return porCliente;
}

// The display flag is the row the server's own equality finds for the line's
// group and product given as texts, as a query per line would find it (a
// case- or accent-insensitive collation, a numeric code column).
QList<SalesRow> ItensDasVendas(db::Connection& conexao, const QList<int>& numerosVenda) {
  db::Query vendas(conexao);
  const QString tabela = QStringLiteral("VendasItens");
  Colunas colunas;
  colunas.copiadas(kListaItens, tabela);
  // The two extra outputs go into a copy, so that the item SELECT and its INTO, built from
  // `colunas`, don't name them; the inner SELECT fills them instead.
  QList<PerNumberRead::Output> saidas = colunas.saidas;
  saidas.append(PerNumberRead::Output{"CadProdutosSomaEnt", "ExibirNoApp"});
  // No table column stands behind this output, hence the empty table name and the type given
  // outright.
  saidas.append(PerNumberRead::Output{QString(), "TemAjuste", "SMALLINT"});
  // Both flags are reset for each line because a SELECT INTO that finds no row leaves its
  // variables as they were: after a product with TemAjuste 1, one without a settings row would
  // inherit that 1 and its ExibirNoApp. The inner SELECT reads :CodGrupo and :CodProduto, so the
  // copied item columns must include both.
  const PerNumberRead itens{
      saidas, "FOR SELECT " + colunas.select() + " FROM " + tabela +
                  " WHERE numerovenda = :numero_lido ORDER BY numerolanc INTO " + colunas.into() +
                  " DO BEGIN ExibirNoApp = NULL; TemAjuste = 0; "
                  "SELECT FIRST 1 1, ExibirNoApp FROM CadProdutosSomaEnt WHERE "
                  "CodGrupo = CAST(:CodGrupo AS TYPE OF COLUMN CadProdutosSomaEnt.CodGrupo) "
                  "AND CodProduto = CAST(:CodProduto AS TYPE OF COLUMN "
                  "CadProdutosSomaEnt.CodProduto) INTO :TemAjuste, :ExibirNoApp; "
                  "SUSPEND; END"};
  QList<SalesRow> linhas = readPerNumber(vendas, itens, numerosVenda);
  return linhas;
}

QHash<int, SalesRow> CadastrosDosClientes(db::Connection& conexao, const QList<int>& clientes) {
  db::Query vendas(conexao);
  Colunas colunas;
  // The address table goes first, so its CodCliente and any other shared column come from `e`;
  // those from `c` are null when the LEFT JOIN finds no client row.
  colunas.copiadas(kCadClientesEnt, "CadClientesEnt", "e");
  colunas.copiadas(kCadClientesEnt, "CadClientes", "c");
  colunas.ler("CadClientes", "Fantasia", "c");
  const PerNumberRead cadastros{
      colunas.saidas,
      "FOR SELECT FIRST 1 " + colunas.select() +
          " FROM CadClientesEnt e LEFT JOIN CadClientes c ON c.CodCliente = :numero_lido "
          "WHERE e.CodCliente = :numero_lido INTO " +
          colunas.into() + " DO SUSPEND;"};
  return PorCliente(readPerNumber(vendas, cadastros, clientes));
}

QHash<int, QList<SalesRow>> ComodatosDosClientes(db::Connection& conexao,
                                                 const QList<int>& clientes) {
  db::Query vendas(conexao);
  const QString tabela = QStringLiteral("CadClientesComodNuviTerra");
  Colunas colunas;
  colunas.copiadas(kCadClientesComod, tabela);
  const PerNumberRead comodatos{colunas.saidas, "FOR SELECT " + colunas.select() + " FROM " +
                                                    tabela +
                                                    " WHERE CodCliente = :numero_lido INTO " +
                                                    colunas.into() + " DO SUSPEND;"};
  // A client may have several loans, so rows are appended rather than passed through PorCliente;
  // one without loans has no key.
  QHash<int, QList<SalesRow>> porCliente;
  for (const SalesRow& linha : readPerNumber(vendas, comodatos, clientes))
    porCliente[linha.number("CodCliente")].append(linha);
  return porCliente;
}
