#pragma once

#include <firebird/Interface.h>

#include <chrono>
#include <optional>

namespace db {

class Error;

// The end of the program: cancels every call to a server that is in progress
// and refuses every later one, except the closing of connections, so that a
// worker still running fails fast and the connections can be detached.
void endAllCalls();
bool callsEnded();
// Tests: calls are made again.
void allowCallsAgain();

// The calls of one operator action on the calling thread, for as long as the
// object lives (one made inside another joins it). Once a call of the action
// has been cancelled because its server did not answer, every later call of
// the action shares what is left of kFailureBudget, counted from that
// cancel: what the failure path still does (a rollback, the lock's release,
// a close, a reconnect attempt) is bounded together, not each by its own
// time limit, so the action fails within its call limit plus that budget. A
// call started once the budget is spent is refused at once, except the
// closing of a connection, which gets a moment of its own.
class ActionCalls {
 public:
  ActionCalls();
  ~ActionCalls();
  ActionCalls(const ActionCalls&) = delete;
  ActionCalls& operator=(const ActionCalls&) = delete;
};
inline constexpr std::chrono::milliseconds kFailureBudget{12000};

// What is left of the running action's failure budget on this thread;
// nothing while no call of it was cancelled for its time.
std::optional<std::chrono::milliseconds> failureBudgetLeft();

namespace detail {

// One call to the server, watched for as long as the object lives. When the
// server has not answered within `limit`, the watchdog asks it to cancel the
// call (fb_cancel_raise): a server that is merely busy stops the statement
// and the connection stays usable. A call that still has not returned a grace
// period later (the link itself is dead, so the request never arrives) gets
// its connection closed under it (fb_cancel_abort), which ends the wait; the
// connection is reopened by its next statement.
//
// A zero limit watches nothing but the end of the program. `attachment` may
// be null: nothing can be cancelled then. A call started after endAllCalls()
// is refused with an Error unless `closing` says it closes the connection;
// such a call gets a short limit of its own. Inside an action whose failure
// budget runs (ActionCalls), the call ends by the budget's end.
class WatchedCall {
 public:
  WatchedCall(Firebird::IMaster* master, Firebird::IAttachment* attachment,
              std::chrono::milliseconds limit, bool closing = false);
  ~WatchedCall();
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;

  // The watchdog cancelled this call: its time was up, or the program is
  // ending.
  bool cancelled() const;
  // Throws the Error that tells this cancellation (isc_cancelled first, then
  // the codes of `failure`, the error the cancelled call ended with).
  [[noreturn]] void throwCancelled(const Error& failure) const;

  struct Entry;

 private:
  Entry* entry_;
};

// How long after fb_cancel_raise the watchdog waits before fb_cancel_abort.
std::chrono::milliseconds abortGrace(std::chrono::milliseconds limit);

}  // namespace detail
}  // namespace db
