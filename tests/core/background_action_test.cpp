#include "core/background_action.h"
#include "core/EstadoTrabalho.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <future>
#include <stdexcept>

namespace {

bool onUiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What one run saw of its procedures.
struct Outcome {
  int done = 0;
  int failed = 0;
  QString message;
  bool workOnUiThread = true;
  bool procedureOnUiThread = false;
  bool runningDuringProcedure = false;
};

bool startRecording(Outcome& outcome, std::function<void()> work) {
  return BackgroundAction::start(
      [&outcome, work] {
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
  const Case cases[] = {
      {"succeeds", [] {}, false, {}},
      {"std::exception", [] { throw std::runtime_error("Conexão recusada: 127.0.0.1"); }, true,
       QStringLiteral("Conexão recusada: 127.0.0.1")},
      {"anything else", [] { throw 42; }, true, QStringLiteral("Ocorreu um erro desconhecido.")},
  };
  for (const Case& c : cases) {
    Outcome outcome;
    ASSERT_TRUE(startRecording(outcome, c.work)) << c.what;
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

// The worker is released by a timer of the UI thread, so the run can only end
// if the UI keeps processing events while it works.
TEST(BackgroundAction, RefusesASecondStartWhileTheUiKeepsRunning) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Outcome first;
  ASSERT_TRUE(startRecording(first, [released] { released.wait(); }));

  bool secondRan = false;
  EXPECT_FALSE(BackgroundAction::start([&secondRan] { secondRan = true; },
                                       [&secondRan] { secondRan = true; },
                                       [&secondRan](const QString&) { secondRan = true; }));
  QTimer::singleShot(0, [&release] { release.set_value(); });
  BackgroundAction::waitUntilIdle();
  EXPECT_EQ(first.done, 1);
  EXPECT_FALSE(secondRan);

  Outcome afterwards;
  EXPECT_TRUE(startRecording(afterwards, [] {}));
  BackgroundAction::waitUntilIdle();
  EXPECT_EQ(afterwards.done, 1);
}

TEST(ConfirmarDataSaida, WaitsForTheRunningActionAndTheLastDateWins) {
  const QDate inicio(2024, 1, 3), outra(2024, 1, 10), ultima(2024, 1, 17);
  DataSaidaAtual = inicio;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  QDate antes, depois, naConclusao, proximoEvento;
  ASSERT_TRUE(BackgroundAction::start(
      [&, released] {
        antes = DataSaidaAtual;
        released.wait();
        depois = DataSaidaAtual;
      },
      [&] {
        naConclusao = DataSaidaAtual;
        // The next event after the run, e.g. the operator's next click,
        // already sees the confirmed date.
        QTimer::singleShot(0, [&] { proximoEvento = DataSaidaAtual; });
      },
      [](const QString&) {}));

  ConfirmarDataSaida(outra);
  ConfirmarDataSaida(ultima);
  EXPECT_EQ(DataSaidaAtual, inicio);
  release.set_value();
  BackgroundAction::waitUntilIdle();

  EXPECT_EQ(antes, inicio);
  EXPECT_EQ(depois, inicio);
  EXPECT_EQ(naConclusao, inicio);
  EXPECT_EQ(proximoEvento, ultima);
  EXPECT_EQ(DataSaidaAtual, ultima);

  ConfirmarDataSaida(outra);  // no action running: at once
  EXPECT_EQ(DataSaidaAtual, outra);
}

}  // namespace
