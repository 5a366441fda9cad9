#include "ui/SpeedButton.h"

#include "ui/button_keyboard.h"
#include "ui/hit_test.h"
#include "ui/palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

SpeedButton::SpeedButton(const QString& text, int textSize, QWidget* parent)
    : QAbstractButton(parent), textColor_(palette::kButtonText) {
  setText(text);
  palette::setTextSize(this, textSize, true);
  // Reached with Tab; a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void SpeedButton::setTextColor(QColor color) {
  textColor_ = color;
  update();
}

void SpeedButton::keyPressEvent(QKeyEvent* event) {
  if (!pressFromKeyboard(this, event)) QAbstractButton::keyPressEvent(event);
}

void SpeedButton::keyReleaseEvent(QKeyEvent* event) {
  // Space was taken on its press.
  if (event->key() != Qt::Key_Space) QAbstractButton::keyReleaseEvent(event);
}

QRect SpeedButton::textRect() const {
  // Clear of the edges and of the focus ring, so a text that would touch them
  // wraps instead.
  constexpr int kPadding = 6;
  return rect().adjusted(kPadding, 2, -kPadding, -2);
}

QSize SpeedButton::sizeHint() const {
  return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(16, 8);
}

void SpeedButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void SpeedButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

void SpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // An inert button keeps the look it had at rest.
  const bool reacts = isEnabled() && hitTest(this);
  if (reacts && (isDown() || underMouse())) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    const bool onDark = textColor_.lightness() > 160;
    QColor tint = onDark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    tint.setAlphaF(isDown() ? (onDark ? 0.22 : 0.10) : (onDark ? 0.12 : 0.05));
    painter.fillPath(path, tint);
  }
  QColor color = textColor_;
  if (!isEnabled()) color.setAlphaF(0.4);
  painter.setPen(color);
  painter.setFont(font());
  painter.drawText(textRect(), Qt::AlignCenter | Qt::TextWordWrap, text());
  paintFocusRing(painter, this, textColor_.lightness() > 160 ? textColor_ : palette::kAccent);
}

}  // namespace ui
