#pragma once

#include "db/TabelasVendedor.h"
#include "db/holder_watch.h"
#include "db/lock_heartbeat.h"
#include "firebird_access/connection.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The delivery-list database module: one connection and the schema work on
// the per-salesperson tables. The workflows run their own statements on the
// connection.
class ModuloListaEntregas {
 public:
  ModuloListaEntregas();  // designed settings; runs nothing
  ~ModuloListaEntregas();

  // Creation handler: connects. Raises
  // "Erro de conexão com o banco de dados! ListaEntregas.FDB - <message>".
  void Conectar();

  // The first request of a selection of salesperson `vendedor`: deletes the
  // salesperson's status rows of `dataSaida`, and reads in the same request
  // everything the schema checks below ask (the five tables, their
  // generators and triggers, the open-invoices table's columns, whether the
  // entries hold another date, the copied tables' text widths), which they
  // then answer without asking the server until the schema is worked on or
  // the salesperson is let go. When `abrirStatus` and nothing of the schema
  // needs work, the list's new status row is opened in it too, starting at
  // `horaInicio`: its start time as stored is returned then.
  std::optional<QTime> AbrirVendedor(qint64 vendedor, const QDateTime& dataSaida,
                                     const QTime& horaInicio, bool abrirStatus);
  // True when the salesperson's entries hold a date other than `dataSaida`.
  bool HaListaDeOutraData(qint64 vendedor, const QDateTime& dataSaida);

  // Makes what is missing of the salesperson's tables: a table with
  // its index, generator and trigger, or the generator or trigger of a table
  // that lost it. Waits out another desk's concurrent schema work; raises
  // when it still refuses after a few tries.
  void CriarTabelas(qint64 vendedor);
  // True when any of the salesperson's five tables, or a table's
  // generator or trigger, is missing.
  bool FaltaTabelaDoVendedor(qint64 vendedor);
  // Adds to the salesperson's tables the columns they lack among those added
  // later (db/TabelasVendedor.h).
  void CriarCamposTabelas(qint64 vendedor);
  // True when none of the salesperson's tables is left (every drop went
  // through, or there was nothing to drop).
  bool DeletarTabelas(qint64 vendedor);
  void LimparObjetosOrfaos();
  void LimparTabelas(qint64 vendedor);
  // Frees this desk's prepared statements on the salesperson's tables, so
  // that another desk may drop them; at the release of the salesperson's
  // lock. Never fails. Without `enviarJa` the release travels with
  // conexao's next request.
  void LiberarComandosDoVendedor(qint64 codigo, bool enviarJa = true);

  // Tests: called with the step's name before each statement of a table's
  // creation block (and before its commit).
  std::function<void(const QString& etapa)> schemaStepHook;
  // Tests: the server's date as the salesperson lock reads it, changed, so
  // that the server's week can be any week.
  std::function<QDate(const QDate& doServidor)> ajusteDoDiaDoServidor;
  // Set by the salesperson lock while it is held: run when the schema work
  // opens conexao again, so that the new attachment works under the
  // lock as the old one did.
  std::function<void()> aoReconectar;

  db::Connection conexao;

  // Ends, for the salesperson lock (db/salesperson_lock.h), the attachments
  // conexao lost and those of a holder that is gone, and lets go of the
  // lock when conexao lost its attachment. Takes conexao's settings
  // when it connects.
  db::Connection conexaoDaTrava;
  // Proves, while this desk holds a salesperson, that it is alive.
  LockHeartbeat heartbeat;
  // What this desk saw of the holders of salespeople it could not take.
  HolderWatch vigiaDaTrava;

 private:
  // What AbrirVendedor read, by upper-case table name; forgotten by every
  // schema change.
  struct EsquemaLido {
    qint64 vendedor = -1;
    QHash<QString, ObjetosDaTabela> objetos;  // by table name in upper case
    QHash<QString, QStringList> colunas;      // of the tables with added columns, by base
    std::optional<bool> outraData;            // unknown when the entries' table was not found
  };
  const EsquemaLido* esquemaDoVendedor(qint64 vendedor) const;

  std::optional<EsquemaLido> esquemaLido_;
  void Reconectar();
  void CompletarTabela(const QString& base, qint64 vendedor);
  void RemoverObjetosOrfaos();
};

// Refuses, with a message for the operator, a salesperson code that cannot
// name the salesperson's tables: a negative one, or one that would make a
// table, index, generator or trigger name longer than Firebird allows.
void VerificarCodigoVendedor(qint64 codigo);

// Removes punctuation and blanks: , ; ^ ~ ´ ` _ \ . - / : and the blank.
QString SemPontuacao(const QString& texto);
