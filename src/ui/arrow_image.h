#pragma once

#include <QAbstractButton>
#include "ui/palette.h"

#include <QColor>

namespace ui {

// A clickable picture of a left-pointing arrow, 23 by 32, centred in the
// control. Like a picture, it shows no pressed or hover look.
class ArrowImage : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ArrowImage(QWidget* parent, QColor color = palette::kOnColour);

  static constexpr QSize kPictureSize{23, 32};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QColor color_;
};

}  // namespace ui
