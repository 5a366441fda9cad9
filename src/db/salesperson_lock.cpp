#include "db/salesperson_lock.h"

#include "db/ModuloDados_LEntr.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "platform/log.h"

#include <QElapsedTimer>

namespace {

// Long enough to wait out another desk's short action (a products read, a
// swap), short enough for the operator to be told at once that the desk is
// busy with a long one.
constexpr qint64 kEsperaMs = 3000;

// The server reports a wait that timed out and a row that the other desk let
// go during the wait alike, as a conflict with its change. So the wait is
// made of short ones: after the other desk has let go, the next one takes the
// row at once.
constexpr int kEsperaCurtaSegundos = 1;
constexpr int kMaximoEsperasCurtas = 10;

const QString kTabelaTrava = QStringLiteral("TravaVendedor");

// The lock connection reaches the same database with the same account as the
// module's own; only its lock wait is shorter. The module's connection is
// opened first so that a refused settings file is reported as such.
void prepararConexao(TMD_LEntr& modulo) {
  modulo.ZConnection1.connect();
  db::Connection& trava = modulo.ZConnectionTrava;
  if (trava.connected()) return;
  trava.settings() = modulo.ZConnection1.settings();
  trava.settings().parameters << QStringLiteral("lock_timeout=%1").arg(kEsperaCurtaSegundos);
}

bool tabelaExiste(db::Connection& conexao) {
  return conexao.tableNames().contains(kTabelaTrava, Qt::CaseInsensitive);
}

// Databases made before the lock table existed get it on first use. Two
// desks may try at once: the one that loses finds the table made.
void criarTabela(db::Connection& trava) {
  try {
    db::Query q(trava);
    q.setSql({"CREATE TABLE TravaVendedor", "(IDVENDEDOR INTEGER NOT NULL PRIMARY KEY",
              ",RECRIADAEM DATE", ");"});
    q.execute();
  } catch (const db::Error&) {
    if (!tabelaExiste(trava)) throw;
  }
}

bool linhaExiste(db::Connection& trava, int codVendedor) {
  db::Query q(trava);
  q.setSql({"SELECT COUNT(*) FROM TravaVendedor WHERE IDVENDEDOR = :Par0"});
  q.param(0).setInt(codVendedor);
  q.open();
  return q.field(0).asInt() > 0;
}

// The row is made in a statement of its own, committed at once: inserted in
// the lock's transaction, a second desk would wait on the new key and be told
// of a duplicate instead of a busy salesperson. Two desks may insert it at
// once: the one that loses finds it made.
void garantirLinha(db::Connection& trava, int codVendedor) {
  try {
    if (linhaExiste(trava, codVendedor)) return;
  } catch (const db::Error& e) {
    if (e.category() != db::ErrorCategory::ObjectMissing) throw;
    criarTabela(trava);
  }
  try {
    db::Query q(trava);
    q.setSql({"INSERT INTO TravaVendedor (IDVENDEDOR) VALUES (:Par0)"});
    q.param(0).setInt(codVendedor);
    q.execute();
  } catch (const db::Error&) {
    if (!linhaExiste(trava, codVendedor)) throw;
  }
}

// Locking the row is what holds the other desks off, until the transaction
// ends; the row gives the day of the last rebuild.
QDate travarLinha(db::Connection& trava, int codVendedor) {
  db::Query q(trava);
  q.setSql(
      {"SELECT RECRIADAEM FROM TravaVendedor", "WHERE IDVENDEDOR = :Par0", "FOR UPDATE WITH LOCK"});
  q.param(0).setInt(codVendedor);
  q.open();
  return q.field(0).asDate();
}

void desfazerQuieto(db::Connection& trava) {
  try {
    trava.rollback();
  } catch (const db::Error&) {
    // The transaction is gone with its connection; so is the lock.
  }
}

}  // namespace

SalespersonLock::SalespersonLock(int codVendedor, TMD_LEntr& modulo)
    : codVendedor_(codVendedor), conexao_(modulo.ZConnectionTrava) {
  prepararConexao(modulo);
  QElapsedTimer espera;
  espera.start();
  bool outraFalha = false;
  for (int tentativa = 0;; ++tentativa) {
    try {
      garantirLinha(conexao_, codVendedor_);
      conexao_.startTransaction();
      recriadaEm_ = travarLinha(conexao_, codVendedor_);
      held_ = true;
      return;
    } catch (const db::Error& e) {
      desfazerQuieto(conexao_);
      if (e.category() == db::ErrorCategory::LockConflict) {
        if (tentativa < kMaximoEsperasCurtas && espera.elapsed() < kEsperaMs) continue;
        qCInfo(lcAction) << "Vendedor" << codVendedor_ << "ocupado por outra mesa";
        throw OutraMesaTrabalhando();
      }
      // One more try covers a lock connection that broke while idle: the
      // failed statement lets it go, the next reconnects.
      if (outraFalha) throw;
      outraFalha = true;
    }
  }
}

SalespersonLock::~SalespersonLock() {
  release();
}

void SalespersonLock::registrarRecriacao(const QDate& dia) {
  db::Query q(conexao_);
  q.setSql({"UPDATE TravaVendedor", "SET RECRIADAEM = :Par0", "WHERE IDVENDEDOR = :Par1"});
  q.param(0).setDate(dia);
  q.param(1).setInt(codVendedor_);
  q.execute();
  recriadaEm_ = dia;
}

// The action's own work is committed by then: a lock transaction that cannot
// be committed is not the action's failure. Rolled back, or gone with its
// connection, it lets the row go all the same; only a rebuild record of this
// action can be lost, and the next preparation then rebuilds again.
void SalespersonLock::release() {
  if (!held_) return;
  held_ = false;
  try {
    conexao_.commit();
  } catch (const db::Error& e) {
    qCWarning(lcAction) << "Trava do vendedor" << codVendedor_ << "não confirmada:" << e.message();
    desfazerQuieto(conexao_);
  }
}
