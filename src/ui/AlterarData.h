#pragma once

#include "ui/Rectangle.h"
#include "ui/RoundRect.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QWidget>

// The date change dialog: the operator picks the dispatch date. Each one is
// shown without blocking the main screen; closing it only hides it.
class TAlterarDataForm1 : public QWidget {
  Q_OBJECT

 public:
  // Opens on today's date, centred on the owner's window.
  explicit TAlterarDataForm1(QWidget* owner);
  ~TAlterarDataForm1() override;

  void RoundRect1Click(QObject* Sender);

  QWidget* Layout1;
  ui::Rectangle* Rectangle1;
  QCalendarWidget* Calendar1;
  ui::RoundRect* RoundRect1;
  QLabel* Label1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool centrado_ = false;
};

// The dialog created last.
inline TAlterarDataForm1* AlterarDataForm1 = nullptr;
