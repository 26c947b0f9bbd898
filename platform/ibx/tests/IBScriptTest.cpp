#include "platform/ibx/IBScript.h"

#include <gtest/gtest.h>

#include "platform/ibx/IBQuery.h"
#include "platform/ibx/tests/IBTestSupport.h"

namespace {

using TKind = TIBScriptStatement::TKind;

struct TParseCase {
  const char* Name;
  const char* Script;
  // Expected statements as "<kind letter>:<line>:<text>" (S sql, C commit, R rollback,
  // T set term, A autoddl; "+" after the kind marks RETAIN).
  std::vector<std::string> Expected;
};

std::string Describe(const TIBScriptStatement& s) {
  const char* kinds = "SCRTA";
  std::string r(1, kinds[static_cast<int>(s.Kind)]);
  if (s.Retain) r += "+";
  return r + ":" + std::to_string(s.Line) + ":" + s.Text;
}

void PrintTo(const TParseCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class ParseScript : public testing::TestWithParam<TParseCase> {};

TEST_P(ParseScript, SplitsIntoStatements) {
  std::vector<std::string> got;
  for (const TIBScriptStatement& s : TIBScript::Parse(GetParam().Script, ";"))
    got.push_back(Describe(s));
  EXPECT_EQ(got, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseScript,
    testing::Values(TParseCase{"LastWithoutTerminator",
                               "create table A (N integer);\n\ninsert into A values (1)\n",
                               {"S:1:create table A (N integer)", "S:3:insert into A values (1)"}},
                    TParseCase{"TerminatorsInsideCommentsAndTexts",
                               "-- a comment; still a comment\n"
                               "insert into A values (';', \"X;Y\") /* ; */;\n"
                               "/* only; a comment */ ;\n",
                               {"S:2:insert into A values (';', \"X;Y\") /* ; */"}},
                    TParseCase{"DoubledQuotes",
                               "select 'it''s; ok' from rdb$database;",
                               {"S:1:select 'it''s; ok' from rdb$database"}},
                    TParseCase{"SetTerm",
                               "set term ^ ;\n"
                               "create procedure P as\nbegin\n  exit;\nend^\n"
                               "set term ; ^\n"
                               "commit;",
                               {"T:1:^", "S:2:create procedure P as\nbegin\n  exit;\nend", "T:6:;",
                                "C:7:"}},
                    TParseCase{"TransactionStatements",
                               "COMMIT WORK;\nrollback retain;\nrollback to savepoint S1;\ncommit;",
                               {"C:1:", "R+:2:", "S:3:rollback to savepoint S1", "C:4:"}},
                    TParseCase{"AutoDDL",
                               "set autoddl off;\nset generator G to 5;",
                               {"A:1:OFF", "S:2:set generator G to 5"}},
                    TParseCase{"OnlyComments", "-- nothing to run;\n/* at all */", {}}),
    [](const testing::TestParamInfo<TParseCase>& AInfo) { return AInfo.param.Name; });

struct TErrorCase {
  const char* Script;
  const char* Message;
};

TEST(IBScriptParse, ReportsBrokenScriptsWithTheirLine) {
  const TErrorCase cases[] = {
      {"select 1 from rdb$database;\nselect 'open from rdb$database;",
       "Skriptfehler in Zeile 2: nicht abgeschlossene Zeichenkette"},
      {"\n\n/* open comment\n;", "Skriptfehler in Zeile 3: nicht abgeschlossener Kommentar"},
      {"select \"X from A;", "Skriptfehler in Zeile 1: nicht abgeschlossener Bezeichner"},
      {"set term ;", "Skriptfehler in Zeile 1: SET TERM ohne neues Abschlusszeichen"},
      {"set autoddl maybe;", "Skriptfehler in Zeile 1: SET AUTODDL erwartet ON oder OFF"},
  };
  for (const TErrorCase& c : cases) {
    TIBScript script;
    script.Script().SetText(c.Script);
    try {
      script.ValidateScript();
      ADD_FAILURE() << "no exception for " << c.Script;
    } catch (const EIBError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

class IBScriptRun : public testing::Test {
 protected:
  void SetUp() override { Script.SetDatabase(Db.Database.get()); }
  void Run(const std::string& AText) {
    Script.Script().SetText(AText);
    Script.ExecuteScript();
  }
  int Count(const std::string& ATable) {
    TIBQuery q;
    q.SetDatabase(Db.Database.get());
    q.SetSQL("select count(*) from " + ATable);
    q.Open();
    return q.Fields()[0]->AsInteger();
  }
  TIBTestDatabase Db;
  TIBScript Script;
};

TEST_F(IBScriptRun, RunsTablesTriggersAndRowsInOrder) {
  Run("create table A (N integer, M integer);\n"
      "set term ^ ;\n"
      "create trigger A_BI for A before insert as\n"
      "begin\n"
      "  new.M = new.N * 2;\n"
      "end^\n"
      "set term ; ^\n"
      "insert into A (N) values (21);\n"
      "select * from A;\n"
      "insert into A (N) values (1)");
  EXPECT_EQ(Script.StatementsExecuted(), 5);
  TIBQuery q;
  q.SetDatabase(Db.Database.get());
  q.SetSQL("select M from A where N = 21");
  q.Open();
  EXPECT_EQ(q.FieldByName("M")->AsInteger(), 42);
  EXPECT_EQ(Count("A"), 2);
}

TEST_F(IBScriptRun, StopsAtTheFirstFailure) {
  Db.Exec("create table A (N integer not null);");
  try {
    Run("insert into A values (1);\ninsert into A values (null);\ninsert into A values (3);");
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "validation error for column \"A\".\"N\", value \"*** null ***\"");
  }
  EXPECT_EQ(Script.StatementsExecuted(), 1);
  EXPECT_EQ(Count("A"), 1);
  Db.Transaction->Rollback();
  EXPECT_EQ(Count("A"), 0);
}

TEST_F(IBScriptRun, CommitAndRollbackStatementsEndTheTransaction) {
  Db.Exec("create table A (N integer);");
  Run("insert into A values (1);\ncommit;\ninsert into A values (2);\nrollback;");
  EXPECT_FALSE(Db.Transaction->InTransaction());
  EXPECT_EQ(Count("A"), 1);
}

TEST_F(IBScriptRun, AutoDDLOffLeavesDDLUncommitted) {
  Run("set autoddl off;\ncreate table A (N integer);");
  Db.Transaction->Rollback();
  TIBQuery q;
  q.SetDatabase(Db.Database.get());
  q.SetSQL("select count(*) from rdb$relations where rdb$relation_name = 'A'");
  q.Open();
  EXPECT_EQ(q.Fields()[0]->AsInteger(), 0);
}

}  // namespace
