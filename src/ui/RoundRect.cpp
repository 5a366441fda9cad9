#include "ui/RoundRect.h"

#include "ui/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ui {

RoundRect::RoundRect(QWidget* parent, QColor fill) : QAbstractButton(parent), fill_(fill) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void RoundRect::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal border = 0.5;
  const QRectF shape = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  const qreal radius = std::min(shape.width(), shape.height()) / 2;
  QPainterPath path;
  path.addRoundedRect(shape, radius, radius);
  painter.fillPath(path, isDown() ? fill_.darker(115) : fill_);
  painter.setPen(QPen(palette::kPanelBorder, border));
  painter.drawPath(path);
}

}  // namespace ui
