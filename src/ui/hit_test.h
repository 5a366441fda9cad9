#pragma once

#include <QWidget>

namespace ui {

// A control with hit-testing off lets clicks pass to what lies under it: it
// does not react and its look does not change.
inline void setHitTest(QWidget* control, bool on) {
  control->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
  control->update();
}

inline bool hitTest(const QWidget* control) {
  return !control->testAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace ui
