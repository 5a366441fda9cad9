#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "support/tcp_proxy.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

namespace {

int countRows(db::Query& q) {
  q.setSql({"select count(*) as n from t"});
  q.open();
  return q.field("N").asInt();
}

class Reconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    db::Connection direct(database_.settings());
    direct.executeScript("create table t (v integer);");
    db::ConnectionSettings viaProxy = database_.settings();
    viaProxy.port = proxy_.port();
    connection_ = std::make_unique<db::Connection>(viaProxy);
  }

  testsupport::ScratchDatabase database_;
  TcpProxy proxy_{"127.0.0.1", testsupport::server().port};
  std::unique_ptr<db::Connection> connection_;
};

TEST_F(Reconnect, StatementThatMeetsTheBreakFailsAndTheNextReconnects) {
  db::Query q(*connection_);
  EXPECT_EQ(countRows(q), 0);
  proxy_.cutConnections();
  try {
    countRows(q);
    FAIL() << "the broken connection answered";
  } catch (const db::Error& e) {
    EXPECT_FALSE(e.message().isEmpty());
  }
  EXPECT_FALSE(connection_->connected());
  q.setSql({"insert into t values (1)"});
  q.execute();
  EXPECT_EQ(countRows(q), 1);
}

// The release of a table's statements rides on a ping; on a broken link the
// ping fails quietly and the next statement reconnects instead of meeting
// the dead attachment.
TEST_F(Reconnect, StatementsFreedOnABrokenLinkLeaveTheNextToReconnect) {
  db::Query q(*connection_);
  EXPECT_EQ(countRows(q), 0);
  q.close();
  proxy_.cutConnections();
  connection_->freeStatementsNaming({"T"});
  q.setSql({"insert into t values (1)"});
  q.execute();
  EXPECT_EQ(countRows(q), 1);
}

TEST_F(Reconnect, BreakInsideATransactionFailsUntilRolledBack) {
  db::Query q(*connection_);
  connection_->startTransaction();
  q.setSql({"insert into t values (1)"});
  q.execute();
  proxy_.cutConnections();
  EXPECT_THROW(q.execute(), db::Error);
  EXPECT_THROW(countRows(q), db::Error);  // not silently outside the transaction
  EXPECT_TRUE(connection_->inTransaction());
  connection_->rollback();
  EXPECT_EQ(countRows(q), 0);
  connection_->disconnect();
}

qint64 attachmentNumber(db::Query& q) {
  q.setSql({"select current_connection from rdb$database"});
  q.open();
  return q.field(0).asInt64();
}

// The attachment a break took is kept by the server's number for it, so that
// the program can end it on the server; one closed in order is not, nor is
// any while nobody asked for them.
TEST_F(Reconnect, AnAttachmentLostOnABreakIsKeptByItsNumber) {
  db::Query q(*connection_);
  attachmentNumber(q);
  proxy_.cutConnections();
  EXPECT_THROW(attachmentNumber(q), db::Error);
  EXPECT_TRUE(connection_->lostAttachments().empty()) << "kept without being asked";

  connection_->trackLostAttachments();
  const qint64 first = attachmentNumber(q);
  proxy_.cutConnections();
  EXPECT_THROW(attachmentNumber(q), db::Error);
  const qint64 second = attachmentNumber(q);
  EXPECT_NE(second, first);
  connection_->disconnect();
  EXPECT_EQ(connection_->lostAttachments(), std::vector<qint64>{first});

  connection_->forgetLostAttachment(first);
  EXPECT_TRUE(connection_->lostAttachments().empty());
}

}  // namespace
