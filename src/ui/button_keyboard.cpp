/*
 * Holds the key handling and focus ring shared by buttons that paint themselves.
 */
#include "ui/button_keyboard.h"

#include "ui/hit_test.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

namespace ui {

bool pressFromKeyboard(QAbstractButton* button, QKeyEvent* event) {
  const int key = event->key();
  const bool pressing = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  // Enter on the keypad carries KeypadModifier, so that one is let through; with Ctrl or Shift the
  // key goes back to the caller.
  if (!pressing || (event->modifiers() & ~Qt::KeypadModifier)) return false;
  event->accept();
  // Repeats of a held key and presses on an inert button are consumed without clicking.
  if (button->isEnabled() && hitTest(button) && !event->isAutoRepeat()) button->click();
  return true;
}

void paintFocusRing(QPainter& painter, const QAbstractButton* button, QColor colour) {
  if (!button->hasFocus()) return;
  constexpr qreal kWidth = 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, kWidth, Qt::SolidLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(button->rect()).adjusted(kWidth, kWidth, -kWidth, -kWidth), 3, 3);
  painter.restore();
}

}  // namespace ui
