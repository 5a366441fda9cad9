#include "core/background_action.h"
#include "core/EstadoTrabalho.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>
#include <stdexcept>

namespace {

// Compares with the thread that owns the application object, so that object must exist before the
// first call.
bool onUiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What one run saw of its procedures.
struct Outcome {
  // Counters rather than flags, so that a procedure delivered twice shows up as 2.
  int done = 0;
  int failed = 0;
  QString message;
  // The thread flags start at the value the tests reject: if the work or the procedure never ran,
  // the expectation fails instead of passing by default.
  bool workOnUiThread = true;
  bool procedureOnUiThread = false;
  bool runningDuringProcedure = false;
};

// The outcome is captured by reference and must outlive the run; the work is copied into the
// closure. The result is that of start, false when the run was refused.
bool startRecording(QObject* owner, Outcome& outcome, std::function<void()> work) {
  return BackgroundAction::start(
      owner,
      [&outcome, work] {
        // Recorded before the work is called, because a work that throws would skip anything after
        // it.
        outcome.workOnUiThread = onUiThread();
        work();
      },
      [&outcome] {
        ++outcome.done;
        outcome.procedureOnUiThread = onUiThread();
        outcome.runningDuringProcedure = BackgroundAction::running();
      },
      [&outcome](const QString& message) {
        ++outcome.failed;
        outcome.message = message;
        outcome.procedureOnUiThread = onUiThread();
        outcome.runningDuringProcedure = BackgroundAction::running();
      });
}

TEST(BackgroundAction, HandsDoneOrFailedToTheUiThreadOnce) {
  struct Case {
    const char* what;
    std::function<void()> work;
    bool fails;
    QString message;
  };
  // Each run must end in exactly one procedure. For the runtime_error case done stays 0, failed
  // becomes 1 and the message is the exception's text with its accent intact; the thrown int
  // carries no text, so the fixed sentence is expected.
  const Case cases[] = {
      {"succeeds", [] {}, false, {}},
      {"std::exception", [] { throw std::runtime_error("Conexão recusada: 127.0.0.1"); }, true,
       QStringLiteral("Conexão recusada: 127.0.0.1")},
      {"anything else", [] { throw 42; }, true, QStringLiteral("Ocorreu um erro desconhecido.")},
  };
  QObject form;
  for (const Case& c : cases) {
    Outcome outcome;
    ASSERT_TRUE(startRecording(&form, outcome, c.work)) << c.what;
    EXPECT_TRUE(BackgroundAction::running()) << c.what;
    BackgroundAction::waitUntilIdle();
    EXPECT_FALSE(BackgroundAction::running()) << c.what;
    EXPECT_EQ(outcome.done, c.fails ? 0 : 1) << c.what;
    EXPECT_EQ(outcome.failed, c.fails ? 1 : 0) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_FALSE(outcome.workOnUiThread) << c.what;
    EXPECT_TRUE(outcome.procedureOnUiThread) << c.what;
    EXPECT_TRUE(outcome.runningDuringProcedure) << c.what;
  }
}

// The value the worker computed reaches done on the UI thread, once and
// whole; a work that throws gives done nothing.
TEST(BackgroundAction, TypedStartHandsTheWorksValueToTheUiThreadOnce) {
  QObject form;
  // A list of the values received, so that a second delivery would appear as an extra element.
  QList<QStringList> received;
  bool receivedOnUiThread = false;
  int failed = 0;
  auto start = [&](std::function<QStringList()> work) {
    return BackgroundAction::start<QStringList>(
        &form, std::move(work),
        [&](const QStringList& value) {
          received.append(value);
          receivedOnUiThread = onUiThread();
        },
        [&failed](const QString&) { ++failed; });
  };

  bool workOnUiThread = true;
  ASSERT_TRUE(start([&workOnUiThread] {
    workOnUiThread = onUiThread();
    return QStringList{"12 - ANA", "15 - JOSÉ"};
  }));
  BackgroundAction::waitUntilIdle();
  EXPECT_FALSE(workOnUiThread);
  EXPECT_TRUE(receivedOnUiThread);
  EXPECT_EQ(received, QList<QStringList>({{"12 - ANA", "15 - JOSÉ"}}));

  // The return type is spelled out because a lambda that only throws would deduce void, which does
  // not convert to a function returning QStringList.
  ASSERT_TRUE(start([]() -> QStringList { throw std::runtime_error("Conexão perdida"); }));
  BackgroundAction::waitUntilIdle();
  // Still the one value from the first run; the failed run added nothing.
  EXPECT_EQ(received.size(), 1);
  EXPECT_EQ(failed, 1);
}

// The worker is released by a timer of the UI thread, so the run can only end
// if the UI keeps processing events while it works.
TEST(BackgroundAction, RefusesASecondStartWhileTheUiKeepsRunning) {
  std::promise<void> release;
  // Shared because the lambda that captures it is stored in a std::function, which needs a
  // copyable callable, and a plain std::future can only be moved.
  std::shared_future<void> released = release.get_future().share();
  QObject form;
  Outcome first;
  ASSERT_TRUE(startRecording(&form, first, [released] { released.wait(); }));

  // One flag for the work and both procedures of the refused start: none of them may run, not even
  // later, so it is checked after the wait.
  bool secondRan = false;
  EXPECT_FALSE(BackgroundAction::start(
      &form, [&secondRan] { secondRan = true; }, [&secondRan] { secondRan = true; },
      [&secondRan](const QString&) { secondRan = true; }));
  QTimer::singleShot(0, [&release] { release.set_value(); });
  BackgroundAction::waitUntilIdle();
  EXPECT_EQ(first.done, 1);
  EXPECT_FALSE(secondRan);

  Outcome afterwards;
  EXPECT_TRUE(startRecording(&form, afterwards, [] {}));
  BackgroundAction::waitUntilIdle();
  EXPECT_EQ(afterwards.done, 1);
}

TEST(ConfirmarDataSaida, WaitsForTheRunningActionAndTheLastDateWins) {
  const QDate inicio(2024, 1, 3), outra(2024, 1, 10), ultima(2024, 1, 17);
  // The main screen's part: a confirmed date goes into its working state.
  EstadoTrabalho estado;
  estado.dataSaida = inicio;
  AoConfirmarDataSaida = [&estado](const QDate& data) { MudarDataSaida(estado, data); };
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  QDate antes, depois, naConclusao, proximoEvento;
  QObject form;
  ASSERT_TRUE(BackgroundAction::start(
      &form,
      [&, released] {
        antes = estado.dataSaida;
        released.wait();
        depois = estado.dataSaida;
      },
      [&] {
        naConclusao = estado.dataSaida;
        // The next event after the run, e.g. the operator's next click,
        // already sees the confirmed date.
        QTimer::singleShot(0, [&] { proximoEvento = estado.dataSaida; });
      },
      [](const QString&) {}));

  ConfirmarDataSaida(outra);
  ConfirmarDataSaida(ultima);
  EXPECT_EQ(estado.dataSaida, inicio);
  release.set_value();
  BackgroundAction::waitUntilIdle();

  EXPECT_EQ(antes, inicio);
  EXPECT_EQ(depois, inicio);
  EXPECT_EQ(naConclusao, inicio);
  EXPECT_EQ(proximoEvento, ultima);
  EXPECT_EQ(estado.dataSaida, ultima);

  ConfirmarDataSaida(outra);  // no action running: at once
  EXPECT_EQ(estado.dataSaida, outra);
  AoConfirmarDataSaida = nullptr;
}

// A form closed while its action runs: the worker still ends, the procedure
// is dropped instead of reaching a destroyed form, and the gate opens.
TEST(BackgroundAction, AFormDestroyedDuringTheRunGetsNoProcedure) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto form = std::make_unique<QObject>();
  Outcome outcome;
  bool workEnded = false;
  ASSERT_TRUE(startRecording(form.get(), outcome, [&workEnded, released] {
    released.wait();
    workEnded = true;
  }));
  // The form goes while the worker is still held, so its destruction surely comes before the end
  // of the work.
  form.reset();
  release.set_value();
  BackgroundAction::waitUntilIdle();
  EXPECT_TRUE(workEnded);
  EXPECT_EQ(outcome.done + outcome.failed, 0);
  EXPECT_FALSE(BackgroundAction::running());

  QObject next;
  Outcome afterwards;
  EXPECT_TRUE(startRecording(&next, afterwards, [] {}));
  BackgroundAction::waitUntilIdle();
  EXPECT_EQ(afterwards.done, 1);
}

// The swap runs on the UI thread through the same gate: refused while an
// action runs, holding the gate while it works, and leaving it open even when
// it throws.
TEST(BackgroundAction, RunInlineGoesThroughTheGate) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  QObject form;
  Outcome outcome;
  ASSERT_TRUE(startRecording(&form, outcome, [released] { released.wait(); }));
  bool ranInline = false;
  EXPECT_FALSE(BackgroundAction::runInline([&ranInline] { ranInline = true; }));
  EXPECT_FALSE(ranInline);
  release.set_value();
  BackgroundAction::waitUntilIdle();

  // Both start at the value the checks below reject, so they also prove that the inline procedure
  // ran.
  bool startedInside = true, runningInside = false;
  EXPECT_TRUE(BackgroundAction::runInline([&] {
    runningInside = BackgroundAction::running();
    startedInside = BackgroundAction::start(&form, [] {}, {}, {});
  }));
  EXPECT_TRUE(runningInside);
  EXPECT_FALSE(startedInside);

  // The exception reaches the caller directly, as there is no failed procedure here to receive it.
  EXPECT_THROW(BackgroundAction::runInline([] { throw std::runtime_error("lock conflict"); }),
               std::runtime_error);
  EXPECT_FALSE(BackgroundAction::running());
  // With no run active this has to return by itself; a gate left closed by the exception would
  // keep it waiting.
  BackgroundAction::waitUntilIdle();
}

}  // namespace
