// Two users on one PostgreSQL database: a row another user's open transaction holds is waited
// for at most LockTimeout seconds, and a session the server ended comes back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
  void EndSessionOfA() {
    const std::string pid = Value("select pg_backend_pid()").AsString();
    auto admin = SecondConnection();
    ASSERT_TRUE(Value(*admin, "select pg_terminate_backend(" + pid + ")").AsBoolean());
    for (int i = 0; i < 200; ++i) {
      if (Value(*admin, "select count(*) from pg_stat_activity where pid = " + pid).AsInteger() ==
          0)
        return;
      usleep(20000);
    }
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

}  // namespace
