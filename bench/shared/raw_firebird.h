#pragma once

#include "firebird_access/connection.h"

#include <firebird/Interface.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The floor the benchmarks measure the program against: Firebird's own
// interfaces with nothing of the program in between, set up as the
// component layer sets up its own (same character set, dialect and
// transaction parameters), so that a ratio shows only what the layer adds.
namespace bench {

// One attachment with its status. Throws Firebird::FbException; errorText()
// gives its message.
class RawDatabase {
 public:
  // Host, port, database, user, password and client library of `settings`;
  // WIN1252, dialect 3.
  explicit RawDatabase(const db::ConnectionSettings& settings);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  Firebird::IAttachment* attachment() { return attachment_; }
  Firebird::ThrowStatusWrapper& status() { return status_; }

  // A transaction with the layer's parameters: read committed, record
  // versions, waiting at most ten seconds for a lock.
  Firebird::ITransaction* startTransaction();

  // Runs `work(transaction)` in a transaction of its own, as the layer's
  // auto-commit runs a statement: committed, or rolled back and rethrown.
  template <typename Work>
  void inTransaction(Work&& work) {
    Firebird::ITransaction* transaction = startTransaction();
    try {
      std::forward<Work>(work)(transaction);
      transaction->commit(&status_);
    } catch (...) {
      try {
        transaction->rollback(&status_);
      } catch (const Firebird::FbException&) {
        transaction->release();
      }
      throw;
    }
  }

  // Prepared once, in a transaction of its own, with its metadata fetched.
  // The caller frees it with free(&status()).
  Firebird::IStatement* prepare(const char* sql);

 private:
  Firebird::IMaster* master_;
  Firebird::ThrowStatusWrapper status_;
  Firebird::IAttachment* attachment_ = nullptr;
};

// A message buffer laid out by its metadata, which it releases.
class RawMessage {
 public:
  RawMessage(Firebird::ThrowStatusWrapper& status, Firebird::IMessageMetadata* metadata);
  ~RawMessage();
  RawMessage(const RawMessage&) = delete;
  RawMessage& operator=(const RawMessage&) = delete;

  Firebird::IMessageMetadata* metadata() const { return metadata_; }
  unsigned char* buffer() { return data_.data(); }
  unsigned count() const { return static_cast<unsigned>(offsets_.size()); }

  bool isNull(unsigned i) const;
  template <typename T>
  T read(unsigned i) const {
    T value;
    std::memcpy(&value, data_.data() + offsets_[i], sizeof(T));
    return value;
  }
  // Sets the value and clears the null flag.
  template <typename T>
  void write(unsigned i, T value) {
    std::memcpy(data_.data() + offsets_[i], &value, sizeof(T));
    setNotNull(i);
  }
  // A VARCHAR field: its length, then its bytes.
  std::string readText(unsigned i) const;
  void writeText(unsigned i, const char* text, unsigned short length);

 private:
  void setNotNull(unsigned i);

  Firebird::IMessageMetadata* metadata_;
  std::vector<unsigned char> data_;
  std::vector<unsigned> offsets_, nullOffsets_;
};

// The text of a Firebird error, as the server gave it.
std::string errorText(const Firebird::FbException& error);

}  // namespace bench
