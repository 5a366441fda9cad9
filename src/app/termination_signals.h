#pragma once

#include <thread>

// While it lives, SIGTERM and SIGINT end the program cleanly: every call to a
// database server in progress is cancelled and later ones are refused (the
// closing of connections excepted), the running action ends with that, the
// event loop ends, the connections are detached and the exit code is 0.
//
// The Firebird client library installs handlers of its own for these signals
// at its first attachment, which shut every connection down and leave the
// process running; the component layer puts the program's handlers back after
// every attachment (db::detail::KeptSignalHandlers). A signal handler can do
// almost nothing safely: it writes one byte into a pipe, and a thread of this
// object does the rest (the user-interface thread may be inside a database
// call that only the watchdog can end).
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::thread listener_;
};
