/*
 * Runs edits, row searches and transactions through db::Query against a Firebird database and
 * checks what really reached the tables. The fixture builds the tables of kSchema on connection_
 * before a test and drops them afterwards. A test changes rows through an open query or a plain
 * statement, then compares stored() with the expected list. Because stored() reads over its own
 * connection, and Firebird shows other attachments committed data only, a match there proves the
 * commit as well as the values.
 */
#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "firebird_access/transaction.h"
#include "suite_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The trigger fills id only when it arrives null, so a test may leave the key to the generator or
// give its own, as with 9 below. "set term" moves the terminator to ^ while the trigger body,
// which holds semicolons, is read. The table nokey has no primary key on purpose: it serves the
// post that must fail.
const char* kSchema = R"(
create table entries (id integer not null primary key, numerovenda integer, numerolanc integer,
  nome char(20), valor float, quando time);
create generator gen_entries_id;
set term ^ ;
create trigger entries_bi for entries before insert as
begin
  if (new.id is null) then new.id = gen_id(gen_entries_id, 1);
end^
set term ; ^
create table nokey (a integer);
)";

class EditingTest : public SuiteDatabaseTest {
 protected:
  void SetUp() override {
    SuiteDatabaseTest::SetUp();
    connection_->executeScript(kSchema);
  }
  // Dropping the generator along with the tables makes numbering start again at 1 for the next
  // schema, which the ids expected in the tests rely on. It has to come before the base's
  // TearDown, as connection_ belongs to the base.
  void TearDown() override {
    connection_->executeScript(
        "drop table entries; drop generator gen_entries_id; drop table nokey;");
    SuiteDatabaseTest::TearDown();
  }

  // The table's entries as "id:numerovenda:numerolanc:nome", read over a
  // second connection.
  QStringList stored() {
    db::Connection other(database_->settings());
    db::Query q(other);
    // trim removes the blanks that pad a char(20). A null column reads as empty text, so a row
    // with only id 9 and numerovenda 3 becomes "9:3::".
    q.setSql({"select id, numerovenda, numerolanc, trim(nome) as nome from entries order by id"});
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
      // The arg() call with several arguments fills the markers in one pass, so a value that
      // itself contains "%1" would not be replaced again.
      rows << QStringLiteral("%1:%2:%3:%4")
                  .arg(q.field("ID").asText(), q.field("NUMEROVENDA").asText(),
                       q.field("NUMEROLANC").asText(), q.field("NOME").asText());
    }
    return rows;
  }

  // Declares the columns of entries in another order than the table has them, ID last instead of
  // first, so fields have to be matched by name. With the flags given here a query refuses writes
  // to ID, yet still shows the key the trigger made.
  static QList<db::FieldDef> entryFields() {
    return {{"NUMEROVENDA", db::FieldType::Integer},
            {"NUMEROLANC", db::FieldType::Integer},
            {"NOME", db::FieldType::FixedText, 20},
            {"VALOR", db::FieldType::Float},
            {"QUANDO", db::FieldType::Time},
            {"ID", db::FieldType::Integer, 0, true, true, true}};
  }
};

TEST_F(EditingTest, PostedInsertIsSeenAtOnceAndGetsTheGeneratedId) {
  db::Query q(*connection_);
  q.declareFields(entryFields());
  q.setSql({"select * from entries"});
  q.open();
  EXPECT_TRUE(q.eof());
  q.insert();
  q.field("NumeroVenda").setInt(100);
  // Text given to an integer column is converted; stored() shows it as the number 1.
  q.field("NumeroLanc").setText("1");
  q.field("Nome").setText("José");
  q.field("Quando").setTime(QTime(8, 30, 15, 250));
  EXPECT_THROW(q.field("ID").setInt(5), db::Error);  // read-only
  q.post();
  EXPECT_EQ(q.state(), db::Query::State::Browse);
  // The row was posted without an id. The trigger took 1 from the new generator, and the query
  // holds that value without being opened again.
  EXPECT_EQ(q.field("ID").asInt(), 1);
  // A char column comes back padded to its declared width, counted in characters: "José" is 4
  // characters and gets 16 blanks to reach 20, although é takes two bytes in UTF-8.
  EXPECT_EQ(q.field("NOME").asText(), "José                ");
  EXPECT_EQ(q.field("QUANDO").asTime(), QTime(8, 30, 15, 250));
  EXPECT_EQ(q.rowCount(), 1);
  EXPECT_EQ(stored(), QStringList({"1:100:1:José"}));
}

TEST_F(EditingTest, EditUpdatesOnlyTheKeyedRow) {
  connection_->executeScript(
      "insert into entries (numerovenda, numerolanc) values (1, 1);"
      "insert into entries (numerovenda, numerolanc) values (1, 2);");
  // Both rounds edit the second row, first with declared fields and then with none, where the key
  // cannot come from a declaration. The second round overwrites the first one's text, so only
  // "primary" is left in row 2, and row 1 must keep its empty name.
  for (bool declared : {true, false}) {
    db::Query q(*connection_);
    if (declared) q.declareFields(entryFields());
    q.setSql({"select * from entries order by id"});
    q.open();
    q.next();
    q.edit();
    q.field("NOME").setText(declared ? "declared" : "primary");
    q.post();
    EXPECT_EQ(q.field("NOME").asText().trimmed(), declared ? "declared" : "primary");
  }
  EXPECT_EQ(stored(), QStringList({"1:1:1:", "2:1:2:primary"}));

  db::Query q(*connection_);
  q.setSql({"select * from nokey"});
  connection_->executeScript("insert into nokey values (1);");
  q.open();
  q.edit();
  q.field("A").setInt(2);
  // Without a key no single row can be addressed, so the post has to fail. The edit and the field
  // change before it are still accepted.
  EXPECT_THROW(q.post(), db::Error);
}

TEST_F(EditingTest, LocateOnTwoColumnsSeesPostedRows) {
  connection_->executeScript(
      "insert into entries (numerovenda, numerolanc, nome) values (5, 1, 'a');"
      "insert into entries (numerovenda, numerolanc, nome) values (5, 2, 'b');"
      "insert into entries (numerovenda, numerolanc, nome) values (6, 1, 'c');");
  db::Query q(*connection_);
  q.declareFields(entryFields());
  q.setSql({"select * from entries order by id"});
  q.open();
  // Column names are separated by semicolons and the values follow in the same order.
  EXPECT_TRUE(q.locate("NumeroVenda;NumeroLanc", {5, 2}));
  EXPECT_EQ(q.field("NOME").asText().trimmed(), "b");
  // 6 and 2 both occur in their columns, but not in one row: the rows are (5,1), (5,2) and (6,1).
  EXPECT_FALSE(q.locate("NumeroVenda;NumeroLanc", {6, 2}));
  EXPECT_EQ(q.field("NOME").asText().trimmed(), "b");  // stays where it was
  EXPECT_TRUE(q.locate("NOME", {"c"}));
  EXPECT_FALSE(q.locate("NOME", {"C"}));  // case-sensitive

  q.append();
  q.field("NUMEROVENDA").setInt(6);
  q.field("NUMEROLANC").setInt(2);
  q.post();
  // Going back to the first row makes the search find the new row, rather than succeed because the
  // cursor already stands on it.
  q.first();
  EXPECT_TRUE(q.locate("NumeroVenda;NumeroLanc", {6, 2}));
  EXPECT_EQ(q.field("ID").asInt(), 4);

  q.edit();
  q.field("NUMEROLANC").setInt(3);
  q.post();
  q.first();
  // The edit turned (6,2) into (6,3), so the search must go by the posted values and not by those
  // first fetched or inserted.
  EXPECT_FALSE(q.locate("NumeroVenda;NumeroLanc", {6, 2}));
  // Values are compared across types: the text "6" and the double 3.0 match the integers 6 and 3.
  EXPECT_TRUE(q.locate("NumeroVenda;NumeroLanc", {"6", 3.0}));
  EXPECT_EQ(q.field("ID").asInt(), 4);
}

TEST_F(EditingTest, DeclaredFieldMissingFromTheResultIsNamed) {
  db::Query q(*connection_);
  q.declareFields(entryFields());
  q.setSql({"select id, numerovenda from entries"});
  try {
    q.open();
    FAIL() << "opened";
  } catch (const db::Error& e) {
    // NUMEROLANC is the first declared field that the select list leaves out; NUMEROVENDA,
    // declared before it, is there.
    EXPECT_TRUE(e.message().contains("NUMEROLANC")) << e.what();
  }
  EXPECT_FALSE(q.isOpen());
}

TEST_F(EditingTest, RolledBackTransactionLeavesNothingAndAutoCommitResumes) {
  db::Query q(*connection_);
  connection_->startTransaction();
  q.setSql({"insert into entries (numerovenda) values (:Par0)"});
  q.param(0).setInt(1);
  q.execute();
  q.setSql({"select * from entries"});
  q.open();
  q.insert();
  q.field("NUMEROVENDA").setInt(2);
  q.post();
  // One row went in through a statement and one through a post. Both must belong to the open
  // transaction, or the second connection would see them.
  EXPECT_EQ(stored(), QStringList());  // not visible elsewhere yet
  connection_->rollback();
  EXPECT_FALSE(connection_->inTransaction());
  EXPECT_EQ(stored(), QStringList());

  // With no transaction running, the statement is committed by itself, so stored() finds the row
  // at once.
  q.setSql({"insert into entries (id, numerovenda) values (9, 3)"});
  q.execute();
  EXPECT_EQ(stored(), QStringList({"9:3::"}));
}

TEST_F(EditingTest, ScopedTransactionRollsBackUnlessCommitted) {
  db::Query q(*connection_);
  auto insert = [&q](int id) {
    q.setSql({"insert into entries (id, numerovenda) values (:Id, 1)"});
    q.param("Id").setInt(id);
    q.execute();
  };
  try {
    // The scope sits inside the try block, so its destructor runs while the error unwinds, before
    // the handler and the checks after it. The first insert succeeded and has to vanish with the
    // second.
    db::Transaction transaction(*connection_);
    insert(1);
    insert(1);  // the key is taken: the scope ends with the server's error
    transaction.commit();
    FAIL() << "committed";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.category(), db::ErrorCategory::ValueRefused) << e.what();
  }
  EXPECT_FALSE(connection_->inTransaction());
  EXPECT_EQ(stored(), QStringList());
  {
    db::Transaction transaction(*connection_);
    insert(2);
    transaction.commit();
  }
  EXPECT_FALSE(connection_->inTransaction());
  EXPECT_EQ(stored(), QStringList({"2:1::"}));

  // Inside a running transaction the scope takes part in it.
  connection_->startTransaction();
  {
    db::Transaction transaction(*connection_);
    insert(3);
    transaction.commit();
  }
  // The inner commit did not end the outer transaction, so the rollback still takes row 3 away and
  // leaves row 2, committed earlier.
  EXPECT_TRUE(connection_->inTransaction());
  connection_->rollback();
  EXPECT_EQ(stored(), QStringList({"2:1::"}));
}

TEST_F(EditingTest, TextFormCopyKeepsValuesInTheTargetType) {
  connection_->executeScript(
      "create table source (n numeric(15,2), f float, d double precision, dt date, "
      "ts timestamp, i integer);"
      "insert into source values (12.5, 0.1, 1.0000000000000002, '2024-01-31', "
      "'2024-01-31 10:11:12.345', -4);"
      "create table target (n numeric(15,2), f float, d double precision, dt date, "
      "ts timestamp, i integer, v varchar(30));");
  db::Query source(*connection_);
  source.setSql({"select * from source"});
  source.open();
  db::Query target(*connection_);
  target.setSql({"select * from target"});
  target.open();
  target.insert();
  // Values travel as text only, so asText must keep enough digits for setText to rebuild them.
  // 1.0000000000000002 is the next double after 1; one digit fewer would give back plain 1.
  for (const char* name : {"N", "F", "D", "DT", "TS", "I"}) {
    target.field(name).setText(source.field(name).asText());
  }
  target.field("V").setText(source.field("F").asText());
  target.post();
  target.setSql({"select * from target"});
  target.open();
  EXPECT_EQ(target.field("N").asText(), "12,5");
  EXPECT_EQ(target.field("F").asText(), "0,1");
  // The column holds the float nearest to 0.1, which differs from the double 0.1, hence the
  // comparison with 0.1f widened.
  EXPECT_EQ(target.field("F").asDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(target.field("D").asDouble(), 1.0000000000000002);
  EXPECT_EQ(target.field("DT").asDate(), QDate(2024, 1, 31));
  EXPECT_EQ(target.field("TS").asDateTime(), QDateTime(QDate(2024, 1, 31), QTime(10, 11, 12, 345)));
  EXPECT_EQ(target.field("I").asInt(), -4);
  EXPECT_EQ(target.field("V").asText(), "0,1");

  target.insert();
  // Empty text means null for a date or a number, but stays an empty, non-null string in a
  // varchar.
  target.field("DT").setText("");
  target.field("N").setText("");
  target.field("V").setText("");
  target.post();
  EXPECT_TRUE(target.field("DT").isNull());
  EXPECT_TRUE(target.field("N").isNull());
  EXPECT_FALSE(target.field("V").isNull());
  connection_->executeScript("drop table source; drop table target;");
}

}  // namespace
