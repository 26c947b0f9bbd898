#include "dal/qelSQLScript.h"

#include <gtest/gtest.h>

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
  void Execute(PqelSQLStatement AStatement) override { Recorded().push_back(*AStatement); }
  static std::vector<TqelSQLStatement>& Recorded() {
    static std::vector<TqelSQLStatement> recorded;
    return recorded;
  }
};

}  // namespace

QEL_DEFINE_CLASS(TRecordingWorker, TqelSQLStatementWorker, TqelSQLStatementWorkerClass,
                 TqelSQLStatementWorkerClass::Make<TRecordingWorker>)

namespace {

class SQLScriptTest : public FBConnectionTest {
 protected:
  // Writes a script file (lines joined by CR LF) and returns its name.
  std::string Write(const std::string& AName, const std::string& AText) {
    SaveStringToFile(Folder.File(AName), AText);
    return Folder.File(AName);
  }
  // Runs a script with the recording worker; returns "<Index>@<RowNum>:<text>" per statement.
  std::vector<std::string> Split(const std::string& AText) {
    TRecordingWorker::Recorded().clear();
    TqelSQLScript script(*Connection);
    script.SetStatementWorkerClass(TRecordingWorker::StaticClassInfo());
    script.SetFileName(Write("split.sql", AText));
    script.Execute();
    std::vector<std::string> result;
    for (const TqelSQLStatement& s : TRecordingWorker::Recorded()) {
      EXPECT_EQ(s.ScriptFileName, Folder.File("split.sql"));
      result.push_back(std::to_string(s.Index) + "@" + std::to_string(s.RowNum) + ":" +
                       s.SQLStatement);
    }
    return result;
  }
  // The log with time stamps and durations replaced by <T> and <S>.
  std::string Log(const std::string& AName) {
    std::string text = LoadFileToString(Folder.File(AName));
    text =
        std::regex_replace(text, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3})"), "<T>");
    return std::regex_replace(text, std::regex(R"(\d+,\d\d sec)"), "<S> sec");
  }
  int Count(const std::string& ATable) {
    return Value("select count(*) from " + ATable).AsInteger();
  }
};

struct TSplitCase {
  const char* Name;
  const char* Script;
  std::vector<std::string> Expected;
};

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
        TSplitCase{"Comments",
                   "-- first a comment\ninsert into A values (1);\n-- a comment that ends;\n"
                   "insert into A values (2);",
                   {"0@1:-- first a comment\ninsert into A values (1);",
                    "1@3:-- a comment that ends;", "2@4:insert into A values (2);"}},
        TSplitCase{"TrailingBlanksRemoved",
                   "insert into A values (1);   \t",
                   {"0@1:insert into A values (1);"}}),
    [](const testing::TestParamInfo<TSplitCase>& AInfo) { return AInfo.param.Name; });

TEST_F(SQLScriptTest, RunsTheExampleWithAnIncludeAndLogsIt) {
  Write("Procs.sql",
        "set term ^ ;\r\ncreate procedure P_TWICE (N integer) returns (R integer) as\r\n"
        "begin\r\n  R = N * 2;\r\n  suspend;\r\nend^\r\nset term ; ^\r\n");
  TqelSQLScript script(*Connection);
  script.SetFileName(Write("Create.sql",
                           "create table A (N integer);\r\n\r\ninsert into A values (1);\r\n"
                           "go\r\n--$Include=Procs.sql;\r\n"));
  script.Execute();
  EXPECT_EQ(Count("A"), 1);
  EXPECT_EQ(Value("select R from P_TWICE(21)").AsInteger(), 42);
  EXPECT_FALSE(Connection->TranActive());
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
  Exec("create table A (N integer not null);");
  TqelSQLScript script(*Connection);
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
  EXPECT_EQ(Count("A"), 0);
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
  script.SetActivateTransactions(false);
  script.SetFileName(Write("Fill.sql", "insert into A values (1);\ninsert into A values (null);"));
  EXPECT_THROW(script.Execute(), EIBError);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  Connection->Close();  // the back-end commits the pending work when it detaches
  Connection->Open();
  EXPECT_EQ(Count("A"), 1);
}

TEST_F(SQLScriptTest, AnIncludeWithoutSemicolonLosesTheLastCharacter) {
  Write("Procs.sql", "create table B (N integer);");
  TqelSQLScript script(*Connection);
  script.SetFileName(Write("Inc.sql", "--$Include=Procs.sql\ngo\n"));
  EXPECT_THROW(script.Execute(), EFOpenError);
  EXPECT_FALSE(Connection->TranActive());
  EXPECT_EQ(LoadFileToString(Folder.File("Inc-parsed.sql")), "--$Include=Procs.sql\r\n");
}

TEST_F(SQLScriptTest, AMissingScriptLeavesAnEmptyLog) {
  TqelSQLScript script(*Connection);
  script.SetFileName(Folder.File("Missing.sql"));
  EXPECT_THROW(script.Execute(), EFOpenError);
  EXPECT_FALSE(Connection->TranActive());
  EXPECT_EQ(LoadFileToString(Folder.File("Missing-parsed.sql")), "");
}

TEST_F(SQLScriptTest, TheLogUsesTheUsersFormats) {
  TFormatSettings saved = FormatSettings();
  FormatSettings().ShortDateFormat = "yyyy/mm/dd";
  FormatSettings().DateSeparator = '-';
  FormatSettings().DecimalSeparator = '.';
  TqelSQLScript script(*Connection);
  script.SetFileName(Write("One", "select 1 from rdb$database"));
  script.Execute();
  FormatSettings() = saved;
  std::string log = LoadFileToString(Folder.File("One-parsed"));
  EXPECT_TRUE(std::regex_match(
      log, std::regex("-- \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Statement #1, start "
                      "at Row #1\r\nselect 1 from rdb\\$database\r\n-- \\d{4}-\\d\\d-\\d\\d "
                      "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d+\\.\\d\\d sec elapsed\r\n\r\n")))
      << log;
}

TEST_F(SQLScriptTest, NamesTheStandardWorker) {
  TqelSQLScript script(*Connection);
  EXPECT_EQ(script.StatementWorkerClass(), TqelSQLScript::TExecWorker::StaticClassInfo());
  EXPECT_EQ(script.StatementWorkerClass()->ClassName(), "TExecWorker");
  EXPECT_TRUE(script.ActivateTransactions());
}

}  // namespace
