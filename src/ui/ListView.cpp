#include "ui/ListView.h"

#include "ui/hit_test.h"
#include "ui/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace ui {

namespace {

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

class ItemDelegate : public QStyledItemDelegate {
 public:
  ItemDelegate(const ItemAppearance& appearance, QObject* parent)
      : QStyledItemDelegate(parent), appearance_(appearance) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), appearance_.height);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    painter->fillRect(r, palette::kPanel);
    painter->setOpacity(enabled ? 1.0 : kDisabledOpacity);
    if (option.state.testFlag(QStyle::State_Selected)) painter->fillRect(r, kSelection);
    if (appearance_.topLine) painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), kItemLine);

    const int textRight = appearance_.accessory
                              ? r.right() - appearance_.accessoryInset - appearance_.accessoryWidth
                              : r.right() - kItemPadding;
    drawText(painter, option, r, textRight, appearance_.text1,
             index.data(Qt::DisplayRole).toString());
    if (appearance_.text2)
      drawText(painter, option, r, textRight, *appearance_.text2, index.data(Text2Role).toString());
    if (appearance_.accessory) drawChevron(painter, r);
    painter->restore();
  }

 private:
  void drawText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& item, int right,
                const TextObject& object, const QString& text) const {
    if (text.isEmpty()) return;
    QFont f = option.font;
    if (object.fontSize > 0) f.setPixelSize(object.fontSize);
    const int left = item.left() + kItemPadding + object.offset.x();
    const int top =
        object.centredVertically
            ? item.top() + (item.height() - object.size.height()) / 2 + object.offset.y()
            : item.top() + object.offset.y();
    const QRect box(left, top, std::min(object.size.width(), right - left), object.size.height());
    painter->save();
    painter->setOpacity(painter->opacity() * object.opacity);
    painter->setFont(f);
    painter->setPen(kText);
    painter->setClipRect(box);
    if (object.wordWrap) {
      painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    } else {
      const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, box.width());
      painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter->restore();
  }

  void drawChevron(QPainter* painter, const QRect& item) const {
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

ListView::ListView(QWidget* parent, ItemAppearance appearance)
    : QListWidget(parent), appearance_(appearance) {
  setItemDelegate(new ItemDelegate(appearance_, this));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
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
  connect(this, &QListWidget::clicked, this,
          [this](const QModelIndex& index) { emit itemClickEx(index.row()); });
}

void ListView::appendItem(const ListViewItem& item) {
  auto* row = new QListWidgetItem(item.text1);
  row->setData(TagRole, QVariant::fromValue<qint64>(item.tag));
  row->setData(TagStringRole, item.tagString);
  row->setData(Text2Role, item.text2);
  QListWidget::addItem(row);
}

ListViewItem ListView::entry(int index) const {
  const QListWidgetItem* row = item(index);
  if (row == nullptr) return {};
  return ListViewItem{row->text(), row->data(TagRole).value<qint64>(),
                      row->data(TagStringRole).toString(), row->data(Text2Role).toString()};
}

int ListView::selectedIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

bool ListView::clickItem(int index) {
  if (!isEnabled() || !hitTest(this) || index < 0 || index >= count()) return false;
  setCurrentRow(index);
  emit itemClickEx(index);
  return true;
}

}  // namespace ui
