#pragma once

#include "ui/Rectangle.h"
#include "ui/RoundRect.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QWidget>

// The date change dialog: the operator picks the dispatch date. Modal: while
// it is open the main screen takes no input, and the keyboard is the
// calendar's. Closing it only hides it; the main screen keeps one at most.
class AlterarData : public QWidget {
  Q_OBJECT

 public:
  // Opens on today's date, centred on the owner's window.
  explicit AlterarData(QWidget* owner);
  ~AlterarData() override;

  void AoConfirmar();

  QWidget* conteudo;
  ui::Rectangle* fundo;
  QCalendarWidget* calendario;
  ui::RoundRect* botaoOk;
  QLabel* textoOk;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool centrado_ = false;
};

// The dialog created last.
inline AlterarData* dialogoAlterarData = nullptr;
