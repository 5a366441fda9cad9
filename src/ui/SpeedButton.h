#pragma once

#include <QAbstractButton>
#include <QColor>

namespace ui {

// A flat button with bold text: no frame, a light tint under the mouse and a
// darker one while pressed. Tab reaches it, a ring shows it has the focus and
// Enter or Space presses it; its text wraps between words when it is narrow.
class SpeedButton : public QAbstractButton {
  Q_OBJECT

 public:
  SpeedButton(const QString& text, int textSize, QWidget* parent);

  void setTextColor(QColor color);
  QColor textColor() const { return textColor_; }
  QSize sizeHint() const override;
  // Where the text is drawn, wrapped between words.
  QRect textRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QColor textColor_;
};

}  // namespace ui
