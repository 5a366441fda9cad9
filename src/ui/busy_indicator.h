#pragma once

#include "ui/palette.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace ui {

// A ring of dots that turns while the indicator is enabled and shown.
class BusyIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BusyIndicator(QWidget* parent, QColor color = palette::kOnColour);

  bool spinning() const { return timer_.isActive(); }
  int step() const { return step_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateTimer();

  static constexpr int kDots = 12;
  QColor color_;
  QTimer timer_;
  int step_ = 0;
};

}  // namespace ui
