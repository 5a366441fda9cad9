#pragma once

#include "db/ModuloDados_LEntr.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <chrono>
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

// How a holder proves it is alive: it beats every `heartbeat`; a holder the
// lock row has not heard of for `liveness` counts as gone. A salesperson
// whose holder's link died is free again `liveness` after the last beat at
// the latest. Tests make both short. Read from any thread.
struct SalespersonLockTiming {
  std::chrono::milliseconds heartbeat{15000};
  std::chrono::milliseconds liveness{60000};
};
SalespersonLockTiming salespersonLockTiming();
void setSalespersonLockTiming(const SalespersonLockTiming& timing);

// One desk at a time on a salesperson's list. Every desk that prepares,
// rebuilds, completes, swaps or reads a salesperson's list holds this lock for
// the whole action: the salesperson's row of TravaVendedor in the
// delivery-list database names its holder, in values committed at once
// through the module's lock connection (ZConnectionTrava): an owner token of
// this lock (DONO), the holder's attachments (ANEXO: the lock connection's;
// ANEXOBATIDA: the heartbeat's), its host name and process as the server
// sees them (MESA, PROCESSO), since when it holds (DESDE) and when it was
// last heard of (VIVOEM, kept up by the module's LockHeartbeat). All times
// are the server's, so the desks' clocks do not matter.
//
// A desk that finds the salesperson held looks at the holder: alive (its
// lock attachment still there and heard of within the liveness period), it
// waits a few seconds for a short action to end and then is told who holds
// it; gone (killed, or its link dead), the desk ends every attachment the
// holder's process has on the database, so that a holder whose link comes
// back writes nothing more, and takes the row over. The drivers' programs
// never read TravaVendedor, so they are not held up.
//
// The row also remembers the day the salesperson's tables were last rebuilt.
class SalespersonLock {
 public:
  // Waits a few seconds for another desk to let go, then raises
  // OutraMesaTrabalhando. Other database failures propagate as db::Error,
  // among them an attachment lost earlier that could not be ended.
  explicit SalespersonLock(int codVendedor, TMD_LEntr& modulo = *MD_LEntr);
  ~SalespersonLock();  // releases, if release() was not reached
  SalespersonLock(const SalespersonLock&) = delete;
  SalespersonLock& operator=(const SalespersonLock&) = delete;

  // The day of the last weekly rebuild of the salesperson's tables (invalid
  // when none was recorded), and recording a new one, committed at once,
  // once the rebuild has happened.
  QDate recriadaEm() const { return recriadaEm_; }
  void registrarRecriacao(const QDate& dia);

  // Ends the lock; never fails (a release that cannot reach the server is
  // logged: the others take the row over once it has gone silent). This
  // desk's prepared statements on the salesperson's tables are freed first,
  // so that the next holder may rebuild them. An attachment the module's
  // connection lost during the action, whose last call may still take
  // effect, is ended on the server then; while that is not sure, the row
  // stays with this desk.
  void release();

 private:
  int codVendedor_;
  TMD_LEntr& modulo_;
  db::Connection& conexao_;
  QString dono_;
  QDate recriadaEm_;
  bool held_ = false;
};
