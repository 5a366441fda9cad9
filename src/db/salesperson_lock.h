#pragma once

#include "db/ModuloListaEntregas.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <chrono>
#include <exception>
#include <stdexcept>

// What a desk is told when another desk holds the salesperson it wants: the
// holder's host name and the time (the server's) it took the salesperson.
QString outraMesaTrabalhando(const QString& mesa, const QTime& desde);

// Raised, before anything of the action has run, when another desk that is
// alive kept the salesperson for longer than the lock wait.
class OutraMesaTrabalhando : public std::runtime_error {
 public:
  OutraMesaTrabalhando(const QString& mesa, const QTime& desde)
      : std::runtime_error(outraMesaTrabalhando(mesa, desde).toStdString()) {}
};

// True for a failure after which the action may write nothing more: the
// list connection lost its attachment during the action, or the lock row no
// longer names this desk (another desk took the salesperson over). Schema
// work and the steps whose failures the action otherwise goes on after let
// these through.
bool interrompeAAcao(const std::exception& falha);

// How a holder proves it is alive: it adds one to the row's beat count every
// `heartbeat`. A desk that finds the salesperson held takes it over only when
// the count has not moved for `liveness` on its own steady clock, or for
// `confirmation` while the server's clock, too, says the holder has been
// silent for `liveness`. `liveness` is longer than the longest call a live
// desk may be in (its call time-out plus the failure budget), so a slow or
// briefly frozen desk is never cut off; a dead one is free again `liveness`
// plus `confirmation` after its last beat. Zero: derived from the list
// connection's call time-out. Tests make them short. Read from any thread.
struct SalespersonLockTiming {
  std::chrono::milliseconds heartbeat{10000};
  std::chrono::milliseconds liveness{0};
  std::chrono::milliseconds confirmation{0};
};
SalespersonLockTiming salespersonLockTiming();
void setSalespersonLockTiming(const SalespersonLockTiming& timing);
// The timing in force for a list connection with `callTimeout` (zero: no
// limit, counted as a minute).
SalespersonLockTiming salespersonLockTimingFor(std::chrono::milliseconds callTimeout);

// One desk at a time on a salesperson's list. Every desk that prepares,
// rebuilds, completes, swaps or reads a salesperson's list holds this lock for
// the whole action: the salesperson's row of TravaVendedor in the
// delivery-list database names its holder, taken in one request of the
// module's list connection (conexao), committed at once: an owner token
// of this lock (DONO), the attachments it works and beats on (ANEXO,
// ANEXOBATIDA), its host name and process as the server sees them (MESA,
// PROCESSO), since when it holds (DESDE), and the beat count (BATIDAS) the
// module's LockHeartbeat moves. The same request names the token in the list
// attachment's context, and the database's commit trigger lets that
// attachment commit nothing once the row no longer names it: whatever step
// a desk that was taken over is in, it writes nothing more. For the same
// reason the list connection is held (db::Connection::holdAttachment) for
// the whole action: a link that breaks fails the action instead of going on
// over a new attachment.
//
// A desk that finds the salesperson held looks at the holder's beats: still
// moving, it waits a few seconds for a short action to end and then is told
// who holds it; stopped (see SalespersonLockTiming), it ends the holder's two
// attachments, sees them gone, and takes the row over unless the count moved
// meanwhile. A take another desk has not committed (its link died in the
// middle of it) holds the row's lock: it is judged the same way, by its
// transaction, named by the server's lock conflict. Only the holder's own
// attachments are ended, never another of its host or process. The drivers'
// programs never read TravaVendedor, so they are not held up.
//
// The row also remembers the day (the server's) the salesperson's tables were
// last rebuilt.
class SalespersonLock {
 public:
  // Waits a few seconds for another desk to let go (longer while a silent
  // holder's death is being confirmed), then raises OutraMesaTrabalhando.
  // Other database failures propagate as db::Error, among them an attachment
  // lost earlier that could not be ended, and a database without the commit
  // check (a version before it, not yet upgraded by its script).
  SalespersonLock(int codVendedor, ModuloListaEntregas& modulo);
  ~SalespersonLock();  // releases, if release() was not reached
  SalespersonLock(const SalespersonLock&) = delete;
  SalespersonLock& operator=(const SalespersonLock&) = delete;

  // The server's date when the lock was taken: the week of the rebuild is the
  // server's, whatever the desk's clock says.
  QDate hojeNoServidor() const { return hojeNoServidor_; }
  // The day of the last weekly rebuild of the salesperson's tables (invalid
  // when none was recorded), and recording a new one, committed at once,
  // once the rebuild has happened.
  QDate recriadaEm() const { return recriadaEm_; }
  void registrarRecriacao(const QDate& dia);

  // Ends the lock; never fails (a release that cannot reach the server is
  // logged: the others take the row over once its beats have stopped; one
  // that finds the row no longer this desk's says so in the log). This
  // desk's prepared statements on the salesperson's tables are freed first,
  // so that the next holder may rebuild them. An attachment the module's
  // connection lost during the action, whose last call may still take
  // effect, is ended on the server then; while that is not sure, the row
  // stays with this desk.
  void release();

 private:
  void marcarConexaoDosDados();

  int codVendedor_;
  ModuloListaEntregas& modulo_;
  QString dono_;
  QDate recriadaEm_;
  QDate hojeNoServidor_;
  bool held_ = false;
};
