// The ADO connection over ODBC: how ADO connection strings become ODBC connection strings, and
// connecting, keep-connection and failures for real through the SQLite ODBC driver and FreeTDS.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/ado/ADOConnection.h"
#include "platform/ado/ADOQuery.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

// One row of the mapping table. The name becomes part of the gtest name, so it has to be unique
// and may hold only letters, digits and underscores.
struct MappingCase {
  const char* Name;
  const char* ADO;
  const char* DefaultDatabase;
  const char* ODBC;
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// MappingCase; without it a failing case is printed as the raw bytes of its pointers.
void PrintTo(const MappingCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// The expected texts also fix the order of the parts: in the second case the input names user,
// catalog and source, while the result gives SERVER, DATABASE, UID. "db1, 1533" is split into
// SERVER=db1 and PORT=1533 for FreeTDS but stays whole for a named driver, and "x;}y" becomes
// {x;}}y} because a closing brace is doubled inside braces.
const MappingCase kMappings[] = {
    {"EmptyPartsGiveFreeTDSAlone",
     "Provider=;Integrated Security=;Persist Security Info=;User ID=;Initial Catalog=;Data "
     "Source=;Initial File Name=;Server SPN=",
     "", "DRIVER=FreeTDS;ClientCharset=UTF-8"},
    {"OleDbProviderOfSQLServerMeansFreeTDS",
     "Provider=SQLOLEDB.1;User ID=app;Initial Catalog=qelV2Dev;Data Source=db1", "",
     "DRIVER=FreeTDS;SERVER=db1;DATABASE=qelV2Dev;UID=app;ClientCharset=UTF-8"},
    {"PortAfterCommaGoesToFreeTDSApart", "Provider=MSOLEDBSQL;Data Source=db1, 1533", "",
     "DRIVER=FreeTDS;SERVER=db1;PORT=1533;ClientCharset=UTF-8"},
    {"OtherProviderNamesTheODBCDriver",
     "Provider=ODBC Driver 18 for SQL Server;Data Source=db1,1533;Initial File Name=/d/x.mdf;"
     "Server SPN=MSSQLSvc/db1",
     "",
     "DRIVER=ODBC Driver 18 for SQL Server;SERVER=db1,1533;AttachDBFileName=/d/x.mdf;"
     "ServerSPN=MSSQLSvc/db1"},
    {"MSDASQLMakesDataSourceADSN", "Provider=MSDASQL;Data Source=qelDev;User ID=app", "",
     "DSN=qelDev;UID=app"},
    {"DefaultDatabaseWinsOverCatalog", "Provider=SQLNCLI11;Initial Catalog=a;Data Source=s", "b",
     "DRIVER=FreeTDS;SERVER=s;DATABASE=b;ClientCharset=UTF-8"},
    {"IntegratedSecurityReplacesTheLogin", "Integrated Security=SSPI;User ID=app;Data Source=s", "",
     "DRIVER=FreeTDS;SERVER=s;Trusted_Connection=Yes;ClientCharset=UTF-8"},
    {"ValuesThatCouldSplitAreBraced", "Provider='/opt/my;driver.so';Initial Catalog='x;}y'", "",
     "DRIVER={/opt/my;driver.so};DATABASE={x;}}y}"},
    {"PasswordPartsAreNeverPassedOn",
     "Provider=SQLOLEDB;User ID=app;Password=Secret;Pwd=Secret2;Data Source=s", "",
     "DRIVER=FreeTDS;SERVER=s;UID=app;ClientCharset=UTF-8"},
    {"DoubledQuoteInsideAQuotedValue", "Provider=MSDASQL;Data Source=\"a\"\"b\"", "", "DSN=a\"b"},
};

class ODBCConnectionStringMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(ODBCConnectionStringMapping, GivesTheODBCString) {
  EXPECT_EQ(ODBCConnectionString(GetParam().ADO, GetParam().DefaultDatabase), GetParam().ODBC);
}

INSTANTIATE_TEST_SUITE_P(Cases, ODBCConnectionStringMapping, testing::ValuesIn(kMappings),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Only the missing equals sign is an error: "Data Source=" with nothing after it is accepted and
// dropped, as the first mapping case shows.
TEST(ODBCConnectionStringMapping, APartWithoutValueSignIsRefused) {
  EXPECT_THROW(ODBCConnectionString("Provider=x;Data Source", ""), EADOError);
}

// Sets an environment variable for the lifetime of the scope.
class TEnvironmentValue {
 public:
  TEnvironmentValue(const char* AName, const char* AValue) : FName(AName) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // comma keeps both assignments under the if.
    if (const char* old = getenv(AName)) FOld = old, FHadOld = true;
    setenv(AName, AValue, 1);
  }
  ~TEnvironmentValue() {
    if (FHadOld)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  // The pointer is kept, not the text, so the name has to outlive this object; a literal or
  // constant does.
  const char* FName;
  std::string FOld;
  // Tells a variable that was unset from one that was set but empty, so the destructor removes the
  // first and restores the second.
  bool FHadOld = false;
};

TEST(ADOConnectionLogin, AFailedLoginNeverShowsThePassword) {
  // FreeTDS against a port where nothing listens: the connect fails for real, quickly.
  TEnvironmentValue password(cADOPasswordVariable, "Pa55;word}");
  TADOConnection connection;
  connection.SetConnectionString("Provider=SQLOLEDB;User ID=sa;Data Source=127.0.0.1,1");
  try {
    connection.Open();
    FAIL() << "connected to a port without server";
  } catch (const EADOError& E) {
    // Searching for the start of the password alone also catches a braced or escaped form, since
    // the characters needing that treatment, the semicolon and the brace, come later.
    EXPECT_EQ(E.Message().find("Pa55"), std::string::npos) << E.Message();
    // Shows that the message really is the one for a failed connect; otherwise the check above
    // could pass on an unrelated error.
    EXPECT_NE(E.Message().find("Verbindung zur Datenbank fehlgeschlagen"), std::string::npos);
  }
  EXPECT_FALSE(connection.Connected());
}

TEST(ADOConnectionLogin, AnUnknownDriverIsReportedByTheDriverManager) {
  TADOConnection connection;
  connection.SetConnectionString("Provider=qel-no-such-driver");
  try {
    connection.Open();
    FAIL() << "connected through a driver that does not exist";
  } catch (const EADOError& E) {
    // unixODBC reports a driver library it cannot open under 01000, the general warning state, so
    // this expectation is tied to that driver manager.
    EXPECT_EQ(E.SQLState(), "01000") << E.Message();
  }
}

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a void
// function. In SetUp it also keeps the test body from running.
#define REQUIRE_SQLITE_ODBC()                                                \
  if (std::string(QEL_SQLITE_ODBC_DRIVER).empty())                           \
  GTEST_SKIP() << "the SQLite ODBC driver was not found when the build was " \
                  "configured (install libsqliteodbc and configure again)"

// A connection to an SQLite database file in a fresh folder.
class SQLiteConnection : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SQLITE_ODBC();
    Connection.SetConnectionString(std::string("Provider=") + QEL_SQLITE_ODBC_DRIVER);
    // The database file goes in as the default database, which becomes the DATABASE part, so its
    // path needs no quoting in the connection string. Nothing connects here; the first statement
    // does.
    Connection.SetDefaultDatabase(Folder.File("test.db"));
  }
  void Exec(const std::string& ASQL) {
    TADOQuery q;
    q.SetConnection(&Connection);
    q.SetSQL(ASQL);
    q.ExecSQL();
  }

  // Declared before Connection and therefore destroyed after it, so the connection is gone before
  // the folder that holds its file.
  TqelTestFolder Folder;
  TADOConnection Connection;
};

TEST_F(SQLiteConnection, KeepConnectionOffDisconnectsWhenTheLastDatasetCloses) {
  Connection.SetKeepConnection(false);
  Exec("create table T (A integer)");
  // Exec connected by itself and left no dataset open, so the count of open datasets is 0 and the
  // connection is dropped.
  EXPECT_FALSE(Connection.Connected()) << "a statement without open dataset let go";
  TADOQuery first, second;
  for (TADOQuery* q : {&first, &second}) {
    q->SetConnection(&Connection);
    q->SetSQL("select A from T");
    q->Open();
  }
  EXPECT_EQ(Connection.OpenDataSetCount(), 2);
  first.Close();
  EXPECT_TRUE(Connection.Connected()) << "one dataset is still open";
  second.Close();
  EXPECT_FALSE(Connection.Connected());
  first.Open();  // connects again on demand
  EXPECT_TRUE(Connection.Connected());
}

TEST_F(SQLiteConnection, KeepConnectionOnStaysConnected) {
  Connection.SetKeepConnection(true);
  Exec("create table T (A integer)");
  TADOQuery q;
  q.SetConnection(&Connection);
  q.SetSQL("select A from T");
  q.Open();
  q.Close();
  EXPECT_TRUE(Connection.Connected());
}

// Closing the connection closes its datasets but leaves them attached, so q can open again without
// another SetConnection and reads the row back from the file.
TEST_F(SQLiteConnection, CloseClosesTheOpenDatasets) {
  Exec("create table T (A integer)");
  Exec("insert into T values (1)");
  TADOQuery q;
  q.SetConnection(&Connection);
  q.SetSQL("select A from T");
  q.Open();
  Connection.Close();
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(Connection.OpenDataSetCount(), 0);
  q.Open();
  EXPECT_EQ(q.FieldByName("A")->AsInteger(), 1);
}

// The query is declared outside the block so that the connection dies first, while the dataset is
// still open. The dataset has to be closed and its borrowed pointer cleared by then, which is why
// the last Open raises EADOError instead of using a dead connection.
TEST_F(SQLiteConnection, DatasetsOutliveTheirConnection) {
  TADOQuery q;
  {
    TADOConnection connection;
    connection.SetConnectionString(std::string("Provider=") + QEL_SQLITE_ODBC_DRIVER);
    connection.SetDefaultDatabase(Folder.File("other.db"));
    q.SetConnection(&connection);
    q.SetSQL("select 1 as A");
    q.Open();
  }
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.Connection(), nullptr);
  EXPECT_THROW(q.Open(), EADOError);
}

}  // namespace
