#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QSize>

class QWidget;

namespace ui {

// How a control sits in its parent, as the screens were designed.
enum class Align {
  None,      // keeps the position and size it has
  Top,       // docked to the top edge, its own height
  Bottom,    // docked to the bottom edge, its own height
  Left,      // docked to the left edge, its own width
  Right,     // docked to the right edge, its own width
  Client,    // takes what the docked siblings leave
  Center,    // its own size, centred in what the docked siblings leave, at most that
  Contents,  // the whole parent, whatever the siblings do (drawn under them)
};

// Lays out the children of a widget by their docking: top, bottom, left and
// right ones take their slices in child order, then client, centred and
// contents ones share what is left. The parent's contents margins are its
// inset. Hidden children take no space.
class DockLayout : public QLayout {
 public:
  explicit DockLayout(QWidget* parent);
  ~DockLayout() override;

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  QList<QLayoutItem*> items_;
};

// Docks a child of a widget that has (or gets) a DockLayout. size is the
// control's own size; the side it is docked to stretches the other measure.
void dock(QWidget* control, Align align, QSize size = {}, QMargins margins = {});
void setAlign(QWidget* control, Align align);
Align align(const QWidget* control);
void setDesignedHeight(QWidget* control, int height);
void setDesignedWidth(QWidget* control, int width);
QSize designedSize(const QWidget* control);
// The control's inset: the room between its edge and its docked children.
void setInset(QWidget* control, QMargins inset);

}  // namespace ui
