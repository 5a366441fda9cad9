#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QList>
#include <QListView>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace ui {

// What one list item carries. Its text object "Text1" holds a text, a
// numeric tag and a text tag; "Text2" is a second, optional line.
struct ListViewItem {
  QString text1;
  qint64 tag = 0;  // whole numbers pass exactly (sale numbers, codes)
  QString tagString;
  QString text2;

  bool operator==(const ListViewItem&) const = default;
};

// Where one text object of an item sits and how it is drawn.
struct TextObject {
  int fontSize = 0;  // 0: the list's own font size
  bool wordWrap = false;
  QSize size;
  QPoint offset;  // from the item's left edge and top, or from the centre line
  bool centredVertically = false;
  qreal opacity = 1;
};

struct ItemAppearance {
  int height = 44;
  TextObject text1;
  std::optional<TextObject> text2;
  bool accessory = false;  // "Accessory2": a chevron at the trailing end
  int accessoryWidth = 25;
  int accessoryInset = 6;
  bool topLine = false;  // a hairline at the top of every item
};

// The items a list shows, as a model: the screen sets them whole from what an
// action returned, and reads what the operator chose from its own state, never
// from here.
class ItemListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  void setItems(QList<ListViewItem> items);
  void append(const ListViewItem& item);
  const QList<ListViewItem>& items() const { return items_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<ListViewItem> items_;
};

// A list of items drawn with one appearance. A click on an item selects it
// and reports it through itemClickEx; a disabled list takes no clicks. From
// the keyboard Up and Down move, Enter or Space clicks the item the list is
// on, which is outlined while the list has the focus. A text longer than its
// text object is elided, and the item's tooltip holds it whole.
class ListView : public QListView {
  Q_OBJECT

 public:
  ListView(QWidget* parent, ItemAppearance appearance);

  // The items shown; the list keeps its own model, and its current item and
  // selection while the items stay the same.
  void setItems(QList<ListViewItem> items);
  void appendItem(const ListViewItem& item);
  void clear() { setItems({}); }
  ListViewItem entry(int index) const;
  int count() const { return model_->rowCount(); }
  int currentRow() const { return currentIndex().row(); }
  void setCurrentRow(
      int row, QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect);
  const ItemAppearance& appearance() const { return appearance_; }

  // -1 when no item is selected.
  int selectedIndex() const;

  // Acts as a click of the operator on the item: nothing when the list takes
  // no clicks (disabled, or hit-testing off) or the index is not an item.
  bool clickItem(int index);

  // The item's texts whole when one of them is elided on screen, else empty.
  QString elidedTextAt(int index) const;

 signals:
  void itemClickEx(int index);

 protected:
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ItemAppearance appearance_;
  ItemListModel* model_;
};

}  // namespace ui
