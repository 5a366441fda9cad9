/*
 * Paints a rounded box, with an optional border, behind its docked children. The constructor
 * installs the dock layout at once, the setters store a value and schedule a repaint, and the
 * shape is worked out from the current size at each paint. The panel factory combines these calls
 * into one ready look.
 */
#include "ui/Rectangle.h"

#include "ui/dock_layout.h"
#include "ui/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

Rectangle::Rectangle(QWidget* parent, QColor fill) : QWidget(parent), fill_(fill) {
  setInset(this, {});
}

void Rectangle::setFill(QColor fill) {
  fill_ = fill;
  update();
}

void Rectangle::setBorder(qreal thickness, QColor color) {
  border_ = thickness;
  borderColor_ = color;
  update();
}

void Rectangle::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void Rectangle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The border is drawn inside the edge, as the designer draws it.
  const qreal half = border_ / 2;
  const QRectF shape = QRectF(rect()).adjusted(half, half, -half, -half);
  QPainterPath path;
  path.addRoundedRect(shape, radius_, radius_);
  painter.fillPath(path, fill_);
  // A Qt pen of width 0 still draws a one-pixel line, so a border of 0 has to skip the stroke.
  if (border_ > 0) {
    painter.setPen(QPen(borderColor_, border_));
    painter.drawPath(path);
  }
}

Rectangle* makePanel(QWidget* parent, bool withInset) {
  auto* panel = new Rectangle(parent, palette::kPanel);
  panel->setBorder(0.5, palette::kPanelBorder);
  panel->setCornerRadius(4);
  if (withInset) setInset(panel, QMargins(5, 5, 5, 5));
  return panel;
}

}  // namespace ui
