#include "core/background_action.h"

#include "core/action_log.h"
#include "core/failure_explanation.h"
#include "core/termination.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>

namespace {

struct State {
  std::atomic<bool> running{false};
  // The rest is touched on the UI thread only.
  std::deque<std::function<void()>> idleQueue;
  bool draining = false;
  int liveThreads = 0;
};

State& state() {
  static State instance;
  return instance;
}

// The procedures are handed to the thread of the application object.
QCoreApplication* uiContext() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) throw std::logic_error("BackgroundAction needs an application object");
  return app;
}

bool onUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void drainIdleQueue();

void postDrain() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &drainIdleQueue, Qt::QueuedConnection);
}

// Runs what waits for the idle state, in the order it was queued, until the
// queue is empty or a callback has started another action.
void drainIdleQueue() {
  State& s = state();
  if (s.draining) return;
  s.draining = true;
  struct Finish {
    ~Finish() {
      State& s = state();
      s.draining = false;
      // A callback threw: the rest still has to run.
      if (!s.running && !s.idleQueue.empty()) postDrain();
    }
  } finish;
  while (!s.running && !s.idleQueue.empty()) {
    std::function<void()> fn = std::move(s.idleQueue.front());
    s.idleQueue.pop_front();
    fn();
  }
}

// Opens the gate when it goes out of scope, even by an exception. What waited
// for the idle state (a dispatch date confirmed during the run) takes effect
// then, before any later event can start an action; after an exception, from
// the event loop.
struct GateRelease {
  GateRelease() = default;
  GateRelease(const GateRelease&) = delete;
  GateRelease& operator=(const GateRelease&) = delete;
  ~GateRelease() {
    state().running = false;
    if (std::uncaught_exceptions() == 0)
      drainIdleQueue();
    else
      postDrain();
  }
};

// On the worker: runs the procedure on the UI thread and returns once it has
// run. The action counts as running until then, even if the procedure throws.
void handOver(QObject* context, const std::function<void()>& procedure) {
  QMetaObject::invokeMethod(
      context,
      [&procedure] {
        GateRelease release;
        // The screen is about to go: nothing is filled or shown any more.
        if (!terminationRequested()) procedure();
      },
      Qt::BlockingQueuedConnection);
}

// The failure's message as the operator reads it, its line in the log
// written.
std::optional<QString> runCatching(const QString& action, const BackgroundAction::Work& work) {
  try {
    action_log::run(action, work);
    return std::nullopt;
  } catch (const std::exception& error) {
    return explainedMessage(error);
  } catch (...) {
    return QStringLiteral("Ocorreu um erro desconhecido.");
  }
}

}  // namespace

bool BackgroundAction::start(QObject* owner, Work work, Done done, Failed failed,
                             const QString& action) {
  if (owner == nullptr) throw std::logic_error("BackgroundAction::start needs the owner");
  State& s = state();
  if (s.running) return false;
  QCoreApplication* const context = uiContext();
  s.running = true;
  // Read on the UI thread only, inside the handed-over procedure.
  QPointer<QObject> alive(owner);
  QThread* thread =
      QThread::create([context, action, alive = std::move(alive), work = std::move(work),
                       done = std::move(done), failed = std::move(failed)] {
        const std::optional<QString> failure = runCatching(action, work);
        if (failure)
          handOver(context, [&] {
            if (alive && failed) failed(*failure);
          });
        else
          handOver(context, [&] {
            if (alive && done) done();
          });
      });
  ++s.liveThreads;
  // The thread has all but returned when it reports finished, so waiting for
  // it here does not hold the UI up.
  QObject::connect(
      thread, &QThread::finished, context,
      [thread] {
        thread->wait();
        delete thread;
        --state().liveThreads;
      },
      Qt::QueuedConnection);
  thread->start();
  return true;
}

bool BackgroundAction::runInline(const Work& work) {
  State& s = state();
  if (s.running) return false;
  s.running = true;
  GateRelease release;
  if (work) work();
  return true;
}

bool BackgroundAction::running() {
  return state().running;
}

void BackgroundAction::whenIdle(std::function<void()> fn) {
  if (!onUiThread()) {
    QMetaObject::invokeMethod(
        uiContext(), [fn = std::move(fn)]() mutable { whenIdle(std::move(fn)); },
        Qt::QueuedConnection);
    return;
  }
  State& s = state();
  s.idleQueue.push_back(std::move(fn));
  if (!s.running) drainIdleQueue();
}

void BackgroundAction::waitUntilIdle() {
  const State& s = state();
  while (s.running || s.liveThreads > 0 || !s.idleQueue.empty())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
