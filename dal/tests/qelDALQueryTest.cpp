/*
 * Exercises the query base class without a database server, through a test query that holds an
 * in-memory TClientDataSet and lists in Executed() the texts handed to Execute. The first tests
 * cover creation, the open and execute path, and the refusals of a back-end that can neither
 * prepare nor bind. A parameterized table then checks how StatementKind sorts a text into read,
 * change or other without any query object. The last group loads statements from files in a
 * temporary directory that each test gets for itself and loses at its end.
 */
#include "dal/qelDALQuery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "dal/tests/qelDALTestConnectionSupport.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/OS.h"

namespace {

// The typed factory and the class info must both build the dataset along with the query; distinct
// addresses prove that no dataset is shared. The base class has class info too, but creating an
// instance through it raises.
TEST(QueryTest, CreateGivesEveryQueryItsOwnDataSet) {
  std::unique_ptr<TqelDALTestQuery> a = TqelDALQuery::Create<TqelDALTestQuery>();
  std::unique_ptr<TqelDALQuery> b = TqelDALTestQuery::StaticClassInfo()->Create();
  EXPECT_EQ(a->DataSet().ClassName(), "TClientDataSet");
  EXPECT_EQ(b->DataSet().ClassName(), "TClientDataSet");
  EXPECT_NE(&a->DataSet(), &b->DataSet());
  EXPECT_EQ(b->ClassName(), "TqelDALTestQuery");
  EXPECT_EQ(a->BoundTo(), nullptr);
  EXPECT_THROW(TqelDALQuery::StaticClassInfo()->Create(), Exception);
}

TEST(QueryTest, OpenCloseAndExecuteGoThroughTheVirtualSteps) {
  auto query = TqelDALQuery::Create<TqelDALTestQuery>();
  // The client dataset takes its structure from the field definitions, so they must be there
  // before Open.
  query->DataSet().FieldDefs().Add("ID", TFieldType::ftInteger);
  query->Open();
  ASSERT_TRUE(query->Active());
  query->DataSet().Append();
  query->DataSet().FieldByName("ID")->SetAsInteger(7);
  query->DataSet().Post();
  EXPECT_EQ(query->RecordCount(), 1);
  query->Close();
  EXPECT_FALSE(query->Active());

  // SetSQL replaces the text, it does not append: the second Execute records only "delete from u",
  // and the list keeps the order of the calls.
  query->SetSQL("delete from t");
  query->Execute();
  query->SetSQL("delete from u");
  query->Execute();
  EXPECT_EQ(query->Executed(), (std::vector<std::string>{"delete from t", "delete from u"}));
}

// A back-end that cannot compile a statement without running it says so instead of pretending.
TEST(QueryTest, PrepareWithoutBackEndSupportRaises) {
  auto query = TqelDALQuery::Create<TqelDALTestQuery>();
  query->SetSQL("select 1 from t");
  // Caught by hand because the message and the raising object are checked as well as the exception
  // type.
  try {
    query->Prepare();
    FAIL() << "no exception";
  } catch (const EqelDALQuery& e) {
    EXPECT_EQ(e.Message(),
              "Prepare: die Abfrageklasse TqelDALTestQuery kann eine SQL-Anweisung nicht "
              "vorbereiten");
    EXPECT_EQ(e.RaisingObject(), query.get());
  }
  // Shows that Prepare did not fall back on executing the statement.
  EXPECT_TRUE(query->Executed().empty());
}

// A back-end that sends every value as a literal holds no values to bind: an empty list is
// taken, any value is refused.
TEST(QueryTest, SetParamsWithoutBackEndSupportRaises) {
  auto query = TqelDALQuery::Create<TqelDALTestQuery>();
  query->SetSQL("insert into t values (?)");
  query->SetParams({});
  EXPECT_TRUE(query->Params().empty());
  try {
    query->SetParams({1});
    FAIL() << "no exception";
  } catch (const EqelDALQuery& e) {
    EXPECT_EQ(e.Message(),
              "SetParams: die Abfrageklasse TqelDALTestQuery kann keine Parameter binden");
    EXPECT_EQ(e.RaisingObject(), query.get());
  }
  // The refused value must not linger: the list is still the empty one set before.
  EXPECT_TRUE(query->Params().empty());
  EXPECT_TRUE(query->Executed().empty());
}

// --- what a statement may do -----------------------------------------------------------------

struct TStatementKindCase {
  // Becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* Name;
  const char* SQL;
  TqelDALStatementKind Kind;
};

// GoogleTest finds this by argument-dependent lookup to print the parameter, so it has to stay in
// the namespace of the struct.
void PrintTo(const TStatementKindCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name << ": " << ACase.SQL;
}

class QueryStatementKindTest : public testing::TestWithParam<TStatementKindCase> {};

// The deciding word is the first one after blanks, comments and opening parentheses, in either
// case of letters. Explain needs a look further: its options can turn a read into skOther.
TEST_P(QueryStatementKindTest, IsToldByTheFirstWord) {
  EXPECT_EQ(TqelDALQuery::StatementKind(GetParam().SQL), GetParam().Kind);
}

constexpr TqelDALStatementKind cRead = TqelDALStatementKind::skRead;
constexpr TqelDALStatementKind cChange = TqelDALStatementKind::skChange;
constexpr TqelDALStatementKind cOther = TqelDALStatementKind::skOther;

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryStatementKindTest,
    testing::Values(
        TStatementKindCase{"Select", "select * from t", cRead},
        TStatementKindCase{"SelectInCapitals", "SELECT 1 FROM RDB$DATABASE", cRead},
        TStatementKindCase{"SelectAfterBlanks", " \t\r\n  select 1", cRead},
        TStatementKindCase{"SelectAfterLineComments", "-- a\n--b\nselect 1", cRead},
        TStatementKindCase{"SelectAfterBlockComment", "/* insert */ select 1", cRead},
        TStatementKindCase{"InsertAfterNestedComment",
                           "/* /* */ select */ insert into t values (1)", cChange},
        TStatementKindCase{"SelectInParentheses", "((select 1) union (select 2))", cRead},
        TStatementKindCase{"Values", "values (1), (2)", cRead},
        TStatementKindCase{"Show", "show lock_timeout", cRead},
        TStatementKindCase{"Explain", "explain select * from t", cRead},
        TStatementKindCase{"ExplainWithOptions", "explain (costs off, format json) select 1",
                           cRead},
        TStatementKindCase{"ExplainVerbose", "EXPLAIN VERBOSE delete from t", cRead},
        TStatementKindCase{"ExplainAnalyze", "explain analyze delete from t", cOther},
        TStatementKindCase{"ExplainAnalyzeAsOption", "explain (verbose, analyse) delete from t",
                           cOther},
        TStatementKindCase{"Insert", "insert into t values (1)", cChange},
        TStatementKindCase{"InsertReturning", "insert into t values (1) returning id", cChange},
        TStatementKindCase{"Update", "Update t set v = 1", cChange},
        TStatementKindCase{"UpdateOrInsert", "update or insert into t values (1)", cChange},
        TStatementKindCase{"Delete", "delete from t", cChange},
        TStatementKindCase{"Merge", "merge into t using u on t.id = u.id when matched then delete",
                           cChange},
        TStatementKindCase{"With", "with d as (delete from t returning *) select * from d",
                           cChange},
        TStatementKindCase{"Create", "create table t (v int)", cOther},
        TStatementKindCase{"Call", "call p()", cOther},
        TStatementKindCase{"ExecuteProcedure", "execute procedure p", cOther},
        TStatementKindCase{"Commit", "commit", cOther},
        TStatementKindCase{"SelectedWordOnly", "selection", cOther},
        TStatementKindCase{"Empty", "", cOther},
        TStatementKindCase{"CommentOnly", "-- select", cOther},
        TStatementKindCase{"UnterminatedComment", "/* select 1", cOther}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

class QueryFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string ending in
    // them; the slash is added only afterwards.
    std::string pattern = GetTempDirectory() + "qelDALQueryTest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Dir;
};

// Pairs of file content and expected text: CRLF becomes LF, a missing final break is added, a
// UTF-8 byte order mark is dropped, and empty lines and umlauts stay.
TEST_F(QueryFileTest, SQLLoadFromFileEndsEveryLineWithABreak) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"select 1\r\nfrom x\r\n", "select 1\nfrom x\n"},
      {"select 1\nfrom x", "select 1\nfrom x\n"},
      {"\xEF\xBB\xBFselect 1\nfrom x\n", "select 1\nfrom x\n"},
      {"select 'ä'\n\nfrom x\n", "select 'ä'\n\nfrom x\n"},
  };
  // One query serves all files, so each load must also replace the text of the one before.
  auto query = TqelDALQuery::Create<TqelDALTestQuery>();
  for (const auto& [content, sql] : files) {
    SaveStringToFile(Dir + "q.sql", content);
    query->SQLLoadFromFile(Dir + "q.sql");
    EXPECT_EQ(query->SQL(), sql);
  }
  SaveStringToFile(Dir + "two.sql", "select 1\nfrom x\n");
  query->SQLLoadFromFile(Dir + "two.sql");
  const std::string sql = query->SQL();
  // Two lines give two breaks; a third would mean that the final break was doubled.
  EXPECT_EQ(std::count(sql.begin(), sql.end(), '\n'), 2);
}

TEST_F(QueryFileTest, SQLLoadFromFileOfAMissingFileOrAFolderRaisesAndKeepsTheText) {
  // A folder exists under its name, so a mere existence check would not catch it; it must fail
  // like the missing file.
  std::filesystem::create_directory(Dir + "sub.sql");
  auto query = TqelDALQuery::Create<TqelDALTestQuery>();
  query->SetSQL("select 2");
  for (const std::string& name : {Dir + "missing.sql", Dir + "sub.sql"}) {
    try {
      query->SQLLoadFromFile(name);
      ADD_FAILURE() << "no exception for " << name;
    } catch (const EFOpenError& e) {
      // rfind from position 0 tests for a prefix only; the rest of the message is left open.
      EXPECT_EQ(e.Message().rfind("Datei " + name + " kann nicht geöffnet werden. ", 0), 0u)
          << e.Message();
    }
    EXPECT_EQ(query->SQL(), "select 2");
  }
}

}  // namespace
