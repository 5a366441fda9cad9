#pragma once

#include <QDate>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTime>

class QPrinter;

// The machine services the program uses, each replaceable in tests.
// Production uses the real clock, screen, keyboard, message box and files.
namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDate today() const;
  virtual QTime timeOfDay() const;
};

class Screen {
 public:
  virtual ~Screen() = default;
  // Size of the primary screen.
  virtual QSize primarySize() const;
  // Rectangle of the taskbar (on Windows the "Shell_TrayWnd" window, elsewhere
  // what the available geometry leaves out); an empty rectangle (height 0)
  // when there is none.
  virtual QRect taskbarRect() const;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // State of the keys at this moment, not as an event reported it.
  virtual bool shiftDown() const;
  virtual bool ctrlDown() const;
};

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Modal, with the critical icon: returns when the operator has dismissed it.
  virtual void show(const QString& text);
  // Modal, with the question icon and the buttons "Sim" and "Não": true
  // when the operator answered "Sim". "Não" is the default answer, so Enter
  // or Escape pressed without reading says no.
  virtual bool ask(const QString& question);
};

class PrintDialog {
 public:
  virtual ~PrintDialog() = default;
  // Qt's print dialog on `printer` (which starts on the system's default
  // printer), modal: true when the operator chose to print, the printer then
  // set up as chosen; false when cancelled.
  virtual bool choose(QPrinter& printer);
};

class Files {
 public:
  virtual ~Files() = default;
  virtual bool exists(const QString& path) const;
};

// The taskbar as the part of the screen's geometry that its available
// geometry leaves out, on the edge where it lies; empty when nothing is left out.
QRect taskbarRectBetween(const QRect& geometry, const QRect& available);

struct Services {
  Clock* clock;
  Screen* screen;
  Keyboard* keyboard;
  MessageBox* messageBox;
  Files* files;
  PrintDialog* printDialog;
  // The fixed root of the installation (EXPEDICAO_RAIZ; "C:\ZER_OZ" on Windows).
  QString root;
  // The directory the program was started from (the current one when the
  // services were made): where the delivery list's local file lies.
  QString workingDirectory;
  // The account the program runs as (its name, as the system says it): each
  // operator of a shared machine has a log folder and a loading sheets'
  // folder of their own.
  QString account;
};

// The services in force. Tests assign their own members and restore them with
// resetServices().
Services& services();
void resetServices();

// Tests and benchmarks: the root that services() starts with and
// resetServices() goes back to, in place of the installation's, so that
// nothing they run reads (or writes) the machine's installed desk.
void replaceInstalledRoot(const QString& root);

}  // namespace platform
