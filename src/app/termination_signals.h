#pragma once

#include <thread>

// Blocks SIGTERM and SIGINT on the calling thread. Called first in main(),
// before any thread exists: every thread made afterwards (the framework's,
// the Firebird client's and embedded engine's, the program's own) inherits
// the mask, so the signals interrupt none of them and reach the program only
// where TerminationSignals waits for them. A signal that interrupts the
// embedded engine in the middle of its work leaves it spinning in a detach
// with the lock folder's files held, which shuts every other program on that
// folder out. Processes the program started would inherit the mask too; it
// starts none.
void blockTerminationSignals();

// While it lives, SIGTERM and SIGINT end the program cleanly: every call to a
// database server in progress is cancelled and later ones are refused (the
// closing of connections excepted), the running action ends with that, the
// event loop ends, the connections are detached and the exit code is 0.
//
// The signals are taken, blocked, by a thread of this object alone
// (signalfd), which does the work: the user-interface thread may be inside a
// database call that only the watchdog can end. A thread that was running
// before blockTerminationSignals() still gets them by a handler, which only
// writes one byte into a pipe that the same thread reads. The Firebird client
// library installs handlers of its own for these signals at its first
// attachment, which would shut every connection down and leave the process
// running; the component layer puts the program's back after every
// attachment (db::detail::KeptSignalHandlers).
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::thread listener_;
};
