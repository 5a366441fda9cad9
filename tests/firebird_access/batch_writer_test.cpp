#include "firebird_access/batch_writer.h"

#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "firebird_access/transaction.h"
#include "suite_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

namespace {

using ::testing::HasSubstr;

// Two tables alike: one written in blocks, one row by row.
const char* kSchema = R"(
create table %1 (id integer not null primary key, chave integer, nome char(54),
  obs varchar(240), valor float, preco numeric(15,2), dia date, hora time);
create generator gen_%1;
set term ^ ;
create trigger %1_bi for %1 before insert as
begin
  if (new.id is null) then new.id = gen_id(gen_%1, 1);
end^
set term ; ^
)";

class BatchWriterTest : public SuiteDatabaseTest {
 protected:
  void SetUp() override {
    SuiteDatabaseTest::SetUp();
    for (const char* t : {"emblocos", "umaum"}) connection_->executeScript(QString(kSchema).arg(t));
  }
  void TearDown() override {
    for (const char* t : {"emblocos", "umaum"})
      connection_->executeScript(QString("drop table %1; drop generator gen_%1;").arg(t));
    SuiteDatabaseTest::TearDown();
  }

  QStringList rows(const QString& table) {
    db::Connection other(database_->settings());
    db::Query q(other);
    q.setSql(
        {"select id, chave, nome, obs, valor, preco, dia, hora from " + table + " order by id"});
    q.open();
    QStringList all;
    for (; !q.eof(); q.next()) {
      QStringList cells;
      for (int i = 0; i < q.fieldCount(); ++i) cells << q.field(i).asText();
      all << cells.join('|');
    }
    return all;
  }

  // Row n of the writes: texts with quotes, accents, semicolons and at their
  // columns' widths, numbers as the locale writes them, empty texts and
  // nulls.
  static QList<db::ColumnValue> row(int n) {
    const QString nome = n % 7 == 0   ? QString(54, QChar(0x00C7))
                         : n % 5 == 0 ? QString()
                                      : QString("D'Ávila; \"%1\" -- ção").arg(n);
    return {{"chave", n},
            {"nome", nome},
            {"obs", n % 3 == 0 ? QString(240, 'x') : QString("obs %1").arg(n)},
            {"valor", QString("%1,25").arg(n)},
            {"preco", n % 4 == 0 ? QVariant() : QVariant(n * 1.5)},
            {"dia", QDate(2024, 1, 1).addDays(n)},
            {"hora", n % 2 == 0 ? QVariant(QTime(8, n % 60)) : QVariant(QString())}};
  }

  void writeAll(db::BatchWriter& writer, const QString& table, int count) {
    for (int n = 1; n <= count; ++n) writer.insert(table, row(n));
    writer.insert(table, {{"obs", "null key"}});
    writer.flush();
    for (int n = 2; n <= count; n += 3) {
      writer.update(table, {{"obs", QString("updated %1").arg(n)}, {"valor", n}}, {{"chave", n}});
    }
    writer.update(table, {{"obs", "no key"}}, {{"chave", QVariant()}});
    writer.flush();
  }
};

// More rows than a block holds, and more bytes than 64 KB: the same rows as
// one statement per row, in a few requests.
TEST_F(BatchWriterTest, BlocksWriteTheRowsThatRowByRowWrites) {
  db::BatchWriter blocks(*connection_);
  db::BatchWriter single(*connection_);
  single.setRowByRow(true);
  writeAll(blocks, "emblocos", 400);
  writeAll(single, "umaum", 400);

  EXPECT_EQ(rows("emblocos"), rows("umaum"));
  EXPECT_EQ(rows("emblocos").size(), 401);
  EXPECT_LE(blocks.requests(), 12);
  EXPECT_EQ(single.requests(), 401 + 133 + 1);
}

// A row the server refuses fails with its own message; the rows before it
// are written and none after it is sent.
TEST_F(BatchWriterTest, AFailingBlockIsRedoneRowByRowUpToTheFailingRow) {
  struct Case {
    const char* name;
    QList<db::ColumnValue> failing;
    const char* message;
  };
  const QList<Case> cases = {
      {"text too long", {{"chave", 50}, {"nome", QString(55, 'z')}}, "string right truncation"},
      {"update of a missing row", {}, "row to update was not found"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection_->executeScript("delete from emblocos;");
    db::BatchWriter writer(*connection_);
    for (int n = 1; n < 50; ++n) writer.insert("emblocos", {{"chave", n}});
    if (c.failing.isEmpty()) {
      writer.update("emblocos", {{"obs", "x"}}, {{"chave", -1}});
    } else {
      writer.insert("emblocos", c.failing);
    }
    for (int n = 51; n < 100; ++n) writer.insert("emblocos", {{"chave", n}});
    try {
      writer.flush();
      FAIL() << "no error";
    } catch (const db::Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    EXPECT_EQ(rows("emblocos").size(), 49);
    EXPECT_EQ(writer.queued(), 0);
  }
}

// Inside a transaction what a writer sent is the transaction's: undone with
// it.
TEST_F(BatchWriterTest, InATransactionTheWritesEndWithIt) {
  {
    db::Transaction transaction(*connection_);
    db::BatchWriter writer(*connection_);
    for (int n = 1; n <= 10; ++n) writer.insert("emblocos", row(n));
    writer.flush();
  }
  EXPECT_TRUE(rows("emblocos").isEmpty());
}

// A value the column cannot take fails when it is queued, naming the field.
TEST_F(BatchWriterTest, AValueTheColumnCannotTakeFailsAtOnce) {
  db::BatchWriter writer(*connection_);
  try {
    writer.insert("emblocos", {{"chave", "doze"}});
    FAIL() << "no error";
  } catch (const db::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("chave"));
  }
  EXPECT_EQ(writer.queued(), 0);
}

}  // namespace
