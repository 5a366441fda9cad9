#pragma once

#include "firebird_access/connection.h"

namespace db {

// An explicit transaction for the length of a scope: started when made,
// rolled back when the scope is left without commit(), by a failure
// included. Inside a transaction that is already running it takes part in
// that one and leaves the commit to its owner.
class TransactionScope {
 public:
  explicit TransactionScope(Connection& connection);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  void commit();

 private:
  Connection& connection_;
  bool owns_;
  bool open_;
};

}  // namespace db
