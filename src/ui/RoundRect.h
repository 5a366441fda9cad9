#pragma once

#include <QAbstractButton>
#include <QColor>

namespace ui {

// A clickable rectangle whose short sides are half circles.
class RoundRect : public QAbstractButton {
  Q_OBJECT

 public:
  RoundRect(QWidget* parent, QColor fill);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QColor fill_;
};

}  // namespace ui
