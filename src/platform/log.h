#pragma once

// The program's log for support: what was done, when, how long it took and
// which server error stopped it.
//
// Write with Qt's logging macros on one of the categories below, e.g.
//   qCInfo(lcAction).noquote() << "Montando listagem" << ...;
//   qCWarning(lcScreen).noquote() << "texto ajustado:" << control->objectName();
// Info and above are on; debug is off unless QT_LOGGING_RULES turns it on.
// installLog() (once, in main) sends every line to stderr and to the day's
// file below the installation root, <root>/Log/expedicao-YYYY-MM-DD.log; files
// older than 30 days are removed when a day's file is opened. Without
// installLog() (the tests) Qt's own handler prints to stderr.
// Never put a password, or anything of the settings file but user names and
// hosts, into a line.

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcStartUp)   // "expedicao.startup": arguments, modules, connections
Q_DECLARE_LOGGING_CATEGORY(lcAction)    // "expedicao.action": the operator's database actions
Q_DECLARE_LOGGING_CATEGORY(lcScreen)    // "expedicao.screen": what the screens adjust or show
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)  // "expedicao.database": connections lost, retried,
                                        // failures the program goes on after

#include <exception>

namespace platform {

// `text` as one line of the log: every run of line breaks (\n, \r, \r\n,
// the \r\r\r between a message's parts) becomes " | ". Every message that
// goes into the log passes here, so one error reads the same wherever it is
// logged.
QString singleLine(const QString& text);

// A database failure the program goes on after, by design: one lcDatabase
// warning naming the step (e.g. "criação da tabela ListaItens7") and the
// server's message. The operator is told nothing more than before; the line
// is for support.
void logSwallowed(const QString& step, const std::exception& error);

// The dated files of one log folder. Not thread-safe by itself: the installed
// handler serialises the writes.
class LogFiles {
 public:
  static constexpr int kKeptDays = 30;

  explicit LogFiles(QString directory);

  // Appends one line to the file of `when`'s day, opening it (and removing
  // the files of more than kKeptDays ago) when the day changes. False when
  // the file cannot be written.
  bool write(const QDateTime& when, const QString& line);

  QString pathFor(const QDate& day) const;
  const QString& directory() const { return directory_; }

 private:
  void removeOlderThan(const QDate& oldestKept) const;

  QString directory_;
  QDate openDay_;
  QFile file_;
};

// One line as the log holds it: local time to the millisecond, the process
// ("pid 1234"), level, category and message.
QString formatLogLine(const QDateTime& when, QtMsgType type, const char* category,
                      const QString& message);

// Installs the handler that writes every message to stderr and to the files
// of `directory` (logDirectoryPath() by default). A folder that cannot be
// created or written leaves stderr alone, with one warning there.
void installLog(const QString& directory);
void installLog();
// Back to Qt's own handler; the file is closed.
void uninstallLog();

// While set, a fatal message (the toolkit's when it cannot start, such as
// with no display) ends the process with `exitCode` after `message` has been
// written to stderr and to the log, instead of aborting it.
struct FatalExit {
  int exitCode;
  QString message;
};
void setFatalExit(std::optional<FatalExit> fatalExit);

}  // namespace platform
