#include "firebird_access/transaction_scope.h"

namespace db {

TransactionScope::TransactionScope(Connection& connection)
    : connection_(connection), owns_(!connection.inTransaction()), open_(owns_) {
  if (owns_) connection_.startTransaction();
}

TransactionScope::~TransactionScope() {
  if (!open_) return;
  try {
    connection_.rollback();
  } catch (...) {
    // The server undoes what the transaction did when its connection goes.
  }
}

void TransactionScope::commit() {
  if (!open_) return;
  // A commit that fails leaves the rollback to the destructor, which also
  // clears a transaction its lost connection took with it.
  connection_.commit();
  open_ = false;
}

}  // namespace db
