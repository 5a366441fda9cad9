/*
 * Shows a list of one- or two-text items with its own painting, and reports a choice by mouse,
 * keyboard or program through the one signal itemClickEx. ItemListModel holds the items and
 * answers by role; ItemDelegate reads those roles and draws each row from an ItemAppearance. The
 * geometry and fitting helpers at the top are shared by the delegate and by elidedTextAt, so a
 * tooltip appears for the texts that painting cuts short. A change in how text is measured belongs
 * in those helpers, or the two will disagree.
 */
#include "ui/ListView.h"

#include "ui/hit_test.h"
#include "ui/palette.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

namespace ui {

namespace {

// The roles through which data() hands out what Qt has no role for. They start at Qt::UserRole,
// below which Qt keeps the numbers for itself.
enum Role { TagRole = Qt::UserRole, TagStringRole, Text2Role };

// Room left of the text objects, as the designer lays out item texts.
constexpr int kItemPadding = 10;

using palette::kChevron;
using palette::kItemLine;
using palette::kSelection;
using palette::kText;

// A disabled list fades as a whole, selection included, so the operator still
// sees which item is in use.
constexpr qreal kDisabledOpacity = 0.6;
constexpr int kFocusRing = 2;

// A size of zero or less means the list's own size; others are in pixels, not points.
QFont fontOf(const TextObject& object, const QFont& listFont) {
  QFont f = listFont;
  if (object.fontSize > 0) f.setPixelSize(object.fontSize);
  return f;
}

// Where a text object sits in an item whose texts end at `right`.
QRect boxOf(const TextObject& object, const QRect& item, int right) {
  // The object's width is an upper limit, cut at `right` and never negative. In an item of 300x60
  // at the origin with `right` at 289, a centred object of 400x20 without offset gets left 10, top
  // (60 - 20) / 2 = 20 and width 279.
  const int left = item.left() + kItemPadding + object.offset.x();
  const int top = object.centredVertically
                      ? item.top() + (item.height() - object.size.height()) / 2 + object.offset.y()
                      : item.top() + object.offset.y();
  return QRect(left, top, std::max(0, std::min(object.size.width(), right - left)),
               object.size.height());
}

int textRightOf(const ItemAppearance& appearance, const QRect& item) {
  // With an accessory, the texts end where drawChevron's slot begins, so the two never overlap.
  // QRect::right() is the last column inside: an item 300 wide at 0 without accessory gives 299 -
  // 10 = 289.
  return appearance.accessory ? item.right() - appearance.accessoryInset - appearance.accessoryWidth
                              : item.right() - kItemPadding;
}

// The text as it fits its box: one line elided at its end, or, word-wrapped,
// the lines the box holds whole, the last one elided when text remains.
struct FittedText {
  QStringList lines;
  bool elided = false;
};

FittedText fit(const TextObject& object, const QFont& font, const QRect& box, const QString& text) {
  FittedText fitted;
  const QFontMetrics metrics(font);
  if (!object.wordWrap) {
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    fitted.lines << shown;
    fitted.elided = shown != text;
    return fitted;
  }
  // Counts whole lines, with at least one even in a box that is too low: a height of 40 with a
  // spacing of 18 gives 2. The inner max keeps a font without line spacing from dividing by zero.
  const int lineCount = std::max(1, box.height() / std::max(1, metrics.lineSpacing()));
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width has to be set before textLength() is read, since it decides how much text the line
    // takes.
    line.setLineWidth(box.width());
    // The last line that fits takes all the remaining text, not just its own share, so that
    // eliding can show that more follows. Comparing with the simplified `rest` keeps collapsed
    // blanks from counting as a cut. With a single line this happens on the first pass.
    if (fitted.lines.size() == lineCount - 1) {
      const QString rest = text.mid(line.textStart()).simplified();
      const QString shown = metrics.elidedText(rest, Qt::ElideRight, box.width());
      fitted.elided = shown != rest;
      fitted.lines << shown;
      break;
    }
    fitted.lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return fitted;
}

class ItemDelegate : public QStyledItemDelegate {
 public:
  // The delegate keeps its own copy of the appearance, so it does not depend on the lifetime of
  // the one passed in.
  ItemDelegate(const ItemAppearance& appearance, QObject* parent)
      : QStyledItemDelegate(parent), appearance_(appearance) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The same height for each row is what setUniformItemSizes(true) in ListView promises to Qt; a
    // height that varied by item would break the layout.
    return QSize(option.rect.width(), appearance_.height);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    // Filled before the opacity changes, so a disabled row fades towards the panel colour and not
    // towards whatever was on the surface. The base class's paint is not called, so the selection
    // and focus marks are the ones drawn here.
    painter->fillRect(r, palette::kPanel);
    painter->setOpacity(enabled ? 1.0 : kDisabledOpacity);
    if (option.state.testFlag(QStyle::State_Selected)) painter->fillRect(r, kSelection);
    if (appearance_.topLine) painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), kItemLine);

    const int textRight = textRightOf(appearance_, r);
    drawText(painter, option, r, textRight, appearance_.text1,
             index.data(Qt::DisplayRole).toString());
    if (appearance_.text2)
      drawText(painter, option, r, textRight, *appearance_.text2, index.data(Text2Role).toString());
    if (appearance_.accessory) drawChevron(painter, r);
    // The item the keyboard is on, while the list has the focus.
    if (enabled && option.state.testFlag(QStyle::State_HasFocus)) {
      painter->setOpacity(1);
      painter->setPen(QPen(palette::kAccent, kFocusRing));
      painter->setBrush(Qt::NoBrush);
      // The pen straddles its path, so the rectangle is drawn in by half the pen's width: with a
      // pen of 2, an item of 300x60 gets a path of 298x58 and the ring stays inside the item.
      painter->drawRect(QRectF(r).adjusted(kFocusRing / 2.0, kFocusRing / 2.0, -kFocusRing / 2.0,
                                           -kFocusRing / 2.0));
    }
    painter->restore();
  }

 private:
  void drawText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& item, int right,
                const TextObject& object, const QString& text) const {
    if (text.isEmpty()) return;
    const QFont f = fontOf(object, option.font);
    const QRect box = boxOf(object, item, right);
    const FittedText fitted = fit(object, f, box, text);
    painter->save();
    // Multiplied, so that the fading of a disabled list and the object's own opacity add up: 0.6
    // and 0.5 give 0.3.
    painter->setOpacity(painter->opacity() * object.opacity);
    painter->setFont(f);
    painter->setPen(kText);
    painter->setClipRect(box);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fitted.lines.join(QLatin1Char('\n')));
    painter->restore();
  }

  void drawChevron(QPainter* painter, const QRect& item) const {
    // The slot starts at the x that textRightOf gives for an item with an accessory; change both
    // together.
    const QRectF slot(item.right() - appearance_.accessoryInset - appearance_.accessoryWidth,
                      item.top(), appearance_.accessoryWidth, item.height());
    const QPointF c = slot.center();
    QPainterPath path;
    path.moveTo(c.x() - 3, c.y() - 7);
    path.lineTo(c.x() + 4, c.y());
    path.lineTo(c.x() - 3, c.y() + 7);
    painter->setPen(QPen(kChevron, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
  }

  ItemAppearance appearance_;
};

}  // namespace

void ItemListModel::setItems(QList<ListViewItem> items) {
  // A reset makes the view drop its selection and current row, so setting an equal list again
  // leaves the operator's place untouched.
  if (items == items_) return;
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

// Announced as an insertion, not a reset, so the selection survives. The row is taken before the
// item goes in, as beginInsertRows expects.
void ItemListModel::append(const ListViewItem& item) {
  const int row = int(items_.size());
  beginInsertRows({}, row, row);
  items_.append(item);
  endInsertRows();
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is an item, and items of a flat list have no children.
  return parent.isValid() ? 0 : int(items_.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= items_.size()) return {};
  const ListViewItem& item = items_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return item.text1;
    case TagRole:
      return QVariant::fromValue<qint64>(item.tag);
    case TagStringRole:
      return item.tagString;
    case Text2Role:
      return item.text2;
    case Qt::AccessibleTextRole: {
      // What a screen reader says of the item: its texts, without the blanks
      // of fixed-width columns.
      QString spoken = item.text1.simplified();
      if (!item.text2.trimmed().isEmpty()) spoken += QStringLiteral(", ") + item.text2.simplified();
      return spoken;
    }
    default:
      return {};
  }
}

ListView::ListView(QWidget* parent, ItemAppearance appearance)
    : QListView(parent), appearance_(appearance), model_(new ItemListModel(this)) {
  setModel(model_);
  // A view does not take ownership of its delegate; the parent passed here is what deletes it.
  setItemDelegate(new ItemDelegate(appearance_, this));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  p.setColor(QPalette::Base, palette::kPanel);
  setPalette(p);
  // A slim bar that leaves the items their room, as on a touch screen.
  verticalScrollBar()->setStyleSheet(
      QStringLiteral(
          "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }"
          "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 30px; }"
          "QScrollBar::handle:vertical:hover { background: %2; }"
          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
          .arg(palette::kScrollHandle.name(), palette::kChevron.name()));
  // Handles the mouse. clickItem emits itemClickEx itself, since setting the current row from code
  // does not emit clicked; so each choice is reported once.
  connect(this, &QListView::clicked, this,
          [this](const QModelIndex& index) { emit itemClickEx(index.row()); });
}

void ListView::setItems(QList<ListViewItem> items) {
  model_->setItems(std::move(items));
}

void ListView::appendItem(const ListViewItem& item) {
  model_->append(item);
}

// The flags decide what happens to the selection: with NoUpdate the keyboard's row moves while the
// selected item stays.
void ListView::setCurrentRow(int row, QItemSelectionModel::SelectionFlags flags) {
  selectionModel()->setCurrentIndex(model_->index(row), flags);
}

// Returns both texts in full even if just one of them is cut, and an empty string when everything
// fits. An index outside the list, such as the -1 of an empty spot, also gives an empty string.
QString ListView::elidedTextAt(int index) const {
  if (index < 0 || index >= count()) return {};
  const ListViewItem& row = model_->items()[index];
  const QRect r = visualRect(model_->index(index));
  const int right = textRightOf(appearance_, r);
  QStringList whole;
  bool elided = false;
  auto look = [&](const TextObject& object, const QString& text) {
    if (text.isEmpty()) return;
    whole << text.simplified();
    // Once one text is found cut, the || skips measuring the next.
    elided = elided || fit(object, fontOf(object, font()), boxOf(object, r, right), text).elided;
  };
  look(appearance_.text1, row.text1);
  if (appearance_.text2) look(*appearance_.text2, row.text2);
  return elided ? whole.join(QLatin1Char('\n')) : QString();
}

bool ListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The event's position is in viewport coordinates, which is what indexAt expects; below the
    // last item the row is -1, and any open tooltip is hidden.
    const QString full = elidedTextAt(indexAt(help->pos()).row());
    if (full.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), full, viewport());
    return true;
  }
  return QListView::viewportEvent(event);
}

void ListView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Enter on the numeric keypad carries KeypadModifier and still counts as plain. With Ctrl,
      // Shift or Alt the key goes on to QListView.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      clickItem(currentRow());
      // The key is consumed even when clickItem refuses, so it does not travel on to the parent.
      event->accept();
      return;
    default:
      break;
  }
  QListView::keyPressEvent(event);
}

ListViewItem ListView::entry(int index) const {
  if (index < 0 || index >= count()) return {};
  return model_->items()[index];
}

// Reads the selection, not the current row, which can differ after setCurrentRow with other flags.
// In single selection the first index is the one there is.
int ListView::selectedIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

bool ListView::clickItem(int index) {
  if (!isEnabled() || !hitTest(this) || index < 0 || index >= count()) return false;
  // The row becomes current before the signal goes out, so a handler that asks the list finds the
  // new row. Clicking the same row again still emits. False means that nothing was changed or
  // emitted.
  setCurrentRow(index);
  emit itemClickEx(index);
  return true;
}

}  // namespace ui
