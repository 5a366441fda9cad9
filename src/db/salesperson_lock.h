#pragma once

#include "db/ModuloDados_LEntr.h"

#include <QDate>
#include <QString>
#include <stdexcept>

// What a desk is told when another desk holds the salesperson it wants.
inline const QString kOutraMesaTrabalhando =
    QStringLiteral("Outra mesa está trabalhando com este vendedor. Tente novamente em instantes.");

// Raised, before anything of the action has run, when another desk kept the
// salesperson for longer than the lock wait.
class OutraMesaTrabalhando : public std::runtime_error {
 public:
  OutraMesaTrabalhando() : std::runtime_error(kOutraMesaTrabalhando.toStdString()) {}
};

// One desk at a time on a salesperson's list. Every desk that prepares,
// rebuilds, completes, swaps or reads a salesperson's list holds this lock for
// the whole action: a row of TravaVendedor in the delivery-list database,
// changed in a transaction of the module's lock connection (ZConnectionTrava)
// that stays open until the lock is released. The server gives the row up
// when that transaction ends, or when the desk's connection dies with its
// program. The drivers' programs never read TravaVendedor, so they are not held up.
//
// The row also remembers the day the salesperson's tables were last rebuilt.
class SalespersonLock {
 public:
  // Waits a few seconds for another desk to let go, then raises
  // OutraMesaTrabalhando. Other database failures propagate as db::Error.
  explicit SalespersonLock(int codVendedor, TMD_LEntr& modulo = *MD_LEntr);
  ~SalespersonLock();  // releases, if release() was not reached
  SalespersonLock(const SalespersonLock&) = delete;
  SalespersonLock& operator=(const SalespersonLock&) = delete;

  // The day of the last weekly rebuild of the salesperson's tables (invalid
  // when none was recorded), and recording a new one. The record is kept when
  // the lock is released, even after a failed action: the tables were rebuilt.
  QDate recriadaEm() const { return recriadaEm_; }
  void registrarRecriacao(const QDate& dia);

  // Ends the lock; never fails (a lock that cannot be committed is logged
  // and rolled back).
  void release();

 private:
  int codVendedor_;
  db::Connection& conexao_;
  QDate recriadaEm_;
  bool held_ = false;
};
