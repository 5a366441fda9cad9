/*
 * Checks the two text passes made before SQL goes to the server: parseParameters turns named
 * parameters into ? markers, and splitScript cuts a script into statements. Both must leave
 * literals and procedural bodies alone, so the cases mix those with real parameters and
 * terminators.
 */
#include "firebird_access/sql_parameters.h"
#include "firebird_access/script.h"

#include <gtest/gtest.h>

namespace {

using db::detail::parseParameters;

struct Case {
  const char* sql;
  const char* server;
  QStringList names;
  // Holds one entry per ? in the server text, in order, each an index into names. For ":NV or :nv"
  // the names differ only in case and share one entry, giving {0, 0}.
  std::vector<int> markers;
};

TEST(SqlParameters, NamedParametersBecomeMarkersOutsideLiteralsCommentsAndPsql) {
  const std::vector<Case> cases = {
      {"select * from t where a = :Par0 and b = :Par1",
       "select * from t where a = ? and b = ?",
       {"Par0", "Par1"},
       {0, 1}},
      {"where a = :NV or b = :nv", "where a = ? or b = ?", {"NV"}, {0, 0}},
      {"where a = ':x' and \"c:y\" = :z -- :w\n/* :v */",
       "where a = ':x' and \"c:y\" = ? -- :w\n/* :v */",
       {"z"},
       {0}},
      {"where a = 'it''s :x' and b = ?", "where a = 'it''s :x' and b = ?", {""}, {0}},
      {"create trigger t_bi for t before insert as begin new.id = :x; end",
       "create trigger t_bi for t before insert as begin new.id = :x; end",
       {},
       {}},
      {"CREATE OR ALTER PROCEDURE p (a int) AS BEGIN SELECT 1 FROM t WHERE a = :a INTO :b; END",
       "CREATE OR ALTER PROCEDURE p (a int) AS BEGIN SELECT 1 FROM t WHERE a = :a INTO :b; END",
       {},
       {}},
      {"execute block (p int = :Par0) returns (r int) as begin r = :p; suspend; end",
       "execute block (p int = ?) returns (r int) as begin r = :p; suspend; end",
       {"Par0"},
       {0}},
      {"select a[1:2] from t", "select a[1:2] from t", {}, {}},
  };
  for (const Case& c : cases) {
    const auto parsed = parseParameters(c.sql);
    EXPECT_EQ(parsed.serverText, c.server) << c.sql;
    // A bare ? is listed under an empty name, so it still has a place in names for its marker to
    // point to.
    EXPECT_EQ(parsed.names, c.names) << c.sql;
    EXPECT_EQ(parsed.markers, c.markers) << c.sql;
  }
}

TEST(SqlParameters, ScriptSplitsOnTheCurrentTerminator) {
  const QStringList statements = db::detail::splitScript(
      "create table a (x varchar(5) default ';');\n"
      "-- comment; with a terminator\n"
      "set term ^ ;\n"
      "create procedure p as begin exit; end^\n"
      "set term ; ^\n"
      "commit;");
  // Six lines give three statements: both "set term" lines only switch the terminator and the
  // comment is dropped, while the semicolon after exit stays inside the procedure.
  ASSERT_EQ(statements.size(), 3);
  EXPECT_EQ(statements[0], "create table a (x varchar(5) default ';')");
  EXPECT_EQ(statements[1], "create procedure p as begin exit; end");
  EXPECT_EQ(statements[2], "commit");
  EXPECT_TRUE(db::detail::isCommit(statements[2]));
}

}  // namespace
