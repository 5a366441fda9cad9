#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

// The program's threading rule. Besides these two, only machinery that
// touches nothing of the program makes threads: the component layer's call
// watchdog and bounded attaches, the salesperson lock's heartbeat (its own
// connection only, db/lock_heartbeat.h) and the termination signals'
// listener.
//
// Two threads, never on the same data at once:
//  - The UI thread, the application object's, runs every event handler and
//    every widget, and every procedure a worker hands over. Database work a
//    handler needs finished before it returns would also run here, through
//    the gate: runInline(). No operator action does: a link that stops
//    answering would freeze the window.
//  - A worker thread runs the database work of one action (a list, a
//    client's products, the swap, the loading sheet, the loading
//    completion): the workflows and the database modules' queries. It
//    never touches a widget or any other object of the UI thread; what it
//    has for the screen is the value its work
//    returns (start<T>), and it ends by handing exactly one procedure (done,
//    with that value, or failed with the error's message) to the UI thread,
//    waiting until that has run.
//
// An action's calls share one short budget once one of them has met a server
// that does not answer (db::ActionCalls), so a frozen link fails the action
// within the call limit and that budget, whatever its failure path does.
//
// The gate: at most one database action runs in the whole program, because
// the modules' connections are used by one thread at a time. start() and
// runInline() are the gate: while an action runs they start nothing and
// return false, and the event that asked is ignored. The gate opens again
// once the action's procedure has run; an action that fails opens it too.
//
// The working state (core/EstadoTrabalho.h), the main screen's value, belongs
// to whoever holds the gate. An action's worker gets its own copy of it; what
// the worker records there (the chosen salesperson, the sale opened) the
// screen takes back in the handed-over procedure. While none runs, the UI
// thread reads and writes it. A write on the UI thread
// that may come during a run (a date confirmed in the date dialog, a swap
// target picked while a list is built) goes through whenIdle(), which makes it
// as soon as the gate opens and before any later event can start an action.
//
// Lifetimes: the handed-over procedure belongs to the object that started the
// action (the owner given to start(), the form): an owner destroyed by then
// gets nothing, the procedure is dropped and the action ends all the same; so
// is every procedure once the program is asked to end (core/termination.h).
// What the work itself uses (the database modules) must outlive the worker:
// the program's end waits with waitUntilIdle() before destroying anything.
class BackgroundAction {
 public:
  using Work = std::function<void()>;
  using Done = std::function<void()>;
  using Failed = std::function<void(const QString& message)>;

  // Starts `work` on a new worker unless an action runs already (then returns
  // false and starts nothing). `done` or `failed` runs on the UI thread
  // afterwards if `owner` still exists. Call on the UI thread. The worker
  // runs `work` as the logged action `action` (action_log.h); a failure
  // reaches `failed` as its explained message (failure_explanation.h).
  static bool start(QObject* owner, Work work, Done done, Failed failed,
                    const QString& action = QStringLiteral("Ação"));

  // The same for work that returns what the screen shows: `done` receives
  // the value on the UI thread. The value is written by the worker before
  // it hands `done` over and read only by `done`, while the worker waits.
  template <class T, class TypedWork, class TypedDone>
  static bool start(QObject* owner, TypedWork work, TypedDone done, Failed failed,
                    const QString& action = QStringLiteral("Ação")) {
    static_assert(std::is_convertible_v<std::invoke_result_t<TypedWork&>, T>,
                  "the work returns the value done receives");
    auto value = std::make_shared<std::optional<T>>();
    return start(
        owner, [value, work = std::move(work)]() mutable { value->emplace(work()); },
        [value, done = std::move(done)]() mutable { done(std::move(**value)); }, std::move(failed),
        action);
  }

  // Runs `work` on the UI thread at once, holding the gate, unless an action
  // runs (then returns false and runs nothing). What `work` throws goes to
  // the caller, and the gate is open again. Call on the UI thread.
  static bool runInline(const Work& work);

  // True from start() until the handed-over procedure has run, and during
  // runInline().
  static bool running();

  // Runs fn on the UI thread once no action runs (at once when none does).
  // Callable from any thread.
  static void whenIdle(std::function<void()> fn);

  // Processes the UI thread's events until no action runs, every worker
  // thread has ended and what waited for the idle state has run. The
  // program's end calls it before destroying what an action uses; tests call
  // it to wait for an action's outcome. Call on the UI thread.
  static void waitUntilIdle();
};
