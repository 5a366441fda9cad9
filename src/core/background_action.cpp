#include "core/background_action.h"

#include "core/action_log.h"
#include "core/failure_explanation.h"
#include "core/termination.h"
#include "core/ui_mailbox.h"
#include "firebird_access/call_watchdog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

struct State {
  std::atomic<bool> running{false};
  // The rest is touched on the UI thread only.
  std::deque<std::function<void()>> idleQueue;
  bool draining = false;
  // Workers not yet joined. Standard threads, whose start and join
  // ThreadSanitizer sees, unlike QThread's.
  std::map<std::uint64_t, std::thread> workers;
  std::uint64_t lastWorker = 0;

  ~State() {
    // Only when an event loop ended without waitUntilIdle(): their procedures
    // are dropped, so they end by themselves.
    for (auto& [id, worker] : workers) worker.join();
  }
};

State& state() {
  static State instance;
  return instance;
}

// The procedures are handed to the thread of the application object.
void requireApplication() {
  if (QCoreApplication::instance() == nullptr)
    throw std::logic_error("BackgroundAction needs an application object");
}

void joinWorker(std::uint64_t id) {
  std::map<std::uint64_t, std::thread>& workers = state().workers;
  const auto worker = workers.find(id);
  if (worker == workers.end()) return;
  worker->second.join();
  workers.erase(worker);
}

bool onUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void drainIdleQueue();

void postDrain() {
  if (QCoreApplication::instance() != nullptr) postToUiThread(&drainIdleQueue);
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

// The worker waits for the handed-over procedure here. What the procedure
// wrote is the worker's once `procedureRan` is set (a standard edge, which
// ThreadSanitizer sees); the way there is the UI mailbox.
struct Meeting {
  std::atomic<bool> ran{false};
  std::promise<void> procedureRan;

  void setRan() {
    if (!ran.exchange(true)) procedureRan.set_value();
  }
};

// The posted call. It sets `ran` also when it goes without having run (the
// mailbox dropped at the program's end), so the worker never waits for ever.
class PostedProcedure {
 public:
  PostedProcedure(std::shared_ptr<Meeting> meeting, const std::function<void()>& procedure)
      : meeting_(std::move(meeting)), procedure_(&procedure) {}
  PostedProcedure(const PostedProcedure&) = delete;
  PostedProcedure& operator=(const PostedProcedure&) = delete;
  ~PostedProcedure() { meeting_->setRan(); }

  void operator()() {
    struct Ran {
      Meeting& meeting;
      ~Ran() { meeting.setRan(); }
    } ran{*meeting_};
    GateRelease release;
    // The screen is about to go: nothing is filled or shown any more.
    if (!terminationRequested()) (*procedure_)();
  }

 private:
  std::shared_ptr<Meeting> meeting_;
  const std::function<void()>* procedure_;
};

// On the worker: runs the procedure on the UI thread and returns once it has
// run. The action counts as running until then, even if the procedure throws.
void handOver(const std::function<void()>& procedure) {
  auto meeting = std::make_shared<Meeting>();
  std::future<void> ran = meeting->procedureRan.get_future();
  auto posted = std::make_shared<PostedProcedure>(meeting, procedure);
  postToUiThread([posted] { (*posted)(); });
  posted.reset();
  meeting.reset();
  ran.wait();
}

// The failure's message as the operator reads it, its line in the log
// written.
std::optional<QString> runCatching(const QString& action, const BackgroundAction::Work& work) {
  // A link that froze fails the action within its call limit and a short
  // budget, whatever the failure path still has to do.
  const db::ActionCalls oneAction;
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
  requireApplication();
  s.running = true;
  // Read on the UI thread only, inside the handed-over procedure.
  QPointer<QObject> alive(owner);
  const std::uint64_t id = ++s.lastWorker;
  s.workers.emplace(id, [id, action, alive = std::move(alive), work = std::move(work),
                         done = std::move(done), failed = std::move(failed)] {
    const std::optional<QString> failure = runCatching(action, work);
    if (failure)
      handOver([&] {
        if (alive && failed) failed(*failure);
      });
    else
      handOver([&] {
        if (alive && done) done();
      });
    // The worker's last act: it has all but returned when the UI thread joins
    // it, so the join does not hold the UI up.
    postToUiThread([id] { joinWorker(id); });
  });
  return true;
}

bool BackgroundAction::runInline(const Work& work) {
  State& s = state();
  if (s.running) return false;
  s.running = true;
  GateRelease release;
  const db::ActionCalls oneAction;
  if (work) work();
  return true;
}

bool BackgroundAction::running() {
  return state().running;
}

void BackgroundAction::whenIdle(std::function<void()> fn) {
  if (!onUiThread()) {
    postToUiThread([fn = std::move(fn)]() mutable { whenIdle(std::move(fn)); });
    return;
  }
  State& s = state();
  s.idleQueue.push_back(std::move(fn));
  if (!s.running) drainIdleQueue();
}

void BackgroundAction::waitUntilIdle() {
  const State& s = state();
  while (s.running || !s.workers.empty() || !s.idleQueue.empty())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
