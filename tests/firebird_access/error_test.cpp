/*
 * Provokes real failures on a scratch database and checks how db::Error sorts them: by category,
 * by the codes it carries and by the numbers in its arguments. Each failing step runs inside
 * failureOf, which hands the caught error back as a value, so that a test can go on using the
 * connections before it looks at the error. Broken connections are made by a proxy cut in
 * mid-session and by a port where no server is expected.
 */
#include "firebird_access/error.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <functional>

namespace {

db::Error failureOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const db::Error& e) {
    return e;
  }
  // ADD_FAILURE marks the test failed without ending it, so an error with an empty message is
  // returned and the caller's checks still run.
  ADD_FAILURE() << "no failure";
  return db::Error(QString());
}

void run(db::Connection& connection, const QString& sql) {
  db::Query q(connection);
  q.setSql({sql});
  q.execute();
}

// The server's failures come with their codes and the category callers act
// on; the message stays the client library's.
TEST(ErrorCategory, ServerFailuresAreSortedByTheirCodes) {
  testsupport::ScratchDatabase database;
  db::Connection first(database.settings());
  first.executeScript(
      "create table t (id integer primary key, name varchar(5));"
      "insert into t values (1, 'a');");

  const db::Error missing = failureOf([&] { run(first, "select * from nowhere"); });
  EXPECT_EQ(missing.category(), db::ErrorCategory::ObjectMissing);
  EXPECT_TRUE(missing.hasCode(isc_dsql_relation_err));
  EXPECT_TRUE(missing.message().contains("NOWHERE")) << missing.message().toStdString();

  // Eight letters into a varchar(5): one error carries both the general arithmetic code and the
  // truncation code, and hasCode must find each.
  const db::Error tooLong =
      failureOf([&] { run(first, "update t set name = 'abcdefgh' where id = 1"); });
  EXPECT_EQ(tooLong.category(), db::ErrorCategory::ValueRefused);
  EXPECT_TRUE(tooLong.hasCode(isc_arith_except));
  EXPECT_TRUE(tooLong.hasCode(isc_string_truncation));

  // The second connection waits out its lock time-out on the row the first
  // one changed.
  db::ConnectionSettings shortWait = database.settings();
  shortWait.parameters << "lock_timeout=1";
  db::Connection second(shortWait);
  // The explicit transaction keeps the update uncommitted, so the row stays locked while the
  // second connection tries it.
  first.startTransaction();
  run(first, "update t set name = 'b' where id = 1");
  // Must be read on the first connection before its rollback: current_transaction is then the
  // number of the transaction that holds the row.
  db::Query whose(first);
  whose.setSql({"select current_transaction from rdb$database"});
  whose.open();
  const std::int64_t holder = whose.field(0).asInt64();
  whose.close();
  const db::Error locked = failureOf([&] { run(second, "update t set name = 'c' where id = 1"); });
  first.rollback();
  EXPECT_EQ(locked.category(), db::ErrorCategory::LockConflict) << locked.message().toStdString();
  // The server sends the holder's transaction number as text, since it may
  // not fit a status vector's number.
  EXPECT_EQ(locked.numberOf(isc_concurrent_transaction), holder);
  EXPECT_FALSE(locked.codes().empty());

  // The rollback above has ended the transaction, so this commit has none to end; the error
  // carries no server codes and falls to Other.
  const db::Error own = failureOf([&] { first.commit(); });
  EXPECT_EQ(own.category(), db::ErrorCategory::Other);
  EXPECT_TRUE(own.codes().empty());
}

TEST(ErrorCategory, BrokenConnectionIsConnectionLost) {
  testsupport::ScratchDatabase database;
  TcpProxy proxy("127.0.0.1", testsupport::server().port);
  db::ConnectionSettings viaProxy = database.settings();
  viaProxy.port = proxy.port();
  db::Connection connection(viaProxy);
  // Attaches through the proxy first, so that the cut hits an established connection and not a
  // connect.
  run(connection, "select 1 from rdb$database");
  proxy.cutConnections();
  const db::Error lost = failureOf([&] { run(connection, "select 1 from rdb$database"); });
  EXPECT_EQ(lost.category(), db::ErrorCategory::ConnectionLost) << lost.message().toStdString();
  EXPECT_FALSE(lost.codes().empty());

  db::ConnectionSettings noServer = database.settings();
  noServer.port = 3059;
  db::Connection refused(noServer);
  const db::Error unreachable = failureOf([&] { refused.connect(); });
  EXPECT_EQ(unreachable.category(), db::ErrorCategory::ConnectionLost);
  EXPECT_TRUE(unreachable.hasCode(isc_network_error));
}

}  // namespace
