// The SQL Server back-end: what it builds without a server (connection string, literals,
// quoting, class checks) and its ODBC path for real through the SQLite ODBC driver (queries,
// keep-connection, the rollback failure).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dal/qelDALQueryADO.h"
#include "dal/tests/ado/qelDALADOTestSupport.h"
#include "dal/tests/qelDALTestConnectionSupport.h"
#include "platform/ado/ADOConnection.h"
#include "platform/ado/ADOQuery.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

// Returns the connection before Setup, so that a test can fill Parameters first. Setup is the step
// that checks the settings and hands the ADO connection its connection string.
std::unique_ptr<TqelDALConnectionADO_MSSQL> NewConnection() {
  return TqelDALConnection::Create<TqelDALConnectionADO_MSSQL>(nullptr);
}

// The factory picks the back-end by the text "ado-mssql" and returns a base pointer, so the class
// is checked by its name.
TEST(ADOMSSQLRegistration, TheTypeIdBuildsTheBackEnd) {
  std::unique_ptr<TqelDALConnection> connection =
      TqelDALConnectionFactory::CreateInstance(nullptr, "ado-mssql");
  EXPECT_EQ(connection->ClassName(), "TqelDALConnectionADO_MSSQL");
  EXPECT_EQ(connection->DAOClass()->ClassName(), "TqelDALQueryADO");
  EXPECT_TRUE(connection->IsSupportedSequence());
  EXPECT_TRUE(connection->IsSupportedIentityAfterInsert());
  EXPECT_TRUE(connection->IsSupportedTempTable());
}

// A missing setting still appears in the string, as its key with nothing after the equals sign, so
// the order and number of keys do not depend on the section.
TEST(ADOMSSQLConnectionString, MissingPartsStayWithEmptyValues) {
  auto connection = NewConnection();
  connection->Setup();
  EXPECT_EQ(connection->ConnectionStringBuild(),
            "Provider=;Integrated Security=;Persist Security Info=;User ID=;Initial Catalog=;"
            "Data Source=;Initial File Name=;Server SPN=");
  // Setup has already passed the built string on; no connect is needed for that.
  EXPECT_EQ(connection->ADOConnection().ConnectionString(), connection->ConnectionStringBuild());
}

TEST(ADOMSSQLConnectionString, TakesTheCatalogFromTheActiveDatabaseAndNoPassword) {
  auto connection = NewConnection();
  TStringList& p = connection->Parameters();
  p.SetValues("Provider", "SQLOLEDB.1");
  p.SetValues("Integrated Security", "SSPI");
  p.SetValues("Persist Security Info", "False");
  p.SetValues("User ID", "app");
  p.SetValues("Initial Catalog", "qelV2Dev");
  p.SetValues("Data Source", "db1\\SQL2019");
  p.SetValues("Initial File Name", "x.mdf");
  p.SetValues("Server SPN", "MSSQLSvc/db1");
  connection->Setup();
  // The configured catalog is kept as InitialDatabase and does not go into the string by itself:
  // "Initial Catalog=" stays empty below until a database is made active.
  EXPECT_EQ(connection->InitialDatabase(), "qelV2Dev");
  EXPECT_EQ(connection->ADOConnection().ConnectionString(),
            "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
            "User ID=app;Initial Catalog=;Data Source=db1\\SQL2019;Initial File Name=x.mdf;"
            "Server SPN=MSSQLSvc/db1");
  // From here the catalog in the string follows the active database, not the "Initial Catalog"
  // setting, which still says qelV2Dev.
  connection->SetActiveDatabase("other");
  EXPECT_EQ(connection->ActiveDatabase(), "other");
  EXPECT_NE(connection->ConnectionStringBuild().find(";Initial Catalog=other;"), std::string::npos);
}

// Settings of a section and the ODBC connection string they give: every value stays the value
// of its own key, whatever it holds.
struct SettingsCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Settings;
  // What ODBCConnectionString must give after Setup has written the settings into an ADO
  // connection string.
  const char* ODBC;
};

// GoogleTest finds this by argument lookup and prints the case's name in messages; without it the
// struct would show up as raw bytes.
void PrintTo(const SettingsCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// A value with a semicolon, a brace or outer blanks comes out in braces, with each closing brace
// inside doubled: the login "a";b}c becomes {"a";b}}c}. Single quotes alone need none, so 'x'
// stays bare. A server of db1,1433 is split into SERVER=db1 and PORT=1433. Without a provider, or
// with SQLOLEDB, the driver is FreeTDS and ClientCharset is added; MSDASQL takes the data source
// as a DSN name instead.
const SettingsCase kSettings[] = {
    {"PlainValues",
     {{"Provider", "SQLOLEDB"}, {"User ID", "sa"}, {"Data Source", "db1,1433"}},
     "DRIVER=FreeTDS;SERVER=db1;PORT=1433;UID=sa;ClientCharset=UTF-8"},
    {"SemicolonInTheLoginAddsNoServer",
     {{"User ID", "sa;Data Source=otherhost"}, {"Data Source", "db1"}},
     "DRIVER=FreeTDS;SERVER=db1;UID={sa;Data Source=otherhost};ClientCharset=UTF-8"},
    {"SemicolonInTheLoginWithoutServerAddsNone",
     {{"User ID", "sa;Data Source=otherhost"}},
     "DRIVER=FreeTDS;UID={sa;Data Source=otherhost};ClientCharset=UTF-8"},
    {"SemicolonInTheProviderAddsNoODBCKey",
     {{"Provider", "ODBC Driver 18 for SQL Server;SERVER=otherhost"}, {"Data Source", "db1"}},
     "DRIVER={ODBC Driver 18 for SQL Server;SERVER=otherhost};SERVER=db1"},
    {"SemicolonInTheServerSwitchesNoSecurity",
     {{"Data Source", "db1;Integrated Security=SSPI"}, {"User ID", "app"}},
     "DRIVER=FreeTDS;SERVER={db1;Integrated Security=SSPI};UID=app;ClientCharset=UTF-8"},
    {"QuotesAndBracesStayInside",
     {{"User ID", "\"a\";b}c"}, {"Initial File Name", "'x'"}, {"Server SPN", "{s}=1"}},
     "DRIVER=FreeTDS;UID={\"a\";b}}c};AttachDBFileName='x';ServerSPN={{s}}=1};"
     "ClientCharset=UTF-8"},
    {"SurroundingBlanksAreKept",
     {{"User ID", " sa "}},
     "DRIVER=FreeTDS;UID={ sa };ClientCharset=UTF-8"},
    {"DSNNameWithSemicolon",
     {{"Provider", "MSDASQL"}, {"Data Source", "dev;DRIVER=/tmp/evil.so"}},
     "DSN={dev;DRIVER=/tmp/evil.so}"},
};

// Carries the parameter type. Its runs are listed under Cases/ADOMSSQLSettings, apart from the
// plain ADOMSSQLSettings tests further down, which matters when filtering.
class ADOMSSQLSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(ADOMSSQLSettings, GiveEachValueToItsOwnKey) {
  auto connection = NewConnection();
  for (const auto& [key, value] : GetParam().Settings)
    connection->Parameters().SetValues(key, value);
  connection->Setup();
  // The value passes two formats: Setup quotes it for the ADO string, and ODBCConnectionString
  // reads that string and quotes it again for ODBC. A mistake in either step shows up here.
  EXPECT_EQ(ODBCConnectionString(connection->ADOConnection().ConnectionString(), ""),
            GetParam().ODBC);
}

INSTANTIATE_TEST_SUITE_P(Cases, ADOMSSQLSettings, testing::ValuesIn(kSettings),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The active database goes into the connection string too.
TEST(ADOMSSQLSettings, ASemicolonInTheActiveDatabaseStaysInside) {
  auto connection = NewConnection();
  connection->Parameters().SetValues("Data Source", "db1");
  connection->Setup();
  // This value arrives after Setup and not through Parameters, so the string has to quote it when
  // it is built again.
  connection->SetActiveDatabase("x;SERVER=otherhost");
  EXPECT_EQ(ODBCConnectionString(connection->ConnectionStringBuild(), ""),
            "DRIVER=FreeTDS;SERVER=db1;DATABASE={x;SERVER=otherhost};ClientCharset=UTF-8");
}

TEST(ADOMSSQLSettings, APasswordInTheSectionIsRefusedWithoutShowingIt) {
  // Each spelling gets a new connection, so a refusal of one key cannot be mistaken for a refusal
  // of the next.
  for (const char* key : {"Password", "Pwd", "PASSWORD"}) {
    auto connection = NewConnection();
    connection->Parameters().SetValues("User ID", "sa");
    connection->Parameters().SetValues(key, "geheim-4711");
    try {
      connection->Setup();
      ADD_FAILURE() << key << " accepted";
    } catch (const EqelDALConnection& e) {
      EXPECT_EQ(e.Message().find("geheim-4711"), std::string::npos) << e.Message();
      // The message must name the environment variable that holds the password instead, so the
      // reader knows where to put it.
      EXPECT_NE(e.Message().find(cADOPasswordVariable), std::string::npos) << e.Message();
    }
  }
  // An empty key holds no password and is no reason to refuse the section.
  auto connection = NewConnection();
  connection->Parameters().SetValues("Password", "");
  EXPECT_NO_THROW(connection->Setup());
}

// A login whose name tries to add a server: the connect fails (nothing listens on port 1), and
// no message shows the password from the environment.
TEST(ADOMSSQLSettings, AFailedConnectWithAnInjectedServerNeverShowsThePassword) {
  const char* old = std::getenv(cADOPasswordVariable);
  // Copied before setenv runs, because setenv may invalidate the text that getenv returned.
  // Afterwards the old pointer is only compared with null.
  const std::string saved = old ? old : "";
  // The semicolon and the brace make this a password that has to be quoted on its way into a
  // connection string. The check below looks for its first four characters, so a message that cuts
  // the password at the semicolon is noticed too.
  setenv(cADOPasswordVariable, "Pa55;word}", 1);
  auto connection = NewConnection();
  connection->Parameters().SetValues("User ID", "sa;Data Source=127.0.0.2,1");
  connection->Parameters().SetValues("Data Source", "127.0.0.1,1");
  connection->Setup();
  try {
    connection->Open();
    ADD_FAILURE() << "connected to a port without server";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().find("Pa55"), std::string::npos) << e.Message();
  }
  // A variable that was not set is removed again rather than set to an empty text, so later tests
  // in this process find the environment as it was.
  if (old)
    setenv(cADOPasswordVariable, saved.c_str(), 1);
  else
    unsetenv(cADOPasswordVariable);
}

TEST(ADOMSSQLLiterals, HaveTheDialectsForms) {
  auto c = NewConnection();
  // A moment is the day number plus a fraction of a day, so adding 08:05:09 to the date gives the
  // full time stamp.
  const double day = EncodeDate(2014, 7, 13);
  const double moment = day + EncodeTime(8, 5, 9, 0);
  EXPECT_EQ(c->CVDate(day), "20140713");
  EXPECT_EQ(c->CVDateTime(moment), "20140713 08:05:09");
  EXPECT_EQ(c->CVToString(Variant::FromDateTime(moment)), "'20140713 08:05:09'");
  // A date without a time still gets its zero time in CVToString; the short form comes from CVDate
  // alone.
  EXPECT_EQ(c->CVToString(Variant::FromDateTime(day)), "'20140713 00:00:00'");
  EXPECT_EQ(c->CVBoole(true), "1");
  EXPECT_EQ(c->CVToString(Variant(false)), "0");
  // Texts are Unicode literals, so no character is lost to the database's code page.
  EXPECT_EQ(c->CVToString(Variant("O'Brien")), "N'O''Brien'");
  // Text outside ASCII passes through byte for byte, with no escapes.
  EXPECT_EQ(c->CVToString(Variant("\xE2\x82\xAC \xCE\xA9")), "N'\xE2\x82\xAC \xCE\xA9'");
  EXPECT_EQ(c->CVToString(Variant("")), "N''");
  EXPECT_EQ(c->CVToString(Variant::Null()), "null");
  EXPECT_EQ(c->CVToString(Variant(int32_t{-7})), "-7");
  // The decimal separator is a point and whole numbers carry none. Small values stay in plain
  // notation (-0.00005), while 1e15 already switches to an exponent.
  const std::pair<double, const char*> floats[] = {
      {19.5, "19.5"}, {7, "7"}, {0.07, "0.07"}, {-0.00005, "-0.00005"}, {1e15, "1E15"}};
  for (const auto& [value, text] : floats) EXPECT_EQ(c->CVFloat(value), text) << value;
  // A day number this far out of range raises instead of giving a malformed date literal.
  EXPECT_THROW(c->CVDate(-700000), EConvertError);
}

// One text and its three quoted forms: as a string literal, as a single identifier, and as a name
// that may consist of several parts.
struct QuotingCase {
  const char* Name;
  const char* Text;
  const char* Literal;
  const char* Identifier;
  const char* QualifiedName;
};

void PrintTo(const QuotingCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// A literal doubles single quotes and an identifier doubles closing brackets. The qualified form
// also splits at dots, so dbo.GEN_ID becomes [dbo].[GEN_ID], and parts already in brackets are
// kept. If the text does not divide cleanly, as with [a]x or the empty part in dbo..x, the whole
// of it is quoted as one identifier.
const QuotingCase kQuoting[] = {
    {"Plain", "qelV2Dev", "'qelV2Dev'", "[qelV2Dev]", "[qelV2Dev]"},
    {"QuoteEndsNoLiteral", "x') drop database y --", "'x'') drop database y --'",
     "[x') drop database y --]", "[x') drop database y --]"},
    {"BracketEndsNoIdentifier", "a]; drop table t --", "'a]; drop table t --'",
     "[a]]; drop table t --]", "[a]]; drop table t --]"},
    {"SchemaAndName", "dbo.GEN_ID", "'dbo.GEN_ID'", "[dbo.GEN_ID]", "[dbo].[GEN_ID]"},
    {"BracketedPartsStay", "[dbo].[my seq]", "'[dbo].[my seq]'", "[[dbo]].[my seq]]]",
     "[dbo].[my seq]"},
    {"StrayTextAfterBracketIsOneName", "[a]x", "'[a]x'", "[[a]]x]", "[[a]]x]"},
    {"EmptyPart", "dbo..x", "'dbo..x'", "[dbo..x]", "[dbo..x]"},
};

class MSSQLQuoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(MSSQLQuoting, KeepsTheNameInside) {
  EXPECT_EQ(MSSQLStringLiteral(GetParam().Text), GetParam().Literal);
  EXPECT_EQ(MSSQLQuotedIdentifier(GetParam().Text), GetParam().Identifier);
  EXPECT_EQ(MSSQLQuotedName(GetParam().Text), GetParam().QualifiedName);
}

INSTANTIATE_TEST_SUITE_P(Cases, MSSQLQuoting, testing::ValuesIn(kQuoting),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The output clause must go before the statement's own values clause. The text literal holds a
// second line starting with "values (", which must stay untouched. SQL Server refuses a plain
// output clause on a table with enabled triggers; writing the key into a table variable works
// there too.
TEST(ADOMSSQLInsertReturningKey, StoresTheInsertsOwnKeyAndSelectsIt) {
  auto c = NewConnection();
  EXPECT_EQ(c->SQLInsertReturningKey(
                "insert into OBJ_OBJECT (NAME, NOTE)\r\nvalues ('a', '\r\nvalues (x')", "ID"),
            "declare @qelKey table (k bigint)\r\n"
            "insert into OBJ_OBJECT (NAME, NOTE)\r\n"
            "output inserted.[ID] into @qelKey (k)\r\n"
            "values ('a', '\r\nvalues (x')\r\n"
            "select k as [ID] from @qelKey");
  // A statement that is no insert gives an empty text, which tells the caller that no key can be
  // returned this way.
  EXPECT_EQ(c->SQLInsertReturningKey("update T set A = 1", "ID"), "");
}

TEST(ADOMSSQLTempTable, AnEmptyNameIsFalseWithoutAnyStatement) {
  // Any statement would fail: the driver does not exist.
  auto c = NewConnection();
  c->Parameters().SetValues("Provider", "qel-no-such-driver");
  c->Setup();
  EXPECT_FALSE(c->RetrieveTempTableExists(""));
  // The counterpart to the line above: a real name does reach the driver and raises, so the false
  // for the empty name was not a swallowed connect failure.
  EXPECT_THROW(c->RetrieveTempTableExists("#t"), EADOError);
}

TEST(ADODatasetInit, RefusesDatasetsOfOtherClasses) {
  auto c = NewConnection();
  TClientDataSet dataset;
  try {
    c->DatasetInit(dataset);
    FAIL() << "a client dataset was bound";
  } catch (const EqelDALConnectionNotSupported& E) {
    // The German text is compared word for word, including the name of the class that was passed,
    // so a change of wording has to be made here too.
    EXPECT_EQ(E.Message(),
              "ADO DatasetInit: die Methode darf nur für Datasets der Klasse TCustomADODataSet "
              "aufgerufen werden. Übergeben wurde ein Dataset der Klasse TClientDataSet.");
    EXPECT_EQ(E.RaisingObject(), c.get());
  }
  // A dataset of the right class is accepted and points at the connection's own ADO connection,
  // not at a second one.
  TADOQuery query;
  c->DatasetInit(query);
  EXPECT_EQ(query.Connection(), &c->ADOConnection());
}

TEST(ADODatasetInit, AQueryOfAnotherClassIsWrapped) {
  auto c = NewConnection();
  auto query = TqelDALQuery::Create<TqelDALTestQuery>();
  try {
    c->DAOQueryInit(*query);
    FAIL() << "a test query was bound";
  } catch (const EqelDALConnectionNotSupported& E) {
    // The outer exception names the query's class and the step that failed; the first refusal
    // stays reachable as its inner exception.
    EXPECT_EQ(
        E.Message(),
        "ADO DAOQueryInit: Ein DAO der Klasse TqelDALTestQuery kann nicht verarbeitet werden");
    EXPECT_EQ(E.RaisingObject(), c.get());
    // Asserted rather than expected, because the next line dereferences it.
    ASSERT_NE(E.InnerException(), nullptr);
    EXPECT_EQ(ExceptionClassName(*E.InnerException()), "EqelDALConnectionNotSupported");
  }
}

// An ADO query whose dataset is not an ADO query.
class TWrongDatasetQuery : public TqelDALQueryADO {
 public:
  using TqelDALQueryADO::TqelDALQueryADO;
  // Calls SQLExecute directly, so the class check of that step is reached without the rest of
  // Execute.
  void RunExecute() { SQLExecute(); }

 protected:
  // Swaps in the foreign dataset at the point where the query creates its own; the other code of
  // TqelDALQueryADO runs unchanged.
  std::unique_ptr<TDataSet> DataSetCreate() override { return std::make_unique<TClientDataSet>(); }
};

TEST(ADOQueryClassCheck, EveryOperationRefusesAnotherDataset) {
  auto q = TqelDALQuery::Create<TWrongDatasetQuery>();
  const std::string message =
      "ADO Query Dataset: das Dataset ist von der Klasse TClientDataSet und kann nicht als "
      "TqelDALQuery angesprochen werden";
  // The operations share one query and run in this order, so a refused call must leave it able to
  // refuse the next. A failure is recorded without ending the loop, and the name tells which
  // operation it was.
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"RecordCount", [&] { (void)q->RecordCount(); }},
      {"Active", [&] { (void)q->Active(); }},
      {"SetActive", [&] { q->SetActive(true); }},
      {"SQL", [&] { (void)q->SQL(); }},
      {"SetSQL", [&] { q->SetSQL("select 1"); }},
      {"Execute", [&] { q->RunExecute(); }},
      {"Prepare", [&] { q->Prepare(); }},
      {"Params", [&] { (void)q->Params(); }},
      {"SetParams", [&] { q->SetParams({1}); }},
  };
  for (const auto& [name, operation] : operations) {
    try {
      operation();
      ADD_FAILURE() << name << " accepted a client dataset";
    } catch (const EqelDALQuery& E) {
      EXPECT_EQ(E.Message(), message) << name;
      EXPECT_EQ(E.RaisingObject(), q.get()) << name;
    }
  }
}

// An ADO-MSSQL connection on an SQLite database in a fresh folder.
class ADOSQLiteTest : public testing::Test {
 protected:
  // The skip leaves SetUp at once and GoogleTest then does not run the test body, so Connection
  // may stay null. The false turns keep-connection off, the state the release tests start from.
  void SetUp() override {
    QEL_REQUIRE_SQLITE_ODBC();
    Connection = NewSQLiteConnection(Folder.File("test.db"), false);
  }
  // The query is destroyed on return, so no dataset stays open to hold the connection. A failing
  // statement leaves as an exception.
  void Exec(const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
  }

  // Declared before Connection, so it is destroyed after it: the connection lets go of the
  // database file before the folder object ends.
  TqelTestFolder Folder;
  std::unique_ptr<TqelDALConnectionADO_MSSQL> Connection;
};

TEST_F(ADOSQLiteTest, QueriesOpenFetchAndExecute) {
  Exec("create table T (ID integer, NAME varchar(20), PRICE numeric(10, 2))");
  Exec("insert into T values (1, 'a', 1.5)");
  Exec("insert into T values (2, 'b''c', null)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  EXPECT_EQ(q->ClassName(), "TqelDALQueryADO");
  q->SetSQL("select ID, NAME, PRICE from T order by ID");
  EXPECT_EQ(q->SQL(), "select ID, NAME, PRICE from T order by ID");
  q->Open();
  EXPECT_TRUE(q->Active());
  // The count is complete right after Open, although no row has been stepped over yet.
  EXPECT_EQ(q->RecordCount(), 2);
  TDataSet& ds = q->DataSet();
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "a");
  EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE")->AsFloat(), 1.5);
  ds.Next();
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "b'c");
  EXPECT_TRUE(ds.FieldByName("PRICE")->IsNull());
  q->Close();
  EXPECT_FALSE(q->Active());
}

// The connection binds every scalar value, marked "?", and nothing without a value (Null stays
// the literal null).
TEST(ADOMSSQLBinding, EveryScalarValueIsBound) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionADO_MSSQL>(nullptr);
  // Variant::Null and an empty Variant are separate cases here; neither is bound.
  const struct {
    const char* Name;
    Variant Value;
    bool Bound;
  } cases[] = {
      {"Null", Variant::Null(), false},
      {"Integer", Variant(int32_t{7}), true},
      {"Int64", Variant(int64_t{1} << 40), true},
      {"Currency", Variant(Currency{12345}), true},
      {"Double", Variant(0.1), true},
      {"Boolean", Variant(true), true},
      {"DateTime", Variant::FromDateTime(45000.25), true},
      {"Text", Variant(std::string("Grüße")), true},
      {"Empty", Variant(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(connection->BindsValue(c.Value), c.Bound) << c.Name;
  // ODBC markers are matched by position, so the index does not appear in the text.
  EXPECT_EQ(connection->ParamMarker(0), "?");
  EXPECT_EQ(connection->ParamMarker(3), "?");
}

// Values bound through the connection's query reach the table exactly and find their rows; a
// text longer than any literal is written whole; a wrong number of values raises the driver
// layer's EADOError through the connection and writes nothing.
TEST_F(ADOSQLiteTest, BindsValuesToTheMarkersOfTheText) {
  Exec("create table P (ID integer not null primary key, NAME text, AMOUNT numeric(18, 4))");
  std::string memo;
  // 10,000 rounds of an umlaut, a quote and a line break, which is 50,000 bytes in UTF-8. These
  // are the characters that a wrong encoding or literal quoting would damage.
  for (int i = 0; i < 30000; ++i) memo += i % 3 == 0 ? "ü" : i % 3 == 1 ? "'" : "\r\n";
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into P (ID, NAME, AMOUNT) values (?, ?, ?)");
  // Currency holds a scaled whole number; with four decimals, -1950 stands for -0.1950.
  q->SetParams({1, memo, Currency{-1950}});
  q->Execute();
  EXPECT_EQ(q->RowsAffected(), 1);
  // Runs the same text again with new values; SetParams replaces the earlier ones. Null can be
  // passed to a marker like any value.
  q->SetParams({2, Variant::Null(), Variant::Null()});
  q->Execute();
  q->SetSQL("select NAME, AMOUNT from P where ID = ?");
  // A new text drops the old values, so the three from the insert cannot reach the select's single
  // marker.
  EXPECT_TRUE(q->Params().empty());
  q->SetParams({1});
  q->Open();
  // Compared as a condition, so a failure does not print the long text twice.
  EXPECT_TRUE(q->DataSet().Fields()[0]->AsString() == memo);
  // Compares the scaled whole number, so no floating-point rounding can hide a difference.
  EXPECT_EQ(q->DataSet().Fields()[1]->AsVariant().AsCurrency().Scaled, -1950);
  q->Close();
  q->SetParams({2});
  q->Open();
  EXPECT_TRUE(q->DataSet().Fields()[0]->IsNull());
  q->Close();

  q->SetSQL("insert into P (ID, NAME) values (?, ?)");
  q->SetParams({3});
  try {
    q->Execute();
    ADD_FAILURE() << "no exception";
  } catch (const EADOError& e) {
    EXPECT_STREQ(e.ClassName(), "EADOError");
    EXPECT_EQ(e.Message(), "Die SQL-Anweisung hat 2 Parameter, es wurde aber 1 Wert übergeben");
  }
  q->SetSQL("select count(*) from P");
  q->Open();
  // Still the two rows from above: the insert with a missing value wrote nothing.
  EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), 2);
}

TEST_F(ADOSQLiteTest, PrepareChecksWithoutRunning) {
  Exec("create table T (ID integer)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into T values (1)");
  q->Prepare();
  q->SetSQL("select count(*) as N from T");
  q->Open();
  EXPECT_EQ(q->DataSet().FieldByName("N")->AsInteger(), 0) << "the prepared insert ran";
  q->Close();
  q->SetSQL("select NO_SUCH_COLUMN from T");
  // The unknown column is reported by Prepare itself, not first by a later Open.
  EXPECT_THROW(q->Prepare(), EADOError);
}

TEST_F(ADOSQLiteTest, KeepConnectionOffLetsGoWhileNoDatasetIsOpen) {
  EXPECT_FALSE(Connection->ActualKeepConnection());
  Connection->Open();
  EXPECT_TRUE(Connection->ADOConnection().Connected());
  Exec("create table T (ID integer)");
  // The explicit Open does not pin the connection: once a statement has finished and no dataset is
  // open, it is released.
  EXPECT_FALSE(Connection->ADOConnection().Connected());
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select ID from T");
  q->Open();
  // An open dataset still needs its connection, so the release waits for Close.
  EXPECT_TRUE(Connection->ADOConnection().Connected());
  q->Close();
  EXPECT_FALSE(Connection->ADOConnection().Connected());
}

TEST_F(ADOSQLiteTest, KeepConnectionOnHoldsTheConnection) {
  Connection->SetKeepConnection(true);
  EXPECT_TRUE(Connection->ActualKeepConnection());
  Exec("create table T (ID integer)");
  EXPECT_TRUE(Connection->ADOConnection().Connected());
  // Switching the setting off acts at once instead of waiting for the next statement to finish.
  Connection->SetKeepConnection(false);
  EXPECT_FALSE(Connection->ADOConnection().Connected()) << "no dataset is open";
}

// The back-end with a transaction start SQLite understands, so that the rollback of SQL Server's
// dialect runs inside a real transaction.
class TSQLiteTranConnection : public TqelDALConnectionADO_MSSQL {
 public:
  using TqelDALConnectionADO_MSSQL::TqelDALConnectionADO_MSSQL;

 protected:
  // Only the start is replaced. The rollback stays "rollback tran", which SQLite rejects, and that
  // failure is what the tests below need.
  void TranStartExecute() override { InternalExecute("begin"); }
};

class ADOSQLiteRollbackTest : public ADOSQLiteTest {
 protected:
  // Replaces the base SetUp without calling it, because Connection has to be of the class above.
  // The skip check is therefore repeated here.
  void SetUp() override {
    QEL_REQUIRE_SQLITE_ODBC();
    Connection = TqelDALConnection::Create<TSQLiteTranConnection>(nullptr);
    Connection->Parameters().SetValues("Provider", SQLiteODBCDriver());
    Connection->Setup();
    Connection->SetActiveDatabase(Folder.File("test.db"));
  }
  // The message of a failing "rollback tran" on this database.
  std::string RollbackFailure() {
    // The wording comes from the driver, so it is captured at run time and not written into the
    // expectations.
    try {
      Exec("rollback tran");
    } catch (const EADOError& E) {
      return E.Message();
    }
    ADD_FAILURE() << "rollback tran succeeded";
    return std::string();
  }
};

TEST_F(ADOSQLiteRollbackTest, AFailedRollbackAddsItsMessageToTheOriginalFailure) {
  const std::string rollbackFailure = RollbackFailure();
  ASSERT_TRUE(Connection->TranStart());
  // An open transaction forces the connection to be kept, even though the setting is off: letting
  // go between two statements would lose the transaction.
  EXPECT_TRUE(Connection->ActualKeepConnection());
  std::string insertFailure;
  try {
    // The inner handler passes the insert's failure to TranRollback, which fails as well and
    // throws the combined exception; the outer handler checks that one.
    try {
      Exec("insert into NO_SUCH_TABLE values (1)");
    } catch (const EADOError& E) {
      // Keeps the original wording before the rollback's message is joined to it.
      insertFailure = E.Message();
      Connection->TranRollback(std::current_exception());
    }
    FAIL() << "the insert or the rollback succeeded";
  } catch (const EADOError& E) {
    EXPECT_EQ(E.Message(), insertFailure + "\r\nFehler in TranRollback(): " + rollbackFailure);
  }
  EXPECT_NE(insertFailure.find("NO_SUCH_TABLE"), std::string::npos);
  EXPECT_FALSE(Connection->ActualKeepConnection()) << "the configured setting is back";
  EXPECT_EQ(Connection->TranStartCount(), 1) << "a failed rollback keeps the level";
}

TEST_F(ADOSQLiteRollbackTest, WithoutOriginalFailureTheRollbackFailurePropagates) {
  const std::string rollbackFailure = RollbackFailure();
  ASSERT_TRUE(Connection->TranStart());
  try {
    // With no original failure there is nothing to add to, so the rollback's own message arrives
    // without the prefix.
    Connection->TranRollback(nullptr);
    FAIL() << "rollback tran succeeded";
  } catch (const EADOError& E) {
    EXPECT_EQ(E.Message(), rollbackFailure);
  }
}

TEST_F(ADOSQLiteRollbackTest, AFailureOfAnotherClassKeepsItsClass) {
  ASSERT_TRUE(Connection->TranStart());
  try {
    try {
      throw EConvertError("kein Datum");
    } catch (...) {
      // Must be called inside the handler, since std::current_exception returns null outside one.
      Connection->TranRollback(std::current_exception());
    }
    FAIL() << "rollback tran succeeded";
  } catch (const EConvertError& E) {
    // Searching backwards from position 0 tests whether the message starts with this text. What
    // follows is the driver's wording and is left open.
    EXPECT_EQ(E.Message().rfind("kein Datum\r\nFehler in TranRollback(): ", 0), 0u) << E.Message();
  }
}

}  // namespace
