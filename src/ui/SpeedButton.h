#pragma once

#include <QAbstractButton>
#include <QColor>

namespace ui {

// A flat button with bold text: no frame, a light tint under the mouse and a
// darker one while pressed; it never takes the keyboard focus.
class SpeedButton : public QAbstractButton {
  Q_OBJECT

 public:
  SpeedButton(const QString& text, int textSize, QWidget* parent);

  void setTextColor(QColor color);
  QColor textColor() const { return textColor_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QColor textColor_;
};

}  // namespace ui
