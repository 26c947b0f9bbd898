// Two users on one Firebird database: a row another user's open transaction holds is waited
// for at most LockTimeout seconds, and a session the server ended comes back. The cases run on
// the embedded engine (two attachments in this process) and, as qelDALFBOverTCP.Session, on
// the private server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <thread>

#include "dal/tests/qelDALFBTestFixture.h"

namespace {

// --- set-up -----------------------------------------------------------------------------------

struct TLockTimeoutCase {
  const char* Name;
  const char* Parameter;  // value of LockTimeout, "" when missing
  const char* WaitLines;  // what the transaction parameters say about waiting
};

void PrintTo(const TLockTimeoutCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class FBLockTimeoutSetup : public testing::TestWithParam<TLockTimeoutCase> {};

// Every transaction of the connection, explicit or automatic, is started with these lines.
TEST_P(FBLockTimeoutSetup, ReachesTheTransactionParameters) {
  auto connection = NewFBConnection("/tmp/qel-not-opened.fdb", GetParam().Parameter);
  std::string lines;
  for (const std::string& line : connection->IBTransaction().Params().Items())
    lines += (lines.empty() ? "" : ",") + line;
  EXPECT_EQ(lines, std::string("read_committed,rec_version,") + GetParam().WaitLines);
}

INSTANTIATE_TEST_SUITE_P(Cases, FBLockTimeoutSetup,
                         testing::Values(TLockTimeoutCase{"Default", "", "wait,lock_timeout=5"},
                                         TLockTimeoutCase{"OneSecond", "1", "wait,lock_timeout=1"},
                                         TLockTimeoutCase{"NoWait", "0", "nowait"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(FBLockTimeoutSetupFailure, RefusesATimeoutThatIsNoSecondCount) {
  for (const char* value : {"-1", "fünf", "1.5"})
    EXPECT_THROW(NewFBConnection("/tmp/qel-not-opened.fdb", value), EConvertError) << value;
}

// --- two users --------------------------------------------------------------------------------

// The test's connection (user A) and a second attachment to the same database (user B) on a
// table with one row.
class FBSessionTest : public FBConnectionTest {
 protected:
  void SetUp() override {
    FBConnectionTest::SetUp();
    if (IsSkipped()) return;
    Exec("create table T (ID integer not null primary key, NAME varchar(20));");
    Exec("insert into T values (1, 'original');");
    ASSERT_TRUE(Connection->TranStart());  // commits the set-up
    ASSERT_TRUE(Connection->TranCommit());
  }
  // User B's connection with the given LockTimeout, attached.
  std::unique_ptr<TqelDALConnectionFB_IB> Second(const std::string& ALockTimeout = "1") {
    auto connection = NewFBConnection(Connection->InitialDatabase(), ALockTimeout);
    connection->Open();
    return connection;
  }
  // The server ends user A's session, as an administrator would.
  void EndSessionOfA() {
    const Variant id = Value("select current_connection from rdb$database");
    auto admin = Second();
    ExecSQL(*admin, "delete from mon$attachments where mon$attachment_id = " + id.AsString());
    admin->Close();
  }
  // The name of row 1 as a new attachment reads it (committed data only).
  std::string CommittedName() {
    auto reader = Second();
    return SelectValue(*reader, "select NAME from T where ID = 1").AsString();
  }
};

class FBLockConflictTest : public FBSessionTest, public testing::WithParamInterface<const char*> {};

TEST_P(FBLockConflictTest, RaisesAfterTheWaitAndWritesNothing) {
  auto b = Second(GetParam());
  ASSERT_TRUE(Connection->TranStart());
  Exec("update T set NAME = 'by A' where ID = 1;");

  ASSERT_TRUE(b->TranStart());
  try {
    ExecSQL(*b, "update T set NAME = 'by B' where ID = 1;");
    FAIL() << "B's update did not fail";
  } catch (const EqelDALLockConflict& e) {
    EXPECT_NE(e.Message().find("von einem anderen Benutzer geändert"), std::string::npos)
        << e.Message();
    EXPECT_NE(dynamic_cast<const EIBError*>(e.InnerException()), nullptr);
    EXPECT_TRUE(b->TranRollback(std::current_exception()));
  }
  EXPECT_EQ(b->TranStartCount(), 0);
  EXPECT_FALSE(b->IBTransaction().InTransaction());

  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(CommittedName(), "by A");
  // B goes on working once A is done.
  ASSERT_TRUE(b->TranStart());
  ExecSQL(*b, "update T set NAME = 'by B' where ID = 1;");
  EXPECT_TRUE(b->TranCommit());
  EXPECT_EQ(CommittedName(), "by B");
}

INSTANTIATE_TEST_SUITE_P(LockTimeout, FBLockConflictTest, testing::Values("1", "0"),
                         [](const auto& AInfo) {
                           return std::string(AInfo.param) == "0" ? "NoWait" : "OneSecond";
                         });

TEST_F(FBSessionTest, ALostSessionComesBackBetweenTwoOperations) {
  const Variant before = Value("select current_connection from rdb$database");
  EndSessionOfA();
  EXPECT_EQ(Value("select NAME from T where ID = 1").AsString(), "original");
  EXPECT_NE(Value("select current_connection from rdb$database").AsInt64(), before.AsInt64());
  // The new session's transactions wait as configured.
  EXPECT_TRUE(Connection->IBTransaction().InTransaction());
  EXPECT_EQ(Connection->IBTransaction().Params().Values("lock_timeout"), "5");
}

// The session ends inside a transaction: the failure stands, the rollback ends the transaction
// without raising, nothing is committed, and the next operation works on a new session.
TEST_F(FBSessionTest, ALostSessionInsideATransactionLosesTheTransactionOnly) {
  for (bool commitAfterLoss : {false, true}) {
    SCOPED_TRACE(commitAfterLoss ? "commit after the loss" : "statement after the loss");
    ASSERT_TRUE(Connection->TranStart());
    Exec("insert into T values (2, 'lost');");
    EndSessionOfA();
    try {
      if (commitAfterLoss)
        Connection->TranCommit();
      else
        Exec("insert into T values (3, 'lost');");
      FAIL() << "no failure after the session ended";
    } catch (const EqelDALLockConflict&) {
      FAIL() << "reported as a lock conflict";
    } catch (const EIBError&) {
      EXPECT_EQ(Connection->TranStartCount(), 1);
      EXPECT_TRUE(Connection->TranRollback(std::current_exception()));
    }
    EXPECT_EQ(Connection->TranStartCount(), 0);
    EXPECT_EQ(Value("select count(*) from T").AsInteger(), 1);
    EXPECT_EQ(CommittedName(), "original");
  }
}

// --- a session that ends while a statement runs --------------------------------------------

struct TFBLostStatementCase {
  const char* Name;
  const char* Script;  // its last statement waits for row 1 of T, which user B holds
  bool Unknown;        // raises EqelDALOutcomeUnknown; otherwise succeeds
  int Rows;            // rows in W afterwards
  const char* NameAfter;
};

void PrintTo(const TFBLostStatementCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name << ": " << ACase.Script;
}

// The table W has no key, so a row written twice shows.
class FBLostStatementTest : public FBSessionTest,
                            public testing::WithParamInterface<TFBLostStatementCase> {
 protected:
  void SetUp() override {
    FBSessionTest::SetUp();
    if (IsSkipped()) return;
    Exec("create table W (V integer);");
    ASSERT_TRUE(Connection->TranStart());
    ASSERT_TRUE(Connection->TranCommit());
  }
};

// Outside TranStart the statements run in a transaction nothing commits but TranStart and
// Close: a statement whose session ends has committed nothing and runs once more, unless the
// script committed on the way.
TEST_P(FBLostStatementTest, RunsAgainOnlyWhatDidNothing) {
  const TFBLostStatementCase& c = GetParam();
  const std::string id = Value("select current_connection from rdb$database").AsString();
  auto b = Second();
  ASSERT_TRUE(b->TranStart());
  ExecSQL(*b, "update T set NAME = 'by B' where ID = 1;");
  // While A's update waits for the row, the server ends A's session; then B lets the row go.
  std::thread administrator([&] {
    auto admin = Second();
    for (int i = 0; i < 1000; ++i) {
      admin->TranStart();
      const int waiting = SelectValue(*admin,
                                      "select count(*) from mon$statements "
                                      "where mon$attachment_id = " +
                                          id +
                                          " and mon$state = 1 "
                                          "and mon$sql_text starting with 'update'")
                              .AsInteger();
      admin->TranCommit();
      if (waiting > 0) break;
      usleep(10000);
    }
    admin->TranStart();
    ExecSQL(*admin, "delete from mon$attachments where mon$attachment_id = " + id);
    admin->TranCommit();
    b->TranRollback(nullptr);
  });
  try {
    Exec(c.Script);
    EXPECT_FALSE(c.Unknown) << "succeeded";
  } catch (const EqelDALOutcomeUnknown& e) {
    EXPECT_TRUE(c.Unknown) << e.Message();
    EXPECT_EQ(e.Message(), EqelDALOutcomeUnknown::kText);
    EXPECT_NE(dynamic_cast<const EIBError*>(e.InnerException()), nullptr);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  administrator.join();
  // The connection goes on in a new session; what it did is committed now.
  EXPECT_NE(Value("select current_connection from rdb$database").AsString(), id);
  ASSERT_TRUE(Connection->TranStart());
  ASSERT_TRUE(Connection->TranCommit());
  auto reader = Second();
  EXPECT_EQ(SelectValue(*reader, "select count(*) from W").AsInteger(), c.Rows);
  EXPECT_EQ(SelectValue(*reader, "select NAME from T where ID = 1").AsString(), c.NameAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FBLostStatementTest,
    testing::Values(TFBLostStatementCase{"NothingCommitted",
                                         "insert into W values (1);\n"
                                         "update T set NAME = 'by A' where ID = 1;",
                                         false, 1, "by A"},
                    TFBLostStatementCase{"CommitInTheScript",
                                         "insert into W values (1);\n"
                                         "commit;\n"
                                         "update T set NAME = 'by A' where ID = 1;",
                                         true, 1, "original"},
                    TFBLostStatementCase{"DDLInTheScript",
                                         "insert into W values (1);\n"
                                         "create table X (I integer);\n"
                                         "update T set NAME = 'by A' where ID = 1;",
                                         true, 1, "original"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Work done outside TranStart waits in the automatically started transaction until something
// commits it. When the session ends before that, the work is gone: the next statement reports
// the loss instead of going on as if nothing happened, and only the one after it reconnects.
TEST_F(FBSessionTest, ALostSessionWithUncommittedWorkIsReported) {
  Exec("insert into T values (2, 'uncommitted');");
  EndSessionOfA();
  EXPECT_THROW(Value("select count(*) from T"), EIBError);
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 1);
  // Selects alone leave nothing to lose: the statement after the loss goes on.
  EndSessionOfA();
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 1);
}

// A transaction begun after the loss runs on a new session and commits.
TEST_F(FBSessionTest, TranStartAfterALostSessionReconnects) {
  EndSessionOfA();
  ASSERT_TRUE(Connection->TranStart());
  Exec("update T set NAME = 'after' where ID = 1;");
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(CommittedName(), "after");
}

}  // namespace
