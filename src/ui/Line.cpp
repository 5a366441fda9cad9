#include "ui/Line.h"

#include <QPainter>

namespace ui {

Line::Line(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), 1), QColor(0xD5, 0xD9, 0xDE));
}

}  // namespace ui
