/*
 * Gives a label its font and text colour and lets the mouse through; the colour goes into the
 * label's own palette, under the role it draws with.
 */
#include "ui/palette.h"

#include <QLabel>

namespace ui::palette {

void styleLabel(QLabel* label, const TextStyle& style) {
  setTextSize(label, style.pixelSize, style.bold);
  label->setForegroundRole(QPalette::WindowText);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, style.colour);
  label->setPalette(p);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void setTextSize(QWidget* widget, int pixelSize, bool bold) {
  QFont f = widget->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  widget->setFont(f);
}

}  // namespace ui::palette
