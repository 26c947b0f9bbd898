/*
 * Tests the script runner that splits an SQL file into statements, hands them to a worker and
 * writes a log beside the script, with "-parsed" added to its name. One group swaps in a recording
 * worker and compares the pieces with their index and row. The others let the standard worker run
 * scripts against a Firebird database and then look at the tables, the log and whether a
 * transaction is left open. Check is tested as the counterpart of Execute that reads the same
 * files but runs nothing. The runner gets its file name and options before either call.
 */
#include "dal/qelSQLScript.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "dal/tests/qelDALFBTestFixture.h"
#include "platform/ibx/IBError.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// A worker that keeps what the parser hands it, so the splitting can be checked exactly.
class TRecordingWorker : public TqelSQLStatementWorker {
 public:
  QEL_DECLARE_CLASS(TqelSQLStatementWorkerClass)
  using TqelSQLStatementWorker::TqelSQLStatementWorker;
  // Stores a copy of the statement, so the record does not depend on the parser's pointer staying
  // valid after the call.
  void Execute(PqelSQLStatement AStatement) override { Recorded().push_back(*AStatement); }
  // The list is static because the script creates the worker from its class info and the test
  // never holds the instance. It outlives a run, so a caller has to clear it before the next one.
  static std::vector<TqelSQLStatement>& Recorded() {
    static std::vector<TqelSQLStatement> recorded;
    return recorded;
  }
};

}  // namespace

QEL_DEFINE_CLASS(TRecordingWorker, TqelSQLStatementWorker, TqelSQLStatementWorkerClass,
                 TqelSQLStatementWorkerClass::Make<TRecordingWorker>)

namespace {

// Adds to the connection fixture the means to write a script into the test folder, split it
// without running it, and read its log in a comparable form.
class SQLScriptTest : public FBConnectionTest {
 protected:
  // Writes a script file (lines joined by CR LF) and returns its name.
  std::string Write(const std::string& AName, const std::string& AText) {
    SaveStringToFile(Folder.File(AName), AText);
    return Folder.File(AName);
  }
  // Runs a script with the recording worker; returns "<Index>@<RowNum>:<text>" per statement.
  std::vector<std::string> Split(const std::string& AText) {
    // Statements of an earlier run in the same process would otherwise appear at the front of the
    // result.
    TRecordingWorker::Recorded().clear();
    TqelSQLScript script(*Connection);
    // With this class in place the statements are recorded and do not reach the database, so the
    // split cases may name tables that do not exist.
    script.SetStatementWorkerClass(TRecordingWorker::StaticClassInfo());
    script.SetFileName(Write("split.sql", AText));
    script.Execute();
    std::vector<std::string> result;
    for (const TqelSQLStatement& s : TRecordingWorker::Recorded()) {
      // The file name is checked here and left out of the returned text, which keeps the expected
      // values short.
      EXPECT_EQ(s.ScriptFileName, Folder.File("split.sql"));
      result.push_back(std::to_string(s.Index) + "@" + std::to_string(s.RowNum) + ":" +
                       s.SQLStatement);
    }
    return result;
  }
  // The log with time stamps and durations replaced by <T> and <S>.
  std::string Log(const std::string& AName) {
    // Both patterns expect German formats: a stamp such as 01.02.2030 10:11:12.345 and a duration
    // such as 0,05 sec. A log written with other format settings would pass through unchanged and
    // fail the comparison.
    std::string text = LoadFileToString(Folder.File(AName));
    text =
        std::regex_replace(text, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3})"), "<T>");
    return std::regex_replace(text, std::regex(R"(\d+,\d\d sec)"), "<S> sec");
  }
  // Reads over the test's own connection, so it also sees rows that this connection has not
  // committed yet.
  int Count(const std::string& ATable) {
    return Value("select count(*) from " + ATable).AsInteger();
  }
};

struct TSplitCase {
  const char* Name;
  const char* Script;
  // One entry per statement in the form Split returns; the index counts from 0 and the row from 1.
  std::vector<std::string> Expected;
};

// GoogleTest finds this overload by the argument type and prints the case name in its messages
// instead of the bytes of the struct.
void PrintTo(const TSplitCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class SQLScriptSplit : public SQLScriptTest, public testing::WithParamInterface<TSplitCase> {};

TEST_P(SQLScriptSplit, HandsTheWorkerEachStatement) {
  EXPECT_EQ(Split(GetParam().Script), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SQLScriptSplit,
    testing::Values(
        TSplitCase{"SemicolonsAndBlankLines",
                   "create table A (\r\n  N integer);\r\n\r\n  \r\ninsert into A values (1);\r\n",
                   {"0@1:create table A (\n  N integer);", "1@5:insert into A values (1);"}},
        TSplitCase{"LastStatementWithoutTerminator",
                   "insert into A values (1);\ninsert into A\nvalues (2)\n\n\n",
                   {"0@1:insert into A values (1);", "1@2:insert into A\nvalues (2)"}},
        TSplitCase{"GoLines",
                   "go\ninsert into A values (1)\nGO\ngo\n  Go  \ninsert into A values (2)\n\tgo",
                   {"0@2:insert into A values (1)", "1@6:insert into A values (2)"}},
        TSplitCase{"GoWithSemicolonBelongsToTheStatement",
                   "insert into A values (1)\ngo;",
                   {"0@1:insert into A values (1)\ngo;"}},
        // A terminator inside a comment ends nothing: the comment belongs to the statement
        // after it.
        TSplitCase{"Comments",
                   "-- first a comment\ninsert into A values (1);\n-- a comment that ends;\n"
                   "insert into A values (2);",
                   {"0@1:-- first a comment\ninsert into A values (1);",
                    "1@3:-- a comment that ends;\ninsert into A values (2);"}},
        TSplitCase{"TrailingBlanksRemoved",
                   "insert into A values (1);   \t",
                   {"0@1:insert into A values (1);"}},
        TSplitCase{"TwoStatementsOnOneLine",
                   "insert into A values (1); insert into A values (2);\n",
                   {"0@1:insert into A values (1);", "1@1:insert into A values (2);"}},
        TSplitCase{"SetTermTwoCharacters",
                   "set term !! ;\ncreate procedure P as\nbegin\n  exit;\nend !!\n"
                   "set term ; !!\ninsert into A values (1);",
                   {"0@1:set term !! ;", "1@2:create procedure P as\nbegin\n  exit;\nend !!",
                    "2@6:set term ; !!", "3@7:insert into A values (1);"}},
        TSplitCase{"SetTermWithoutBlanks",
                   "SET TERM ^^;\nselect 1 from rdb$database^^select 2 from rdb$database^^\n"
                   "SET TERM ;^^",
                   {"0@1:SET TERM ^^;", "1@2:select 1 from rdb$database^^",
                    "2@2:select 2 from rdb$database^^", "3@3:SET TERM ;^^"}},
        TSplitCase{"SetTermDollars",
                   "set term $$ ;\nselect 1 from rdb$database$$\nset term ;$$",
                   {"0@1:set term $$ ;", "1@2:select 1 from rdb$database$$", "2@3:set term ;$$"}},
        // A word ends a statement only as a whole word, in any case.
        TSplitCase{"SetTermWord",
                   "set term FIN ;\nselect FINAL, 'FIN' from DEFINE FIN select 2 from X fin\n"
                   "set term ; FIN",
                   {"0@1:set term FIN ;", "1@2:select FINAL, 'FIN' from DEFINE FIN",
                    "2@2:select 2 from X fin", "3@3:set term ; FIN"}},
        TSplitCase{"TerminatorInsideLiteralsIdentifiersAndComments",
                   "insert into A values ('a;\nb''; c');\ninsert into \"X;Y\" values (q'{;'}');\n"
                   "/* c;\n d; */ insert into A values (2);\n",
                   {"0@1:insert into A values ('a;\nb''; c');",
                    "1@3:insert into \"X;Y\" values (q'{;'}');",
                    "2@4:/* c;\n d; */ insert into A values (2);"}},
        TSplitCase{
            "OtherTerminatorInsideLiteralsIdentifiersAndComments",
            "set term !! ;\nselect '!!', \"!!\" -- !!\n/* !! */ from rdb$database !!",
            {"0@1:set term !! ;", "1@2:select '!!', \"!!\" -- !!\n/* !! */ from rdb$database !!"}},
        TSplitCase{"GoEndsAStatementUnderAnyTerminator",
                   "set term !! ;\nselect 1 from rdb$database\ngo\nselect 2 from rdb$database !!",
                   {"0@1:set term !! ;", "1@2:select 1 from rdb$database",
                    "2@4:select 2 from rdb$database !!"}}),
    [](const testing::TestParamInfo<TSplitCase>& AInfo) { return AInfo.param.Name; });

// Covers a whole run: both kinds of terminator, an include, the commit at the end and the exact
// text of the log.
TEST_F(SQLScriptTest, RunsTheExampleWithAnIncludeAndLogsIt) {
  Write("Procs.sql",
        "set term ^ ;\r\ncreate procedure P_TWICE (N integer) returns (R integer) as\r\n"
        "begin\r\n  R = N * 2;\r\n  suspend;\r\nend^\r\nset term ; ^\r\n");
  TqelSQLScript script(*Connection);
  // The include directive stands in row 5: the create statement, a blank row, the insert and the
  // go line come before it.
  script.SetFileName(Write("Create.sql",
                           "create table A (N integer);\r\n\r\ninsert into A values (1);\r\n"
                           "go\r\n--$Include=Procs.sql;\r\n"));
  script.Execute();
  EXPECT_EQ(Count("A"), 1);
  // Calling the procedure shows that the included file was really executed, not just logged: 21 *
  // 2 = 42.
  EXPECT_EQ(Value("select R from P_TWICE(21)").AsInteger(), 42);
  EXPECT_FALSE(Connection->TranActive());
  // The log counts statements from 1, although the statement's Index starts at 0. The included
  // file is logged as one block, Statement #3, under the directive and with the directive's row in
  // the main script. The go line does not appear.
  EXPECT_EQ(Log("Create-parsed.sql"),
            "-- <T> Statement #1, start at Row #1\r\n"
            "create table A (N integer);\r\n"
            "-- <T> <S> sec elapsed\r\n"
            "\r\n"
            "-- <T> Statement #2, start at Row #3\r\n"
            "insert into A values (1);\r\n"
            "-- <T> <S> sec elapsed\r\n"
            "\r\n"
            "--$Include=Procs.sql;\r\n"
            "-- <T> Statement #3, start at Row #5\r\n"
            "set term ^ ;\r\ncreate procedure P_TWICE (N integer) returns (R integer) as\r\n"
            "begin\r\n  R = N * 2;\r\n  suspend;\r\nend^\r\nset term ; ^\r\n\r\n"
            "-- <T> <S> sec elapsed\r\n"
            "\r\n");
}

TEST_F(SQLScriptTest, LogsTheFailureAndRollsBack) {
  // The table is made before the run, so it is still there to be counted after the script has been
  // rolled back.
  Exec("create table A (N integer not null);");
  TqelSQLScript script(*Connection);
  // The third row violates the not null constraint. The fourth insert would succeed by itself and
  // is there to show that the run stops at the failure.
  script.SetFileName(Write("Fill.sql",
                           "insert into A values (1);\ninsert into A values (2);\n"
                           "insert into A values (null);\ninsert into A values (4);\n"));
  try {
    script.Execute();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "validation error for column \"A\".\"N\", value \"*** null ***\"");
  }
  EXPECT_FALSE(Connection->TranActive());
  // Rows 1 and 2 were inserted without error and are gone again, since the script ran in one
  // transaction.
  EXPECT_EQ(Count("A"), 0);
  // The log keeps the statements that were rolled back. The error follows the text of Statement
  // #3, its duration line is still written, and there is no entry for the fourth insert.
  EXPECT_EQ(Log("Fill-parsed.sql"),
            "-- <T> Statement #1, start at Row #1\r\ninsert into A values (1);\r\n"
            "-- <T> <S> sec elapsed\r\n\r\n"
            "-- <T> Statement #2, start at Row #2\r\ninsert into A values (2);\r\n"
            "-- <T> <S> sec elapsed\r\n\r\n"
            "-- <T> Statement #3, start at Row #3\r\ninsert into A values (null);\r\n"
            "EIBError: validation error for column \"A\".\"N\", value \"*** null ***\"\r\n"
            "-- <T> <S> sec elapsed\r\n\r\n");
}

TEST_F(SQLScriptTest, WithoutTransactionEarlierStatementsStay) {
  Exec("create table A (N integer not null);");
  TqelSQLScript script(*Connection);
  // Without its own transaction the runner has nothing to roll back on failure, so the first
  // insert stays pending in the connection's automatic transaction.
  script.SetActivateTransactions(false);
  script.SetFileName(Write("Fill.sql", "insert into A values (1);\ninsert into A values (null);"));
  EXPECT_THROW(script.Execute(), EIBError);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  Connection->Close();  // the back-end commits the pending work when it detaches
  Connection->Open();
  // The count is taken after the reconnect, which proves that the row was committed and not merely
  // visible to the old session.
  EXPECT_EQ(Count("A"), 1);
}

TEST_F(SQLScriptTest, AnIncludeWithoutSemicolonLosesTheLastCharacter) {
  // The file exists under its full name, so the error below can come only from the shortened name.
  Write("Procs.sql", "create table B (N integer);");
  TqelSQLScript script(*Connection);
  // The last character of the directive is taken as its terminator. Here that is the final "l", so
  // the runner looks for "Procs.sq".
  script.SetFileName(Write("Inc.sql", "--$Include=Procs.sql\ngo\n"));
  EXPECT_THROW(script.Execute(), EFOpenError);
  EXPECT_FALSE(Connection->TranActive());
  // The directive is written to the log before the included file is opened, so the log shows where
  // the run stopped. No statement header follows, because no statement began.
  EXPECT_EQ(LoadFileToString(Folder.File("Inc-parsed.sql")), "--$Include=Procs.sql\r\n");
}

TEST_F(SQLScriptTest, AMissingScriptLeavesAnEmptyLog) {
  TqelSQLScript script(*Connection);
  script.SetFileName(Folder.File("Missing.sql"));
  EXPECT_THROW(script.Execute(), EFOpenError);
  EXPECT_FALSE(Connection->TranActive());
  // The log is there but empty: it is created even though the script cannot be opened.
  EXPECT_EQ(LoadFileToString(Folder.File("Missing-parsed.sql")), "");
}

// Scripts and included scripts are regular files: a device or a pipe would be read forever.
// The script, or the include, is refused naming the file, and nothing of the script stays.
TEST_F(SQLScriptTest, ScriptsAndIncludesMustBeRegularFiles) {
  ASSERT_EQ(mkfifo(Folder.File("pipe.sql").c_str(), 0600), 0);
  // The link shows that its target decides whether a path counts as a regular file, while the
  // message names the link itself.
  ASSERT_EQ(symlink("/dev/zero", Folder.File("zero.sql").c_str()), 0);
  Exec("create table A (N integer);");
  struct Case {
    const char* Label;
    std::string Script;   // the script to run
    std::string Refused;  // the file named in the refusal
  };
  // The relative name pipe.sql is resolved against the script's folder, as the expected path
  // shows, while /dev/zero is absolute and stays as written. The include cases start with an
  // insert, so that a row would remain if the refusal did not undo the script.
  const Case cases[] = {
      {"include of a device",
       Write("IncZero.sql", "insert into A values (1);\n--$Include=/dev/zero;"), "/dev/zero"},
      {"include of a pipe", Write("IncPipe.sql", "insert into A values (1);\n--$Include=pipe.sql;"),
       Folder.File("pipe.sql")},
      {"script that is a pipe", Folder.File("pipe.sql"), Folder.File("pipe.sql")},
      {"script linked to a device", Folder.File("zero.sql"), Folder.File("zero.sql")},
  };
  for (const Case& c : cases) {
    TqelSQLScript script(*Connection);
    script.SetFileName(c.Script);
    try {
      script.Execute();
      ADD_FAILURE() << "no refusal: " << c.Label;
    } catch (const EFOpenError& e) {
      // The whole message is compared, because the reason at its end tells this refusal from that
      // of a missing file.
      EXPECT_EQ(e.Message(),
                "Datei " + c.Refused + " kann nicht geöffnet werden. Keine reguläre Datei")
          << c.Label;
    }
    EXPECT_FALSE(Connection->TranActive()) << c.Label;
    EXPECT_EQ(Count("A"), 0) << c.Label;
  }
}

TEST_F(SQLScriptTest, TheLogUsesTheUsersFormats) {
  // The format settings are global to the process; they are saved here and put back right after
  // the run, before the checks, so that a failed expectation cannot leave them changed.
  TFormatSettings saved = FormatSettings();
  // The slash in a date format stands for the date separator, so together with the next line a
  // date comes out as 2030-02-01, with hyphens.
  FormatSettings().ShortDateFormat = "yyyy/mm/dd";
  FormatSettings().DateSeparator = '-';
  FormatSettings().DecimalSeparator = '.';
  TqelSQLScript script(*Connection);
  // A script name without an extension gets the suffix at its end, which makes the log
  // "One-parsed".
  script.SetFileName(Write("One", "select 1 from rdb$database"));
  script.Execute();
  FormatSettings() = saved;
  std::string log = LoadFileToString(Folder.File("One-parsed"));
  // The stamps must have hyphens in the date and the duration a point, as in 0.05. The log is read
  // directly here, since Log() replaces only the German forms.
  EXPECT_TRUE(std::regex_match(
      log, std::regex("-- \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Statement #1, start "
                      "at Row #1\r\nselect 1 from rdb\\$database\r\n-- \\d{4}-\\d\\d-\\d\\d "
                      "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d+\\.\\d\\d sec elapsed\r\n\r\n")))
      << log;
}

TEST_F(SQLScriptTest, NamesTheStandardWorker) {
  TqelSQLScript script(*Connection);
  EXPECT_EQ(script.StatementWorkerClass(), TqelSQLScript::TExecWorker::StaticClassInfo());
  // The class name is the bare name, without the enclosing TqelSQLScript.
  EXPECT_EQ(script.StatementWorkerClass()->ClassName(), "TExecWorker");
  EXPECT_TRUE(script.ActivateTransactions());
}

}  // namespace

namespace {

// --- scripts written for the engine's command-line tool ---------------------------------------

struct TRunCase {
  const char* Name;
  // Run by the standard worker, so it has to be valid for the engine, unlike the scripts of the
  // split cases.
  std::string Script;
  const char* Check;  // a select of one value
  // Compared as text, so a number is written the way AsString gives it, such as "42".
  const char* Expected;
};

void PrintTo(const TRunCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class SQLScriptRun : public SQLScriptTest, public testing::WithParamInterface<TRunCase> {};

// Complements the split cases: a statement cut in the wrong place would be rejected by the engine
// or give another value in the check.
TEST_P(SQLScriptRun, BuildsWhatTheScriptDescribes) {
  TqelSQLScript script(*Connection);
  script.SetFileName(Write("Run.sql", GetParam().Script));
  script.Execute();
  EXPECT_FALSE(Connection->TranActive());
  EXPECT_EQ(Value(GetParam().Check).AsString(), GetParam().Expected);
}

// Each check reads a value that a wrong split would change or prevent. In the first case the
// trigger body contains a semicolon and must arrive whole for M to become 21 * 2 = 42. In the
// quoted identifier case the inserts of 98 and 99 stand in comments, so the list holds just "1".
// In the literal case the procedure returns "$$;", which contains both terminators that the script
// uses.
INSTANTIATE_TEST_SUITE_P(
    Cases, SQLScriptRun,
    testing::Values(
        TRunCase{"TerminatorOfTwoCharacters",
                 "create table A (N integer, M integer);\n"
                 "SET TERM !! ;\n"
                 "CREATE TRIGGER A_BI FOR A BEFORE INSERT AS\n"
                 "BEGIN\n"
                 "  if (new.M is null) then\n"
                 "    new.M = new.N * 2;\n"
                 "END !!\n"
                 "SET TERM ; !!\n"
                 "insert into A (N) values (21);\n",
                 "select M from A", "42"},
        TRunCase{"TerminatorWithoutBlankBeforeIt",
                 "SET TERM ^^;\n"
                 "create procedure P_TWICE (N integer) returns (R integer) as\n"
                 "begin R = N * 2; suspend; end^^\n"
                 "SET TERM ;^^\n"
                 "create table A (N integer);insert into A select R from P_TWICE(21);\n",
                 "select N from A", "42"},
        TRunCase{"TerminatorInsideALineAndALiteral",
                 "set term $$ ;\n"
                 "create procedure P returns (R varchar(10)) as begin R = '$$;'; suspend; end$$"
                 " set term ;$$\n",
                 "select R from P", "$$;"},
        TRunCase{"WordTerminator",
                 "set term ENDE ;\n"
                 "create procedure P returns (R integer) as begin R = 7; suspend; end ENDE\n"
                 "set term ; ende\n",
                 "select R from P", "7"},
        TRunCase{"TerminatorInsideQuotedIdentifierAndComments",
                 "create table \"A;B\" (N integer);\n"
                 "-- insert into \"A;B\" values (98);\n"
                 "/* insert into \"A;B\" values (99); */ insert into \"A;B\" values (1);\n",
                 "select list(N) from \"A;B\"", "1"},
        TRunCase{"AlternativeLiteral",
                 "create table A (S varchar(10));\ninsert into A values (q'{it's; ok}');\n",
                 "select S from A", "it's; ok"}),
    [](const testing::TestParamInfo<TRunCase>& AInfo) { return AInfo.param.Name; });

// The settings of the command-line tool's display, SET NAMES UTF8 and SET SQL DIALECT with the
// connection's dialect are accepted; the statements after them run.
TEST_F(SQLScriptTest, AcceptsTheCommandLineToolsSettings) {
  // Created ahead of the loop, because the scripts in it only insert.
  Exec("create table A (S varchar(40));");
  const char* const commands[] = {
      "SET NAMES UTF8;",  "set sql dialect 3;", "SET AUTODDL ON;",  "SET ECHO ON;",
      "SET LIST ON;",     "SET BAIL ON;",       "SET COUNT ON;",    "SET STATS OFF;",
      "SET HEADING OFF;", "SET WARNINGS ON;",   "SET TIME ON;",     "SET PLAN OFF;",
      "SET BLOB ALL;",    "SET WIDTH S 20;",    "SET ROWCOUNT 10;", "set echo;"};
  int count = 0;
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    TqelSQLScript script(*Connection);
    // The command doubles as the inserted value. Its semicolon then stands inside a literal and
    // must not end the insert; a command containing a quote could not be used this way.
    script.SetFileName(Write(
        "Settings.sql", std::string(command) + "\ninsert into A values ('" + command + "');\n"));
    script.Execute();
    // Each script adds exactly one row, so the count grows by one only if the insert after the
    // setting ran.
    EXPECT_EQ(Count("A"), ++count);
  }
}

struct TRefusalCase {
  const char* Command;
  // The exception's class by name: the cases are caught as Exception, and this tells an engine
  // error from a refusal by the parser.
  const char* ClassName;
  std::string Message;  // "<file>" stands for the script's path
};

// Commands a script cannot carry out on its connection stop it with a clear message; nothing
// of the script stays.
TEST_F(SQLScriptTest, RefusesCommandsItCannotCarryOut) {
  Exec("create table A (N integer);");
  // Row 2 is the row of the command in the script file, because an insert stands before it.
  const std::string prefix = "TqelSQLScriptParser.Execute(): <file>, Zeile 2: ";
  // The dialect and character set cases raise EIBError without the parser's prefix. The "Zeile 1"
  // in the SET NAMES message is a row within the statement, not within the file, where the command
  // stands in row 2. The other two commands are refused by the parser, which names the file and
  // its row.
  const TRefusalCase cases[] = {
      {"SET SQL DIALECT 1;", "EIBError",
       "SET SQL DIALECT 1: die Datenbankverbindung arbeitet mit SQL-Dialekt 3"},
      {"SET NAMES WIN1252;", "EIBError",
       "Skriptfehler in Zeile 1: SET NAMES: Skripte laufen über eine UTF8-Verbindung, WIN1252 "
       "wird nicht unterstützt"},
      {"CREATE DATABASE 'other.fdb' user 'SYSDBA';", "Exception",
       prefix + "CREATE DATABASE wird nicht ausgeführt: das Skript läuft auf der Datenbank "
                "seiner Verbindung"},
      {"connect 'other.fdb';", "Exception",
       prefix + "CONNECT wird nicht ausgeführt: das Skript läuft auf der Datenbank seiner "
                "Verbindung"},
  };
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.Command);
    TqelSQLScript script(*Connection);
    // The insert before the command shows whether the work is undone, and the one after it whether
    // the script stops; a count of 0 needs both.
    std::string file = Write("Refused.sql", "insert into A values (1);\n" + std::string(c.Command) +
                                                "\ninsert into A values (2);\n");
    script.SetFileName(file);
    try {
      script.Execute();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(ExceptionClassName(e), c.ClassName);
      EXPECT_EQ(e.Message(), std::regex_replace(c.Message, std::regex("<file>"), file));
    }
    EXPECT_FALSE(Connection->TranActive());
    EXPECT_EQ(Count("A"), 0);
  }
  // A CREATE DATABASE that had been carried out with this relative name could have left the file
  // behind, so its absence is checked as well.
  EXPECT_FALSE(FileExists(Folder.File("other.fdb")));
}

// A NUL character would end the statement inside the engine; the runner refuses it, naming
// the line, and the script leaves nothing behind.
TEST_F(SQLScriptTest, RefusesAStatementWithANulCharacter) {
  Exec("create table A (N integer);\ninsert into A values (1);");
  TqelSQLScript script(*Connection);
  // The NUL is added as a string of length one, because a NUL inside the literal would end it when
  // it is converted to std::string. Cut off there, the statement would read "delete from A" and
  // empty the table, while the full text matches no row.
  std::string file = Write("Nul.sql", "insert into A values (2);\ndelete from A" +
                                          std::string(1, '\0') + " where N = -1;\n");
  script.SetFileName(file);
  try {
    script.Execute();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TqelSQLScriptParser.Execute(): " + file +
                               ", Zeile 2: NUL-Zeichen in der Anweisung; sie würde dort "
                               "abgeschnitten");
  }
  // The list "1" shows two things: the row from before the script was not deleted, and the insert
  // of 2 was rolled back.
  EXPECT_EQ(Value("select list(N) from A").AsString(), "1");
}

// --- COMMIT and ROLLBACK inside a script run in one transaction ---------------------------------

struct TTransactionCase {
  const char* Name;
  const char* Script;
  const char* Rows;  // list(N) of table A afterwards, in insert order
};

void PrintTo(const TTransactionCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class SQLScriptTransactions : public SQLScriptTest,
                              public testing::WithParamInterface<TTransactionCase> {};

// The script's own COMMIT or ROLLBACK ends the runner's transaction early; the statements after it
// must still run in a transaction that the runner commits at the end.
TEST_P(SQLScriptTransactions, EndTheTransactionAsTheScriptSays) {
  TqelSQLScript script(*Connection);
  script.SetFileName(Write("Tran.sql", GetParam().Script));
  script.Execute();
  EXPECT_FALSE(Connection->TranActive());
  // What the run reported as done is committed: it survives a new attachment.
  Connection->Close();
  Connection->Open();
  // The inner select fixes the order in which list() receives the rows; without it "2,1" would be
  // just as valid a result.
  EXPECT_EQ(Value("select list(N) from (select N from A order by N)").AsString(), GetParam().Rows);
}

// In the rollback case 1 is committed, 2 is undone by the rollback, and 3 is inserted afterwards
// and committed by the end of the run, which gives "1,3". A commit as the last statement leaves
// nothing more to commit and must not make the run fail. In the last case the commit stands
// between two inserts on one line under the terminator !!, so it has to be recognised there too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SQLScriptTransactions,
    testing::Values(
        TTransactionCase{"CommitThenMore",
                         "create table A (N integer);\ninsert into A values (1);\ncommit;\n"
                         "insert into A values (2);\n",
                         "1,2"},
        TTransactionCase{"RollbackUndoesWhatFollowedTheCommit",
                         "create table A (N integer);\ninsert into A values (1);\ncommit;\n"
                         "insert into A values (2);\nrollback;\ninsert into A values (3);\n",
                         "1,3"},
        TTransactionCase{"CommitAsTheLastStatement",
                         "create table A (N integer);\ninsert into A values (1);\nCOMMIT WORK;\n",
                         "1"},
        TTransactionCase{"CommitRetain",
                         "create table A (N integer);\ninsert into A values (1);\n"
                         "commit retain;\ninsert into A values (2);\n",
                         "1,2"},
        TTransactionCase{"CommitInsideABlock",
                         "create table A (N integer);\nset term !! ;\n"
                         "insert into A values (1)!! commit!! insert into A values (2)!!\n"
                         "set term ; !!\n",
                         "1,2"}),
    [](const testing::TestParamInfo<TTransactionCase>& AInfo) { return AInfo.param.Name; });

TEST_F(SQLScriptTest, AFailureAfterACommitUndoesOnlyWhatFollowedIt) {
  Exec("create table A (N integer not null);");
  TqelSQLScript script(*Connection);
  script.SetFileName(Write("Tran.sql",
                           "insert into A values (1);\ncommit;\ninsert into A values (2);\n"
                           "insert into A values (null);\n"));
  // Row 1 was committed by the script and survives. Row 2 goes with the failing insert, because
  // both belong to the transaction that began after the commit.
  EXPECT_THROW(script.Execute(), EIBError);
  EXPECT_FALSE(Connection->TranActive());
  EXPECT_EQ(Value("select list(N) from A").AsString(), "1");
}

// --- files --------------------------------------------------------------------------------------

struct TFolderCase {
  const char* Name;
  const char* Script;  // nullptr: the script itself is the folder "sub"
  const char* Folder;  // the path the error names, below the test folder
};

void PrintTo(const TFolderCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class SQLScriptFolders : public SQLScriptTest, public testing::WithParamInterface<TFolderCase> {};

// A folder is no script: it raises the file error naming it, as a missing file does.
TEST_P(SQLScriptFolders, AreRefusedWithTheFileError) {
  ASSERT_TRUE(CreateDir(Folder.File("sub")));
  TqelSQLScript script(*Connection);
  // A null script stands for the folder itself as the script; otherwise the script is written to
  // Inc.sql and leads to the folder through its directive.
  script.SetFileName(GetParam().Script ? Write("Inc.sql", GetParam().Script) : Folder.File("sub"));
  try {
    script.Execute();
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    // Compared as a prefix, because the reason that follows the fixed part is left open.
    EXPECT_EQ(e.Message().rfind(
                  "Datei " + Folder.File(GetParam().Folder) + " kann nicht geöffnet werden. ", 0),
              0u)
        << e.Message();
  }
  EXPECT_FALSE(Connection->TranActive());
}

// The last case has an empty include name. Joined to the script's folder it gives the test folder
// itself, which is why the expected path there is the empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, SQLScriptFolders,
    testing::Values(TFolderCase{"Script", nullptr, "sub"},
                    TFolderCase{"Include", "create table A (N integer);\n--$Include=sub;\n", "sub"},
                    TFolderCase{"IncludeWithoutName", "--$Include=;\n", ""}),
    [](const testing::TestParamInfo<TFolderCase>& AInfo) { return AInfo.param.Name; });

// A script without a usable worker class is refused before anything runs.
TEST_F(SQLScriptTest, RefusesToRunWithoutAWorkerClass) {
  // The null pointer stands for no class at all, and the abstract base class for one whose info
  // exists but cannot create a worker.
  const TqelSQLStatementWorkerClass* classes[] = {nullptr,
                                                  TqelSQLStatementWorker::StaticClassInfo()};
  for (const TqelSQLStatementWorkerClass* workerClass : classes) {
    TqelSQLScript script(*Connection);
    script.SetFileName(Write("One.sql", "create table A (N integer);"));
    script.SetStatementWorkerClass(workerClass);
    EXPECT_THROW(script.Execute(), Exception);
    EXPECT_FALSE(Connection->TranActive());
  }
  // The engine stores unquoted names in upper case, so the table would be found under 'A' had the
  // create statement run.
  EXPECT_EQ(Value("select count(*) from rdb$relations where rdb$relation_name = 'A'").AsInteger(),
            0);
}

// The log holds the statements with their literals: it is private to the user and never
// written through a symbolic link someone placed there.
TEST_F(SQLScriptTest, WritesTheLogPrivatelyAndNeverThroughALink) {
  std::string script = Write("Run.sql", "select 1 from rdb$database;");
  TqelSQLScript runner(*Connection);
  runner.SetFileName(script);
  // An older log that others may read is put in place first. This checks that a run also narrows
  // the permissions of an existing file and does not rely on the mode given at creation.
  SaveStringToFile(Folder.File("Run-parsed.sql"), "old");
  ASSERT_EQ(chmod(Folder.File("Run-parsed.sql").c_str(), 0644), 0);
  runner.Execute();
  struct stat st {};
  ASSERT_EQ(stat(Folder.File("Run-parsed.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The old content is replaced, not kept.
  EXPECT_NE(LoadFileToString(Folder.File("Run-parsed.sql")), "old");

  // The log of the first run has to go first, since symlink fails when the name is already taken.
  ASSERT_EQ(unlink(Folder.File("Run-parsed.sql").c_str()), 0);
  SaveStringToFile(Folder.File("victim.txt"), "keep");
  ASSERT_EQ(symlink(Folder.File("victim.txt").c_str(), Folder.File("Run-parsed.sql").c_str()), 0);
  // The same runner is used a second time. It must refuse the link before the script's work
  // begins, and the file behind the link keeps its text.
  EXPECT_THROW(runner.Execute(), EFCreateError);
  EXPECT_EQ(LoadFileToString(Folder.File("victim.txt")), "keep");
  EXPECT_FALSE(Connection->TranActive());
}

// --- checking before a run ----------------------------------------------------------------------

// A check reads the script and its included files, with the terminator an include sets, and
// runs nothing; it leaves an existing log as it is and no new one behind.
TEST_F(SQLScriptTest, CheckRunsNothingAndLeavesTheLogAsItIs) {
  // The file ends with ^ still in force and does not switch back to the semicolon.
  Write("Procs.sql", "set term ^ ;\ncreate procedure P returns (R integer) as begin end^\n");
  TqelSQLScript script(*Connection);
  // The procedure Q is ended by ^, so the check can read it correctly only if it has followed the
  // include. With a semicolon in force it would be cut after "R = 6".
  script.SetFileName(Write("Main.sql",
                           "--$Include=Procs.sql;\n"
                           "create procedure Q returns (R integer) as begin R = 6; end^\n"
                           "set term ;^\ncreate table A (N integer);\n"));
  script.Check();
  // Asked before the old log is put in place, while a file created by the check would still be
  // noticed.
  EXPECT_FALSE(FileExists(Folder.File("Main-parsed.sql")));
  SaveStringToFile(Folder.File("Main-parsed.sql"), "old");
  script.Check();
  EXPECT_EQ(LoadFileToString(Folder.File("Main-parsed.sql")), "old");
  EXPECT_FALSE(Connection->TranActive());
  EXPECT_EQ(Value("select count(*) from rdb$relations where rdb$relation_name = 'A'").AsInteger(),
            0);
}

struct TCheckCase {
  const char* Name;
  const char* Script;                          // the text of Run.sql
  // Gets the test folder after Run.sql has been written, so it can also delete the script; an
  // empty function leaves the folder as it is.
  std::function<void(TqelTestFolder&)> Break;  // spoils a file around it, or nothing
  const char* ErrorClass;
  const char* Message;  // the start of the message; <dir>/ stands for the test folder
};

void PrintTo(const TCheckCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class SQLScriptCheck : public SQLScriptTest, public testing::WithParamInterface<TCheckCase> {};

// What a run would raise before its first statement, a check raises without running one.
TEST_P(SQLScriptCheck, RaisesWhatTheRunWouldRaise) {
  const TCheckCase& c = GetParam();
  TqelSQLScript script(*Connection);
  script.SetFileName(Write("Run.sql", c.Script));
  if (c.Break) c.Break(Folder);
  std::string message = c.Message;
  // The 6 is the length of "<dir>/", and Folder.File("") gives the folder's path with its slash.
  // Each message must contain the placeholder, otherwise replace raises std::out_of_range.
  message.replace(message.find("<dir>/"), 6, Folder.File(""));
  try {
    script.Check();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), std::string(c.ErrorClass));
    EXPECT_EQ(e.Message().rfind(message, 0), 0u) << e.Message();
  }
  EXPECT_FALSE(Connection->TranActive());
  // The cases that contain a create statement would leave the table A behind if the check executed
  // it.
  EXPECT_EQ(Value("select count(*) from rdb$relations where rdb$relation_name = 'A'").AsInteger(),
            0);
  // A run raises the same.
  try {
    script.Execute();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // Only the class is compared for the run, because the text can differ: the parser's message
    // starts with the name of the method called, Check() above.
    EXPECT_EQ(e.ClassName(), std::string(c.ErrorClass));
  }
}

// The first two cases block the log file, the next two take away a file to be read, and the last
// has a command that the parser refuses. IncludeMissing and RefusedStatement have a valid first
// statement, so the check must read on beyond it to find the failure in row 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SQLScriptCheck,
    testing::Values(
        TCheckCase{
            "LogIsAFolder", "create table A (N integer);",
            [](TqelTestFolder& AFolder) { ASSERT_TRUE(CreateDir(AFolder.File("Run-parsed.sql"))); },
            "EFCreateError", "Datei <dir>/Run-parsed.sql kann nicht erstellt werden. "},
        TCheckCase{"LogIsALink", "create table A (N integer);",
                   [](TqelTestFolder& AFolder) {
                     // The link's target does not exist. An ordinary open for writing would create
                     // victim.txt through the link, so the refusal must not depend on finding a
                     // file there.
                     ASSERT_EQ(symlink(AFolder.File("victim.txt").c_str(),
                                       AFolder.File("Run-parsed.sql").c_str()),
                               0);
                   },
                   "EFCreateError", "Datei <dir>/Run-parsed.sql kann nicht erstellt werden. "},
        TCheckCase{
            "ScriptMissing", "",
            [](TqelTestFolder& AFolder) { ASSERT_TRUE(DeleteFile(AFolder.File("Run.sql"))); },
            "EFOpenError", "Datei <dir>/Run.sql kann nicht geöffnet werden. "},
        TCheckCase{"IncludeMissing", "create table A (N integer);\n--$Include=Nope.sql;\n", nullptr,
                   "EFOpenError", "Datei <dir>/Nope.sql kann nicht geöffnet werden. "},
        TCheckCase{"RefusedStatement", "create table A (N integer);\nconnect 'andere.fdb';\n",
                   nullptr, "Exception",
                   "TqelSQLScriptParser.Check(): <dir>/Run.sql, Zeile 2: CONNECT wird nicht "
                   "ausgeführt"}),
    [](const testing::TestParamInfo<TCheckCase>& AInfo) { return AInfo.param.Name; });

}  // namespace

namespace {

// An included file may leave another terminator in force, as it would in the command-line
// tool; the statements after the directive are read with it.
TEST_F(SQLScriptTest, AnIncludeThatChangesTheTerminatorChangesItForTheRest) {
  Write("Procs.sql",
        "set term ^ ;\ncreate procedure P returns (R integer) as begin R = 5; suspend; end^\n");
  TqelSQLScript script(*Connection);
  // Q is ended by the ^ that the include left in force, and the main script then returns to the
  // semicolon itself for its last two statements.
  script.SetFileName(Write("Main.sql",
                           "--$Include=Procs.sql;\n"
                           "create procedure Q returns (R integer) as begin R = 6; suspend; end^\n"
                           "set term ;^\ncreate table A (N integer);\n"
                           "insert into A select P.R + Q.R from P, Q;\n"));
  script.Execute();
  // Both procedures must exist and return their values for this sum: 5 from the included file plus
  // 6 from the main script.
  EXPECT_EQ(Value("select N from A").AsInteger(), 11);
}

}  // namespace
