// Stopping a PostgreSQL statement from another thread (CancelStatement) and closing a result
// before its last row, on the private server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dal/tests/pg/qelDALPGTestServer.h"
#include "dal/tests/qelDALCancelTestSupport.h"

namespace {

class PGCancelTest : public PGConnectionTest {};

// Opening, executing and fetching are each stopped; the next statement works on the same
// connection at once.
TEST_F(PGCancelTest, StopsOpenExecuteAndFetch) {
  struct TCase {
    const char* Name;
    std::function<void(TqelDALQuery&)> Run;
    const char* SQL;
  };
  const TCase cases[] = {
      {"Open", [](TqelDALQuery& q) { q.Open(); }, "select pg_sleep(60)"},
      {"Execute", [](TqelDALQuery& q) { q.Execute(); }, "select pg_sleep(60)"},
      // The first row comes at once, the second only after the pause.
      {"Fetch",
       [](TqelDALQuery& q) {
         q.Open();
         q.Next();
       },
       "select 1 as n union all (select 2 from pg_sleep(60))"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(c.SQL);
    const unsigned sessions = Connection->PQConnection().SessionCount();
    ExpectCancelled(RunCancelled(*Connection, [&] { c.Run(*q); }));
    q->Close();
    EXPECT_EQ(Value("select 1").AsInteger(), 1);
    EXPECT_EQ(Connection->PQConnection().SessionCount(), sessions) << "no reconnect";
  }
}

// Nothing runs: the request is dropped and does not stop the next statement.
TEST_F(PGCancelTest, WithoutStatementChangesNothing) {
  Connection->CancelStatement();
  EXPECT_EQ(Value("select 2").AsInteger(), 2);
}

// Inside a transaction the server fails the whole transaction: its commit reports that and
// rolls back, and the connection goes on.
TEST_F(PGCancelTest, FailsTheTransaction) {
  Exec("create table t (id integer)");
  Connection->TranStart();
  Exec("insert into t values (1)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select pg_sleep(60)");
  ExpectCancelled(RunCancelled(*Connection, [&] { q->Execute(); }));
  EXPECT_TRUE(Connection->PQConnection().TransactionFailed());
  EXPECT_THROW(Connection->TranCommit(), EPQError);
  Connection->TranRollback(nullptr);
  EXPECT_EQ(Value("select count(*) from t").AsInteger(), 0);
}

// A result closed after its first row of 200,000 is not read to its end: the server stops the
// statement, so the sequence it advances once per row stays far below the row count.
TEST_F(PGCancelTest, CloseEarlyStopsTheStatement) {
  Exec("create sequence s");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select nextval('s') from generate_series(1, 200000)");
  q->Open();
  ASSERT_FALSE(q->DataSet().Eof());
  q->Close();
  EXPECT_LT(Value("select last_value from s").AsInteger(), 100000);
  EXPECT_EQ(Value("select 1").AsInteger(), 1);
}

// Inside a transaction block a stop would fail the transaction: there the rest is read, and
// the transaction goes on and commits.
TEST_F(PGCancelTest, CloseEarlyInTransactionKeepsIt) {
  Exec("create table t (id integer)");
  Connection->TranStart();
  Exec("insert into t values (1)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select n from generate_series(1, 200000) n");
  q->Open();
  q->Close();
  Exec("insert into t values (2)");
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(Value("select sum(id) from t").AsInteger(), 3);
}

}  // namespace
