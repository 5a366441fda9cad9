/*
 * Paints a one-pixel rule along the widget's top; clicks pass through to what lies beneath.
 */
#include "ui/Line.h"

#include "ui/palette.h"

#include <QPainter>

namespace ui {

Line::Line(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), 1), palette::kLine);
}

}  // namespace ui
