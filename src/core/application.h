#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <vector>

// The program's application object: what escapes an event handler reaches
// the error handler, which shows the error's message, and the program goes on.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // The error handler of the whole program.
  static void handleException(const std::exception& error);
  // A failure's text as the error handler shows it: explained, and, while the
  // start-up runs, in one line when its cause was explained already.
  static QString toldOnce(const std::exception& error);
  // Shows a text in the message box and writes it to the log.
  static void show(const QString& text);
};

// Runs an event handler the way the framework runs one: what escapes it goes
// to the application's error handler.
void runHandler(const std::function<void()>& handler);

// One object of the start-up, registered before anything is created.
struct StartUpObject {
  std::function<void()> create;   // builds the object, its creation handler included
  std::function<void()> destroy;  // frees it at the end
  std::function<void()> show;     // windows: makes it visible (the first one is the main window)
};

// The start-up, on the application object's thread: creates the objects in
// order, each completely before the next, a creation that fails having its
// error shown while start-up goes on; shows the main window, where a failure
// is shown and ends the program with exit code 1 before the event loop; each
// cause is explained once until then (core/failure_explanation.h);
// otherwise runs the event loop until the application is told to terminate.
// The objects are destroyed either way, last created first. Returns the exit
// code.
int runStartUp(const std::vector<StartUpObject>& objects);
