#include "app/termination_signals.h"

#include "core/termination.h"
#include "firebird_access/call_watchdog.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <csignal>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace {

constexpr char kSignal = 's';
constexpr char kStop = 'q';

void endTheProgram() {
  db::endAllCalls();
  requestTermination();
}

#ifdef Q_OS_WIN

// Windows has no SIGTERM from outside; Ctrl+C reaches a console program as
// SIGINT on a thread of its own, where the work can be done directly.
void onSignal(int) {
  endTheProgram();
}

#else

int pipeEnds[2] = {-1, -1};
int signalEnd = -1;
struct sigaction previousTerm {};
struct sigaction previousInt {};

sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void onSignal(int) {
  const int saved = errno;
  const char byte = kSignal;
  // A full pipe already holds a request.
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
  errno = saved;
}

// True: the signal was taken; false: the object ends.
bool nextSignal() {
  for (;;) {
    pollfd ends[2] = {{signalEnd, POLLIN, 0}, {pipeEnds[0], POLLIN, 0}};
    const int ready = poll(ends, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ends[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signalEnd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) return true;
    }
    if (ends[1].revents & POLLIN) {
      char byte = 0;
      const ssize_t n = read(pipeEnds[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == kStop) return false;
      return true;
    }
  }
}

void listen() {
  while (nextSignal()) endTheProgram();
}

#endif

}  // namespace

#ifdef Q_OS_WIN

// Windows delivers Ctrl+C on a thread of its own: nothing to block.
void blockTerminationSignals() {}

TerminationSignals::TerminationSignals() {
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
}

TerminationSignals::~TerminationSignals() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

#else

void blockTerminationSignals() {
  const sigset_t set = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals() {
  // The listener inherits the mask, which signalfd needs.
  blockTerminationSignals();
  const sigset_t set = terminationSignals();
  signalEnd = signalfd(-1, &set, SFD_CLOEXEC);
  if (signalEnd < 0) return;
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    close(signalEnd);
    signalEnd = -1;
    return;
  }
  fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
  listener_ = std::thread(listen);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previousTerm);
  sigaction(SIGINT, &action, &previousInt);
}

TerminationSignals::~TerminationSignals() {
  if (!listener_.joinable()) return;
  sigaction(SIGTERM, &previousTerm, nullptr);
  sigaction(SIGINT, &previousInt, nullptr);
  const char byte = kStop;
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
  listener_.join();
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(signalEnd);
  pipeEnds[0] = pipeEnds[1] = signalEnd = -1;
}

#endif
