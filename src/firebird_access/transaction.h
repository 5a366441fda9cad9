#pragma once

namespace db {

class Connection;

// The explicit transaction of a connection for one scope: started by the
// constructor, rolled back when the scope ends without commit(). A rollback
// that fails there is not reported: the transaction is over either way (the
// server rolls back what a broken connection left open).
//
//   db::Transaction transaction(connection);
//   ...statements...
//   transaction.commit();
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Connection& connection_;
  bool committed_ = false;
};

}  // namespace db
