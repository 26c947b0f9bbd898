/*
 * Checks TIBScript in two stages. Parsing and validation work on the text alone and are compared
 * by statement kind, line and text, or by error message. The run tests then execute scripts on an
 * embedded test database and look at the tables, the statement count and the transaction
 * afterwards. They share one script object within a test, so settings that outlast a run, such as
 * the terminator, can be observed across several runs.
 */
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
  // T set term, A autoddl, D sql dialect, I ignored setting; "+" after the kind marks RETAIN).
  std::vector<std::string> Expected;
};

std::string Describe(const TIBScriptStatement& s) {
  const char* kinds = "SCRTADI";
  std::string r(1, kinds[static_cast<int>(s.Kind)]);
  if (s.Retain) r += "+";
  return r + ":" + std::to_string(s.Line) + ":" + s.Text;
}

// GoogleTest finds this function by its name and prints the case name with it, instead of the raw
// bytes of the struct.
void PrintTo(const TParseCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class ParseScript : public testing::TestWithParam<TParseCase> {};

TEST_P(ParseScript, SplitsIntoStatements) {
  std::vector<std::string> got;
  // Parsing starts with the usual semicolon; a SET TERM inside the script takes effect from the
  // next statement on.
  for (const TIBScriptStatement& s : TIBScript::Parse(GetParam().Script, ";"))
    got.push_back(Describe(s));
  EXPECT_EQ(got, GetParam().Expected);
}

// The line is where the statement itself begins: comments before it are skipped, comments within
// it stay in the text, and a piece with nothing but comments yields no statement. A word as
// terminator matches in either case but only as a whole word, so GO_ONE and the quoted 'GO_ON' do
// not end the select. SET statements meant for the server, such as SET GENERATOR, remain SQL. The
// case names become test names and must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseScript,
    testing::Values(
        TParseCase{"LastWithoutTerminator",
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
                   {"T:1:^", "S:2:create procedure P as\nbegin\n  exit;\nend", "T:6:;", "C:7:"}},
        TParseCase{"TransactionStatements",
                   "COMMIT WORK;\nrollback retain;\nrollback to savepoint S1;\ncommit;",
                   {"C:1:", "R+:2:", "S:3:rollback to savepoint S1", "C:4:"}},
        TParseCase{"AutoDDL",
                   "set autoddl off;\nset generator G to 5;",
                   {"A:1:OFF", "S:2:set generator G to 5"}},
        TParseCase{"OnlyComments", "-- nothing to run;\n/* at all */", {}},
        // The terminator that ends SET TERM is the old one: the whole of it is
        // skipped, however long the new one is.
        TParseCase{"SetTermTwoCharactersAndBack",
                   "SET TERM !! ;\nCREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND !!\n"
                   "SET TERM ; !!\ncommit;",
                   {"T:1:!!", "S:2:CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND", "T:6:;", "C:7:"}},
        TParseCase{"SetTermWithoutBlanks",
                   "set term ^^;select 1 from rdb$database^^select 2 from X^^"
                   "set term ;^^select 3 from Y;",
                   {"T:1:^^", "S:1:select 1 from rdb$database", "S:1:select 2 from X", "T:1:;",
                    "S:1:select 3 from Y"}},
        TParseCase{"WordTerminator",
                   "set term GO_ON;\nselect GO_ONE, 'GO_ON' from T go_on\n"
                   "set term ; GO_ON",
                   {"T:1:GO_ON", "S:2:select GO_ONE, 'GO_ON' from T", "T:3:;"}},
        TParseCase{"AlternativeLiteral",
                   "select q'{it's; ok}' from rdb$database; select q'!;!' from X;",
                   {"S:1:select q'{it's; ok}' from rdb$database", "S:1:select q'!;!' from X"}},
        TParseCase{"ClientSettings",
                   "SET SQL DIALECT 3;\nSET NAMES UTF8;\nset echo on;\nSET LIST;\n"
                   "SET WIDTH S 20;\nSET ROWCOUNT 5;\nSET BLOB ALL;\n"
                   "SET TIME ZONE 'Europe/Berlin';\nSET GENERATOR G TO 1;",
                   {"D:1:3", "I:2:SET NAMES UTF8", "I:3:set echo on", "I:4:SET LIST",
                    "I:5:SET WIDTH S 20", "I:6:SET ROWCOUNT 5", "I:7:SET BLOB ALL",
                    "S:8:SET TIME ZONE 'Europe/Berlin'", "S:9:SET GENERATOR G TO 1"}}),
    [](const testing::TestParamInfo<TParseCase>& AInfo) { return AInfo.param.Name; });

struct TErrorCase {
  // A std::string, since one script contains a NUL character, at which a plain C string would end.
  std::string Script;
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
      {"set term --;", "Skriptfehler in Zeile 1: SET TERM: ungültiges Abschlusszeichen --;"},
      {"set term /*;", "Skriptfehler in Zeile 1: nicht abgeschlossener Kommentar"},
      {"set term a b;", "Skriptfehler in Zeile 1: SET TERM: ungültiges Abschlusszeichen a b"},
      {"set sql dialect 4;", "Skriptfehler in Zeile 1: SET SQL DIALECT erwartet 1, 2 oder 3"},
      {"\nset names win1252;",
       "Skriptfehler in Zeile 2: SET NAMES: Skripte laufen über eine UTF8-Verbindung, WIN1252 "
       "wird nicht unterstützt"},
      {"create table A (N integer);\nCREATE DATABASE 'x.fdb';",
       "Skriptfehler in Zeile 2: CREATE DATABASE wird im Skript nicht ausgeführt: das Skript "
       "läuft auf der Datenbank, mit der es verbunden ist"},
      {"connect 'x.fdb' user 'SYSDBA';",
       "Skriptfehler in Zeile 1: CONNECT wird im Skript nicht ausgeführt: das Skript läuft auf "
       "der Datenbank, mit der es verbunden ist"},
      {std::string("select 1\nfrom T\0;", 18),
       "Skriptfehler in Zeile 2: NUL-Zeichen im Text; die Anweisung würde dort abgeschnitten"},
  };
  for (const TErrorCase& c : cases) {
    // A new script for each case, so no terminator is left over from the one before. It has no
    // database, so validation must get by without a connection.
    TIBScript script;
    script.SetScript(c.Script);
    try {
      script.ValidateScript();
      // Records the failure and goes on with the next case, where FAIL would leave the test.
      ADD_FAILURE() << "no exception for " << c.Script.c_str();
    } catch (const EIBError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

class IBScriptRun : public testing::Test {
 protected:
  void SetUp() override { Script.SetDatabase(Db.Database.get()); }
  void Run(const std::string& AText) {
    Script.SetScript(AText);
    Script.ExecuteScript();
  }
  // Reads through the database's own transaction, so rows the script has not yet committed are
  // counted as well. Tests use this to tell open work from committed work.
  int Count(const std::string& ATable) {
    TIBQuery q;
    q.SetDatabase(Db.Database.get());
    q.SetSQL("select count(*) from " + ATable);
    q.Open();
    return q.Fields()[0]->AsInteger();
  }
  // Stands before Script so that it outlives it: the script points to this database.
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
  // The table, the trigger, two inserts and the select make 5; the two SET TERM lines only steer
  // the parser and do not count. The select is run although nobody reads its rows.
  EXPECT_EQ(Script.StatementsExecuted(), 5);
  TIBQuery q;
  q.SetDatabase(Db.Database.get());
  q.SetSQL("select M from A where N = 21");
  q.Open();
  // The trigger doubles N on insert, 21 to 42, which shows that its body arrived whole despite the
  // semicolon in it.
  EXPECT_EQ(q.FieldByName("M")->AsInteger(), 42);
  EXPECT_EQ(Count("A"), 2);
}

TEST_F(IBScriptRun, StopsAtTheFirstFailure) {
  Db.Exec("create table A (N integer not null);");
  try {
    // The null violates the not null column, so the second insert fails and the third must never
    // run.
    Run("insert into A values (1);\ninsert into A values (null);\ninsert into A values (3);");
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "validation error for column \"A\".\"N\", value \"*** null ***\"");
  }
  // Only the first insert counts. Its row is still there, but in the open transaction: the failure
  // neither commits nor rolls back, and the caller decides. After the rollback below the table is
  // empty.
  EXPECT_EQ(Script.StatementsExecuted(), 1);
  EXPECT_EQ(Count("A"), 1);
  Db.Transaction->Rollback();
  EXPECT_EQ(Count("A"), 0);
}

TEST_F(IBScriptRun, CommitAndRollbackStatementsEndTheTransaction) {
  Db.Exec("create table A (N integer);");
  Run("insert into A values (1);\ncommit;\ninsert into A values (2);\nrollback;");
  // Has to come before Count, whose select needs a transaction itself.
  EXPECT_FALSE(Db.Transaction->InTransaction());
  // The row 1 was committed, the row 2 rolled back.
  EXPECT_EQ(Count("A"), 1);
}

// Like a session of the command-line tool, a run leaves its terminator for the next one, so
// statements can be handed over one at a time.
TEST_F(IBScriptRun, KeepsTheTerminatorForTheNextRun) {
  // The script ends with !! in force, and the next Run replaces only the text.
  Run("create table A (N integer, M integer);\nset term !! ;");
  EXPECT_EQ(Script.Terminator(), "!!");
  // With the semicolon still as terminator, this would be cut after the assignment in the trigger
  // body.
  Run("create trigger A_BI for A before insert as\nbegin\n  new.M = new.N * 2;\nend !!");
  // The line ends with the terminator in force, !!, and from then on the semicolon counts again.
  Run("set term ; !!");
  EXPECT_EQ(Script.Terminator(), ";");
  Run("insert into A (N) values (21);");
  TIBQuery q;
  q.SetDatabase(Db.Database.get());
  q.SetSQL("select M from A");
  q.Open();
  EXPECT_EQ(q.FieldByName("M")->AsInteger(), 42);
}

TEST_F(IBScriptRun, RefusesAnotherDialectThanTheDatabases) {
  // Naming the dialect the connection already uses is accepted and changes nothing.
  Run("set sql dialect 3;");
  try {
    Run("set sql dialect 1;\ncreate table A (N integer);");
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "SET SQL DIALECT 1: die Datenbankverbindung arbeitet mit SQL-Dialekt 3");
  }
  // The run stopped at the SET statement, so the create table after it was not executed.
  EXPECT_EQ(Script.StatementsExecuted(), 0);
}

TEST_F(IBScriptRun, AutoDDLOffLeavesDDLUncommitted) {
  // With autoddl off the create table stays in the open transaction, so the rollback removes the
  // table again.
  Run("set autoddl off;\ncreate table A (N integer);");
  Db.Transaction->Rollback();
  TIBQuery q;
  q.SetDatabase(Db.Database.get());
  // Asks the system table, as a select from A itself would fail once the table is gone. The name
  // is in upper case because the server stores unquoted names that way.
  q.SetSQL("select count(*) from rdb$relations where rdb$relation_name = 'A'");
  q.Open();
  EXPECT_EQ(q.Fields()[0]->AsInteger(), 0);
}

}  // namespace
