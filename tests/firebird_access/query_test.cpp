/*
 * Checks db::Query and the script runner on values, character sets, metadata names and table
 * lifetime. Values are written through named parameters or fields, then read back with a select,
 * so both conversions are covered together. The tests run on the connection_ of the base fixture
 * and create their tables themselves.
 */
#include "firebird_access/query.h"
#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "suite_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test works on its own tables.
class QueryTest : public SuiteDatabaseTest {
 protected:
  void exec(const QString& sql) {
    db::Query q(*connection_);
    q.setSql({sql});
    q.execute();
  }
};

TEST_F(QueryTest, EveryColumnTypeRoundTripsThroughParameters) {
  exec(
      "create table all_types (i integer, s smallint, b bigint, n numeric(15,2), f float, "
      "d double precision, dt date, t time, ts timestamp, c char(10), v varchar(20), "
      "bl blob sub_type binary)");
  db::Query q(*connection_);
  q.setSql({"insert into all_types values (:i, :s, :b, :n, :f, :d, :dt, :t, :ts, :c, :v, :bl)"});
  q.param("i").setInt(-7);
  q.param("s").setInt(300);
  // This is 2^53 + 1, which a double cannot hold: a detour through one would come back as
  // 9007199254740992.
  q.param("b").setInt64(9007199254740993LL);
  // Text for numbers uses a decimal comma, in parameters as well as in asText below.
  q.param("n").setText("1234,56");
  q.param("f").setDouble(0.1);
  q.param("d").setDouble(2.5e-10);
  q.param("dt").setDate(QDate(2024, 2, 29));
  q.param("t").setTime(QTime(13, 14, 15, 160));
  q.param("ts").setDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 1)));
  q.param("c").setText("Ação");
  q.param("v").setText("maçã é ótima");
  q.param("bl").setText("\x01\x02");
  q.execute();
  // Only i is named, so the other columns become null as well and the second row is null
  // throughout.
  q.setSql({"insert into all_types (i) values (null)"});
  q.execute();

  // "nulls last" fixes the order: the row with i = -7 is read first, the null row after it.
  q.setSql({"select * from all_types order by i nulls last"});
  q.open();
  ASSERT_EQ(q.rowCount(), 2);
  EXPECT_EQ(q.field("I").asInt(), -7);
  EXPECT_EQ(q.field("s").asInt(), 300);
  EXPECT_EQ(q.field("B").asInt64(), 9007199254740993LL);
  EXPECT_EQ(q.field("N").asText(), "1234,56");
  // The column is single precision, yet the text shows the short form "0,1" and not the digits a
  // float 0.1 gains when widened to double.
  EXPECT_EQ(q.field("F").asText(), "0,1");
  EXPECT_EQ(q.field("D").asDouble(), 2.5e-10);
  EXPECT_EQ(q.field("DT").asDate(), QDate(2024, 2, 29));
  EXPECT_EQ(q.field("T").asTime(), QTime(13, 14, 15, 160));
  EXPECT_EQ(q.field("TS").asDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 1)));
  EXPECT_EQ(q.field("C").asText(), "Ação      ");
  // The size counts characters, not bytes: "Ação" takes six bytes in UTF-8 but is 4 characters
  // plus 6 blanks here.
  EXPECT_EQ(q.field("C").size(), 10);
  EXPECT_EQ(q.field("V").asText(), "maçã é ótima");
  EXPECT_EQ(q.field("BL").asBytes(), QByteArray("\x01\x02"));
  q.next();
  EXPECT_FALSE(q.eof());
  for (const char* name : {"S", "B", "N", "F", "D", "DT", "T", "TS", "C", "V", "BL"}) {
    EXPECT_TRUE(q.field(name).isNull()) << name;
    // Reading a null as text gives an empty string, so isNull is what tells it from real empty
    // text.
    EXPECT_EQ(q.field(name).asText(), "") << name;
  }
  q.next();
  EXPECT_TRUE(q.eof());
}

TEST_F(QueryTest, TextOutsideTheCharacterSetIsAnErrorNamingTheCharacter) {
  exec("create table texts (v varchar(10))");
  db::Query q(*connection_);
  q.setSql({"insert into texts values (:Par0)"});
  q.param(0).setText("a中b");
  try {
    q.execute();
    FAIL() << "inserted";
  } catch (const db::Error& e) {
    // The message has to name the offending character itself; a replacement such as "?" must not
    // be stored silently, which the count of 0 confirms.
    EXPECT_TRUE(e.message().contains("中")) << e.what();
  }
  q.setSql({"select count(*) as n from texts"});
  q.open();
  EXPECT_EQ(q.field("N").asInt(), 0);
}

}  // namespace

namespace {

TEST_F(QueryTest, ScriptRunsStatementsTriggersAndCommits) {
  // Semicolons stand in a comment, a default value, a trigger body and an inserted literal, and
  // none of them may end a statement there. The first insert gets id 1 from the trigger; the
  // second gives id 10 and takes the default name 'a;b'.
  connection_->executeScript(R"(
-- a table with a generated key; ';' inside literals and comments is no end
create table script_t (id integer not null primary key, name varchar(20) default 'a;b');
create generator gen_script_t_id;
commit;
set term ^ ;
create trigger script_t_bi for script_t before insert as
begin
  if (new.id is null) then new.id = gen_id(gen_script_t_id, 1); /* ; */
end^
set term ; ^
insert into script_t (name) values ('ação;y');
insert into script_t (id) values (10);
commit work;
)");
  db::Query q(*connection_);
  q.setSql({"select id, name from script_t order by id"});
  q.open();
  ASSERT_EQ(q.rowCount(), 2);
  EXPECT_EQ(q.field("ID").asInt(), 1);
  EXPECT_EQ(q.field("NAME").asText(), "ação;y");
  q.next();
  EXPECT_EQ(q.field("NAME").asText(), "a;b");
  q.setSql({"select name from script_t where name starting with 'ação'"});
  q.open();
  EXPECT_EQ(q.rowCount(), 1);  // literals in statement texts travel in the character set
  EXPECT_TRUE(connection_->tableNames().contains("SCRIPT_T"));
  // The name is given in lower case although Firebird stores unquoted names in upper case, so the
  // lookup has to bridge the two.
  EXPECT_EQ(connection_->columnNames("script_t"), QStringList({"ID", "NAME"}));
}

}  // namespace

namespace {

TEST_F(QueryTest, TablesReadAndWrittenCanBeDroppedOnTheSameConnection) {
  db::Query q(*connection_);
  // Firebird refuses to drop a table that is still in use, so statements prepared for the insert,
  // update, select and post must have let go of it by then. The second round creates the same name
  // again, where anything kept from the dropped table would get in the way.
  for (int round = 0; round < 2; ++round) {
    q.setSql({"create table dropme (id integer not null primary key, v integer)"});
    q.execute();
    q.setSql({"insert into dropme values (1, 1)"});
    q.execute();
    q.setSql({"update dropme set v = 2 where id = :Par0"});
    q.param(0).setInt(1);
    q.execute();
    q.setSql({"select * from dropme"});
    q.open();
    q.edit();
    q.field("V").setInt(3);
    q.post();
    EXPECT_EQ(q.field("V").asInt(), 3);
    // The result set is closed before the drop, as an open one reads from the table.
    q.close();
    q.setSql({"drop table dropme"});
    q.execute();
    EXPECT_FALSE(connection_->tableNames().contains("DROPME"));
  }
}

}  // namespace

namespace {

TEST_F(QueryTest, AccentedNamesSurviveMetadataPostsAndServerMessages) {
  connection_->executeScript(
      "create table \"Ação\" (\"Código\" integer not null primary key, u varchar(5));");
  EXPECT_TRUE(connection_->tableNames().contains("Ação"));
  EXPECT_EQ(connection_->columnNames("Ação"), QStringList({"Código", "U"}));
  db::Query q(*connection_);
  q.setSql({"select * from \"Ação\""});
  q.open();
  q.insert();
  // Field names are matched without regard to case for accented letters too: "código" finds
  // "Código".
  q.field("código").setInt(1);
  q.field("U").setText("é");
  q.post();
  // Editing the row just inserted needs its accented key column in the update, so the name must
  // reach the server in the right character set.
  q.edit();
  q.field("U").setText("ã");
  q.post();
  // Rereads from the server, so the checks below see stored values and not the ones set in the
  // fields.
  q.refresh();
  EXPECT_EQ(q.field("Código").asInt(), 1);
  EXPECT_EQ(q.field("U").asText(), "ã");
  try {
    connection_->executeScript("create table \"Ação\" (u integer);");
    FAIL() << "created twice";
  } catch (const db::Error& e) {
    // The server's message quotes the table name and must come back decoded, with ç and ã intact.
    EXPECT_TRUE(e.message().contains("Table Ação already exists")) << e.what();
  }
}

}  // namespace
