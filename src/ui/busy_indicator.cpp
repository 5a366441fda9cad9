/*
 * Animates a ring of fading dots. Each timer tick moves the bright dot one place and asks for a
 * repaint, which derives every dot from the current step. Show, hide and enabled changes all meet
 * in updateTimer, and a stopped ring keeps its step and resumes from there.
 */
#include "ui/busy_indicator.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace ui {

BusyIndicator::BusyIndicator(QWidget* parent, QColor color) : QWidget(parent), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kDots;
    update();
  });
}

void BusyIndicator::updateTimer() {
  if (isEnabled() && isVisible())
    timer_.start();
  else
    timer_.stop();
}

void BusyIndicator::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) updateTimer();
}

void BusyIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateTimer();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateTimer();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height());
  // This is a radius: with a side of 90, dots of 10 on a circle of 35 just reach the edge at 45.
  const qreal dot = side / 9;
  const qreal radius = side / 2 - dot;
  painter.translate(width() / 2.0, height() / 2.0);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < kDots; ++i) {
    // The leading dot is solid; the ones behind it fade out.
    const int behind = (step_ - i + kDots) % kDots;
    QColor c = color_;
    // Five places behind gives 0.5; from nine on, the floor of 0.15 applies.
    c.setAlphaF(std::max(0.15, 1.0 - behind / static_cast<qreal>(kDots - 2)));
    painter.setBrush(c);
    const qreal angle = 2 * M_PI * i / kDots - M_PI / 2;
    painter.drawEllipse(QPointF(radius * qCos(angle), radius * qSin(angle)), dot, dot);
  }
}

}  // namespace ui
