#include "firebird_access/batch_writer.h"

#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "firebird_access/transaction.h"
#include "suite_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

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
// are written and none after it is sent: in a pack of its own kind, or
// among rows of other kinds sent before it, in the writer's own transaction
// or in the caller's.
TEST_F(BatchWriterTest, AFailingBlockIsRedoneRowByRowUpToTheFailingRow) {
  struct Case {
    const char* name;
    bool named;  // every row sets nome, so the failing row is of their kind
    QList<db::ColumnValue> failing;
    const char* message;
  };
  const QList<Case> cases = {{"text too long",
                              false,
                              {{"chave", 50}, {"nome", QString(55, 'z')}},
                              "string right truncation"},
                             {"text too long in its kind's pack",
                              true,
                              {{"chave", 50}, {"nome", QString(55, 'z')}},
                              "string right truncation"},
                             {"update of a missing row", false, {}, "row to update was not found"}};
  for (const bool inTransaction : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inTransaction ? ", in a transaction" : ""));
      connection_->executeScript("delete from emblocos;");
      std::optional<db::Transaction> transaction;
      if (inTransaction) transaction.emplace(*connection_);
      db::BatchWriter writer(*connection_);
      auto queue = [&](int n) {
        QList<db::ColumnValue> values{{"chave", n}};
        if (c.named) values.append({"nome", QString("nome %1").arg(n)});
        writer.insert("emblocos", values);
      };
      for (int n = 1; n < 50; ++n) queue(n);
      if (c.failing.isEmpty()) {
        writer.update("emblocos", {{"obs", "x"}}, {{"chave", -1}});
      } else {
        writer.insert("emblocos", c.failing);
      }
      for (int n = 51; n < 100; ++n) queue(n);
      try {
        writer.flush();
        FAIL() << "no error";
      } catch (const db::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.message));
      }
      if (transaction) transaction->commit();
      EXPECT_EQ(rows("emblocos").size(), 49);
      EXPECT_EQ(writer.queued(), 0);
    }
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

// Every type of column the list tables use, and the others a pack carries,
// at their extremes: what the packs write is what one statement per row
// writes, value for value, doubles to the last bit.
class BatchWriterTypesTest : public SuiteDatabaseTest {
 protected:
  void SetUp() override {
    SuiteDatabaseTest::SetUp();
    for (const char* t : {"tipos_pacote", "tipos_linha"}) {
      connection_->executeScript(
          QString("create table %1 (n integer not null primary key, i integer, s smallint, "
                  "b bigint, n2 numeric(15,2), n4 numeric(18,4), f float, d double precision, "
                  "dt date, tm time, ts timestamp, c char(54), v varchar(240), o varchar(8) "
                  "character set octets, bo boolean);")
              .arg(t));
    }
  }
  void TearDown() override {
    connection_->executeScript("drop table tipos_pacote; drop table tipos_linha;");
    SuiteDatabaseTest::TearDown();
  }

  static QString exact(double v) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return QString::fromLatin1(text, end - text);
  }

  // Each value in a text that tells every difference: doubles in their
  // shortest exact form, times with their ten-thousandths, texts with their
  // bytes, nulls apart from empty texts.
  QStringList rows(const QString& table) {
    db::Connection other(database_->settings());
    db::Query q(other);
    q.setSql(
        {"select n, i, s, b, cast(n2 as varchar(30)), cast(n4 as varchar(30)), f, d, "
         "cast(dt as varchar(12)), cast(tm as varchar(16)), cast(ts as varchar(30)), c, v, "
         "o, bo from " +
         table + " order by n"});
    q.open();
    QStringList all;
    for (; !q.eof(); q.next()) {
      QStringList cells;
      for (int i = 0; i < q.fieldCount(); ++i) {
        const db::Field f = q.field(i);
        if (f.isNull()) {
          cells << "<null>";
        } else if (i == 6 || i == 7) {
          cells << exact(f.asDouble());
        } else {
          cells << "[" + f.asText() + "]";
        }
      }
      all << cells.join('|');
    }
    return all;
  }
};

TEST_F(BatchWriterTypesTest, EveryTypeRoundTripsExactly) {
  using L = std::numeric_limits<qint64>;
  const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
  const QDateTime first(QDate(1, 1, 1), QTime(0, 0));
  const QList<QList<db::ColumnValue>> values = {
      {{"i", std::numeric_limits<int>::min()},
       {"s", -32768},
       {"b", L::min()},
       {"n2", QString("-9999999999999,99")},
       {"n4", QString("-0,0001")},
       {"f", std::numeric_limits<float>::max()},
       {"d", std::numeric_limits<double>::max()},
       {"dt", first.date()},
       {"tm", QTime(0, 0)},
       {"ts", first},
       {"c", QString(54, QChar(0x00C7))},
       {"v", QString(240, QChar('\''))},
       {"o", QByteArray("\x00\xff\x01", 3)},
       {"bo", false}},
      {{"i", std::numeric_limits<int>::max()},
       {"s", 32767},
       {"b", L::max()},
       {"n2", 0.01},
       {"n4", QString("922337203685477,5807")},
       {"f", std::numeric_limits<float>::denorm_min()},
       {"d", std::numeric_limits<double>::denorm_min()},
       {"dt", last.date()},
       {"tm", QTime(23, 59, 59, 999)},
       {"ts", last},
       {"c", QString("D'Ávila; \"x\" -- ção  ")},
       {"v", QString("  trailing blanks kept  ")},
       {"o", QByteArray()},
       {"bo", true}},
      // Doubles the server reads wrong from their shortest decimal text, and
      // a negative zero, which only the single statement carries.
      {{"d", 2566.2439999999997}, {"f", 0.1}, {"v", QString()}, {"c", QString("")}},
      {{"d", 93252.31000000001}, {"f", -1.5e-40}, {"n2", -0.5}},
      {{"d", -0.0}, {"i", 0}},
      {{"d", std::numeric_limits<double>::lowest()}, {"f", std::numeric_limits<float>::lowest()}},
      {{"d", QVariant()}, {"v", QVariant()}, {"c", QVariant()}, {"ts", QVariant()}}};

  db::BatchWriter packed(*connection_);
  db::BatchWriter single(*connection_);
  single.setRowByRow(true);
  for (int n = 0; n < values.size(); ++n) {
    for (int copy = 0; copy < 50; ++copy) {
      // The rows of one column set are one kind; each kind has its pack.
      QList<db::ColumnValue> row = values[n];
      row.prepend({"n", n * 100 + copy});
      packed.insert("tipos_pacote", row);
      single.insert("tipos_linha", row);
    }
  }
  packed.flush();
  single.flush();

  const QStringList written = rows("tipos_pacote");
  EXPECT_EQ(written, rows("tipos_linha"));
  ASSERT_EQ(written.size(), values.size() * 50);
  EXPECT_EQ(written[0].section('|', 3, 3), "[" + QString::number(L::min()) + "]");
  EXPECT_EQ(written[0].section('|', 7, 7), exact(std::numeric_limits<double>::max()));
  EXPECT_EQ(written[50].section('|', 10, 10), "[9999-12-31 23:59:59.9990]");
  EXPECT_EQ(written[100].section('|', 7, 7), "2566.2439999999997");
  EXPECT_EQ(written[200].section('|', 7, 7), "-0");
  EXPECT_EQ(written[300].section('|', 7, 12), "<null>|<null>|<null>|<null>|<null>|<null>");
  EXPECT_EQ(written[100].section('|', 12, 12), "[]");
  // One pack per kind, and the negative zeros one by one.
  EXPECT_EQ(packed.requests(), 5 + 50);
}

// A pack holds 8 parts of at most 32,000 bytes, each value its text behind
// three bytes: rows of 10,000-byte texts go three to a part, 24 to a pack; a
// row beyond a part goes alone, in its place.
TEST_F(BatchWriterTypesTest, PacksAreSplitAtTheirSize) {
  connection_->executeScript(
      "create table longos (n integer not null primary key, t varchar(32765));");
  db::BatchWriter writer(*connection_);
  for (int n = 0; n < 49; ++n)
    writer.insert("longos", {{"n", n}, {"t", QString(10000, QChar('a' + n % 26))}});
  writer.insert("longos", {{"n", 49}, {"t", QString(32100, 'z')}});
  writer.insert("longos", {{"n", 50}, {"t", QString("after")}});
  writer.flush();
  // 24 + 24, then 1 + the long one alone + 1.
  EXPECT_EQ(writer.requests(), 5);

  db::Query q(*connection_);
  q.setSql({"select n, char_length(t), substring(t from 1 for 1) from longos order by n"});
  q.open();
  QStringList read;
  for (; !q.eof(); q.next())
    read << q.field(0).asText() + ":" + q.field(1).asText() + ":" + q.field(2).asText();
  q.close();
  connection_->executeScript("drop table longos;");
  ASSERT_EQ(read.size(), 51);
  EXPECT_EQ(read[25], "25:10000:z");
  EXPECT_EQ(read[49], "49:32100:z");
  EXPECT_EQ(read[50], "50:5:a");
}

// An insert of a row whose unique columns the table holds already is
// skipped, whether the row was there before or came earlier in the same
// pack; the other rows are written, as one statement per row writes them.
TEST_F(BatchWriterTest, InsertNewSkipsTheRowsTheTableHolds) {
  for (const char* t : {"emblocos", "umaum"})
    connection_->executeScript(QString("insert into %1 (chave, obs) values (3, 'before');").arg(t));
  db::BatchWriter packed(*connection_);
  db::BatchWriter single(*connection_);
  single.setRowByRow(true);
  for (db::BatchWriter* writer : {&packed, &single}) {
    const QString table = writer == &packed ? "emblocos" : "umaum";
    for (int n : {1, 2, 3, 4, 2, 5, 1})
      writer->insertNew(table, {{"chave", n}, {"obs", QString("new %1").arg(n)}}, {"chave"});
    writer->flush();
  }
  const QStringList written = rows("emblocos");
  EXPECT_EQ(written, rows("umaum"));
  QStringList keys;
  for (const QString& r : written) keys << r.section('|', 1, 1) + ":" + r.section('|', 3, 3);
  EXPECT_EQ(keys, QStringList({"3:before", "1:new 1", "2:new 2", "4:new 4", "5:new 5"}));
  EXPECT_EQ(packed.requests(), 1);
}

}  // namespace
