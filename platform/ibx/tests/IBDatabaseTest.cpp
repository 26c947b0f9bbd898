/*
 * Exercises TIBDatabase and TIBTransaction against real database files in temporary folders:
 * creating, attaching and dropping, the texts and codes of errors, and the life of a transaction.
 * Tests of stored data change it through a script or a query and read it back with SelectValue,
 * which runs in the database's default transaction and so starts one where none is active. For a
 * database held by another process, THoldingProcess runs a helper program and ends it by closing
 * its input.
 */
#include "platform/ibx/IBDatabase.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/ibx/IBQuery.h"
#include "platform/ibx/tests/IBTestSupport.h"
#include "platform/rtl/OS.h"

namespace {

// The first value of a one-row select.
Variant SelectValue(TIBDatabase& ADatabase, const std::string& ASQL) {
  TIBQuery q;
  q.SetDatabase(&ADatabase);
  q.SetSQL(ASQL);
  q.Open();
  return q.Fields()[0]->AsVariant();
}

TEST(IBDatabase, CreatesWithTheGivenClausesAndStaysAttached) {
  TIBTestDatabase db;
  EXPECT_TRUE(db.Database->Connected());
  EXPECT_TRUE(FileExists(db.Folder.File("test.fdb")));
  EXPECT_EQ(SelectValue(*db.Database, "select mon$page_size from mon$database").AsInteger(), 4096);
  EXPECT_EQ(
      Trim(SelectValue(*db.Database, "select rdb$character_set_name from rdb$database").AsString()),
      "UTF8");
  // The connection's own character set is UTF8 too.
  EXPECT_EQ(Trim(SelectValue(*db.Database,
                             "select c.rdb$character_set_name from mon$attachments a "
                             "join rdb$character_sets c "
                             "on c.rdb$character_set_id = a.mon$character_set_id "
                             "where a.mon$attachment_id = current_connection")
                     .AsString()),
            "UTF8");
}

TEST(IBDatabase, ClosesOpensAndDrops) {
  TIBTestDatabase db;
  db.Database->Close();
  EXPECT_FALSE(db.Database->Connected());
  db.Database->Close();  // nothing happens
  db.Database->Open();
  EXPECT_TRUE(db.Database->Connected());
  db.Database->DropDatabase();
  EXPECT_FALSE(db.Database->Connected());
  EXPECT_FALSE(FileExists(db.Folder.File("test.fdb")));
}

// An unknown clause is named; a quoted text that is no clause's value is not shown: it may be
// a password whose keyword was misspelt.
TEST(IBDatabase, RefusesAnUnknownCreateClause) {
  TTempFolder folder;
  // user is a known clause, so reading goes past it and its value and fails at the next word: at
  // length in the first case, and in the last at a quoted text where a keyword should stand.
  const std::pair<const char*, const char*> cases[] = {
      {"user 'SYSDBA' length 20", "CREATE DATABASE: die Klausel length wird nicht unterstützt"},
      {"user 'SYSDBA' passwort 'Geheim-4711'",
       "CREATE DATABASE: die Klausel passwort wird nicht unterstützt"},
      {"user 'SYSDBA' 'Geheim-4711'",
       "CREATE DATABASE: eine Zeichenkette steht an Stelle einer Klausel"},
  };
  for (const auto& [clauses, message] : cases) {
    TIBDatabase db;
    db.SetDatabaseName(folder.File("x.fdb"));
    db.Params().Add(clauses);
    try {
      db.CreateDatabase();
      ADD_FAILURE() << "no exception for " << clauses;
    } catch (const EIBError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    // The refusal must come before a file is created.
    EXPECT_FALSE(FileExists(folder.File("x.fdb")));
  }
}

TEST(IBDatabase, ReportsTheStatusVectorOfAFailedAttach) {
  TTempFolder folder;
  TIBDatabase db;
  db.SetDatabaseName(folder.File("missing.fdb"));
  db.Params().Add("user_name=SYSDBA");
  try {
    db.Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    // The first entry of the status vector opens the message; each further one follows on a line
    // of its own after a hyphen.
    EXPECT_EQ(e.Message(), "I/O error during \"open\" operation for file \"" +
                               folder.File("missing.fdb") +
                               "\"\n-Error while trying to open file\n-No such file or directory");
    EXPECT_EQ(e.IBErrorCode(), 335544344);  // isc_io_error
  }
  EXPECT_FALSE(db.Connected());
}

// The helper program holding a database attached in a process of its own until it goes away.
class THoldingProcess {
 public:
  explicit THoldingProcess(const std::string& ADatabase) {
    int input[2], output[2];
    // With close-on-exec set, the helper gets only the two ends copied below. If it also inherited
    // input[1], closing that end here would never give it an end of input.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::string program = QEL_IB_HOLD_DATABASE, database = ADatabase;
    char* argv[] = {program.data(), database.data(), nullptr};
    // A failed start leaves FPid unspecified, so it is set to -1, which makes the destructor skip
    // waitpid.
    if (posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv, environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // Once this copy is closed, the read loop below also ends when the helper ends without writing
    // a line.
    close(output[1]);
    FInput = input[1];
    // The helper writes its line once attached, or ends without it.
    char c;
    while (read(output[0], &c, 1) == 1 && c != '\n') FLine += c;
    close(output[0]);
  }
  ~THoldingProcess() {
    // The input is closed before the wait: its end is what lets the helper finish, and waiting
    // first would block for good.
    if (FInput >= 0) close(FInput);
    int status = 0;
    if (FPid > 0) waitpid(FPid, &status, 0);
  }
  bool Attached() const { return FLine == "attached"; }

 private:
  pid_t FPid = -1;
  int FInput = -1;
  std::string FLine;
};

// The embedded engine of another program holds the database: the message says so in German and
// names the database, and the engine's own text follows.
TEST(IBDatabase, ADatabaseInUseByAnotherProgramIsNamed) {
  TIBTestDatabase db;
  // The test's own attachment has to go first, or the helper could not attach the file.
  db.Database->Close();
  const std::string file = db.Folder.File("test.fdb");
  // Declared after db, so the helper is gone before the test database is destroyed.
  THoldingProcess other(file);
  ASSERT_TRUE(other.Attached()) << "the helper program could not attach " << file;
  try {
    db.Database->Open();
    FAIL() << "attached a database another program holds";
  } catch (const EIBError& e) {
    EXPECT_TRUE(e.Message().starts_with("Die Datenbank " + file +
                                        " wird von einem anderen Programm benutzt"))
        << e.Message();
    EXPECT_NE(e.Message().find("\n-Database already opened with engine instance"),
              std::string::npos)
        << e.Message();
    EXPECT_EQ(e.IBErrorCode(), 335545107);  // isc_already_opened
  }
  EXPECT_FALSE(db.Database->Connected());
}

TEST(IBDatabase, ChecksItsSettings) {
  TIBDatabase db;
  for (int dialect : {0, 4, -1}) EXPECT_THROW(db.SetSQLDialect(dialect), EIBError) << dialect;
  for (int dialect : {2, 1}) {
    db.SetSQLDialect(dialect);
    EXPECT_EQ(db.SQLDialect(), dialect);
  }
  db.Params().Add("lc_ctype=WIN1252");
  // No database is expected at this path, so an attempt to attach would give an I/O error; the
  // message about the character set shows that its check comes first.
  db.SetDatabaseName("/nowhere/x.fdb");
  try {
    db.Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "Verbindungen verwenden immer den Zeichensatz UTF8, nicht WIN1252");
  }
}

TEST(IBDatabase, RefusesANewNameWhileConnected) {
  TIBTestDatabase db;
  EXPECT_THROW(db.Database->SetDatabaseName("/tmp/other.fdb"), EIBError);
  EXPECT_EQ(db.Database->DatabaseName(), db.Folder.File("test.fdb"));
}

TEST(IBTransaction, StartsCommitsAndRollsBack) {
  TIBTestDatabase db;
  db.Exec("create table T (N integer);");
  TIBTransaction& t = *db.Transaction;
  EXPECT_FALSE(t.InTransaction());
  t.StartTransaction();
  EXPECT_TRUE(t.Active());
  EXPECT_THROW(t.StartTransaction(), EIBError);
  // Exec ends the transaction started above, so the next StartTransaction does not raise.
  db.Exec("insert into T values (1);");  // commits
  t.StartTransaction();
  TIBQuery q;
  q.SetDatabase(db.Database.get());
  q.SetSQL("insert into T values (2)");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);
  t.Rollback();
  EXPECT_FALSE(t.InTransaction());
  EXPECT_THROW(t.Commit(), EIBError);
  // Row 1 was committed by Exec and row 2 rolled back, so one row is left.
  EXPECT_EQ(SelectValue(*db.Database, "select count(*) from T").AsInteger(), 1);
  EXPECT_TRUE(t.InTransaction());  // the select started it
}

TEST(IBTransaction, ReadCommittedSeesWhatOthersCommitted) {
  TIBTestDatabase db;
  db.Exec("create table T (N integer);");
  db.Transaction->StartTransaction();
  EXPECT_EQ(SelectValue(*db.Database, "select count(*) from T").AsInteger(), 0);

  // A second attachment within this process, so the embedded engine that holds the file serves
  // both.
  TIBDatabase other;
  TIBTransaction otherTransaction;
  other.SetDefaultTransaction(&otherTransaction);
  other.SetDatabaseName(db.Database->DatabaseName());
  other.Params().Add("user_name=SYSDBA");
  other.Open();
  TIBQuery insert;
  insert.SetDatabase(&other);
  insert.SetSQL("insert into T values (7)");
  insert.ExecSQL();
  otherTransaction.Commit();

  // The first transaction is still running, so the count going from 0 to 1 comes from read
  // committed and not from a new start.
  EXPECT_TRUE(db.Transaction->InTransaction());
  EXPECT_EQ(SelectValue(*db.Database, "select count(*) from T").AsInteger(), 1);
}

TEST(IBTransaction, CloseCommitsAnActiveTransaction) {
  TIBTestDatabase db;
  db.Exec("create table T (N integer);");
  TIBQuery q;
  q.SetDatabase(db.Database.get());
  q.SetSQL("insert into T values (1)");
  q.ExecSQL();
  EXPECT_TRUE(db.Transaction->InTransaction());
  db.Database->Close();
  EXPECT_FALSE(db.Transaction->InTransaction());
  // Read through a new attachment, the row shows that Close committed it rather than rolling it
  // back.
  db.Database->Open();
  EXPECT_EQ(SelectValue(*db.Database, "select count(*) from T").AsInteger(), 1);
}

TEST(IBTransaction, ReadsALockTimeoutLine) {
  TIBTestDatabase db;
  TIBTransaction& t = *db.Transaction;
  for (const char* bad :
       {"lock_timeout", "lock_timeout=", "lock_timeout=x", "lock_timeoutx=1", "lock_timeout=-1"}) {
    t.Params().Clear();
    // A lock timeout belongs to a waiting transaction, so with wait given the bad line is the only
    // reason left to raise.
    t.Params().Add("wait");
    t.Params().Add(bad);
    EXPECT_THROW(t.StartTransaction(), EIBError) << bad;
    EXPECT_FALSE(t.InTransaction()) << bad;
  }
  t.Params().Clear();
  // Upper case and blanks around the name and value are accepted: the last line is read as a
  // timeout of 3.
  for (const char* line : {"read_committed", "rec_version", "wait", " Lock_Timeout = 3 "})
    t.Params().Add(line);
  t.StartTransaction();
  EXPECT_TRUE(t.InTransaction());
  t.Rollback();
}

// Changed tells whether the transaction holds work a lost attachment would take with it.
TEST(IBTransaction, KnowsWhetherItChangedData) {
  TIBTestDatabase db;
  db.Exec("create table T (N integer);");
  TIBTransaction& t = *db.Transaction;
  t.StartTransaction();
  EXPECT_FALSE(t.Changed());
  EXPECT_EQ(SelectValue(*db.Database, "select count(*) from T").AsInteger(), 0);
  EXPECT_FALSE(t.Changed());
  TIBQuery q;
  q.SetDatabase(db.Database.get());
  q.SetSQL("insert into T values (1)");
  q.ExecSQL();
  EXPECT_TRUE(t.Changed());
  // Retaining keeps the transaction active but its work is now stored, so Changed starts over at
  // false until the next insert.
  t.CommitRetaining();
  EXPECT_FALSE(t.Changed());
  q.ExecSQL();
  EXPECT_TRUE(t.Changed());
  t.Commit();
  t.StartTransaction();
  EXPECT_FALSE(t.Changed());
  t.Rollback();
}

}  // namespace
