#include "firebird_access/call_watchdog.h"

#include "firebird_access/error.h"
#include "firebird_access/handle.h"

#include <ibase.h>

#include <QString>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

namespace detail {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct WatchedCall::Entry {
  Firebird::IMaster* master;
  Handle<Firebird::IAttachment> attachment;  // a reference of its own
  milliseconds limit;
  milliseconds grace;          // from the cancel to the close
  Clock::time_point deadline;  // Clock::time_point::max(): nothing more to do
  enum class Stage { Waiting, Raised, Aborted } stage = Stage::Waiting;
  bool cancelled = false;
  bool ended = false;  // cancelled because the program ends
  Clock::time_point raisedAt{};
};

namespace {

constexpr milliseconds kMinimumGrace{500};
constexpr milliseconds kMaximumGrace{5000};
// At the end of the program a running call gets this long to stop at the
// server's word before its connection is closed.
constexpr milliseconds kEndGrace{2000};

void stopAtExit();

// One thread for the whole process, started when the first call with a limit
// is watched and stopped and joined at exit, so no thread of ours is left
// running while the process ends. The entries belong to the calls; the
// watchdog only reads and cancels them under its mutex, and a call leaves the
// list under the same mutex before its attachment can go away.
class Watchdog {
 public:
  void stop() {
    std::thread finished;
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      finished = std::move(thread_);
    }
    wake_.notify_all();
    if (finished.joinable()) finished.join();
  }

  bool add(WatchedCall::Entry* entry, bool closing) {
    std::lock_guard lock(mutex_);
    if (ended_) {
      if (!closing) return false;
      // Closing a connection whose link is dead must not hold the end up
      // for a whole time limit.
      entry->ended = true;
      entry->limit = kEndGrace;
      entry->grace = abortGrace(kEndGrace);
      entry->deadline = std::min(entry->deadline, Clock::now() + kEndGrace);
    }
    entries_.push_back(entry);
    if (entry->deadline != Clock::time_point::max()) {
      startThread();
      if (entry->deadline < nextWake_) wake_.notify_all();
    }
    return true;
  }

  void remove(WatchedCall::Entry* entry) {
    std::lock_guard lock(mutex_);
    entries_.remove(entry);
  }

  bool cancelled(const WatchedCall::Entry* entry) {
    std::lock_guard lock(mutex_);
    return entry->cancelled;
  }

  bool ended(const WatchedCall::Entry* entry) {
    std::lock_guard lock(mutex_);
    return entry->ended;
  }

  void endAll() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    const Clock::time_point now = Clock::now();
    for (WatchedCall::Entry* entry : entries_) {
      entry->ended = true;
      if (entry->stage == WatchedCall::Entry::Stage::Waiting) {
        raise(*entry);
        entry->deadline = now + kEndGrace;
      }
    }
    startThread();
    wake_.notify_all();
  }

  bool callsEnded() {
    std::lock_guard lock(mutex_);
    return ended_;
  }

  void allowAgain() {
    std::lock_guard lock(mutex_);
    ended_ = false;
  }

 private:
  // Under the mutex. Once stopped at exit it stays stopped.
  void startThread() {
    if (thread_.joinable() || quit_) return;
    if (!stopRegistered_) {
      stopRegistered_ = true;
      std::atexit(stopAtExit);
    }
    thread_ = std::thread([this] { loop(); });
  }

  void loop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      const Clock::time_point now = Clock::now();
      nextWake_ = Clock::time_point::max();
      for (WatchedCall::Entry* entry : entries_) {
        if (entry->deadline <= now) step(*entry, now);
        nextWake_ = std::min(nextWake_, entry->deadline);
      }
      if (nextWake_ == Clock::time_point::max())
        wake_.wait(lock);
      else
        wake_.wait_until(lock, nextWake_);
    }
  }

  static void step(WatchedCall::Entry& entry, Clock::time_point now) {
    using Stage = WatchedCall::Entry::Stage;
    if (entry.stage == Stage::Waiting) {
      raise(entry);
      entry.raisedAt = now;
      entry.deadline = now + entry.grace;
    } else if (entry.stage == Stage::Raised) {
      cancel(entry, fb_cancel_abort);
      entry.stage = Stage::Aborted;
      entry.deadline = Clock::time_point::max();
    }
  }

  static void raise(WatchedCall::Entry& entry) {
    entry.cancelled = true;
    entry.stage = WatchedCall::Entry::Stage::Raised;
    cancel(entry, fb_cancel_raise);
  }

  // What the library answers is of no use here: a call that ended meanwhile
  // has nothing to cancel, and a dead link is closed by the abort.
  static void cancel(WatchedCall::Entry& entry, int kind) {
    if (!entry.attachment) return;
    Handle<Firebird::IStatus> status(entry.master->getStatus());
    Firebird::CheckStatusWrapper wrapper(status.get());
    entry.attachment->cancelOperation(&wrapper, kind);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::list<WatchedCall::Entry*> entries_;
  std::thread thread_;
  Clock::time_point nextWake_ = Clock::time_point::max();
  bool ended_ = false;
  bool quit_ = false;
  bool stopRegistered_ = false;
};

// Never destroyed: connections may still close during static destruction.
Watchdog& watchdog() {
  static Watchdog* instance = new Watchdog;
  return *instance;
}

void stopAtExit() {
  watchdog().stop();
}

// The action of this thread (ActionCalls) and the end of its failure budget.
struct ActionState {
  int depth = 0;
  Clock::time_point budgetEnd = Clock::time_point::max();
};
thread_local ActionState action;

bool budgetRuns() {
  return action.depth > 0 && action.budgetEnd != Clock::time_point::max();
}

Error budgetSpent() {
  return Error(QStringLiteral("operation was cancelled: the server did not answer earlier in this "
                              "action, and the time left for it is over"),
               std::vector<Error::Code>{isc_cancelled});
}

}  // namespace

milliseconds abortGrace(milliseconds limit) {
  return std::clamp(limit / 10, kMinimumGrace, kMaximumGrace);
}

WatchedCall::WatchedCall(Firebird::IMaster* master, Firebird::IAttachment* attachment,
                         milliseconds limit, bool closing)
    : entry_(new Entry{
          master, Handle<Firebird::IAttachment>::sharing(attachment), limit, abortGrace(limit),
          limit > milliseconds::zero() ? Clock::now() + limit : Clock::time_point::max()}) {
  if (budgetRuns()) {
    // The call is cancelled in time for its close to come by the budget's
    // end; once that has passed, only a close is still tried, briefly.
    const Clock::time_point now = Clock::now();
    if (now >= action.budgetEnd && !closing) {
      delete entry_;
      throw budgetSpent();
    }
    entry_->grace = kMinimumGrace;
    entry_->deadline = std::min(entry_->deadline, std::max(now, action.budgetEnd - kMinimumGrace));
  }
  if (!watchdog().add(entry_, closing)) {
    delete entry_;
    throw Error(QStringLiteral("operation was cancelled: the program is ending"),
                std::vector<Error::Code>{isc_cancelled});
  }
}

WatchedCall::~WatchedCall() {
  watchdog().remove(entry_);
  // The first call of an action that its server left without an answer
  // starts the action's failure budget.
  if (action.depth > 0 && entry_->cancelled && !entry_->ended && !budgetRuns())
    action.budgetEnd = entry_->raisedAt + kFailureBudget;
  delete entry_;
}

bool WatchedCall::cancelled() const {
  return watchdog().cancelled(entry_);
}

// The cancelled call ended with whatever the cancel made of it: the server's
// "operation was cancelled", or a read error when the link was closed.
// isc_cancelled comes first either way, so the cause is told by its code.
void WatchedCall::throwCancelled(const Error& failure) const {
  std::vector<Error::Code> codes{isc_cancelled};
  for (Error::Code code : failure.codes())
    if (code != isc_cancelled) codes.push_back(code);
  const QString why = watchdog().ended(entry_)
                          ? QStringLiteral("the program is ending")
                          : QStringLiteral("the server did not answer within %1 s")
                                .arg(static_cast<double>(entry_->limit.count()) / 1000.0);
  throw Error(QStringLiteral("operation was cancelled: %1 (%2)").arg(why, failure.message()),
              std::move(codes));
}

}  // namespace detail

void endAllCalls() {
  detail::watchdog().endAll();
}

bool callsEnded() {
  return detail::watchdog().callsEnded();
}

void allowCallsAgain() {
  detail::watchdog().allowAgain();
}

ActionCalls::ActionCalls() {
  if (detail::action.depth++ == 0) detail::action.budgetEnd = detail::Clock::time_point::max();
}

ActionCalls::~ActionCalls() {
  if (--detail::action.depth == 0) detail::action.budgetEnd = detail::Clock::time_point::max();
}

std::optional<std::chrono::milliseconds> failureBudgetLeft() {
  if (!detail::budgetRuns()) return std::nullopt;
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(detail::action.budgetEnd -
                                                                        detail::Clock::now()),
                  std::chrono::milliseconds::zero());
}

}  // namespace db
