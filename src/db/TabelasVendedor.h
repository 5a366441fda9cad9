#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The five tables every salesperson has on the delivery-list database, each
// described once: its columns with their SQL type, and where the copy takes
// each from on the sales side. The creation, the columns added to tables
// that exist, the selection's check of them, the copy's reads and its writes
// are all derived from here; a new column is one line below.

// The base names of the five tables.
inline const QString kListaLancamentos = QStringLiteral("ListaLancamentos");
inline const QString kListaItens = QStringLiteral("ListaItens");
inline const QString kCadClientesEnt = QStringLiteral("CadClientesEnt");
inline const QString kCadClientesComod = QStringLiteral("CadClientesComod");
inline const QString kPendenciasCli = QStringLiteral("PendenciasCli");

// Where a copied column's value comes from on the sales side: a column of a
// sales table, read under the list column's own name.
struct OrigemVendas {
  QString tabela;  // as the sales statements spell it; empty: not copied
  QString coluna;
};

struct ColunaLista {
  // How the column came to be: in the table's CREATE, added to tables that
  // lack it (and checked by every selection), or both.
  enum Feitura { SoNaCriacao, NaCriacaoEAcrescida, SoAcrescida };

  QString nome;  // as the statements spell it
  QString tipo;  // SQL type, e.g. "INTEGER", "CHAR(54)"
  OrigemVendas origem = {};
  Feitura feitura = SoNaCriacao;
  // Characters the copy keeps of the sales text before fitting it to the
  // column: what the screens show of a longer text. 0: the whole text.
  int corte = 0;

  bool naCriacao() const { return feitura != SoAcrescida; }
  bool acrescida() const { return feitura != SoNaCriacao; }
  bool texto() const { return tipo.startsWith(QLatin1String("CHAR")); }
};

struct TabelaVendedor {
  QString base;
  // The index on numerovenda is named after the base, except for the open
  // invoices, whose index has always been spelled without the first n.
  QString prefixoIndice;
  bool temIndice;
  bool esvaziadaNaLimpeza;  // LimparTabelas empties it
  // The list generation copies texts into it from the sales database (the
  // open invoices are written by the loading completion).
  bool recebeCopia;
  QList<ColunaLista> colunas;  // after the key column id

  // Its columns the copy takes from `tabelaVendas`, in the table's order.
  QList<ColunaLista> copiadasDe(const QString& tabelaVendas) const;
  const ColunaLista& coluna(const QString& nome) const;
};

// The columns of the salesperson's table `base` the copy takes from the
// sales table `tabelaVendas`, in the table's order: what
// tabelaVendedor(base).copiadasDe(tabelaVendas) gives, made once.
const QList<ColunaLista>& colunasCopiadas(const QString& base, const QString& tabelaVendas);

// In the order they are created, dropped and emptied.
const QList<TabelaVendedor>& tabelasVendedor();
const TabelaVendedor& tabelaVendedor(const QString& base);

// The CREATE TABLE statement of `tabela` under the name `nome`, line by line.
QStringList criarTabela(const TabelaVendedor& tabela, const QString& nome);
// The columns added to the tables that exist, in all.
int quantidadeDeColunasAcrescidas();

// The names of a salesperson's objects. Salesperson `vendedor`'s table (or
// index) of `base`: the base followed by the code in decimal, e.g.
// "ListaLancamentos7".
QString TabelaDoVendedor(const QString& base, qint64 vendedor);
QString nomeDoGerador(const QString& tabela);
QString nomeDoGatilho(const QString& tabela);
// Names as Firebird compares unquoted ones: without regard to letter case.
bool contemNome(const QStringList& nomes, const QString& nome);

// The tables some of whose columns are added to the tables that exist.
QList<const TabelaVendedor*> tabelasComAcrescimos();

// What the server holds of one of the salesperson's tables.
struct ObjetosDaTabela {
  bool tabela = false;
  bool gerador = false;
  bool gatilho = false;
  bool completa() const { return tabela && gerador && gatilho; }
};

// One row of a catalog read of salesperson `vendedor`'s objects into
// `objetos` (by table name in upper case): 'T' a table, 'G' a generator, 'B'
// a trigger's table, names in upper case.
void AnotarObjeto(QHash<QString, ObjetosDaTabela>& objetos, const QString& tipo,
                  const QString& nome, qint64 vendedor);
