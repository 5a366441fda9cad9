#pragma once

namespace db {

class Connection;

// The explicit transaction of a connection for one scope: started by the
// constructor, rolled back when the scope is left without commit(), by a
// failure included. A rollback that fails there is not reported: the
// transaction is over either way (the server rolls back what a broken
// connection left open). Made while a transaction is already running, it
// takes part in that one and leaves commit and rollback to its owner.
//
//   db::Transaction transaction(connection);
//   ...statements...
//   transaction.commit();
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  // One whose statements wait at most `lockTimeoutSeconds` for a lock.
  Transaction(Connection& connection, int lockTimeoutSeconds);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Connection& connection_;
  bool open_;  // this scope started the transaction and has not ended it
};

}  // namespace db
