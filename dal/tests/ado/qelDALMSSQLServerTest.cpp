// The SQL Server back-end against a real server, named by the environment:
//   QEL_MSSQL_TEST_SERVER  the connection's parameters as "Key=Value" parts separated by ";",
//                          for example "Data Source=localhost,1433;User ID=sa" (Provider may
//                          name an ODBC driver; FreeTDS otherwise)
//   QEL_MSSQL_PASSWORD     the login's password, when the login needs one
// Without QEL_MSSQL_TEST_SERVER every test here is skipped. Each test works in a database of
// its own, which it creates and drops.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dal/tests/ado/qelDALADOTestSupport.h"
#include "platform/ado/ADOQuery.h"
#include "platform/rtl/StringList.h"

namespace {

const char* TestServer() {
  const char* server = std::getenv("QEL_MSSQL_TEST_SERVER");
  // An empty variable counts as unset: both give null, which makes SetUp skip the test.
  return server && *server ? server : nullptr;
}

// A connection to the named server, set up, its active database "master"; with the parameter
// LockTimeout when ALockTimeout is not empty.
std::unique_ptr<TqelDALConnectionADO_MSSQL> NewServerConnection(
    const std::string& ALockTimeout = std::string()) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionADO_MSSQL>(nullptr);
  // A std::string must not be built from null, so this may run only after SetUp has found
  // TestServer() non-null.
  const std::string server = TestServer();
  // Takes one part per pass. "Data Source=localhost,1433;User ID=sa" has its ";" at 26, so the
  // second part begins at 27. That part finds no further ";", so end becomes the size, 37, and
  // begin 38 ends the loop.
  for (size_t begin = 0; begin < server.size();) {
    size_t end = server.find(';', begin);
    if (end == std::string::npos) end = server.size();
    const std::string part = server.substr(begin, end - begin);
    begin = end + 1;
    // Only the first "=" divides key from value, so a value may contain more of them. A part
    // without one, such as the empty part between two ";", is passed over.
    const size_t eq = part.find('=');
    if (eq != std::string::npos)
      connection->Parameters().SetValues(Trim(part.substr(0, eq)), Trim(part.substr(eq + 1)));
  }
  connection->Parameters().SetValues("KeepConntion", "True");
  // The value is in seconds: "1" reads back as 1000 milliseconds in ALockedRowRaisesAfterTheWait.
  // It has to be set before Setup, like the other parameters.
  if (!ALockTimeout.empty()) connection->Parameters().SetValues("LockTimeout", ALockTimeout);
  connection->Setup();
  connection->SetActiveDatabase("master");
  return connection;
}

class MSSQLServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once, so Connection stays null and the test body does not run;
    // TearDown still does.
    if (!TestServer())
      GTEST_SKIP() << "no SQL Server named: set QEL_MSSQL_TEST_SERVER to the connection's "
                      "parameters, e.g. \"Data Source=localhost,1433;User ID=sa\", and "
                      "QEL_MSSQL_PASSWORD to the login's password";
    Connection = NewServerConnection();
    // Process id and test name keep simultaneous runs on one machine apart. Only the name is made
    // here; a test that needs the database calls DatabaseCreate itself.
    Database = "qel_test_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    // Null after a skipped SetUp.
    if (!Connection) return;
    // SQL Server refuses to drop a database that a session is using, so the connection moves away
    // first. The drop also runs when the test has already dropped the database or never created
    // it, which DatabaseDrop accepts.
    Connection->SetActiveDatabase("master");
    Connection->DatabaseDrop(Database);
  }
  static void Exec(TqelDALConnection& AConnection, const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
  }
  void Exec(const std::string& ASQL) { Exec(*Connection, ASQL); }
  // Returns the first column of the first row. There is no check for an empty result, so the
  // statement must yield a row.
  static Variant Value(TqelDALConnection& AConnection, const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }
  Variant Value(const std::string& ASQL) { return Value(*Connection, ASQL); }

  std::unique_ptr<TqelDALConnectionADO_MSSQL> Connection;
  std::string Database;
};

TEST_F(MSSQLServerTest, CreatesAndDropsADatabase) {
  EXPECT_FALSE(Connection->DatabaseExists(Database));
  Connection->DatabaseDrop(Database);  // not there: nothing is sent
  Connection->DatabaseCreate(Database);
  EXPECT_TRUE(Connection->DatabaseExists(Database));
  // From here the connection is itself open on the database, and the second drop must succeed all
  // the same.
  Connection->SetActiveDatabase(Database);
  Connection->Open();
  EXPECT_EQ(Connection->ActiveDatabase(), Database);
  Connection->DatabaseDrop(Database);
  EXPECT_FALSE(Connection->DatabaseExists(Database));
}

TEST_F(MSSQLServerTest, ANameCannotEndTheLiteralOrTheIdentifier) {
  // The quote would end a string literal, the bracket a [quoted] identifier, and the dashes would
  // turn the rest of the statement into a comment.
  const std::string odd = Database + "'] --";
  Connection->DatabaseCreate(odd);
  EXPECT_TRUE(Connection->DatabaseExists(odd));
  // Cut off at its quote, the odd name would be Database, which must not have been created in its
  // place.
  EXPECT_FALSE(Connection->DatabaseExists(Database));
  // TearDown knows only the plain name, so this database has to be dropped here.
  Connection->DatabaseDrop(odd);
  EXPECT_FALSE(Connection->DatabaseExists(odd));
}

TEST_F(MSSQLServerTest, TheInsertReturnsItsOwnKeyWhereIdentityNamesTheTriggers) {
  Connection->DatabaseCreate(Database);
  Connection->SetActiveDatabase(Database);
  Exec("create table OBJ (ID int identity(1, 1) primary key, NAME nvarchar(40) not null)");
  // The log's keys start at 1000, so a key taken from the trigger's insert cannot be mistaken for
  // the 1 that OBJ hands out.
  Exec("create table OBJ_LOG (ID int identity(1000, 1) primary key, OBJ_ID int)");
  Exec(
      "create trigger OBJ_AI on OBJ after insert as insert into OBJ_LOG (OBJ_ID) select ID from "
      "inserted");
  ASSERT_TRUE(Connection->TranStart());
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  // SQL Server rejects an OUTPUT clause without INTO on a table with an enabled trigger, so the
  // key has to come back in a way that OBJ_AI permits. The non-ASCII name also tests the literal
  // from CVToString; it is read back after the commit.
  q->SetSQL(Connection->SQLInsertReturningKey(
      "insert into OBJ (NAME)\r\nvalues (" + Connection->CVToString(Variant("Ω € ü")) + ")", "ID"));
  q->Open();
  EXPECT_EQ(q->DataSet().FieldByName("ID")->AsInteger(), 1);
  q->Close();
  // What the statement after the insert reports is the trigger's row.
  EXPECT_EQ(Connection->RetrieveIdentityValueAfterInsert("").AsInteger(), 1000);
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(Value("select NAME from OBJ where ID = 1").AsString(), "Ω € ü");
}

TEST_F(MSSQLServerTest, RolledBackWorkIsGone) {
  Connection->DatabaseCreate(Database);
  Connection->SetActiveDatabase(Database);
  // With keeping switched off, the insert must still run in the session where TranStart began the
  // transaction. In another session it would be committed by itself and the count below would be
  // 1.
  Connection->SetKeepConnection(false);
  Exec("create table T (ID int)");
  ASSERT_TRUE(Connection->TranStart());
  Exec("insert into T values (1)");
  EXPECT_TRUE(Connection->TranRollback(nullptr));
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 0);
  EXPECT_FALSE(Connection->RetrieveTempTableExists("#qel_none"));
  TStringList tables;
  Connection->RetrieveTableList(tables);
  // Text ends each entry with a line break, so this also proves that T is the only table listed.
  EXPECT_EQ(tables.Text(), "T\n");
}

// B waits at most LockTimeout for the row A's open transaction holds; nothing of B's is written.
TEST_F(MSSQLServerTest, ALockedRowRaisesAfterTheWait) {
  Connection->DatabaseCreate(Database);
  Connection->SetActiveDatabase(Database);
  Exec("create table T (ID int primary key, NAME nvarchar(20))");
  Exec("insert into T values (1, N'original')");
  // Both connections are used from one thread, and A commits only after B's update has returned.
  // Without a limit on the wait, B would block forever.
  auto b = NewServerConnection("1");
  // NewServerConnection leaves the connection on master, where T does not exist.
  b->SetActiveDatabase(Database);
  EXPECT_EQ(Value(*b, "select @@LOCK_TIMEOUT").AsInteger(), 1000);

  ASSERT_TRUE(Connection->TranStart());
  Exec("update T set NAME = N'by A' where ID = 1");
  ASSERT_TRUE(b->TranStart());
  try {
    Exec(*b, "update T set NAME = N'by B' where ID = 1");
    FAIL() << "B's update did not fail";
  } catch (const EqelDALLockConflict& e) {
    // The lock conflict wraps the ADO error, whose native number 1222 is SQL Server's "lock
    // request time out period exceeded".
    const auto* inner = dynamic_cast<const EADOError*>(e.InnerException());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->NativeError(), 1222);
    // The conflict is handed to the rollback as its cause; std::current_exception() yields it only
    // while this handler is running.
    EXPECT_TRUE(b->TranRollback(std::current_exception()));
  }
  EXPECT_EQ(b->TranStartCount(), 0);
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(Value("select NAME from T where ID = 1").AsString(), "by A");
  // B's session must be gone before TearDown drops the database it uses.
  b.reset();
}

}  // namespace
