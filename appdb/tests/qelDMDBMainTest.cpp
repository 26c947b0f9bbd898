#include "appdb/qelDMDBMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "appdb/dmMain.h"
#include "appdb/qelAppServiceProviderDB.h"
#include "dal/tests/qelDALFBTestFixture.h"
#include "platform/rtl/OS.h"

namespace {

namespace fs = std::filesystem;

// The test programs cannot choose their own file name, so these modules point the provider at
// the test's configuration folder before the database start-up runs: the provider then rereads
// the main connection's section from there (CfgPath set a second time).
template <class TModule>
class TTestModule : public TModule {
 public:
  explicit TTestModule(std::string ACfgPath, bool AAutoConnect = true)
      : FCfgPath(std::move(ACfgPath)) {
    this->SetAutoConnect(AAutoConnect);
  }
  // Runs after the main connection was prepared and before it is opened.
  std::function<void(TqelDALConnection&)> OnPrepared;
  std::string ActiveDatabaseBeforeOpen;

 protected:
  bool StartupRun() override {
    this->ASP()->SetCfgPath(FCfgPath);
    return TModule::StartupRun();
  }
  void MainConnectionPrepare() override {
    TModule::MainConnectionPrepare();
    TqelDALConnection& connection = *this->ASPDB()->Connection();
    ActiveDatabaseBeforeOpen = connection.ActiveDatabase();
    if (OnPrepared) OnPrepared(connection);
  }

 private:
  std::string FCfgPath;
};

class qelDMDBMain : public ::testing::Test {
 protected:
  void SetUp() override {
    Database = Folder.File("qelV2Dev.fdb");
    auto connection = NewFBConnection(Database);
    connection->DatabaseCreate(connection->InitialDatabase());
    connection->Close();
  }
  void TearDown() override { RegisterAppServiceProvider(nullptr); }
  // A configuration folder whose main connection is the section "Test" with AKeys.
  std::string Config(const std::string& AKeys) {
    const std::string cfg = Folder.Path() + "Config";
    fs::create_directories(cfg);
    SaveStringToFile(cfg + "/AppConfig.ini",
                     "[App-Standard]\nConnectionMain=Test\n[Test]\nConnectionType=Firebird-IB\n"
                     "User_Name=SYSDBA\n" +
                         AKeys +
                         (AKeys.find("SQLDialect") == std::string::npos ? "SQLDialect=3\n" : ""));
    return cfg;
  }
  static bool IsOpen(const TqelAppServiceProviderDB* AProvider) {
    const auto* fb =
        AProvider ? dynamic_cast<const TqelDALConnectionFB_IB*>(AProvider->Connection()) : nullptr;
    return fb && fb->IBDatabase().Connected();
  }

  TqelTestFolder Folder;
  std::string Database;
};

TEST_F(qelDMDBMain, StartupOpensTheMainConnectionOwnedByTheModule) {
  {
    TTestModule<TmodDBMain> module(Config("Database=" + Database + "\n"));
    EXPECT_TRUE(module.AutoConnect());
    ASSERT_TRUE(module.ActionStartup());
    TqelAppServiceProviderDB* asp = module.ASPDB();
    ASSERT_NE(asp, nullptr);
    EXPECT_EQ(AppServiceProviderDB(), asp);
    EXPECT_EQ(asp->ConnectionName(), "Test");
    EXPECT_EQ(asp->Owner(), &module);
    EXPECT_TRUE(IsOpen(asp));
    EXPECT_EQ(asp->Connection()->ActiveDatabase(), Database);
    // Tracing stays off until the program switches it on.
    EXPECT_FALSE(asp->DOTraceEnabled());
    // The embedded engine keeps its lock files in the temporary folder of the process, so this
    // test cannot move that folder; the trace folder lies below the user's own one.
    EXPECT_EQ(asp->DOTraceFileName(),
              GetUserTempDirectory() + "KLYT/DOTrace/qelDMDBMainTest-Trace.sql");
  }
  // The module's end freed the provider and with it the connection.
  EXPECT_EQ(AppServiceProvider(), nullptr);
}

TEST_F(qelDMDBMain, WithoutAutoConnectTheMainConnectionIsPreparedButClosed) {
  TTestModule<TdmMain> module(Config("TestDatabaseName=" + Database + "\n"), false);
  EXPECT_FALSE(module.AutoConnect());
  ASSERT_TRUE(module.ActionStartup());
  ASSERT_NE(module.ASPDB()->Connection(), nullptr);
  EXPECT_EQ(module.ASPDB()->Connection()->ActiveDatabase(), Database);
  EXPECT_FALSE(IsOpen(module.ASPDB()));
}

TEST_F(qelDMDBMain, DemoModuleWorksInTheTestDatabase) {
  TTestModule<TdmMain> module(
      Config("Database=" + Folder.File("other.fdb") + "\nTestDatabaseName=" + Database + "\n"));
  ASSERT_TRUE(module.ActionStartup());
  EXPECT_EQ(module.ActiveDatabaseBeforeOpen, Database);
  EXPECT_TRUE(IsOpen(module.ASPDB()));
  EXPECT_EQ(module.ASPDB()->Connection()->ActiveDatabase(), Database);
  EXPECT_FALSE(FileExists(Folder.File("other.fdb")));
}

TEST_F(qelDMDBMain, DemoModuleWithoutTestDatabaseNameOpensNoDatabase) {
  TTestModule<TdmMain> module(Config("Database=" + Database + "\n"));
  EXPECT_ANY_THROW(module.ActionStartup());
  EXPECT_EQ(module.ActiveDatabaseBeforeOpen, "");
  EXPECT_FALSE(IsOpen(module.ASPDB()));
}

// Start-ups that fail; none leaves a main connection open.
struct FailingStartup {
  const char* Name;
  std::string Keys;  // of the section "Test"; "-" removes the section
  bool ThrowInPrepare;
};

void PrintTo(const FailingStartup& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class StartupFailure : public qelDMDBMain, public ::testing::WithParamInterface<FailingStartup> {};

TEST_P(StartupFailure, LeavesNoMainConnectionOpen) {
  const FailingStartup& c = GetParam();
  std::string keys = c.Keys;
  const std::string marker = "@DB@";
  if (auto pos = keys.find(marker); pos != std::string::npos) keys.replace(pos, 4, Database);
  std::string cfg = Config(keys);
  if (c.Keys == "-")
    SaveStringToFile(cfg + "/AppConfig.ini", "[App-Standard]\nConnectionMain=Test\n");
  TTestModule<TdmMain> module(cfg);
  if (c.ThrowInPrepare)
    module.OnPrepared = [](TqelDALConnection&) { throw std::runtime_error("Vorbereitung"); };
  EXPECT_ANY_THROW(module.ActionStartup());
  EXPECT_FALSE(IsOpen(module.ASPDB()));
  // The provider stays registered until the module goes, as after every start-up.
  EXPECT_EQ(AppServiceProvider(), module.ASP());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(FailingStartup{"SectionMissing", "-", false},
                      FailingStartup{"FaultySection", "SQLDialect=drei\n", false},
                      FailingStartup{"DatabaseMissing", "TestDatabaseName=/nirgends/x.fdb\n",
                                     false},
                      FailingStartup{"PrepareStepFails", "TestDatabaseName=@DB@\n", true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
