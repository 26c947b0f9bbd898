/*
 * Checks how an ini file becomes database connections. SetCfgFileName reads the file and fills the
 * list of names; RetriveConnection then finds the section, has the factory create the class of its
 * ConnectionType and sets the object up with the section's entries. Each test writes its file into
 * a temp folder of its own. The test connection classes log the calls they receive and count their
 * living objects, which makes the order of the set-up and the clean-up after a failure visible.
 */
#include "dal/qelDALConnectionManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dal/tests/qelDALTestConnectionSupport.h"
#include "platform/rtl/OS.h"

namespace {

// The sample file: one settings section and two connections, one without a description.
const char* const cSampleIni =
    "[App-Standard]\r\n"
    "ConnectionMain=Main\r\n"
    "\r\n"
    "[Main]\r\n"
    "ConnectionType=Test-DAL\r\n"
    "DBMS=Firebird\r\n"
    "KeepConntion=true\r\n"
    "SQLTrace=True\r\n"
    "Database=/data/qel.fdb\r\n"
    "\r\n"
    "[Office]\r\n"
    "ConnectionType=Test-DAL-B\r\n"
    "Description=Büro\r\n"
    "Provider=SQLOLEDB.1\r\n"
    "Initial Catalog=Office\r\n"
    "Empty=\r\n";

// Sections whose use fails in different ways.
const char* const cFaultsIni =
    "[BadDialect]\n"
    "ConnectionType=Test-DAL\n"
    "SQLDialect=drei\n"
    "[NoType]\n"
    "Description=Ohne Typ\n"
    "[Unregistered]\n"
    "ConnectionType=Nirgends\n"
    "Description=\n";

class ConnectionManagerTest : public testing::Test {
 protected:
  // Runs before each test, so the same classes are registered again and again; that is harmless
  // because the first registration of an id stays in force.
  void SetUp() override {
    RegisterTestConnections();
    std::string pattern = GetTempDirectory() + "qelDALConnectionManagerTest-XXXXXX";
    // mkdtemp replaces the X characters inside the string itself, so pattern holds the real folder
    // name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Write(const std::string& AName, const std::string& AContent) {
    SaveStringToFile(Dir + AName, AContent);
    return Dir + AName;
  }
  // Runs ACall, which must raise ExceptionClass; returns its message.
  template <class ExceptionClass, class Call>
  std::string MessageOf(Call ACall, const void* AExpectedRaiser = nullptr) {
    try {
      ACall();
    } catch (const ExceptionClass& e) {
      // Only exceptions derived from EqelException know their raiser and an inner exception. The
      // check is made at compile time, as this block would not compile for EConvertError.
      if constexpr (std::is_base_of_v<EqelException, ExceptionClass>) {
        EXPECT_EQ(e.RaisingObject(), AExpectedRaiser);
        // The cause of a failed set-up is passed on as text in the message, not as an inner
        // exception.
        EXPECT_EQ(e.InnerException(), nullptr);
      }
      return e.Message();
    }
    // Reached only if ACall returned normally. An exception of another class is not caught here
    // and fails the test by itself.
    ADD_FAILURE() << "no exception";
    return {};
  }

  std::string Dir;
  TqelDALConnectionManager Manager;
};

TEST_F(ConnectionManagerTest, ListsConfiguredConnectionsInFileOrder) {
  EXPECT_EQ(Manager.CfgFileName(), "");
  // Without a file the list is empty and asking for it is no error.
  EXPECT_EQ(Manager.ConnectionNames().Count(), 0);

  std::string file = Write("AppConfig.ini", cSampleIni);
  Manager.SetCfgFileName(file);
  EXPECT_EQ(Manager.CfgFileName(), file);
  // A section without a description is listed under its own name, hence "Main=Main". App-Standard
  // is left out because it has no ConnectionType.
  EXPECT_EQ(Manager.ConnectionNames().Items(),
            (std::vector<std::string>{"Main=Main", "Office=Büro"}));

  // A section with an empty description is not listed; one without a type is no connection.
  Manager.SetCfgFileName(Write("Faults.ini", cFaultsIni));
  // BadDialect is listed although it cannot be set up: listing reads the file and builds nothing.
  EXPECT_EQ(Manager.ConnectionNames().Items(), (std::vector<std::string>{"BadDialect=BadDialect"}));

  // A missing file raises nothing but empties the list of the file before it; the failure shows
  // when a connection is asked for.
  Manager.SetCfgFileName(Dir + "missing.ini");
  EXPECT_EQ(Manager.ConnectionNames().Count(), 0);
  EXPECT_EQ(MessageOf<EqelDALConnectionManager>([&] { Manager.RetriveConnection(nullptr, "Main"); },
                                                &Manager),
            "ConnectionManager.RetriveConnection('Main'): die angegebene Connection ist nicht "
            "konfiguriert");
}

TEST_F(ConnectionManagerTest, BuildsASetUpConnectionFromTheSection) {
  Manager.SetCfgFileName(Write("AppConfig.ini", cSampleIni));
  TObject owner;
  // The name is found whatever its case, and the owner is handed through to the new object.
  std::unique_ptr<TqelDALConnection> conn = Manager.RetriveConnection(&owner, "mAIN");
  ASSERT_EQ(conn->ClassName(), "TqelDALTestConnection");
  auto& test = static_cast<TqelDALTestConnection&>(*conn);
  EXPECT_EQ(test.Owner(), &owner);
  // The order matters: the components and the query exist before the settings are applied to them,
  // and the parameters come last.
  EXPECT_EQ(test.Log, (std::vector<std::string>{"ComponentsCreate", "InternalQueryCreate",
                                                "KeepConnectionApply(true)", "ParametersApply"}));
  EXPECT_TRUE(conn->KeepConnection());
  EXPECT_TRUE(conn->TraceEnabled());
  EXPECT_EQ(conn->DBMSName(), "Firebird");
  EXPECT_EQ(
      conn->Parameters().Items(),
      (std::vector<std::string>{"ConnectionType=Test-DAL", "DBMS=Firebird", "KeepConntion=true",
                                "SQLTrace=True", "Database=/data/qel.fdb"}));
  EXPECT_FALSE(conn->TranActive());

  // Every call builds a new connection.
  std::unique_ptr<TqelDALConnection> again = Manager.RetriveConnection(nullptr, "Main");
  // Both objects are alive here, so different addresses really mean different connections.
  EXPECT_NE(again.get(), conn.get());
}

TEST_F(ConnectionManagerTest, ParametersHoldTypeAndDescription) {
  Manager.SetCfgFileName(Write("AppConfig.ini", cSampleIni));
  std::unique_ptr<TqelDALConnection> conn = Manager.RetriveConnection(nullptr, "Office");
  EXPECT_EQ(conn->ClassName(), "TqelDALTestConnectionB");
  EXPECT_EQ(conn->Parameters().Values("connectiontype"), "Test-DAL-B");
  EXPECT_EQ(conn->Parameters().Values("Description"), "Büro");
  EXPECT_EQ(conn->Parameters().Values("Initial Catalog"), "Office");
  // An entry without a value is dropped, so it looks the same as one that was never written. The
  // switches below, absent from this section, default to false.
  EXPECT_EQ(conn->Parameters().IndexOfName("Empty"), -1);
  EXPECT_FALSE(conn->KeepConnection());
  EXPECT_FALSE(conn->TraceEnabled());
  EXPECT_EQ(conn->DBMSName(), "");
}

TEST_F(ConnectionManagerTest, UnknownNameIsNotConfigured) {
  Manager.SetCfgFileName(Write("AppConfig.ini", cSampleIni));
  EXPECT_EQ(MessageOf<EqelDALConnectionManager>(
                [&] { Manager.RetriveConnection(nullptr, "Archiv"); }, &Manager),
            "ConnectionManager.RetriveConnection('Archiv'): die angegebene Connection ist nicht "
            "konfiguriert");
  // A manager that never got a file answers with the same message as one whose file lacks the
  // name.
  TqelDALConnectionManager fresh;
  EXPECT_EQ(MessageOf<EqelDALConnectionManager>([&] { fresh.RetriveConnection(nullptr, "Main"); },
                                                &fresh),
            "ConnectionManager.RetriveConnection('Main'): die angegebene Connection ist nicht "
            "konfiguriert");
}

TEST_F(ConnectionManagerTest, FailedSetupIsWrappedAndLeavesNoConnection) {
  Manager.SetCfgFileName(Write("Faults.ini", cFaultsIni));
  // The text is taken from the conversion itself, so the expectation below follows its wording.
  std::string conversion = MessageOf<EConvertError>([] { StrToInt("drei"); });
  ASSERT_FALSE(conversion.empty());
  // The connection already exists when its set-up fails. An unchanged count afterwards proves that
  // it was destroyed.
  int live = TqelDALTestConnection::LiveCount();
  EXPECT_EQ(MessageOf<EqelDALConnectionManager>(
                [&] { Manager.RetriveConnection(nullptr, "baddialect"); }, &Manager),
            "ConnectionManager.RetriveConnection('baddialect'): es ist eine Ausnahme der Klasse "
            "EConvertError aufgetreten. Text der Ausnahme: \"" +
                conversion + "\"");
  EXPECT_EQ(TqelDALTestConnection::LiveCount(), live);
}

TEST_F(ConnectionManagerTest, UnregisteredOrMissingTypePassesTheFactoryErrorUnwrapped) {
  Manager.SetCfgFileName(Write("Faults.ini", cFaultsIni));
  int live = TqelDALTestConnection::LiveCount();
  for (const auto& [section, id] : std::vector<std::pair<std::string, std::string>>{
           {"NoType", "[undefined]"}, {"Unregistered", "Nirgends"}}) {
    try {
      // Unregistered is not listed, as its description is empty, yet it is found by name and gets
      // as far as the factory. NoType has no id, and the factory is asked for "[undefined]"
      // instead.
      Manager.RetriveConnection(nullptr, section);
      ADD_FAILURE() << section;
    } catch (const Exception& e) {
      // The handler would also catch the manager's own exception, so the exact class name is what
      // proves that nothing was wrapped.
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_EQ(e.Message(),
                "TqelDALConnectionFactory.RetriveConnectionClass(): die Connection-Klasse \"" + id +
                    "\" ist nicht registriert");
    }
  }
  EXPECT_EQ(TqelDALTestConnection::LiveCount(), live);
}

TEST_F(ConnectionManagerTest, SecondRegistrationOfAnIdDoesNotChangeWhatIsBuilt) {
  // RegisterTestConnections registered "Test-DAL" for the B class after the first class.
  Manager.SetCfgFileName(Write("Lower.ini", "[Lower]\nConnectionType=test-dal\n"));
  // The id is in lower case in the file and still matches; the class is the one registered first.
  EXPECT_EQ(Manager.RetriveConnection(nullptr, "Lower")->ClassName(), "TqelDALTestConnection");
}

}  // namespace
