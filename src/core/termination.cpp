#include "core/termination.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace {

std::atomic<bool> requested{false};

}  // namespace

void requestTermination() {
  // Set before the exit is posted: whoever sees the exit also sees the flag.
  requested = true;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // exit() rather than quit(): it also ends a message box's loop that is open
  // at that moment, and it does not need the main loop to be running yet (the
  // start-up looks at the flag before it enters the loop).
  QMetaObject::invokeMethod(
      app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool terminationRequested() {
  return requested;
}

void resetTermination() {
  requested = false;
}
