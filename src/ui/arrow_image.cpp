/*
 * Draws a left-pointing chevron of fixed size in the middle of a button, with the shared focus
 * ring over it and the shared key handling under it.
 */
#include "ui/arrow_image.h"

#include "ui/button_keyboard.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

ArrowImage::ArrowImage(QWidget* parent, QColor color) : QAbstractButton(parent), color_(color) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void ArrowImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF picture = kPictureSize;
  // The picture is never scaled: a control smaller than it gets a negative origin and clips both
  // sides evenly.
  const QRectF box((width() - picture.width()) / 2, (height() - picture.height()) / 2,
                   picture.width(), picture.height());
  // A chevron with a stroke wide enough to read at arm's length, kept inside
  // the picture's box by half the stroke.
  const qreal stroke = 5;
  const qreal half = stroke / 2;
  QPainterPath path;
  // In a box starting at 0, 0 the tips fall at x 17.5, y 2.5 and 29.5, and the point at 5.5, 16.
  path.moveTo(box.right() - half - 3, box.top() + half);
  path.lineTo(box.left() + half + 3, box.center().y());
  path.lineTo(box.right() - half - 3, box.bottom() - half);
  painter.setPen(QPen(color_, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  paintFocusRing(painter, this, color_);
}

void ArrowImage::keyPressEvent(QKeyEvent* event) {
  if (!pressFromKeyboard(this, event)) QAbstractButton::keyPressEvent(event);
}

void ArrowImage::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) QAbstractButton::keyReleaseEvent(event);
}

}  // namespace ui
