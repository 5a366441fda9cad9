#pragma once

#include "db/lock_heartbeat.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The delivery-list database module: one connection, its query objects and
// the schema work on the per-salesperson tables.
class TMD_LEntr {
 public:
  TMD_LEntr();  // designed settings; runs nothing
  ~TMD_LEntr();

  // Creation handler: connects. Raises
  // "Erro de conexão com o banco de dados! ListaEntregas.FDB - <message>".
  void DataModuleCreate();

  // The first request of a selection of the current salesperson: deletes the
  // salesperson's status rows of `dataSaida`, and reads in the same request
  // everything the schema checks below ask (the five tables, their
  // generators and triggers, the open-invoices table's columns, whether the
  // entries hold another date, the copied tables' text widths), which they
  // then answer without asking the server until the schema is worked on or
  // the salesperson is let go. When `abrirStatus` and nothing of the schema
  // needs work, the list's new status row is opened in it too, starting at
  // `horaInicio`: its start time as stored is returned then.
  std::optional<QTime> AbrirVendedor(const QDateTime& dataSaida, const QTime& horaInicio,
                                     bool abrirStatus);
  // True when the current salesperson's entries hold a date other than
  // `dataSaida`.
  bool HaListaDeOutraData(const QDateTime& dataSaida);

  // Makes what is missing of the current salesperson's tables: a table with
  // its index, generator and trigger, or the generator or trigger of a table
  // that lost it. Waits out another desk's concurrent schema work; raises
  // when it still refuses after a few tries.
  void CriarTabelas();
  // True when any of the current salesperson's five tables, or a table's
  // generator or trigger, is missing.
  bool FaltaTabelaDoVendedor();
  void CriarCamposTabelas();
  // True when none of the salesperson's tables is left (every drop went
  // through, or there was nothing to drop).
  bool DeletarTabelas();
  void LimparObjetosOrfaos();
  void LimparTabelas();
  // Frees this desk's prepared statements on the salesperson's tables, so
  // that another desk may drop them; at the release of the salesperson's
  // lock. Never fails. Without `enviarJa` the release travels with
  // ZConnection1's next request.
  void LiberarComandosDoVendedor(qint64 codigo, bool enviarJa = true);

  // Tests: called with the step's name before each statement of a table's
  // creation block (and before its commit).
  std::function<void(const QString& etapa)> schemaStepHook;

  db::Connection ZConnection1;

  // The query objects and what each carries (the rule of TMD's holds: a new
  // statement closes what the member had open). The salesperson's tables are
  // named by TabelaDoVendedor.
  //
  // List generation (GerarLista) step 3: the entries, once those without a
  // date are deleted; they stay open from step 3 to step 6 (steps 4 and 6
  // walk them). Selection (SelecaoVendedor): the entries of another date.
  db::Query QyListaLancamentos{ZConnection1};
  // List generation step 1: deletes the open invoices, the unreleased
  // entries and their items, in one block; its declared description size
  // decides the cut of step 4. Products (ProdutosCliente): one sale's items.
  db::Query QyListaItens{ZConnection1};
  // List generation step 6: the clients table, read whole and searched.
  db::Query QyCadClientes{ZConnection1};
  // Selection: the salesperson's status rows, read, deleted and the new one
  // opened; list generation step 7: that row closed or removed.
  db::Query QyStatusLista{ZConnection1};
  // Completion (CarregamentoCompleto): the recorded invoices, open and
  // searched while the new ones are gathered. (List generation step 1
  // writes the released entries' invoices again through a writer of its
  // own, with nothing to search: the table was just emptied.)
  db::Query QyPendenciasCli{ZConnection1};
  // List generation step 6: the loaned-equipment table, read whole and
  // searched.
  db::Query QyCadClientesComod{ZConnection1};
  // Schema work (CriarTabelas, FaltaTabelaDoVendedor, CriarCamposTabelas,
  // DeletarTabelas, LimparObjetosOrfaos, LimparTabelas): every statement,
  // one at a time. Selection: the clients to serve. Swap: the sale's rows
  // deleted. Completion: the entries, open while the invoices are gathered,
  // then the release. List generation step 1: the released entries, open
  // while their invoices are gathered again. Loading sheet (Romaneio): the
  // entries, the clients, the items and the loans, one after the other, each
  // read whole before the next; closed at the end.
  db::Query QyGeral{ZConnection1};
  // Orphan clean-up (LimparObjetosOrfaos): the triggers, then the generators,
  // open while QyGeral drops them.
  db::Query ZQuery1{ZConnection1};

  // Takes and lets go of the desks' locks on salespeople
  // (db/salesperson_lock.h), apart from ZConnection1, whose work reconnects
  // as it goes: the lock names this attachment as its holder's. Takes
  // ZConnection1's settings when it connects.
  db::Connection ZConnectionTrava;
  // Proves, while this desk holds a salesperson, that it is alive.
  LockHeartbeat heartbeat;

 private:
  // What AbrirVendedor read, by upper-case table name; forgotten by every
  // schema change.
  struct EsquemaLido {
    qint64 vendedor = -1;
    QSet<QString> tabelas, comGerador, comGatilho;
    QStringList colunasPendencias;
    std::optional<bool> outraData;  // unknown when the entries' table was not found
  };
  const EsquemaLido* esquemaDoVendedor() const;

  std::optional<EsquemaLido> esquemaLido_;
  void CompletarTabela(const QString& base);
  void RemoverObjetosOrfaos();
};

inline TMD_LEntr* MD_LEntr = nullptr;

// The base names of the five tables every salesperson has; the schema work's
// table of them (index, clean-up) is in ModuloDados_LEntr.cpp.
inline const QString kListaLancamentos = QStringLiteral("ListaLancamentos");
inline const QString kListaItens = QStringLiteral("ListaItens");
inline const QString kCadClientesEnt = QStringLiteral("CadClientesEnt");
inline const QString kCadClientesComod = QStringLiteral("CadClientesComod");
inline const QString kPendenciasCli = QStringLiteral("PendenciasCli");

// The current salesperson's table of `base`: the base followed by
// CodVendedorAtual in decimal, e.g. "ListaLancamentos7".
QString TabelaDoVendedor(const QString& base);

// Refuses, with a message for the operator, a salesperson code that cannot
// name the salesperson's tables: a negative one, or one that would make a
// table, index, generator or trigger name longer than Firebird allows.
void VerificarCodigoVendedor(qint64 codigo);

// Removes punctuation and blanks: , ; ^ ~ ´ ` _ \ . - / : and the blank.
QString SemPontuacao(const QString& texto);
