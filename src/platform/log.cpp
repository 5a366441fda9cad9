/*
 * Formats the program's messages as single log entries and writes them to stderr and to one file
 * per day. installLog puts writeLine in place as Qt's message handler; from then on each message
 * goes through formatLogLine and on to LogFiles, which switches files when the day changes and
 * drops the old ones. The handler's state is shared by the threads that log and is touched only
 * under its mutex. A fatal message ends the process inside writeLine.
 */
#include "platform/log.h"

#include "platform/dated_files.h"
#include "platform/fixed_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

Q_LOGGING_CATEGORY(lcStartUp, "expedicao.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAction, "expedicao.action", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScreen, "expedicao.screen", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDatabase, "expedicao.database", QtInfoMsg)

namespace platform {

namespace {

// removeOlderThan spells the same name out in its pattern. Change both together, or old files no
// longer match and stay for good.
const QString kPrefix = QStringLiteral("expedicao-");
const QString kSuffix = QStringLiteral(".log");
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

const char* levelName(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return "DEBUG";
    case QtInfoMsg:
      return "INFO";
    case QtWarningMsg:
      return "WARNING";
    case QtCriticalMsg:
      return "ERROR";
    case QtFatalMsg:
      return "FATAL";
  }
  return "?";
}

// The handler's state: the workers log too.
struct Installed {
  std::mutex mutex;
  std::unique_ptr<LogFiles> files;
  bool fileFailed = false;
  std::optional<FatalExit> fatalExit;
};

// Never deleted on purpose: a static destructor that logs at exit still finds the mutex and the
// files.
Installed& installed() {
  static Installed* instance = new Installed;  // outlives every static that logs
  return *instance;
}

// The lock is held from the first byte to the last, so lines of different threads do not mix.
void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QString line = formatLogLine(QDateTime::currentDateTime(), type, context.category, message);
  Installed& state = installed();
  std::lock_guard lock(state.mutex);
  const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);
  // The file is tried for every line, even after a failure, so writing resumes once the folder can
  // be used again. fileFailed only keeps the warning from being repeated; installLog clears it.
  if (state.files && !state.files->write(QDateTime::currentDateTime(), line) && !state.fileFailed) {
    state.fileFailed = true;
    const QByteArray warning =
        QStringLiteral("O registro não pôde ser gravado em %1; segue só na saída de erros.\n")
            .arg(state.files->directory())
            .toLocal8Bit();
    std::fwrite(warning.constData(), 1, size_t(warning.size()), stderr);
  }
  // Either way out below ends the process. The exit message goes out as ERROR, after the fatal
  // line itself.
  if (type != QtFatalMsg) return;
  if (state.fatalExit) {
    const QString said = formatLogLine(QDateTime::currentDateTime(), QtCriticalMsg,
                                       "expedicao.startup", state.fatalExit->message);
    const QByteArray saidBytes = (said + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(saidBytes.constData(), 1, size_t(saidBytes.size()), stderr);
    std::fflush(stderr);
    if (state.files) state.files->write(QDateTime::currentDateTime(), said);
    // _Exit runs no destructors, which is why stderr and the file are flushed before it.
    std::_Exit(state.fatalExit->exitCode);
  }
  std::abort();
}

}  // namespace

LogFiles::LogFiles(QString directory) : directory_(std::move(directory)) {}

QString LogFiles::pathFor(const QDate& day) const {
  return QDir(directory_).filePath(kPrefix + day.toString(kDayFormat) + kSuffix);
}

// Opens a file on the first line, on a change of day in either direction, and after a failed
// opening.
bool LogFiles::write(const QDateTime& when, const QString& line) {
  const QDate day = when.date();
  if (day != openDay_ || !file_.isOpen()) {
    file_.close();
    // Cleared until the opening succeeds, so that a failure here leaves no day marked as open.
    openDay_ = QDate();
    if (!QDir().mkpath(directory_)) return false;
    file_.setFileName(pathFor(day));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
    openDay_ = day;
    // Today counts as one of the 30 days: on the 30th of a month the limit is the 1st, whose file
    // stays.
    removeOlderThan(day.addDays(-(kKeptDays - 1)));
  }
  file_.write((line + QLatin1Char('\n')).toUtf8());
  // Flushing each line keeps it in the file if the program crashes right after, and brings a write
  // error to light now.
  return file_.flush();
}

void LogFiles::removeOlderThan(const QDate& oldestKept) const {
  static const QRegularExpression name(
      QStringLiteral("^expedicao-(?<day>\\d{4}-\\d{2}-\\d{2})\\.log$"));
  removeDatedFilesBefore(directory_, name, oldestKept);
}

// A whole run of breaks gives one separator: "a\r\n\r\nb" becomes "a | b".
QString singleLine(const QString& text) {
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
  QString line = text;
  return line.replace(lineBreaks, QStringLiteral(" | "));
}

void logSwallowed(const QString& step, const std::exception& error) {
  qCWarning(lcDatabase).noquote() << QStringLiteral("%1 falhou; o programa segue: %2")
                                         .arg(step, singleLine(QString::fromUtf8(error.what())));
}

QString formatLogLine(const QDateTime& when, QtMsgType type, const char* category,
                      const QString& message) {
  // Two copies of the program write into one day's file: each line names
  // its process.
  static const QString process = QStringLiteral("pid %1").arg(QCoreApplication::applicationPid());
  // One arg() call fills all five places in a single pass, so a "%1" inside the message stays as
  // it is.
  return QStringLiteral("%1 %2 %3 %4: %5")
      .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), process,
           QString::fromLatin1(levelName(type)),
           QString::fromLatin1(category != nullptr ? category : "default"), message);
}

// The files are set before the handler goes in, so the first message it gets already finds them.
void installLog(const QString& directory) {
  {
    Installed& state = installed();
    std::lock_guard lock(state.mutex);
    state.files = std::make_unique<LogFiles>(directory);
    state.fileFailed = false;
  }
  qInstallMessageHandler(writeLine);
}

void installLog() {
  installLog(logDirectoryPath());
}

// Calls go in pairs, a value and then nullopt: the first remembers the handler it replaces, the
// second puts it back.
void setFatalExit(std::optional<FatalExit> fatalExit) {
  static QtMessageHandler before = nullptr;
  const bool set = fatalExit.has_value();
  {
    Installed& state = installed();
    std::lock_guard lock(state.mutex);
    state.fatalExit = std::move(fatalExit);
  }
  // The fatal message must reach this log's handler, installed or not.
  if (set) {
    before = qInstallMessageHandler(writeLine);
  } else {
    // If writeLine was already the handler, it simply stays in place.
    if (before != writeLine) qInstallMessageHandler(before);
    before = nullptr;
  }
}

// The handler goes first, then the files. A thread still inside writeLine either finishes before
// the reset or finds no files and writes to stderr alone.
void uninstallLog() {
  qInstallMessageHandler(nullptr);
  Installed& state = installed();
  std::lock_guard lock(state.mutex);
  state.files.reset();
}

}  // namespace platform
