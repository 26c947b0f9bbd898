/*
 * Tests the Firebird connection from its configuration up to logins over the network. The first
 * cases build connections from parameters, and nearly all of them stop short of a working
 * attachment. The later ones run on the database of the shared fixture, where Exec changes data
 * and Value reads one result back through the same Connection. Settings such as the active
 * database can change only while the connection is detached, so those tests call Close first and
 * Open again to prove the result. With FBTestServer active the fixture's cases go through a
 * server, and a few cases skip themselves without it.
 */
#include "dal/qelDALConnectionFB.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "dal/qelDALConnectionManager.h"
#include "dal/qelDALQueryFB.h"
#include "dal/tests/qelDALFBTestFixture.h"
#include "dal/tests/qelDALTestConnectionSupport.h"
#include "platform/db/ClientDataSet.h"
#include "platform/ibx/IBQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// --- set-up -----------------------------------------------------------------------------------

TEST(FBConnectionSetup, RegistersUnderItsTypeId) {
  // The type id is looked up without regard to case: both spellings must yield the same class.
  EXPECT_EQ(TqelDALConnectionFactory::RetriveConnectionClass("Firebird-IB"),
            TqelDALConnectionFB_IB::StaticClassInfo());
  EXPECT_EQ(TqelDALConnectionFactory::RetriveConnectionClass("firebird-ib"),
            TqelDALConnectionFB_IB::StaticClassInfo());
  qelDALRegisterFirebirdIB();  // a second call adds nothing
  // The test sets no parameters, so what follows must be answerable before a database is named.
  auto connection = TqelDALConnectionFactory::CreateInstance(nullptr, "Firebird-IB");
  EXPECT_EQ(connection->ClassName(), "TqelDALConnectionFB_IB");
  EXPECT_EQ(connection->DAOClass(), TqelDALQueryFB_IB::StaticClassInfo());
  EXPECT_TRUE(connection->IsSupportedSequence());
  EXPECT_TRUE(connection->IsSupportedIentityAfterInsert());
  EXPECT_FALSE(connection->IsSupportedTempTable());
  // Stays false as long as neither KeepConnection nor an open transaction asks for the connection;
  // KeepConnectionNeverDetaches shows the second case.
  EXPECT_FALSE(connection->ActualKeepConnection());
}

// A relative name is resolved against the working directory at the time the connection is set up,
// and "Data/.." is folded away although the test creates no folder Data. All three places that
// hold the name must then show the full path, so a later change of directory cannot redirect the
// connection.
TEST(FBConnectionSetup, MakesARelativeDatabaseAFullPath) {
  TqelTestFolder folder;
  std::filesystem::path old = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is switched for the one call and put
  // back before the first expectation.
  std::filesystem::current_path(folder.Path());
  auto connection = NewFBConnection("Data/../qel.fdb");
  std::filesystem::current_path(old);
  // The system reports the working directory with symbolic links resolved, so the expected path
  // has to be resolved too, or a linked temp folder would make the comparison fail.
  std::string expected = std::filesystem::weakly_canonical(folder.Path()).string() + "/qel.fdb";
  EXPECT_EQ(connection->InitialDatabase(), expected);
  EXPECT_EQ(connection->Parameters().Values("Database"), expected);
  EXPECT_EQ(connection->ActiveDatabase(), expected);
  EXPECT_EQ(connection->UserName(), "SYSDBA");
  EXPECT_EQ(connection->IBDatabase().SQLDialect(), 3);
  EXPECT_EQ(connection->IBDatabase().Params().Values("User_Name"), "SYSDBA");
  // -1 means that there is no entry of that name at all, which differs from an entry with an empty
  // value.
  EXPECT_EQ(connection->IBDatabase().Params().IndexOfName("Password"), -1);
}

// The part before the colon names a host. The path behind it belongs to that machine, so resolving
// it against local folders would point to the wrong file.
TEST(FBConnectionSetup, LeavesAServersDatabaseNameAlone) {
  auto connection = NewFBConnection("dbhost:/srv/data/qel.fdb");
  EXPECT_EQ(connection->InitialDatabase(), "dbhost:/srv/data/qel.fdb");
}

// An empty text, a word and a fraction all fail the conversion to an integer. Setup raises before
// anything is attached, so the database file need not exist.
TEST(FBConnectionSetup, NeedsANumericDialect) {
  for (const char* dialect : {"", "drei", "2.5"}) {
    auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
    connection->Parameters().SetValues("Database", "/tmp/x.fdb");
    connection->Parameters().SetValues("SQLDialect", dialect);
    EXPECT_THROW(connection->Setup(), EConvertError) << dialect;
  }
}

// Every client dialect the engine knows is taken, dialect 2 too; a number it does not know is
// refused by the database component.
TEST(FBConnectionSetup, RefusesADialectTheEngineDoesNotKnow) {
  // Both are valid integers just outside 1 to 3. They pass the conversion that
  // NeedsANumericDialect tests and fail one step later, hence the other exception class.
  for (const char* dialect : {"0", "4"}) {
    auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
    connection->Parameters().SetValues("Database", "/tmp/x.fdb");
    connection->Parameters().SetValues("SQLDialect", dialect);
    EXPECT_THROW(connection->Setup(), EIBError) << dialect;
  }
}

// The same conversion error as in NeedsANumericDialect, now seen through the manager: it arrives
// as the manager's own exception, which quotes the class and text of the cause. The name in the
// message is the one the caller passed, "main", not the section's "Main".
TEST(FBConnectionSetup, ManagerReportsANonNumericDialect) {
  TqelTestFolder folder;
  SaveStringToFile(folder.File("AppConfig.ini"),
                   "[Main]\r\nConnectionType=Firebird-IB\r\nDatabase=x.fdb\r\n"
                   "SQLDialect=drei\r\n");
  TqelDALConnectionManager manager;
  manager.SetCfgFileName(folder.File("AppConfig.ini"));
  try {
    manager.RetriveConnection(nullptr, "main");
    FAIL() << "no exception";
  } catch (const EqelDALConnectionManager& e) {
    EXPECT_EQ(e.Message(),
              "ConnectionManager.RetriveConnection('main'): es ist eine Ausnahme der Klasse "
              "EConvertError aufgetreten. Text der Ausnahme: \"'drei' ist kein gültiger "
              "Integerwert\"");
  }
}

// For a local file the answer comes without attaching, and dropping what is not there is no error.
// The connection must still be detached after both calls.
TEST(FBConnectionSetup, DatabaseExistsAndDropOfAMissingFileDoNothing) {
  TqelTestFolder folder;
  auto connection = NewFBConnection(folder.File("missing.fdb"));
  EXPECT_FALSE(connection->DatabaseExists(folder.File("missing.fdb")));
  connection->DatabaseDrop(folder.File("missing.fdb"));
  EXPECT_FALSE(connection->IBDatabase().Connected());
}

// A server that cannot be reached says nothing about the database: that is an error, not a
// missing database that a caller would go on to create.
TEST(FBConnectionSetup, DatabaseExistsReportsAServerThatCannotBeReached) {
  // In Firebird's notation the part before the colon is host and port: port 1 on this machine,
  // where no server is expected to listen.
  auto connection = NewFBConnection("127.0.0.1/1:/tmp/qel-no-server.fdb");
  EXPECT_THROW(connection->DatabaseExists(connection->InitialDatabase()), EIBError);
  EXPECT_THROW(connection->DatabaseDrop(connection->InitialDatabase()), EIBError);
}

// The refusal has two levels. DatasetInit rejects a dataset that is no TIBQuery; DAOQueryInit,
// handed a foreign query object, fails inside DatasetInit and raises its own message with the
// first exception kept as the inner one.
TEST(FBConnectionSetup, RefusesDatasetsOfOtherClasses) {
  // No Setup is called: the class check has to come before any use of the database.
  auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  TClientDataSet ds;
  try {
    connection->DatasetInit(ds);
    FAIL() << "no exception";
  } catch (const EqelDALConnectionNotSupported& e) {
    EXPECT_EQ(e.Message(),
              "IB DatasetInit: die Methode darf nur für Datasets der Klasse TIBQuery aufgerufen "
              "werden. Übergeben wurde ein Dataset der Klasse TClientDataSet.");
    EXPECT_EQ(e.RaisingObject(), connection.get());
  }
  auto query = TqelDALQuery::Create<TqelDALTestQuery>();
  try {
    connection->DAOQueryInit(*query);
    FAIL() << "no exception";
  } catch (const EqelDALConnectionNotSupported& e) {
    EXPECT_EQ(e.Message(),
              "Firebird IB DAOQueryInit: Ein DAO der Klasse TqelDALTestQuery kann nicht "
              "verarbeitet werden");
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(e.InnerException(), nullptr);
    EXPECT_NE(std::string(e.InnerException()->what()).find("IB DatasetInit"), std::string::npos);
  }
}

// Agrees with IsSupportedTempTable being false: a caller that does not ask first gets an exception
// naming the connection class instead of a wrong "no".
TEST(FBConnectionSetup, RefusesTempTables) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  try {
    connection->RetrieveTempTableExists("T");
    FAIL() << "no exception";
  } catch (const EqelDALConnectionNotSupported& e) {
    EXPECT_EQ(e.Message(),
              "Methode RetrieveTempTableExists() wird von Connectionklasse "
              "TqelDALConnectionFB_IB nicht unterstützt");
  }
}

struct TLiteralCase {
  double Value;
  const char* Text;
};

// Numbers must read back as the same double and be as short as that allows. The exponent form
// begins at 1E15 on the large side, while 999999999999999 is still written out; on the small side
// 0.00001 is written out and 0.000001 becomes 1E-6.
TEST(FBConnectionSetup, WritesLiteralsOfTheFirebirdDialect) {
  auto c = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  const TLiteralCase floats[] = {
      {19.5, "19.5"},
      {7, "7"},
      {0.07, "0.07"},
      {-2.25, "-2.25"},
      {1.0 / 3, "0.3333333333333333"},  // 15 digits would read back as another double
      {1e15, "1E15"},
      {999999999999999, "999999999999999"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.000001, "1E-6"},
      {-1.5e-7, "-1.5E-7"},
      {0, "0"},
  };
  for (const TLiteralCase& f : floats) EXPECT_EQ(c->CVFloat(f.Value), f.Text) << f.Text;
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(c->CVFloat(19.5), "19.5");  // regional settings do not matter
  EXPECT_EQ(c->CVBoole(true), "1");
  EXPECT_EQ(c->CVBoole(false), "0");
  TDateTime dt = EncodeDate(2014, 7, 13) + EncodeTime(8, 5, 9, 0);
  EXPECT_EQ(c->CVDate(dt), "2014-07-13");
  EXPECT_EQ(c->CVDateTime(dt), "2014-07-13 08:05:09");
  EXPECT_EQ(c->CVToString(Variant::FromDateTime(dt)), "'2014-07-13 08:05:09'");
  // A value without a time part is written as a plain date, so the same call gives two forms: the
  // date-time above for 08:05:09 and only the day for midnight.
  EXPECT_EQ(c->CVToString(Variant::FromDateTime(EncodeDate(2014, 7, 13))), "'2014-07-13'");
  EXPECT_EQ(c->CVToString(Variant(true)), "1");
  EXPECT_EQ(c->CVToString(Variant("O'Brien")), "'O''Brien'");
  // Milliseconds appear only when there are some: 7 ms give ".007", while the same moment without
  // them ends at the seconds.
  EXPECT_EQ(c->CVDateTime(dt + EncodeTime(0, 0, 0, 7)), "2014-07-13 08:05:09.007");
  // Currency holds an integer count of ten-thousandths. 1234567890123456 therefore reads
  // 123456789012.3456 with all its digits, and -195000 is -19.5 with the trailing zeros dropped.
  EXPECT_EQ(c->CVToString(Variant(Currency{1234567890123456})), "123456789012.3456");
  EXPECT_EQ(c->CVToString(Variant(Currency{-195000})), "-19.5");
  // The column's type decides the form here: true is the keyword for a boolean column but 1 for a
  // smallint, and a time column takes only the time of a full date-time.
  EXPECT_EQ(c->CVToStringForColumn(Variant(true), TFieldType::ftBoolean), "true");
  EXPECT_EQ(c->CVToStringForColumn(Variant(true), TFieldType::ftSmallint), "1");
  EXPECT_EQ(c->CVToStringForColumn(Variant::FromDateTime(dt), TFieldType::ftTime), "'08:05:09'");
}

// A value that has no literal raises instead of writing NAN, INF, "0000-00-00" or a garbage
// time into a statement.
TEST(FBConnectionSetup, RefusesValuesWithoutALiteral) {
  auto c = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  // Each value goes in both directly and inside a Variant, so neither way into a statement may
  // skip the check.
  for (double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_THROW(c->CVFloat(value), EConvertError) << value;
    EXPECT_THROW(c->CVToString(Variant(value)), EConvertError) << value;
  }
  // Checks the wording only. That the call raises was shown by the loop above, so no failure is
  // needed for the case without an exception.
  try {
    c->CVFloat(std::nan(""));
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'NAN' ist kein gültiger Gleitkommawert");
  }
  // Besides the values that are not finite, these are the days next to both ends of the range,
  // 0001-01-01 and 9999-12-31, and a finite number far too large for a day count.
  const double dates[] = {
      std::nan(""), HUGE_VAL, -HUGE_VAL, EncodeDate(1, 1, 1) - 1, EncodeDate(9999, 12, 31) + 1,
      1e300};
  for (double value : dates) {
    EXPECT_THROW(c->CVDate(value), EConvertError) << value;
    EXPECT_THROW(c->CVDateTime(value), EConvertError) << value;
    EXPECT_THROW(c->CVToString(Variant::FromDateTime(value)), EConvertError) << value;
  }
  // Both ends belong to the range. The upper one is a limit on the day, not on the number:
  // 9999-12-31 with 23:59:59 passes although it is greater than the bare date, and only the next
  // midnight is refused. Years are padded to four digits.
  EXPECT_EQ(c->CVDateTime(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0)),
            "9999-12-31 23:59:59");
  EXPECT_EQ(c->CVDate(EncodeDate(1, 1, 1)), "0001-01-01");
}

// --- on a database ----------------------------------------------------------------------------

TEST_F(FBConnectionTest, CreatesAUtf8DatabaseAndWorksInIt) {
  EXPECT_TRUE(Connection->DatabaseExists(Folder.File("test.fdb")));
  EXPECT_TRUE(Connection->IBDatabase().Connected());
  EXPECT_EQ(Value("select mon$page_size from mon$database").AsInteger(), 4096);
  // Names in the system tables are fixed-length and padded with blanks, so they are trimmed before
  // the comparison.
  EXPECT_EQ(Trim(Value("select rdb$character_set_name from rdb$database").AsString()), "UTF8");
  // Run against the private server, the connection really goes over the network.
  if (FBTestServer().Active) {
    // The condition on current_connection picks this attachment's row; others may be listed in the
    // same table.
    EXPECT_EQ(Trim(Value("select mon$remote_protocol from mon$attachments "
                         "where mon$attachment_id = current_connection")
                       .AsString()),
              "TCPv4");
  }
  Exec("create table T (S varchar(20));");
  Exec("insert into T values ('Grüße, Straße');");
  EXPECT_EQ(Value("select S from T").AsString(), "Grüße, Straße");
  // Attaching again after the creation works with the same login.
  Connection->Close();
  Connection->Open();
  // Counts characters: the text has 13, but 16 bytes in UTF-8 because three letters take two bytes
  // each. A connection that used the wrong character set could still read its own text back
  // unchanged, yet would store a different length.
  EXPECT_EQ(Value("select char_length(S) from T").AsInteger(), 13);
}

// Quotes in the login cannot break out of the create clauses.
TEST(FBConnectionSetup, CreatesWithALoginThatHoldsQuotes) {
  TqelTestFolder folder;
  auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  connection->Parameters().SetValues("User_Name", "O'Brien");
  // Put into the create statement as it is, this password would end its literal at the first quote
  // and add a page_size clause. The page size of 4096 read below, instead of 8192, shows that it
  // stayed text.
  connection->Parameters().SetValues("Password", "a' page_size 8192 '");
  connection->Parameters().SetValues("Database", folder.File("quotes.fdb"));
  connection->Parameters().SetValues("SQLDialect", "3");
  connection->Setup();
  connection->DatabaseCreate(connection->InitialDatabase());
  auto query = connection->DAOQueryCreate();
  query->SetSQL("select current_user, mon$page_size from rdb$database, mon$database");
  query->Open();
  EXPECT_EQ(query->DataSet().Fields()[0]->AsString(), "O'Brien");
  EXPECT_EQ(query->DataSet().Fields()[1]->AsInteger(), 4096);
  query->Close();
  connection->Close();
}

// A create that fails leaves the connection as it was: its database and a login that opens
// it again; the password appears in no message, neither of the create nor of later opens.
struct TFailedCreateCase {
  // Also the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* Name;
  const char* File;  // below the test folder
};

// GoogleTest finds this by its name and parameter type when it prints a case; without it the
// report would show the struct's raw bytes.
void PrintTo(const TFailedCreateCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class FBFailedCreate : public FBConnectionTest,
                       public testing::WithParamInterface<TFailedCreateCase> {};

TEST_P(FBFailedCreate, RestoresTheConnectParametersAndShowsNoPassword) {
  const std::string password = "Geheim-4711";
  // Detached first, because the login is about to change. Setup then carries the new password from
  // Parameters into the database component, where a failing create could damage it.
  Connection->Close();
  Connection->Parameters().SetValues("Password", password);
  Connection->Setup();
  // Two causes of failure: the fixture's own database already exists under the first name, and the
  // second lies in a folder that does not.
  const std::string target = Folder.File(GetParam().File);
  try {
    Connection->DatabaseCreate(target);
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message().find(password), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Connection->ActiveDatabase(), Folder.File("test.fdb"));
  // The whole list is compared, so a create clause left behind shows up as well as a lost login
  // entry.
  EXPECT_EQ(Connection->IBDatabase().Params().Items(),
            (std::vector<std::string>{"User_Name=SYSDBA", "Password=" + password}));
  // Equal lists are not enough: the restored name and login must really attach again.
  Connection->Open();
  EXPECT_EQ(Value("select count(*) from rdb$database").AsInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FBFailedCreate,
                         testing::Values(TFailedCreateCase{"FileExists", "test.fdb"},
                                         TFailedCreateCase{"FolderMissing", "no/such/x.fdb"}),
                         [](const testing::TestParamInfo<TFailedCreateCase>& AInfo) {
                           return AInfo.param.Name;
                         });

// Parameters that are no name=value entry (a create clause line) are refused without showing
// them: they may hold a password.
TEST_F(FBConnectionTest, AnUnknownConnectParameterIsNamedWithoutItsValue) {
  Connection->Close();
  // The list already holds the user name as its first line, so this entry, which has no name=value
  // form, is the second: the "Zeile 2" of the first message. The misspelled name added next is the
  // third and is not reached while the second is in the way.
  Connection->IBDatabase().Params().Add(" user 'SYSDBA' password 'Geheim-4711' ");
  Connection->IBDatabase().Params().Add("passwort=Geheim-4711");
  try {
    Connection->Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "Ungültiger Verbindungsparameter in Zeile 2");
  }
  // Indexes count from zero, so this removes the second line. The next Open gets as far as the
  // unknown name and may show that name, but not the value behind it.
  Connection->IBDatabase().Params().Delete(1);
  try {
    Connection->Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "Unbekannter Verbindungsparameter passwort");
  }
}

TEST_F(FBConnectionTest, OpensWithEveryClientDialectTheEngineKnows) {
  // Detaches the fixture's connection, so that each connection of the loop works on the database
  // alone.
  Connection->Close();
  for (int dialect : {1, 2, 3}) {
    auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
    connection->Parameters().SetValues("User_Name", "SYSDBA");
    connection->Parameters().SetValues("Database", Database("test.fdb"));
    connection->Parameters().SetValues("SQLDialect", std::to_string(dialect));
    connection->Setup();
    EXPECT_EQ(connection->IBDatabase().SQLDialect(), dialect);
    connection->Open();
    auto query = connection->DAOQueryCreate();
    // Integer multiplication means the same in all three dialects, so one expected value serves
    // every round.
    query->SetSQL("select 6 * 7 from rdb$database");
    query->Open();
    EXPECT_EQ(query->DataSet().Fields()[0]->AsInteger(), 42) << dialect;
    query->Close();
    connection->Close();
  }
}

// The connection is attached to the very database it drops, so it has to end detached, and asking
// again must answer no instead of raising.
TEST_F(FBConnectionTest, DropsTheDatabase) {
  EXPECT_TRUE(Connection->DatabaseExists(Database("test.fdb")));
  Connection->DatabaseDrop(Database("test.fdb"));
  EXPECT_FALSE(Connection->DatabaseExists(Database("test.fdb")));
  EXPECT_FALSE(Connection->IBDatabase().Connected());
  // Gone from the disk, also when a server dropped it.
  EXPECT_FALSE(std::filesystem::exists(Folder.File("test.fdb")));
}

// A database that is not there, in a folder that is or is not there: it does not exist, and a
// drop leaves it and the connection alone.
TEST_F(FBConnectionTest, DatabaseExistsAndDropOfAMissingDatabaseDoNothing) {
  // Asked first about a database that is there, so that a method answering no to everything would
  // not pass.
  EXPECT_TRUE(Connection->DatabaseExists(Database("test.fdb")));
  for (const char* file : {"missing.fdb", "no/such/missing.fdb"}) {
    EXPECT_FALSE(Connection->DatabaseExists(Database(file))) << file;
    Connection->DatabaseDrop(Database(file));
    EXPECT_FALSE(Connection->DatabaseExists(Database(file))) << file;
  }
  // The questions and drops concerned other names. The attachment and the active database must
  // still be those from before, and the select shows that they work.
  EXPECT_TRUE(Connection->IBDatabase().Connected());
  EXPECT_EQ(Connection->ActiveDatabase(), Database("test.fdb"));
  EXPECT_EQ(Value("select count(*) from rdb$database").AsInteger(), 1);
}

// Whether a server's database exists is asked by attaching; a failure that says nothing about
// a missing file is reported, not taken for a missing database (which a caller would go on to
// create), and a drop leaves the file alone. (A refused login takes the same way; it is not
// tried here, as the server slows down every login after a few refused ones.)
TEST_F(FBConnectionTest, AServersFileThatIsNoDatabaseIsReported) {
  if (!FBTestServer().Active) GTEST_SKIP() << "only a server's file is checked by attaching";
  const std::string junk = "no database, just text\n";
  SaveStringToFile(Folder.File("junk.fdb"), junk);
  EXPECT_THROW(Connection->DatabaseExists(Database("junk.fdb")), EIBError);
  EXPECT_THROW(Connection->DatabaseDrop(Database("junk.fdb")), EIBError);
  // The exact text is compared, which proves that the refused drop neither deleted nor changed the
  // file.
  EXPECT_EQ(LoadFileToString(Folder.File("junk.fdb")), junk);
}

// An open transaction makes ActualKeepConnection true even with KeepConnection off, yet the
// attachment stays in both states. Only the outermost start and the outermost commit return true:
// start (true), nested start (false), commit of the nested one (false), last commit (true), and
// only then does the value fall back to false.
TEST_F(FBConnectionTest, KeepConnectionNeverDetaches) {
  Connection->SetKeepConnection(false);
  EXPECT_FALSE(Connection->ActualKeepConnection());
  EXPECT_TRUE(Connection->IBDatabase().Connected());
  EXPECT_TRUE(Connection->TranStart());
  EXPECT_TRUE(Connection->ActualKeepConnection());
  EXPECT_FALSE(Connection->TranStart());
  EXPECT_FALSE(Connection->TranCommit());
  EXPECT_TRUE(Connection->ActualKeepConnection());
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_FALSE(Connection->ActualKeepConnection());
  EXPECT_TRUE(Connection->IBDatabase().Connected());
}

TEST_F(FBConnectionTest, RollbackUndoesAndCommitKeeps) {
  Exec("create table T (N integer);");
  ASSERT_TRUE(Connection->TranStart());
  Exec("insert into T values (1);");
  EXPECT_TRUE(Connection->TranRollback(nullptr));
  // The rollback ends the transaction for good; the count below runs in a new one.
  EXPECT_FALSE(Connection->IBTransaction().InTransaction());
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 0);
  ASSERT_TRUE(Connection->TranStart());
  Exec("insert into T values (2);");
  EXPECT_TRUE(Connection->TranCommit());
  // Attaching again shows that the row was committed and not merely visible to the transaction
  // that wrote it. The count of 1 is the second row, as the first was undone.
  Connection->Close();
  Connection->Open();
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 1);
}

TEST_F(FBConnectionTest, TranStartCommitsWorkDoneOutsideATransaction) {
  Exec("create table T (N integer);");
  Exec("insert into T values (1);");  // runs in the automatically started transaction
  // Has to commit the first insert before its own transaction begins. If it took over the running
  // one, the rollback below would undo both rows and the count would be 0 instead of 1.
  ASSERT_TRUE(Connection->TranStart());
  Exec("insert into T values (2);");
  EXPECT_TRUE(Connection->TranRollback(nullptr));
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 1);
}

// A transaction begun with TranStart and left open is undone when the connection detaches or
// goes away; work done outside such a transaction is committed.
TEST_F(FBConnectionTest, UnfinishedTransactionIsUndoneWhenTheConnectionEnds) {
  Exec("create table T (N integer);");
  // Kept in a variable because the connection that knows it is destroyed further down.
  const std::string database = Connection->InitialDatabase();
  ASSERT_TRUE(Connection->TranStart());
  Exec("insert into T values (1);");
  Connection->Close();
  Connection->Open();
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 0);
  // The transaction is gone (a new one runs the select), so its owner's commit fails instead
  // of reporting success.
  try {
    Connection->TranCommit();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(),
              "Firebird IB TranCommit: die mit TranStart begonnene Transaktion ist nicht mehr "
              "aktiv");
  }
  // The failed commit did not clear the transaction's bookkeeping. This call does and returns true
  // as the outermost level; without it the next TranStart would count as nested and return false.
  EXPECT_TRUE(Connection->TranRollback(nullptr));
  EXPECT_FALSE(Connection->TranActive());

  Exec("insert into T values (2);");
  ASSERT_TRUE(Connection->TranStart());
  Exec("insert into T values (3);");
  // Destroyed while attached and without Close, so the destructor itself has to undo row 3. Row 2
  // had been committed by the TranStart after it.
  Connection.reset();
  Connection = NewFBConnection(database);
  Connection->Open();
  // Lists every value left in the table, so one comparison proves that 1 and 3 are gone and 2 is
  // there.
  EXPECT_EQ(Value("select list(N) from T").AsString(), "2");
}

// RetrieveIdentityValueAfterInsert reads the generator without moving it, so it gives 41 twice.
// RetrieveSequenceValue draws a value each time: 1, then 2.
TEST_F(FBConnectionTest, IdentityStaysAndSequenceAdvances) {
  Exec("create generator G_T;\nset generator G_T to 41;\ncreate sequence S_T;");
  EXPECT_EQ(Connection->RetrieveIdentityValueAfterInsert("G_T").AsInt64(), 41);
  EXPECT_EQ(Connection->RetrieveIdentityValueAfterInsert("G_T").AsInt64(), 41);
  Variant first = Connection->RetrieveSequenceValue("S_T");
  Variant second = Connection->RetrieveSequenceValue("S_T");
  EXPECT_EQ(first.AsInt64(), 1);
  EXPECT_EQ(second.AsInt64(), 2);
}

// The key the insert itself returns is the inserted row's, while the generator's current value
// is not once an after-insert trigger has drawn it again.
TEST_F(FBConnectionTest, InsertReturningKeyYieldsTheInsertedRowsKey) {
  // The trigger bodies contain semicolons, so the script switches its terminator to ^ around them;
  // otherwise they would be cut apart at the first semicolon.
  Exec(
      "create table T (ID integer not null primary key, S varchar(10));\n"
      "create table AUDIT (ID integer not null, T_ID integer);\n"
      "create generator G_T;\nset term ^ ;\n"
      "create trigger T_BI for T before insert as begin new.ID = gen_id(G_T, 1); end^\n"
      "create trigger T_AI for T after insert as\n"
      "begin insert into AUDIT values (gen_id(G_T, 1), new.ID); end^\n"
      "set term ; ^");
  const std::string sql = Connection->SQLInsertReturningKey("insert into T (S) values ('a')", "ID");
  EXPECT_EQ(sql, "insert into T (S) values ('a')\r\nreturning ID");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  // Each insert draws twice. The first gives the row 1 and the audit entry 2, the second 3 and 4.
  // The returned key is therefore 1 and 3, while the generator already stands one higher, at the
  // key of the audit row.
  for (int64_t expected : {1, 3}) {
    q->SetSQL(sql);
    // Opened like a select, not executed, because the returning clause delivers a row.
    q->Open();
    EXPECT_EQ(q->DataSet().Fields()[0]->AsVariant().AsInt64(), expected);
    q->Close();
    EXPECT_EQ(Connection->RetrieveIdentityValueAfterInsert("G_T").AsInt64(), expected + 1);
  }
  EXPECT_EQ(Value("select list(ID) from T").AsString(), "1,3");
}

// Texts with line breaks of every kind and quotes become plain literals that reach the table
// unchanged.
TEST_F(FBConnectionTest, TextLiteralsKeepTheirLineBreaks) {
  Exec("create table T (N integer, S varchar(40));");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\r\nb", "'a\r\nb'"},     {"\r", "'\r'"},         {"x\n", "'x\n'"},
      {"\n'q'\r", "'\n''q''\r'"}, {"ä\n\nö", "'ä\n\nö'"}, {"plain", "'plain'"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [text, literal] = cases[i];
    // Only quotes are doubled; carriage returns and line feeds stand in the literal as they are.
    EXPECT_EQ(Connection->CVToString(Variant(text)), literal);
    // The row number is the key for reading back. Exec must leave line breaks inside a literal
    // alone, or the text read below would differ from the one written.
    Exec("insert into T values (" + std::to_string(i) + ", " + literal + ")");
    EXPECT_EQ(Value("select S from T where N = " + std::to_string(i)).AsString(), text) << literal;
  }
}

// Date-time literals reach DATE and TIMESTAMP columns, in comparisons and as values.
TEST_F(FBConnectionTest, DateTimeLiteralsFitDateAndTimestampColumns) {
  Exec("create table T (D date, TS timestamp);");
  const TDateTime day = EncodeDate(2023, 6, 1);
  const std::string dayLiteral = Connection->CVToString(Variant::FromDateTime(day));
  Exec("insert into T values (" + dayLiteral + ", " + dayLiteral + ")");
  // One literal without a time serves both column types: as a timestamp it means midnight, so
  // equality holds in either column.
  EXPECT_EQ(Value("select count(*) from T where D = " + dayLiteral + " and TS = " + dayLiteral +
                  " and D <= " + dayLiteral)
                .AsInteger(),
            1);
  const std::string withTime =
      Connection->CVToString(Variant::FromDateTime(day + EncodeTime(8, 5, 9, 0)));
  Exec("update T set TS = " + withTime);
  // For the comparison with a timestamp the date counts as midnight, so 08:05:09 on the same day
  // is later.
  EXPECT_EQ(Value("select count(*) from T where TS = " + withTime + " and TS > D").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(Value("select D from T").AsDateTime(), day);
}

TEST_F(FBConnectionTest, ListsUserTablesOnly) {
  Exec(
      "create table ALPHA (N integer);\ncreate table BETA (N integer);\n"
      "create view GAMMA as select N from ALPHA;");
  TStringList tables;
  // The list is extended, not cleared: this entry must stay in front, and the two tables make
  // three. The view and the system tables must not appear.
  tables.Add("existing");
  Connection->RetrieveTableList(tables);
  ASSERT_EQ(tables.Count(), 3);
  EXPECT_EQ(tables.Strings(0), "existing");
  std::vector<std::string> rest{tables.Strings(1), tables.Strings(2)};
  // Sorted because the test relies on no particular order of the tables.
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"ALPHA", "BETA"}));
}

// While attached, a new name would contradict the open database, so it is refused. Once detached
// it is taken without a look at the file, which does not exist here, and InitialDatabase keeps the
// name from the set-up.
TEST_F(FBConnectionTest, ActiveDatabaseChangesOnlyWhileDetached) {
  EXPECT_THROW(Connection->SetActiveDatabase(Database("other.fdb")), EIBError);
  Connection->Close();
  Connection->SetActiveDatabase(Database("other.fdb"));
  EXPECT_EQ(Connection->ActiveDatabase(), Database("other.fdb"));
  EXPECT_EQ(Connection->InitialDatabase(), Database("test.fdb"));
}

// --- on the private server ---------------------------------------------------------------------

// A refused login over TCP names neither the password it tried nor the one the environment
// holds; the server's own refusal reaches the caller. Only runs over TCP (ctest's
// qelDALFBOverTCP entries): the embedded engine checks no password.
TEST_F(FBConnectionTest, AWrongPasswordOverTcpAppearsInNoMessage) {
  if (!FBTestServer().Active) GTEST_SKIP() << "runs on the private server only";
  // Needs ISC_PASSWORD in the environment: a string cannot be made from a null pointer.
  const std::string secret = std::getenv("ISC_PASSWORD");
  // One password that differs from process to process, one that contains the real one plus a
  // letter, so that showing it would show both, and one with both kinds of quotes.
  for (const std::string& wrong :
       {std::string("Falsch-") + std::to_string(getpid()), secret + "x", std::string("a'b\"c")}) {
    auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
    connection->Parameters().SetValues("User_Name", "SYSDBA");
    connection->Parameters().SetValues("Password", wrong);
    connection->Parameters().SetValues("Database", Database("test.fdb"));
    connection->Parameters().SetValues("SQLDialect", "3");
    connection->Setup();
    try {
      connection->Open();
      ADD_FAILURE() << "no exception";
    } catch (const EIBError& e) {
      // The server's text mentions the word itself. Requiring it ensures that the message is
      // passed on and not simply emptied to hide the value.
      EXPECT_NE(e.Message().find("password"), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(wrong), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(secret), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(connection->IBDatabase().Connected());
  }
}

}  // namespace
