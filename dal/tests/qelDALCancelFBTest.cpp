// Stopping a Firebird statement from another thread (CancelStatement) and closing a result
// before its last row. The cases run on the embedded engine and, as qelDALFBOverTCP.Cancel, on
// the private server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dal/tests/qelDALCancelTestSupport.h"
#include "dal/tests/qelDALFBTestFixture.h"

namespace {

// Counts a cross join of the system tables: billions of rows, minutes of work.
constexpr const char* kLongCount =
    "select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d";

class FBCancelTest : public FBConnectionTest {};

// Opening, executing and fetching are each stopped; the next statement works on the same
// connection at once.
TEST_F(FBCancelTest, StopsOpenExecuteAndFetch) {
  struct TCase {
    const char* Name;
    std::function<void(TqelDALQuery&)> Run;
    std::string SQL;
  };
  Exec("create table T (N bigint)");
  const TCase cases[] = {
      {"Open", [](TqelDALQuery& q) { q.Open(); }, kLongCount},
      {"Execute", [](TqelDALQuery& q) { q.Execute(); }, std::string("insert into T ") + kLongCount},
      // The first row comes at once, the second only after the count.
      {"Fetch",
       [](TqelDALQuery& q) {
         q.Open();
         q.Next();
       },
       std::string("select 1 from rdb$database union all ") + kLongCount},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(c.SQL);
    ExpectCancelled(RunCancelled(*Connection, [&] { c.Run(*q); }));
    q->Close();
    EXPECT_EQ(Value("select 1 from rdb$database").AsInteger(), 1);
  }
}

// Nothing runs: the request is dropped and does not stop the next statement.
TEST_F(FBCancelTest, WithoutStatementChangesNothing) {
  Connection->CancelStatement();
  EXPECT_EQ(Value("select 2 from rdb$database").AsInteger(), 2);
}

// Inside a transaction only the stopped statement is undone: the work before it stays and is
// committed.
TEST_F(FBCancelTest, KeepsTheTransaction) {
  Exec("create table T (ID bigint)");
  Connection->TranStart();
  Exec("insert into T values (1)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL(std::string("insert into T ") + kLongCount);
  ExpectCancelled(RunCancelled(*Connection, [&] { q->Execute(); }));
  EXPECT_TRUE(Connection->TranActive());
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 1);
  EXPECT_TRUE(Connection->TranCommit());
  auto other = NewFBConnection(Connection->InitialDatabase());
  other->Open();
  EXPECT_EQ(SelectValue(*other, "select sum(ID) from T").AsInteger(), 1);
  other->Close();
}

// A result closed after its first row of 200,000 is not read to its end: the generator the
// select advances once per row it delivers stays far below the row count.
TEST_F(FBCancelTest, CloseEarlyReadsNoMoreRows) {
  Exec("create sequence S");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select next value for S from rdb$types a, rdb$types b, rdb$types c rows 200000");
  q->Open();
  ASSERT_FALSE(q->DataSet().Eof());
  q->Close();
  EXPECT_LT(Value("select gen_id(S, 0) from rdb$database").AsInteger(), 100000);
}

}  // namespace
