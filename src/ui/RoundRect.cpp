/*
 * Draws a pill-shaped button, laying the fill, the outline and a focus ring from its current size,
 * and lets pressFromKeyboard see a key press before the base class does.
 */
#include "ui/RoundRect.h"

#include "ui/button_keyboard.h"
#include "ui/palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ui {

RoundRect::RoundRect(QWidget* parent, QColor fill) : QAbstractButton(parent), fill_(fill) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void RoundRect::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal border = 0.5;
  const QRectF shape = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  // Half the shorter side turns the ends into half circles: a 100 by 40 control has a 99.5 by 39.5
  // shape and a radius of 19.75.
  const qreal radius = std::min(shape.width(), shape.height()) / 2;
  QPainterPath path;
  path.addRoundedRect(shape, radius, radius);
  painter.fillPath(path, isDown() ? fill_.darker(115) : fill_);
  painter.setPen(QPen(palette::kPanelBorder, border));
  painter.drawPath(path);
  if (hasFocus()) {
    // The ring follows the shape, inside its edge.
    const QRectF ring = shape.adjusted(3, 3, -3, -3);
    // For that control the ring's radius is 16.75, exactly 3 less, so it stays parallel to the
    // edge.
    const qreal ringRadius = std::min(ring.width(), ring.height()) / 2;
    QPainterPath inner;
    inner.addRoundedRect(ring, ringRadius, ringRadius);
    painter.setPen(QPen(palette::kOnColour, 2));
    painter.drawPath(inner);
  }
}

void RoundRect::keyPressEvent(QKeyEvent* event) {
  if (!pressFromKeyboard(this, event)) QAbstractButton::keyPressEvent(event);
}

void RoundRect::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) QAbstractButton::keyReleaseEvent(event);
}

}  // namespace ui
