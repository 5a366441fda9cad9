#pragma once

#include <QColor>

class QAbstractButton;
class QKeyEvent;
class QPainter;

namespace ui {

// What the keyboard does to a button that has the focus: Enter (or Return)
// and Space press it, as a click would. A button with hit-testing off takes
// no key, as it takes no click. True when the key was the button's.
bool pressFromKeyboard(QAbstractButton* button, QKeyEvent* event);

// The ring that shows which button has the focus, inside its edge.
void paintFocusRing(QPainter& painter, const QAbstractButton* button, QColor colour);

}  // namespace ui
