#pragma once

#include "firebird_access/connection.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Keeps a held salesperson lock (db/salesperson_lock.h) alive in the eyes of
// the other desks: a thread of its own adds one to the lock row's beat count
// (and writes the server's time) every heartbeat period, through a
// connection of its own, committed at once. A desk busy in a long statement,
// or on a slow link, still beats; a desk whose link died stops, and the
// others take the salesperson over once they have seen the count stand still
// for the liveness period. A beat that finds the row no longer held under
// its token says so in the log and beats no more for it.
//
// The thread touches nothing but its connection and the values start() gave
// it. It is made at the first start() and ends with the object.
class LockHeartbeat {
 public:
  LockHeartbeat() = default;
  ~LockHeartbeat();
  LockHeartbeat(const LockHeartbeat&) = delete;
  LockHeartbeat& operator=(const LockHeartbeat&) = delete;

  // Beats for the row of `codVendedor` while it is held under `dono`, on a
  // connection with `settings` (made at the first beat). The first beat comes
  // one period after the call: taking the lock wrote the time.
  void start(const db::ConnectionSettings& settings, int codVendedor, const QString& dono);
  // Returns once no beat is on its way (a beat's call is bounded), so that
  // the release that follows does not meet it on the row.
  void stop();

 private:
  struct Beat {
    int codVendedor;
    QString dono;
  };

  void loop();
  // False when the row is no longer held under the beat's owner.
  bool beat(const Beat& beat);
  void disconnectQuietly();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Beat> current_;
  std::optional<db::ConnectionSettings> settings_;  // the next connection's
  bool changed_ = false;
  bool beating_ = false;  // a beat is on its way
  std::condition_variable beaten_;
  bool quit_ = false;
  std::thread thread_;
  // Used by the thread only, and destroyed after it was joined.
  db::Connection connection_;
};
