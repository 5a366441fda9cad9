#pragma once

#include <QString>
#include <functional>

// Runs a long action's database work on a new worker thread. The worker never
// touches a widget: it ends by handing exactly one procedure to the UI thread
// (done, or failed with the error's message) and waiting until it has run.
// At most one action runs in the whole program at a time.
class BackgroundAction {
 public:
  using Work = std::function<void()>;
  using Done = std::function<void()>;
  using Failed = std::function<void(const QString& message)>;

  // Starts the action unless one is running already (then returns false and
  // starts nothing). Call on the UI thread.
  static bool start(Work work, Done done, Failed failed);

  // True from start() until the handed-over procedure has run.
  static bool running();

  // Runs fn on the UI thread once no action is running (at once when idle).
  static void whenIdle(std::function<void()> fn);

  // Tests: processes UI events until no action runs.
  static void waitUntilIdle();
};
