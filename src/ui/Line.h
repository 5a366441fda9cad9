#pragma once

#include <QWidget>

namespace ui {

// A thin horizontal rule across the top of the control.
class Line : public QWidget {
  Q_OBJECT

 public:
  explicit Line(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
