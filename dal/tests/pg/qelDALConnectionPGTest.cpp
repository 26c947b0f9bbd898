// The PostgreSQL connection on a private server: registration, parameters, transactions with
// the nesting counter, a lost session, keys, catalogue and database services.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dal/tests/pg/qelDALPGTestServer.h"
#include "platform/pq/PQError.h"
#include "platform/rtl/StringList.h"

namespace {

TEST(PGRegistration, PostgreSQLCreatesThePGConnection) {
  std::unique_ptr<TqelDALConnection> c =
      TqelDALConnectionFactory::CreateInstance(nullptr, "PostgreSQL");
  // The factory returns the base type, so the cast checks which class the name is registered for;
  // it also fails if nothing was created.
  EXPECT_NE(dynamic_cast<TqelDALConnectionPG*>(c.get()), nullptr);
  EXPECT_EQ(c->DAOClass()->ClassName(), "TqelDALQueryPG");
}

TEST(PGParameters, PasswordInTheSectionIsRefusedWithoutShowingIt) {
  // No server is needed, because the refusal already comes from Setup, before any connect.
  auto connection = TqelDALConnection::Create<TqelDALConnectionPG>(nullptr);
  connection->Parameters().SetValues("Database", "x");
  connection->Parameters().SetValues("Password", "geheim-4711");
  try {
    connection->Setup();
    FAIL() << "no error";
  } catch (const EqelDALConnection& e) {
    EXPECT_EQ(e.Message().find("geheim-4711"), std::string::npos);
    // The message should still help: it names the variable in which the password belongs.
    EXPECT_NE(e.Message().find("PGPASSWORD"), std::string::npos) << e.Message();
  }
}

TEST(PGParameters, UnreachableServerRaisesConnectError) {
  std::string reason;
  std::string folder = PGTestServerFolder(reason);
  if (folder.empty()) GTEST_SKIP() << reason;
  // The folder does not exist below the server's own, so no server can be listening there.
  auto connection = NewPGConnection(folder + "/nosuchfolder", "postgres");
  try {
    connection->Open();
    FAIL() << "no error";
  } catch (const EPQError& e) {
    // 08001 is the standard SQLSTATE for a client that could not establish its connection.
    EXPECT_EQ(e.SQLState(), "08001");
  }
  EXPECT_FALSE(connection->PQConnection().Connected());
}

// libpq takes the password from PGPASSWORD; no message of a failed connect may show it.
TEST(PGParameters, RefusedConnectDoesNotShowThePassword) {
  std::string reason;
  std::string folder = PGTestServerFolder(reason);
  if (folder.empty()) GTEST_SKIP() << reason;
  const char* old = std::getenv("PGPASSWORD");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards old only tells
  // whether the variable was set at all.
  const std::string saved = old ? old : "";
  // libpq reads the variable when it connects, so it must be in place before Open.
  setenv("PGPASSWORD", "geheim-4711", 1);
  auto connection = NewPGConnection(folder, "nosuchdatabase");
  try {
    connection->Open();
    // FAIL would return from the test here and leave the changed PGPASSWORD to the tests that
    // follow; ADD_FAILURE goes on to the restore below.
    ADD_FAILURE() << "no error";
  } catch (const EPQError& e) {
    EXPECT_NE(e.Message().find("nosuchdatabase"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find("geheim-4711"), std::string::npos) << e.Message();
  }
  // An unset variable is not the same as an empty one, so it is removed again instead of being set
  // to "".
  if (old)
    setenv("PGPASSWORD", saved.c_str(), 1);
  else
    unsetenv("PGPASSWORD");
}

class PGConnection : public PGConnectionTest {
 protected:
  // Takes the connection as a parameter so that a test can count from a second session, which sees
  // only committed rows. The table t must exist.
  int Count(TqelDALConnection& AConnection) {
    return Value(AConnection, "select count(*) from t").AsInteger();
  }
};

TEST_F(PGConnection, NestedTransactionsCommitAtTheOutermostLevel) {
  Exec("create table t (v int)");
  auto other = SecondConnection();
  EXPECT_TRUE(Connection->TranStart());
  // TranStart returns true only for the call that really begins a transaction; a nested call
  // raises the counter and returns false.
  EXPECT_FALSE(Connection->TranStart());
  EXPECT_EQ(Connection->TranStartCount(), 2);
  Exec("insert into t values (1)");
  // Takes the counter from 2 to 1 and commits nothing, which the other session confirms by still
  // counting 0.
  EXPECT_FALSE(Connection->TranCommit());
  EXPECT_EQ(Count(*other), 0);  // still inside the outer level
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(Connection->TranStartCount(), 0);
  EXPECT_EQ(Count(*other), 1);
  EXPECT_FALSE(Connection->TranCommit());  // nothing open
}

TEST_F(PGConnection, RollbackUndoesTheWork) {
  Exec("create table t (v int)");
  Connection->TranStart();
  Exec("insert into t values (1)");
  EXPECT_TRUE(Connection->TranRollback(nullptr));
  EXPECT_EQ(Connection->TranStartCount(), 0);
  EXPECT_EQ(Count(*Connection), 0);
}

// The server answers COMMIT of a transaction with a failed statement by rolling back, without
// an error; the commit must not be reported as done.
TEST_F(PGConnection, CommitAfterAFailedStatementRaises) {
  Exec("create table t (v int primary key)");
  Connection->TranStart();
  Exec("insert into t values (1)");
  // The duplicate key puts the whole transaction into the failed state, so the first insert is
  // lost as well.
  EXPECT_THROW(Exec("insert into t values (1)"), EPQError);
  try {
    Connection->TranCommit();
    FAIL() << "no error";
  } catch (const EPQError& e) {
    // 25P02 is PostgreSQL's "in failed SQL transaction".
    EXPECT_EQ(e.SQLState(), "25P02");
  }
  // A commit that raises leaves the level open, so the caller still has to call TranRollback to
  // bring the counter back to 0.
  EXPECT_EQ(Connection->TranStartCount(), 1);
  Connection->TranRollback(nullptr);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  EXPECT_EQ(Count(*Connection), 0);
}

TEST_F(PGConnection, LostSessionMidTransactionRaisesAndReconnects) {
  Exec("create table t (v int)");
  // Opened beforehand because a different session has to end this one, and it later counts what
  // was really committed.
  auto other = SecondConnection();
  Connection->TranStart();
  Exec("insert into t values (1)");
  const int pid = Value("select pg_backend_pid()").AsInteger();
  EXPECT_TRUE(
      Value(*other, "select pg_terminate_backend(" + std::to_string(pid) + ")").AsBoolean());
  try {
    Exec("insert into t values (2)");
    FAIL() << "no error";
  } catch (const EPQError& e) {
    // Which state arrives depends on timing: 57P01 when the server's farewell message is still
    // read, 08006 when only the broken connection is noticed.
    EXPECT_TRUE(e.SQLState() == "57P01" || e.SQLState() == "08006") << e.SQLState();
    EXPECT_NE(e.Message().find("verloren"), std::string::npos) << e.Message();
  }
  // The commit must not report the lost work as committed.
  EXPECT_THROW(Connection->TranCommit(), EPQError);
  EXPECT_EQ(Connection->TranStartCount(), 1);
  // The server has already discarded the work along with the session; the rollback must
  // nevertheless succeed and clear the counter.
  EXPECT_TRUE(Connection->TranRollback(nullptr));
  EXPECT_EQ(Connection->TranStartCount(), 0);
  Connection->Open();
  // Neither insert survived: the first was uncommitted when the session ended, the second never
  // ran.
  EXPECT_EQ(Count(*Connection), 0);
  // A transaction in the new session works as before.
  Connection->TranStart();
  Exec("insert into t values (3)");
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(Count(*other), 1);
}

// The session ends while a result streams: reading on raises a clear error, and the next Open
// connects again.
TEST_F(PGConnection, LostSessionWhileReadingRaisesAndReconnects) {
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  // Two million rows of over 100 bytes are far more than the buffers between server and client
  // hold, so the server is still sending when its session is ended.
  q->SetSQL("select g, repeat('x', 100) from generate_series(1, 2000000) g");
  q->Open();
  // The streaming session is busy with its result, so a second one looks up its process id by the
  // beginning of the statement. The database filter keeps out sessions of other tests' databases.
  const int pid = Value(*SecondConnection(),
                        "select pid from pg_stat_activity where query like "
                        "'select g, repeat%' and pid <> pg_backend_pid() "
                        "and datname = current_database()")
                      .AsInteger();
  EXPECT_TRUE(Value(*SecondConnection(), "select pg_terminate_backend(" + std::to_string(pid) + ")")
                  .AsBoolean());
  TDataSet& ds = q->DataSet();
  // Rows already received may still be delivered before the error, so the loop reads until it is
  // raised. Reaching Eof would mean a truncated result passed for a complete one.
  try {
    while (!ds.Eof()) ds.Next();
    FAIL() << "no error after " << ds.RecordCount() << " rows";
  } catch (const EPQError& e) {
    EXPECT_NE(e.Message().find("verloren"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(Connection->PQConnection().Connected());
  Connection->Open();
  EXPECT_EQ(Value("select 5").AsInteger(), 5);
}

TEST_F(PGConnection, SequenceAndIdentityKeys) {
  Exec(
      "create sequence gen_x; create table t (id integer generated by default as identity "
      "primary key, name varchar(20))");
  EXPECT_EQ(Connection->RetrieveSequenceValue("gen_x").AsInteger(), 1);
  // The upper-case name must reach the same sequence, which PostgreSQL stored as gen_x; hence 2
  // and not an error.
  EXPECT_EQ(Connection->RetrieveSequenceValue("GEN_X").AsInteger(), 2);
  Exec("insert into t (name) values ('a'); insert into t (name) values ('b')");
  EXPECT_EQ(Connection->RetrieveIdentityValueAfterInsert("t").AsInteger(), 2);
  // Another session's inserts do not change this session's value.
  auto other = SecondConnection();
  Exec(*other, "insert into t (name) values ('c')");
  EXPECT_EQ(Connection->RetrieveIdentityValueAfterInsert("t").AsInteger(), 2);
  // insert ... returning, opened as a query, yields the new key.
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL(Connection->SQLInsertReturningKey("insert into t (name) values ('d')", "ID"));
  q->Open();
  // The key is 4 because the other session's insert used up 3.
  EXPECT_EQ(q->DataSet().FieldByName("ID")->AsInteger(), 4);
  // q has not been closed, so this statement must run on the same connection beside its open
  // result.
  EXPECT_EQ(Value("select name from t where id = 4").AsString(), "d");
}

TEST_F(PGConnection, TempTableExistsOnlyInItsSession) {
  // PostgreSQL folds the unquoted name to tmp_work, so both spellings below mean the same table.
  Exec("create temp table Tmp_Work (v int); create table plain (v int)");
  EXPECT_TRUE(Connection->RetrieveTempTableExists("Tmp_Work"));
  EXPECT_TRUE(Connection->RetrieveTempTableExists("tmp_work"));
  EXPECT_FALSE(Connection->RetrieveTempTableExists("plain"));
  // Put into a literal without doubling its quotes, this name would make the condition true for
  // every row.
  EXPECT_FALSE(Connection->RetrieveTempTableExists("x' or '1'='1"));
  EXPECT_FALSE(SecondConnection()->RetrieveTempTableExists("Tmp_Work"));
}

TEST_F(PGConnection, TableListHoldsUserTablesOnly) {
  Exec(
      "create table b_table (v int); create table a_table (v int); create view v_view as "
      "select 1 as v; create temp table t_temp (v int); create schema other; "
      "create table other.c_table (v int)");
  TStringList names;
  Connection->RetrieveTableList(names);
  // An assertion that stops the test, since the lines below index the list. The view and the
  // temporary table are left out, while c_table counts although it lies in another schema.
  ASSERT_EQ(names.Count(), 3) << names.Text();
  // The tables were created in the order b, a, so this checks that the list is sorted.
  EXPECT_EQ(names.Strings(0), "a_table");
  EXPECT_EQ(names.Strings(1), "b_table");
  EXPECT_EQ(names.Strings(2), "c_table");
}

TEST_F(PGConnection, DatabaseCreateExistsDrop) {
  // The double quote would end a quoted identifier and the single quote a string literal, so both
  // ways of quoting the name are tested.
  const std::string name = DatabaseName + "_x\"y'z";
  // DatabaseCreate moves its connection to the new database, so a separate one is used and the
  // fixture's Connection stays where it is.
  auto creator = NewPGConnection(Folder, DatabaseName);
  EXPECT_FALSE(creator->DatabaseExists(name));
  creator->DatabaseCreate(name);
  EXPECT_TRUE(Connection->DatabaseExists(name));
  // The creating connection continues on the new database, as on Firebird.
  EXPECT_EQ(creator->ActiveDatabase(), name);
  EXPECT_EQ(Value(*creator, "select current_database()").AsString(), name);
  EXPECT_EQ(Value("select pg_encoding_to_char(encoding) from pg_database where datname = " +
                  Connection->CVToString(Variant(name)))
                .AsString(),
            "UTF8");
  creator->DatabaseDrop(name);  // closes its own session on it first
  // Asked through the fixture's connection, which was never on the dropped database.
  EXPECT_FALSE(Connection->DatabaseExists(name));
  EXPECT_NO_THROW(Connection->DatabaseDrop(name));  // gone already: nothing
}

TEST_F(PGConnection, SessionHasStandardConformingStrings) {
  // When this is off, a backslash in an ordinary literal starts an escape, and doubling the quotes
  // would no longer be enough to quote a text.
  EXPECT_EQ(Value("show standard_conforming_strings").AsString(), "on");
  EXPECT_EQ(Value("show client_encoding").AsString(), "UTF8");
}

}  // namespace
