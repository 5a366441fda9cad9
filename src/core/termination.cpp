#include "core/termination.h"

#include "core/ui_mailbox.h"

#include <QCoreApplication>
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
  postToUiThread([] { QCoreApplication::exit(0); });
}

bool terminationRequested() {
  return requested;
}

void resetTermination() {
  requested = false;
}
