// Stopping a statement of the ADO back-end from another thread (CancelStatement), over the
// SQLite ODBC driver, whose SQLCancel interrupts the running SQLite call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dal/tests/ado/qelDALADOTestSupport.h"
#include "dal/tests/qelDALCancelTestSupport.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

// Counts a billion rows of a recursive query: minutes of work.
constexpr const char* kLongCount =
    "with recursive r(n) as (select 1 union all select n + 1 from r where n < 1000000000) "
    "select count(*) from r";

class ADOSQLiteCancelTest : public testing::Test {
 protected:
  void SetUp() override {
    QEL_REQUIRE_SQLITE_ODBC();
    Connection = NewSQLiteConnection(Folder.File("test.db"));
  }
  Variant Value(const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }

  TqelTestFolder Folder;
  std::unique_ptr<TqelDALConnectionADO_MSSQL> Connection;
};

// Opening, executing and fetching are each stopped; the next statement works on the same
// connection at once.
TEST_F(ADOSQLiteCancelTest, StopsOpenExecuteAndFetch) {
  struct TCase {
    const char* Name;
    std::function<void(TqelDALQuery&)> Run;
    std::string SQL;
  };
  const TCase cases[] = {
      {"Open", [](TqelDALQuery& q) { q.Open(); }, kLongCount},
      {"Execute", [](TqelDALQuery& q) { q.Execute(); }, kLongCount},
      // The first row comes at once, the second only after the count.
      {"Fetch",
       [](TqelDALQuery& q) {
         q.Open();
         q.Next();
       },
       std::string("select 1 union all select * from (") + kLongCount + ")"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(c.SQL);
    ExpectCancelled(RunCancelled(*Connection, [&] { c.Run(*q); }));
    q->Close();
    EXPECT_EQ(Value("select 1").AsInteger(), 1);
  }
}

// Nothing runs: the request is dropped and does not stop the next statement.
TEST_F(ADOSQLiteCancelTest, WithoutStatementChangesNothing) {
  Connection->CancelStatement();
  EXPECT_EQ(Value("select 2").AsInteger(), 2);
}

}  // namespace
