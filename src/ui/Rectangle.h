#pragma once

#include "ui/palette.h"

#include <QColor>
#include <QWidget>

namespace ui {

// A filled rectangle with an optional border and rounded corners; its
// docked children sit inside its inset.
class Rectangle : public QWidget {
  Q_OBJECT

 public:
  explicit Rectangle(QWidget* parent, QColor fill = palette::kPanel);

  void setFill(QColor fill);
  QColor fill() const { return fill_; }
  void setBorder(qreal thickness, QColor color = palette::kPanelBorder);
  qreal borderThickness() const { return border_; }
  void setCornerRadius(qreal radius);
  qreal cornerRadius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  QColor borderColor_ = palette::kPanelBorder;
  qreal border_ = 0;
  qreal radius_ = 0;
};

// The screens' white panel: a 0.5 border, corners of radius 4 and, unless
// asked otherwise, an inset of 5 on every side.
Rectangle* makePanel(QWidget* parent, bool withInset = true);

}  // namespace ui
