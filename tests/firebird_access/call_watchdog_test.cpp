/*
 * Checks that a database call ends in bounded time when the link stalls, the server is busy or the
 * program is ending. The connection under test runs through a TCP proxy that can be paused, while
 * the table is created over a direct one. Each test provokes a failure, times it with failureOf,
 * and then checks whether the connection stayed open and can be used again.
 */
#include "firebird_access/call_watchdog.h"
#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whole seconds, because the expected error text says "1 s". With the grace period and slack
// kBound comes to 4500 ms.
constexpr std::chrono::milliseconds kLimit = 1000ms;
// The abort follows a grace period after the cancel request; the rest is
// the machine's own slowness under a loaded test run.
constexpr std::chrono::milliseconds kBound = kLimit + 500ms + 3000ms;

// Seconds of work for the server that a cancel request stops.
const QString kLongQuery = QStringLiteral(
    "select count(*) from rdb$types a cross join rdb$types b cross join rdb$types c "
    "cross join rdb$types d");

// The setup inserts one row, so a result of 1 shows that the connection works. The first call also
// opens it.
int countRows(db::Query& q) {
  q.setSql({"select count(*) from t"});
  q.open();
  return q.field(0).asInt();
}

// The error `work` ends with, and how long it took.
struct Failure {
  db::Error error{QString()};
  std::chrono::milliseconds took{};
};

// If the work does not fail, the empty Failure has a time of zero, and the test is already marked
// as failed.
Failure failureOf(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  try {
    work();
  } catch (const db::Error& e) {
    return {e, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
  }
  ADD_FAILURE() << "the call returned";
  return {};
}

class CallWatchdog : public ::testing::Test {
 protected:
  void SetUp() override {
    db::Connection direct(database_.settings());
    direct.executeScript("create table t (v integer); insert into t values (1);");
    db::ConnectionSettings viaProxy = database_.settings();
    viaProxy.port = proxy_.port();
    viaProxy.callTimeout = kLimit;
    // Not connected yet, so a test can pause the proxy before the first connect.
    connection_ = std::make_unique<db::Connection>(viaProxy);
  }
  void TearDown() override {
    // Resumed first so that closing does not run into a stalled link. The ban set by endAllCalls
    // reaches beyond one connection and would make the next test's calls fail.
    proxy_.resume();
    connection_.reset();
    db::allowCallsAgain();
  }

  testsupport::ScratchDatabase database_;
  TcpProxy proxy_{"127.0.0.1", testsupport::server().port};
  std::unique_ptr<db::Connection> connection_;
};

TEST_F(CallWatchdog, StalledLinkEndsTheCallInTimeAndTheNextCallWorksOnceItIsBack) {
  db::Query q(*connection_);
  ASSERT_EQ(countRows(q), 1);
  proxy_.pause();

  const Failure f = failureOf([&] { countRows(q); });

  EXPECT_LT(f.took, kBound);
  // The call must not be given up before its limit has passed.
  EXPECT_GE(f.took, kLimit);
  ASSERT_FALSE(f.error.codes().empty());
  EXPECT_EQ(f.error.codes().front(), isc_cancelled);
  EXPECT_TRUE(f.error.message().contains("did not answer within 1 s")) << f.error.what();
  // The link was closed under the call: the next statement reconnects.
  EXPECT_FALSE(connection_->connected());
  proxy_.resume();
  EXPECT_EQ(countRows(q), 1);
}

TEST_F(CallWatchdog, BusyServerStopsTheStatementAndTheConnectionStaysOpen) {
  db::Query q(*connection_);
  ASSERT_EQ(countRows(q), 1);

  // The link works here, so the cancel request reaches the server and the connection need not be
  // closed.
  const Failure f = failureOf([&] {
    q.setSql({kLongQuery});
    q.open();
  });

  EXPECT_LT(f.took, kBound);
  ASSERT_FALSE(f.error.codes().empty());
  EXPECT_EQ(f.error.codes().front(), isc_cancelled);
  EXPECT_NE(f.error.category(), db::ErrorCategory::ConnectionLost);
  EXPECT_TRUE(connection_->connected());
  EXPECT_EQ(countRows(q), 1);
}

TEST_F(CallWatchdog, ConnectingOverAStalledLinkFailsInTime) {
  proxy_.pause();
  const Failure f = failureOf([&] { connection_->connect(); });
  EXPECT_LT(f.took, kBound);
  proxy_.resume();
  connection_->connect();
  EXPECT_TRUE(connection_->connected());
}

TEST_F(CallWatchdog, EndingCancelsTheRunningCallRefusesNewOnesAndStillCloses) {
  // Zero turns the time limit off, leaving endAllCalls as the only thing that can end the call.
  connection_->settings().callTimeout = std::chrono::milliseconds::zero();
  db::Query q(*connection_);
  ASSERT_EQ(countRows(q), 1);
  proxy_.pause();

  // The delay lets the main thread get into its blocked call first.
  std::thread ender([] {
    std::this_thread::sleep_for(300ms);
    db::endAllCalls();
  });
  const Failure f = failureOf([&] { countRows(q); });
  // Joined before the assertions, since returning with a joinable thread would terminate the
  // process.
  ender.join();

  EXPECT_LT(f.took, kBound);
  ASSERT_FALSE(f.error.codes().empty());
  EXPECT_EQ(f.error.codes().front(), isc_cancelled);
  EXPECT_TRUE(f.error.message().contains("the program is ending")) << f.error.what();
  proxy_.resume();
  // The link is back, so this failure comes from the ban on new calls alone.
  const Failure refused = failureOf([&] { countRows(q); });
  EXPECT_TRUE(refused.error.hasCode(isc_cancelled));
  EXPECT_FALSE(connection_->connected());

  // Closing is still allowed, and a dead link does not hold it up.
  db::allowCallsAgain();
  EXPECT_EQ(countRows(q), 1);
  proxy_.pause();
  db::endAllCalls();
  const Clock::time_point start = Clock::now();
  connection_->disconnect();
  EXPECT_LT(Clock::now() - start, kBound);
  EXPECT_FALSE(connection_->connected());
}

}  // namespace
