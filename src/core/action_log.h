#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

// One line in the support log for each database action of the operator, as
// it ends: on success the action, the salesperson, the dispatch date, start,
// end, duration and the rows written (firebird_access/rows_written.h); on
// failure also the step it stopped at, the Firebird error codes and the
// error's message. The background-action helper runs every one through it.
namespace action_log {

// Runs `work` as the action `name` on this thread, writes its line and lets
// a failure through unchanged.
void run(const QString& name, const std::function<void()>& work);

// The step the action running on this thread has reached; its failure line
// names the step last marked.
void step(const char* name);

// Tests: called on the action's thread each time an action marks a step,
// before the step runs, so that a test can cut a link or take the
// salesperson over at exactly that point. Empty: none.
void setStepObserver(std::function<void(const char*)> observer);

// The salesperson the action running on this thread was started for. A
// selection refused before it records its salesperson in the working state
// (another desk holds it, or its code is refused) is still logged under the
// salesperson the operator clicked, not the one chosen before.
void salesperson(qint64 code);

// The salesperson and the dispatch date of the working state the action
// running on this thread was started with; its line names them.
void state(qint64 code, const QDate& dispatchDate);

// The dispatch dates of the entries the action running on this thread works
// on, when they are not the header's: a completion releases the entries of
// whatever date the list was built for.
void dispatchDates(const QList<QDate>& dates);

}  // namespace action_log
