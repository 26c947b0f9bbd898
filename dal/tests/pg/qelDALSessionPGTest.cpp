// Two users on one PostgreSQL database: a row another user's open transaction holds is waited
// for at most LockTimeout seconds, and a session the server ended comes back; a statement whose
// session ended while it ran is run once more only when it did nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "dal/tests/pg/qelDALPGTestProxy.h"
#include "dal/tests/pg/qelDALPGTestServer.h"

namespace {

// The test's connection (user A) on a table with one row.
class PGSessionTest : public PGConnectionTest {
 protected:
  void SetUp() override {
    PGConnectionTest::SetUp();
    if (IsSkipped()) return;
    Exec(
        "create table t (id int primary key, name varchar(20));"
        "insert into t values (1, 'original')");
  }
  // The server ends user A's session, as an administrator would, and the session is gone
  // before this returns.
  void EndSessionOfA() { EndSession(*Connection); }
  // The same for the session of AConnection.
  void EndSession(TqelDALConnection& AConnection) {
    const std::string pid = Value(AConnection, "select pg_backend_pid()").AsString();
    auto admin = SecondConnection();
    ASSERT_TRUE(Value(*admin, "select pg_terminate_backend(" + pid + ")").AsBoolean());
    WaitForSessionEnd(pid);
  }
  // Waits until the server's session of the process APid is gone.
  void WaitForSessionEnd(const std::string& APid) {
    auto admin = SecondConnection();
    for (int i = 0; i < 200; ++i) {
      if (Value(*admin, "select count(*) from pg_stat_activity where pid = " + APid).AsInteger() ==
          0)
        return;
      usleep(20000);
    }
    ADD_FAILURE() << "the session of process " << APid << " did not end";
  }
  // The name of row 1 as another session reads it (committed data only).
  std::string CommittedName() {
    return Value(*SecondConnection(), "select name from t where id = 1").AsString();
  }
};

struct TLockTimeoutCase {
  const char* Name;
  const char* Parameter;    // value of LockTimeout, "" when missing
  const char* SessionWait;  // the session's lock_timeout
};

void PrintTo(const TLockTimeoutCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class PGLockTimeoutSetting : public PGSessionTest,
                             public testing::WithParamInterface<TLockTimeoutCase> {};

// Every session has the wait set, also the one that replaces a lost session.
TEST_P(PGLockTimeoutSetting, EverySessionWaitsAsConfigured) {
  auto b = SecondConnection(GetParam().Parameter);
  EXPECT_EQ(Value(*b, "show lock_timeout").AsString(), GetParam().SessionWait);
  b->Close();
  b->Open();
  EXPECT_EQ(Value(*b, "show lock_timeout").AsString(), GetParam().SessionWait);
}

INSTANTIATE_TEST_SUITE_P(Cases, PGLockTimeoutSetting,
                         testing::Values(TLockTimeoutCase{"Default", "", "5s"},
                                         TLockTimeoutCase{"OneSecond", "1", "1s"},
                                         TLockTimeoutCase{"NoWait", "0", "1ms"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

class PGLockConflictTest : public PGSessionTest, public testing::WithParamInterface<const char*> {};

TEST_P(PGLockConflictTest, ALockedRowRaisesAfterTheWaitAndNothingIsWritten) {
  auto b = SecondConnection(GetParam());
  ASSERT_TRUE(Connection->TranStart());
  Exec("update t set name = 'by A' where id = 1");

  ASSERT_TRUE(b->TranStart());
  try {
    Exec(*b, "update t set name = 'by B' where id = 1");
    FAIL() << "B's update did not fail";
  } catch (const EqelDALLockConflict& e) {
    EXPECT_NE(e.Message().find("von einem anderen Benutzer geändert"), std::string::npos)
        << e.Message();
    const auto* inner = dynamic_cast<const EPQError*>(e.InnerException());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->SQLState(), "55P03");
    EXPECT_TRUE(b->TranRollback(std::current_exception()));
  }
  EXPECT_EQ(b->TranStartCount(), 0);
  EXPECT_FALSE(b->PQConnection().InTransaction());

  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(CommittedName(), "by A");
  ASSERT_TRUE(b->TranStart());
  Exec(*b, "update t set name = 'by B' where id = 1");
  EXPECT_TRUE(b->TranCommit());
  EXPECT_EQ(CommittedName(), "by B");
}

INSTANTIATE_TEST_SUITE_P(LockTimeout, PGLockConflictTest, testing::Values("1", "0"),
                         [](const auto& AInfo) {
                           return std::string(AInfo.param) == "0" ? "NoWait" : "OneSecond";
                         });

TEST_F(PGSessionTest, ALostSessionComesBackBetweenTwoOperations) {
  const int before = Value("select pg_backend_pid()").AsInteger();
  EndSessionOfA();
  EXPECT_EQ(Value("select name from t where id = 1").AsString(), "original");
  EXPECT_NE(Value("select pg_backend_pid()").AsInteger(), before);
  EXPECT_EQ(Value("show lock_timeout").AsString(), "5s");
}

// The session ends inside a transaction: the failure stands, the rollback ends the transaction
// without raising, nothing is committed, and the next operation works on a new session.
TEST_F(PGSessionTest, ALostSessionInsideATransactionLosesTheTransactionOnly) {
  for (bool commitAfterLoss : {false, true}) {
    SCOPED_TRACE(commitAfterLoss ? "commit after the loss" : "statement after the loss");
    ASSERT_TRUE(Connection->TranStart());
    Exec("insert into t values (2, 'lost')");
    EndSessionOfA();
    try {
      if (commitAfterLoss)
        Connection->TranCommit();
      else
        Exec("insert into t values (3, 'lost')");
      FAIL() << "no failure after the session ended";
    } catch (const EqelDALLockConflict&) {
      FAIL() << "reported as a lock conflict";
    } catch (const EPQError&) {
      EXPECT_EQ(Connection->TranStartCount(), 1);
      EXPECT_TRUE(Connection->TranRollback(std::current_exception()));
    }
    EXPECT_EQ(Connection->TranStartCount(), 0);
    EXPECT_EQ(Value("select count(*) from t").AsInteger(), 1);
    EXPECT_EQ(CommittedName(), "original");
  }
}

// A transaction begun after the loss runs on a new session and commits.
TEST_F(PGSessionTest, TranStartAfterALostSessionReconnects) {
  EndSessionOfA();
  ASSERT_TRUE(Connection->TranStart());
  Exec("update t set name = 'after' where id = 1");
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(CommittedName(), "after");
}

// A connection closed on purpose stays closed: only a session the server ended is replaced.
TEST_F(PGSessionTest, AClosedConnectionIsNotOpenedAgain) {
  Connection->Close();
  EXPECT_THROW(Value("select 1"), EPQError);
  EXPECT_FALSE(Connection->PQConnection().Connected());
}

// --- a session that ends while a statement runs --------------------------------------------

// Where the session of the statement ends.
enum class TLoss {
  lIdle,            // before the statement: the server ends it (from another session)
  lStatementReply,  // the reply to the statement is cut, at the client's side and the server's
  lNetworkCut,      // that reply is cut, and the server's session stays (it has not noticed)
  lCommitReply,     // the reply to the commit of the statement's transaction is cut
  lByItself,        // the statement's own text ends its session, after committing
};

struct TLostStatementCase {
  const char* Name;
  TLoss Loss;
  const char* CutTag;  // the reply cut: its CommandComplete tag
  bool Open;           // opened for its rows rather than executed
  const char* SQL;
  bool Unknown;  // raises EqelDALOutcomeUnknown; otherwise succeeds (an Open reading v = 1)
  int Rows;      // rows in w afterwards
};

void PrintTo(const TLostStatementCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name << ": " << ACase.SQL;
}

constexpr const char* cInsertCommitEnd =
    "insert into w values (1); commit; "
    "select case when (select count(*) from w) = 1 then pg_terminate_backend(pg_backend_pid()) "
    "end";

// User A's connection reaches the server through a proxy that can lose a reply; the table w
// has no key, so a row written twice shows.
class PGLostStatementTest : public PGSessionTest,
                            public testing::WithParamInterface<TLostStatementCase> {
 protected:
  void SetUp() override {
    PGSessionTest::SetUp();
    if (IsSkipped()) return;
    Exec(
        "create table w (v int);"
        "create procedure insert_commit_end(v int default 1) language plpgsql as $$ begin "
        "insert into w values (v); commit; "
        "if (select count(*) from w) = 1 then perform pg_terminate_backend(pg_backend_pid()); "
        "end if; end $$");
    Proxy = std::make_unique<TPGTestProxy>(Folder);
    A = NewPGConnection(Proxy->Folder(), DatabaseName);
    A->Open();
  }
  void TearDown() override {
    A.reset();
    Proxy.reset();
    PGSessionTest::TearDown();
  }
  std::unique_ptr<TPGTestProxy> Proxy;
  std::unique_ptr<TqelDALConnectionPG> A;
};

TEST_P(PGLostStatementTest, RunsAgainOnlyWhatDidNothing) {
  const TLostStatementCase& c = GetParam();
  const std::string pid = Value(*A, "select pg_backend_pid()").AsString();
  if (c.Loss == TLoss::lIdle) EndSession(*A);
  if (c.Loss == TLoss::lStatementReply || c.Loss == TLoss::lNetworkCut ||
      c.Loss == TLoss::lCommitReply)
    Proxy->CutAt(c.CutTag, c.Loss == TLoss::lNetworkCut);
  std::unique_ptr<TqelDALQuery> q = A->DAOQueryCreate();
  q->SetSQL(c.SQL);
  // The statements with a marker run with their value bound, as the data object's do.
  if (std::string(c.SQL).find("$1") != std::string::npos) q->SetParams({Variant(1)});
  try {
    if (c.Open)
      q->Open();
    else
      q->Execute();
    EXPECT_FALSE(c.Unknown) << "succeeded";
    if (c.Open) {
      ASSERT_TRUE(q->Active());
      EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), 1);
    } else if (c.Rows == 1) {
      EXPECT_EQ(q->RowsAffected(), 1);
    }
  } catch (const EqelDALOutcomeUnknown& e) {
    EXPECT_TRUE(c.Unknown) << e.Message();
    EXPECT_EQ(e.Message(), EqelDALOutcomeUnknown::kText);
    EXPECT_NE(dynamic_cast<const EPQError*>(e.InnerException()), nullptr);
  }
  const bool cut = c.Loss != TLoss::lIdle && c.Loss != TLoss::lByItself;
  EXPECT_EQ(Proxy->Cuts(), cut ? 1 : 0);
  if (c.Loss == TLoss::lNetworkCut) {
    // The server notices the cut: the session's open work is undone.
    Proxy->CloseKeptServers();
    WaitForSessionEnd(pid);
  }
  EXPECT_EQ(Value("select count(*) from w").AsInteger(), c.Rows);
  // The connection goes on in a new session.
  EXPECT_NE(Value(*A, "select pg_backend_pid()").AsString(), pid);
  EXPECT_EQ(Value(*A, "select count(*) from w").AsInteger(), c.Rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PGLostStatementTest,
    testing::Values(TLostStatementCase{"ReadReplyLost", TLoss::lStatementReply, "SELECT 1", false,
                                       "select count(*) from w", false, 0},
                    TLostStatementCase{"ChangeLostBeforeItRan", TLoss::lIdle, "", false,
                                       "insert into w values (1)", false, 1},
                    TLostStatementCase{"InsertReturningLostBeforeItRan", TLoss::lIdle, "", true,
                                       "insert into w values (1) returning v", false, 1},
                    TLostStatementCase{"ChangeReplyLost", TLoss::lStatementReply, "INSERT 0 1",
                                       false, "insert into w values (1)", false, 1},
                    TLostStatementCase{"InsertReturningReplyLost", TLoss::lStatementReply,
                                       "INSERT 0 1", true, "insert into w values (1) returning v",
                                       false, 1},
                    TLostStatementCase{"CommitReplyLost", TLoss::lCommitReply, "COMMIT", false,
                                       "insert into w values (1)", false, 1},
                    TLostStatementCase{"InsertReturningCommitReplyLost", TLoss::lCommitReply,
                                       "COMMIT", true, "insert into w values (1) returning v",
                                       false, 1},
                    TLostStatementCase{"ChangeReplyLostServerStillThere", TLoss::lNetworkCut,
                                       "INSERT 0 1", false, "insert into w values (1)", true, 0},
                    TLostStatementCase{"TextCommitsThenEndsItsSession", TLoss::lByItself, "", false,
                                       cInsertCommitEnd, true, 1},
                    TLostStatementCase{"ProcedureCommitsThenEndsItsSession", TLoss::lByItself, "",
                                       false, "call insert_commit_end()", true, 1},
                    TLostStatementCase{"DDLReplyLost", TLoss::lStatementReply, "CREATE TABLE",
                                       false, "create table x (i int)", true, 0}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Bound, PGLostStatementTest,
    testing::Values(TLostStatementCase{"ReadReplyLost", TLoss::lStatementReply, "SELECT 1", false,
                                       "select count(*) from w where v = $1", false, 0},
                    TLostStatementCase{"ChangeLostBeforeItRan", TLoss::lIdle, "", false,
                                       "insert into w values ($1)", false, 1},
                    TLostStatementCase{"InsertReturningLostBeforeItRan", TLoss::lIdle, "", true,
                                       "insert into w values ($1) returning v", false, 1},
                    TLostStatementCase{"ChangeReplyLost", TLoss::lStatementReply, "INSERT 0 1",
                                       false, "insert into w values ($1)", false, 1},
                    TLostStatementCase{"InsertReturningReplyLost", TLoss::lStatementReply,
                                       "INSERT 0 1", true, "insert into w values ($1) returning v",
                                       false, 1},
                    TLostStatementCase{"CommitReplyLost", TLoss::lCommitReply, "COMMIT", false,
                                       "insert into w values ($1)", false, 1},
                    TLostStatementCase{"InsertReturningCommitReplyLost", TLoss::lCommitReply,
                                       "COMMIT", true, "insert into w values ($1) returning v",
                                       false, 1},
                    TLostStatementCase{"ChangeReplyLostServerStillThere", TLoss::lNetworkCut,
                                       "INSERT 0 1", false, "insert into w values ($1)", true, 0},
                    TLostStatementCase{"ProcedureCommitsThenEndsItsSession", TLoss::lByItself, "",
                                       false, "call insert_commit_end($1)", true, 1}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
