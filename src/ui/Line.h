#pragma once

#include <QWidget>

namespace ui {

// A thin horizontal rule across the top of the control.
class Line : public QWidget {
 public:
  explicit Line(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
