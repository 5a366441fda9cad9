#pragma once

#include "ui/Rectangle.h"
#include "ui/RoundRect.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QWidget>

// The date change dialog: the operator picks the dispatch date. Modal: while
// it is open the main screen takes no input, and the keyboard is the
// calendar's. Closing it only hides it; the main screen keeps one at most.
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
