#include "firebird_access/transaction.h"

#include "firebird_access/connection.h"
#include "firebird_access/error.h"

namespace db {

Transaction::Transaction(Connection& connection)
    : connection_(connection), open_(!connection.inTransaction()) {
  if (open_) connection_.startTransaction();
}

Transaction::Transaction(Connection& connection, int lockTimeoutSeconds)
    : connection_(connection), open_(!connection.inTransaction()) {
  if (open_) connection_.startTransaction(lockTimeoutSeconds);
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    connection_.rollback();
  } catch (const Error&) {
  }
}

void Transaction::commit() {
  if (!open_) return;
  // A commit that fails leaves the rollback to the destructor, which also
  // clears a transaction that a lost connection took with it.
  connection_.commit();
  open_ = false;
}

}  // namespace db
