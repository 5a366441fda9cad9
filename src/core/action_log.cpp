/*
 * Times one action, runs it and writes a single line from what the action reported along the way.
 * The reports go into per-thread variables, so actions on different threads do not mix. run()
 * clears them first, so state(), salesperson(), dispatchDates() and step() count for an action
 * only when called from inside its work.
 */
#include "core/action_log.h"

#include "core/failure_explanation.h"
#include "firebird_access/rows_written.h"
#include "platform/log.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <exception>
#include <optional>
#include <utility>

namespace action_log {

namespace {

thread_local const char* currentStep = nullptr;
thread_local std::optional<qint64> currentSalesperson;
// Only trivially destructible values per thread: MinGW's run-time frees a
// thread's thread_local storage before it runs their destructors, so a list
// kept here would be destroyed from freed memory when a worker ends. The
// dates live in run()'s frame.
thread_local std::optional<QList<QDate>>* currentDates = nullptr;
// Trivially destructible, as the rule above asks.
thread_local QDate currentDate;

const QString kTimeFormat = QStringLiteral("HH:mm:ss.zzz");

// What every line of an action says, failure or not.
QString datesText() {
  // With no list reported the header's date is named; a list that was reported but is empty is a
  // different case and reads "nenhuma".
  if (currentDates == nullptr || !*currentDates)
    return QStringLiteral("data de saída ") + currentDate.toString(Qt::ISODate);
  QStringList dates;
  for (const QDate& date : **currentDates) dates << date.toString(Qt::ISODate);
  return QStringLiteral("datas de saída das entradas %1")
      .arg(dates.isEmpty() ? QStringLiteral("nenhuma") : dates.join(QStringLiteral(", ")));
}

QString summary(const QDateTime& start, qint64 elapsedMs, qint64 rows) {
  // The end is the start plus the elapsed time, not a second clock reading, so the three agree:
  // 10:00:00.000 and 1500 ms give 10:00:01.500.
  return QStringLiteral(
             "vendedor %1, %2, início %3, fim %4, duração %5 ms, "
             "%6 linhas gravadas")
      .arg(currentSalesperson.value_or(0))
      .arg(datesText(), start.toString(kTimeFormat),
           start.addMSecs(elapsedMs).toString(kTimeFormat))
      .arg(elapsedMs)
      .arg(rows);
}

}  // namespace

void run(const QString& name, const std::function<void()>& work) {
  currentStep = nullptr;
  currentSalesperson.reset();
  std::optional<QList<QDate>> dates;
  // Declared after dates, so it is destroyed first and the pointer never outlives the list; a
  // nested run gives the outer one its list back.
  struct DatesScope {
    std::optional<QList<QDate>>* previous;
    ~DatesScope() { currentDates = previous; }
  } datesScope{std::exchange(currentDates, &dates)};
  currentDate = QDate();
  const QDateTime start = QDateTime::currentDateTime();
  const qint64 rowsBefore = db::rowsWritten();
  QElapsedTimer timer;
  timer.start();
  try {
    if (work) work();
  } catch (const std::exception& error) {
    qCWarning(lcAction).noquote()
        << QStringLiteral("%1: falhou na etapa \"%2\"; %3; códigos Firebird: %4; mensagem: %5")
               .arg(name,
                    currentStep != nullptr ? QString::fromUtf8(currentStep)
                                           : QStringLiteral("início"),
                    summary(start, timer.elapsed(), db::rowsWritten() - rowsBefore),
                    firebirdCodes(error), platform::singleLine(QString::fromUtf8(error.what())));
    throw;
  } catch (...) {
    qCWarning(lcAction).noquote() << QStringLiteral("%1: falhou com um erro desconhecido; %2")
                                         .arg(name, summary(start, timer.elapsed(),
                                                            db::rowsWritten() - rowsBefore));
    throw;
  }
  qCInfo(lcAction).noquote() << QStringLiteral("%1: concluída; %2")
                                    .arg(name, summary(start, timer.elapsed(),
                                                       db::rowsWritten() - rowsBefore));
}

namespace {
// One observer for all threads, without a lock: it is to be set while no action is marking steps.
std::function<void(const char*)> stepObserver;
}  // namespace

void step(const char* name) {
  // Only the pointer is kept, and it is read again after the work has unwound, so the name must
  // outlive the action, as a string literal does.
  currentStep = name;
  // Called once the step is recorded, so an exception thrown by the observer is logged under this
  // step.
  if (stepObserver) stepObserver(name);
}

void setStepObserver(std::function<void(const char*)> observer) {
  stepObserver = std::move(observer);
}

void salesperson(qint64 code) {
  currentSalesperson = code;
}

void dispatchDates(const QList<QDate>& dates) {
  if (currentDates != nullptr) *currentDates = dates;
}

void state(qint64 code, const QDate& dispatchDate) {
  currentSalesperson = code;
  currentDate = dispatchDate;
}

}  // namespace action_log
