#pragma once

#include <thread>

// While it lives, SIGTERM and SIGINT end the program cleanly: every call to a
// database server in progress is cancelled and later ones are refused (the
// closing of connections excepted), the running action ends with that, the
// event loop ends, the connections are detached and the exit code is 0.
//
// The Firebird client library installs handlers of its own for these signals
// when it is loaded, which shut down every connection and leave the process
// running; it leaves them alone when the program already handles them, so
// this object must exist before the first connection. A signal handler can do
// almost nothing safely: it writes one byte into a pipe, and a thread of this
// object does the rest.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::thread listener_;
};
