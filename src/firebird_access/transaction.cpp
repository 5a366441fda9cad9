#include "firebird_access/transaction.h"

#include "firebird_access/connection.h"
#include "firebird_access/error.h"

namespace db {

Transaction::Transaction(Connection& connection) : connection_(connection) {
  connection_.startTransaction();
}

Transaction::~Transaction() {
  if (committed_ || !connection_.inTransaction()) return;
  try {
    connection_.rollback();
  } catch (const Error&) {
  }
}

void Transaction::commit() {
  connection_.commit();
  committed_ = true;
}

}  // namespace db
