#pragma once

#include <firebird/Interface.h>

#include <type_traits>
#include <utility>

namespace db::detail {

using Status = Firebird::ThrowStatusWrapper;

// Owns one reference to a Firebird interface: a reference-counted one is
// released, a disposable one (a status, a parameter-block builder) disposed,
// when the handle goes out of scope or takes another.
//
// Calls after whose success Firebird has let go of the interface itself
// (commit, rollback, detach, dropDatabase, free, close) are followed by
// giveUp(), so that a call that fails leaves the handle owning it:
//   resultSet->close(&status);
//   resultSet.giveUp();
template <typename T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T* interface) : p_(interface) {}  // takes over the reference
  // A reference of its own to an interface that others hold too.
  static Handle sharing(T* interface) {
    if (interface) interface->addRef();
    return Handle(interface);
  }
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.p_, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Lets go of the interface held, and holds `other`.
  void reset(T* other = nullptr) {
    T* old = std::exchange(p_, other);
    if (!old) return;
    if constexpr (std::is_base_of_v<Firebird::IDisposable, T>) {
      old->dispose();
    } else {
      old->release();
    }
  }
  // Forgets the interface without calling it: Firebird has let go of it
  // already, or the client library is shut down.
  void giveUp() { p_ = nullptr; }

 private:
  T* p_ = nullptr;
};

// A transaction of one attachment, rolled back when its handle goes out of
// scope or is reset uncommitted. A rollback that fails there only lets go of
// the client's handle: the server rolls back what an ended attachment left.
class TransactionHandle {
 public:
  TransactionHandle() = default;
  TransactionHandle(Firebird::IMaster* master, Firebird::ITransaction* started)
      : master_(master), transaction_(started) {}
  ~TransactionHandle() { reset(); }
  TransactionHandle(TransactionHandle&&) noexcept = default;
  TransactionHandle& operator=(TransactionHandle&& other) noexcept {
    if (this != &other) {
      reset();
      master_ = other.master_;
      transaction_ = std::move(other.transaction_);
    }
    return *this;
  }

  Firebird::ITransaction* get() const { return transaction_.get(); }
  explicit operator bool() const { return static_cast<bool>(transaction_); }

  // On success the handle is empty; a failed commit leaves it to be rolled
  // back.
  void commit(Status& status) {
    transaction_->commit(&status);
    transaction_.giveUp();
  }
  // The handle is empty afterwards, also when the rollback fails.
  void rollback(Status& status) {
    Handle<Firebird::ITransaction> ending = std::move(transaction_);
    ending->rollback(&status);
    ending.giveUp();
  }
  // Rolls back, quietly.
  void reset() {
    if (!transaction_) return;
    Handle<Firebird::IStatus> quiet(master_->getStatus());
    Firebird::CheckStatusWrapper wrapper(quiet.get());
    transaction_->rollback(&wrapper);
    if (!(wrapper.getState() & Firebird::IStatus::STATE_ERRORS)) transaction_.giveUp();
    transaction_.reset();
  }
  // Lets go of the client's handle without asking the server: the
  // connection broke, and the server rolls back what it left.
  void abandon() { transaction_.reset(); }
  // Forgets the transaction without calling the client library (it is shut
  // down).
  void giveUp() { transaction_.giveUp(); }

 private:
  Firebird::IMaster* master_ = nullptr;
  Handle<Firebird::ITransaction> transaction_;
};

}  // namespace db::detail
