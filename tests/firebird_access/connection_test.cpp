#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

using testsupport::ScratchDatabase;

QString failureOf(db::ConnectionSettings settings) {
  db::Connection connection(std::move(settings));
  try {
    connection.connect();
  } catch (const db::Error& e) {
    EXPECT_FALSE(connection.connected());
    return e.message();
  }
  ADD_FAILURE() << "connected";
  return {};
}

TEST(Connection, FailuresCarryTheClientLibraryMessage) {
  ScratchDatabase database;
  db::ConnectionSettings noServer = database.settings();
  noServer.port = 3059;
  EXPECT_TRUE(failureOf(noServer).contains("Unable to complete network request to host"));

  db::ConnectionSettings wrongPassword = database.settings();
  wrongPassword.password += "x";
  EXPECT_TRUE(failureOf(wrongPassword).contains("Your user name and password are not defined"));

  db::ConnectionSettings missingFile = database.settings();
  missingFile.database += ".missing";
  const QString missing = failureOf(missingFile);
  EXPECT_TRUE(missing.contains("I/O error during \"open\" operation for file"))
      << missing.toStdString();
  EXPECT_TRUE(missing.contains(missingFile.database)) << missing.toStdString();

  db::ConnectionSettings missingLibrary = database.settings();
  missingLibrary.clientLibrary = "/nonexistent/libfbclient.so";
  const QString library = failureOf(missingLibrary);
  EXPECT_TRUE(library.contains("/nonexistent/libfbclient.so")) << library.toStdString();
  EXPECT_TRUE(library.contains("does not exist")) << library.toStdString();
}

// A server that takes the connection and never answers is given up after
// the "timeout=N" parameter's seconds.
TEST(Connection, ConnectTimeoutComesFromTheParameters) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  db::ConnectionSettings silent = testsupport::serverSettings("/nowhere.fdb");
  silent.port = ntohs(address.sin_port);
  silent.parameters = QStringList{"codepage=WIN1252", "timeout=1"};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(failureOf(silent).isEmpty());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 5);
  close(listener);
}

TEST(Connection, QueryOnClosedConnectionConnectsAndDisconnectClosesQueries) {
  ScratchDatabase database;
  db::Connection connection(database.settings());
  db::Query query(connection);
  query.setSql({"select 1 as one from rdb$database"});
  query.open();
  EXPECT_TRUE(connection.connected());
  EXPECT_EQ(query.field("ONE").asInt(), 1);
  connection.disconnect();
  EXPECT_FALSE(connection.connected());
  EXPECT_FALSE(query.isOpen());
}

// A statement this connection prepared keeps its tables in use for every
// other attachment; freed by name, it lets them go at once, and only those:
// "Mesa7" does not name "Mesa70". The query runs again, prepared anew.
TEST(Connection, FreedStatementsLetTheirTablesGoAndOnlyThose) {
  ScratchDatabase database;
  db::Connection setup(database.settings());
  setup.executeScript(
      "CREATE TABLE Mesa7 (X INTEGER); CREATE TABLE Mesa70 (X INTEGER);"
      "CREATE TABLE Mesa8 (X INTEGER);");
  db::Connection desk(database.settings());
  db::Query sete(desk);
  db::Query setenta(desk);
  sete.setSql({"SELECT COUNT(*) FROM mesa7 m JOIN Mesa8 o ON o.x = m.x"});
  sete.open();
  setenta.setSql({"SELECT COUNT(*) FROM Mesa70"});
  setenta.open();

  desk.freeStatementsNaming({"MESA7"});

  db::ConnectionSettings quick = database.settings();
  quick.parameters << "lock_timeout=1";
  db::Connection other(quick);
  db::Query drop(other);
  drop.setSql({"DROP TABLE Mesa7"});
  EXPECT_NO_THROW(drop.execute());
  drop.setSql({"DROP TABLE Mesa70"});
  try {
    drop.execute();
    ADD_FAILURE() << "Mesa70 was let go too";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.category(), db::ErrorCategory::LockConflict) << e.what();
  }
  EXPECT_NO_THROW(setenta.open());
}

// A database string without a server is opened by the embedded engine. When
// that engine cannot open it (here the server holds the file), Firebird's
// client would go on to the local server and open the name there, relative
// to the server's own folder: "embedded=only" stops at the engine's failure.
TEST(Connection, EmbeddedOnlyNeverFallsBackToTheLocalServer) {
  ScratchDatabase database;
  db::Connection held(database.settings());
  held.connect();

  db::ConnectionSettings direct = database.settings();
  direct.host.clear();
  db::Connection fallback(direct);
  db::Query protocol(fallback);
  protocol.setSql({"SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS",
                   "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"});
  protocol.open();
  EXPECT_FALSE(protocol.field("MON$REMOTE_PROTOCOL").isNull())
      << "the fallback this guards against";
  protocol.close();
  fallback.disconnect();

  direct.parameters << "embedded=only";
  EXPECT_FALSE(failureOf(direct).isEmpty());
}

// A process that exits while a connection is attached and a query holds a
// prepared statement (objects destroyed after the client library shut down)
// ends normally.
TEST(Connection, ProcessExitsCleanlyWhileConnected) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* kPath = "EXPEDICAO_EXIT_TEST_DATABASE";
  std::unique_ptr<ScratchDatabase> database;
  if (!std::getenv(kPath)) {
    database = std::make_unique<ScratchDatabase>();
    qputenv(kPath, database->path().toUtf8());
  }
  EXPECT_EXIT(
      {
        static db::Connection connection(
            testsupport::serverSettings(QString::fromUtf8(qgetenv(kPath))));
        static db::Query query(connection);
        query.setSql({"select 1 from rdb$database"});
        query.open();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  qunsetenv(kPath);
}

}  // namespace
