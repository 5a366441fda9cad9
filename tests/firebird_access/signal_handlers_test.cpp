#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

volatile sig_atomic_t received = 0;

void onTerminate(int) {
  received = received + 1;
}

// Installed before the process's first attachment, when the client library
// installs its own handlers: SIGTERM still reaches the program's handler only,
// and the connections keep working.
TEST(SignalHandlers, TheProgramsOwnStayAndTheConnectionsKeepWorking) {
  struct sigaction mine {};
  mine.sa_handler = onTerminate;
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGTERM, &mine, &before), 0);

  testsupport::ScratchDatabase database;
  db::Connection connection(database.settings());
  connection.connect();
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &onTerminate);

  raise(SIGTERM);
  EXPECT_EQ(received, 1);
  db::Query q(connection);
  q.setSql({"select 1 from rdb$database"});
  EXPECT_NO_THROW(q.open());
  sigaction(SIGTERM, &before, nullptr);
}

}  // namespace
