/*
 * Places a widget's children by docking rules kept on the children themselves as dynamic
 * properties. The docking functions write those properties and lay the parent out again;
 * setGeometry reads them, cuts the edge slices from the free area, then places what depends on the
 * remainder. A parent without a layout gets one on demand. Designed sizes are stored apart from
 * the real geometry, so a control squeezed in a small window regains its size when there is room.
 */
#include "ui/dock_layout.h"

#include <QWidget>
#include <algorithm>

namespace ui {

namespace {

const char* const kAlign = "ui.align";
const char* const kSize = "ui.designedSize";
const char* const kMargins = "ui.margins";

QMargins marginsOf(const QWidget* w) {
  return w->property(kMargins).value<QMargins>();
}

// Null means no parent, or a parent with another kind of layout, which is left alone. A layout
// created here belongs to the parent.
DockLayout* layoutOfParent(QWidget* control) {
  QWidget* parent = control->parentWidget();
  if (parent == nullptr) return nullptr;
  auto* layout = dynamic_cast<DockLayout*>(parent->layout());
  if (layout == nullptr && parent->layout() == nullptr) layout = new DockLayout(parent);
  return layout;
}

void relayout(QWidget* control) {
  if (DockLayout* layout = layoutOfParent(control)) {
    // activate() does nothing on a layout still marked as current, so it is invalidated first; the
    // children then have their new places before the caller goes on.
    layout->invalidate();
    layout->activate();
  }
}

// Cuts a slice of `size` (plus margins) from one side of `free` and returns the
// control's rectangle inside that slice.
QRect cut(QRect& free, Align side, QSize size, const QMargins& m) {
  QRect r;
  switch (side) {
    case Align::Top:
      // With a free area of 100 by 200 at 0, 0, a height of 30 and margins of 5, the control gets
      // 5, 5, 90 by 30 and the free area starts at 40.
      r = QRect(free.left() + m.left(), free.top() + m.top(), free.width() - m.left() - m.right(),
                size.height());
      free.setTop(free.top() + m.top() + size.height() + m.bottom());
      break;
    case Align::Bottom:
      // QRect::bottom() is the last row inside, hence the + 1: in the same area the control takes
      // rows 165 to 194 and the free area ends at row 159. The right side works the same way.
      r = QRect(free.left() + m.left(), free.bottom() + 1 - m.bottom() - size.height(),
                free.width() - m.left() - m.right(), size.height());
      free.setBottom(free.bottom() - m.top() - size.height() - m.bottom());
      break;
    case Align::Left:
      r = QRect(free.left() + m.left(), free.top() + m.top(), size.width(),
                free.height() - m.top() - m.bottom());
      free.setLeft(free.left() + m.left() + size.width() + m.right());
      break;
    case Align::Right:
      r = QRect(free.right() + 1 - m.right() - size.width(), free.top() + m.top(), size.width(),
                free.height() - m.top() - m.bottom());
      free.setRight(free.right() - m.left() - size.width() - m.right());
      break;
    default:
      break;
  }
  return r;
}

QRect inside(const QRect& area, const QMargins& m) {
  return area.marginsRemoved(m);
}

// Never larger than the room: on a small screen a centred panel shrinks
// rather than reaching under its neighbours.
QRect centred(const QRect& area, QSize designed, const QMargins& m) {
  const QRect room = inside(area, m);
  // A 300 by 200 panel in a room of 240 by 260 becomes 240 by 200, 30 below the room's top.
  const QSize size = designed.boundedTo(room.size());
  return QRect(room.left() + (room.width() - size.width()) / 2,
               room.top() + (room.height() - size.height()) / 2, size.width(), size.height());
}

// Qt takes a negative size as an invalid geometry; a control squeezed out of
// its parent simply has no room.
QRect clamped(QRect r) {
  r.setWidth(std::max(0, r.width()));
  r.setHeight(std::max(0, r.height()));
  return r;
}

}  // namespace

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  // Together with the zero minimumSize(), this lets the parent become smaller than its children's
  // designed sizes.
  setSizeConstraint(QLayout::SetNoConstraint);
}

// Deletes the layout items only; the widgets they wrap belong to their parent.
DockLayout::~DockLayout() {
  while (!items_.isEmpty()) delete items_.takeFirst();
}

void DockLayout::addItem(QLayoutItem* item) {
  items_.append(item);
}

QLayoutItem* DockLayout::itemAt(int index) const {
  // value() gives null past the end, which is how callers walking a QLayout know where to stop.
  return items_.value(index);
}

QLayoutItem* DockLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int DockLayout::count() const {
  return items_.size();
}

QSize DockLayout::sizeHint() const {
  return parentWidget() != nullptr ? designedSize(parentWidget()) : QSize();
}

QSize DockLayout::minimumSize() const {
  return QSize(0, 0);
}

void DockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect whole = rect;
  QRect free = rect.marginsRemoved(contentsMargins());

  QList<QWidget*> shown;
  // isHidden() is the child's own flag, so children of a parent not yet on screen are placed too.
  for (QLayoutItem* item : items_)
    if (QWidget* w = item->widget(); w != nullptr && !w->isHidden()) shown.append(w);

  // The order of the sides matters: top and bottom slices span the full width, and left and right
  // ones get the height between them.
  for (Align side : {Align::Top, Align::Bottom, Align::Left, Align::Right})
    for (QWidget* w : shown)
      if (ui::align(w) == side)
        w->setGeometry(clamped(cut(free, side, designedSize(w), marginsOf(w))));

  // This waits until every edge slice is cut. Nothing is taken from the free area here, so two
  // Client children would get the same rectangle.
  for (QWidget* w : shown) {
    switch (ui::align(w)) {
      case Align::Client:
        w->setGeometry(clamped(inside(free, marginsOf(w))));
        break;
      case Align::Center:
        w->setGeometry(clamped(centred(free, designedSize(w), marginsOf(w))));
        break;
      case Align::Contents:
        w->setGeometry(clamped(inside(whole, marginsOf(w))));
        break;
      default:
        break;
    }
  }
}

void dock(QWidget* control, Align a, QSize size, QMargins margins) {
  control->setProperty(kAlign, static_cast<int>(a));
  control->setProperty(kSize, size);
  control->setProperty(kMargins, QVariant::fromValue(margins));
  // setGeometry passes over undocked controls, so their size has to be applied directly.
  if (a == Align::None && size.isValid()) control->resize(size);
  if (DockLayout* layout = layoutOfParent(control)) {
    // Docking again only updates the properties; a second item for the same control would cut its
    // slice twice.
    if (layout->indexOf(control) < 0) layout->addWidget(control);
  }
  relayout(control);
}

void setAlign(QWidget* control, Align a) {
  control->setProperty(kAlign, static_cast<int>(a));
  relayout(control);
}

Align align(const QWidget* control) {
  // An unset property reads as 0, so None must stay the first value of the enum.
  return static_cast<Align>(control->property(kAlign).toInt());
}

void setDesignedHeight(QWidget* control, int height) {
  QSize size = designedSize(control);
  size.setHeight(height);
  control->setProperty(kSize, size);
  if (align(control) == Align::None) control->resize(control->width(), height);
  relayout(control);
}

void setDesignedWidth(QWidget* control, int width) {
  QSize size = designedSize(control);
  size.setWidth(width);
  control->setProperty(kSize, size);
  if (align(control) == Align::None) control->resize(width, control->height());
  relayout(control);
}

QSize designedSize(const QWidget* control) {
  const QSize size = control->property(kSize).toSize();
  // A default QSize holds -1 in both measures; as 0 it cuts nothing beyond the margins.
  return QSize(std::max(size.width(), 0), std::max(size.height(), 0));
}

void setInset(QWidget* control, QMargins inset) {
  QLayout* layout = control->layout();
  if (layout == nullptr) layout = new DockLayout(control);
  // An existing layout is kept and only its margins change; the children move on the next layout
  // pass, not within this call.
  layout->setContentsMargins(inset);
}

}  // namespace ui
