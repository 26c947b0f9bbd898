/*
 * Checks the database-aware provider against real INI files and folders below a private test
 * folder. The fixture redirects TMPDIR before each test and restores it afterwards, because the
 * environment belongs to the whole process. Tests write a Config/AppConfig.ini, hand its folder to
 * SetCfgPath and read back the connection name, the connection manager's file and the list of
 * connections. InitMainConnection has to follow SetCfgPath, since it builds from the name and file
 * stored there, and the resulting connection is expected to be still closed.
 */
#include "app/qelAppServiceProviderDB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionManager.h"
#include "dal/tests/qelDALFBTestFixture.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder that stands in for the user's temporary folder ($TMPDIR) during each test.
class qelAppServiceProviderDB : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before setenv runs, because the pointer from getenv may be invalid once
    // the environment changes.
    const char* old = std::getenv("TMPDIR");
    FOldTmp = old ? old : "";
    // Tells an unset variable from an empty one: FOldTmp is empty in both cases, yet TearDown must
    // unset the first and restore the second.
    FHadTmp = old != nullptr;
    Temp = Folder.Path() + "tmp/";
    fs::create_directories(Temp);
    setenv("TMPDIR", Temp.c_str(), 1);
  }
  void TearDown() override {
    if (FHadTmp)
      setenv("TMPDIR", FOldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // Writes AContent as Config/AppConfig.ini below AFolder and returns the configuration folder.
  std::string WriteConfig(const std::string& AFolder, const std::string& AContent) {
    const std::string cfg = Folder.Path() + AFolder + "/Config";
    fs::create_directories(cfg);
    SaveStringToFile(cfg + "/AppConfig.ini", AContent);
    return cfg;
  }
  // Reads the permission bits without following a symlink; the mask drops the file type, so a
  // private folder yields 0700. A path that cannot be read yields 0, which matches no mode
  // expected here.
  static unsigned Mode(const std::string& APath) {
    struct stat st {};
    return lstat(APath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  TqelTestFolder Folder;
  std::string Temp;  // the temporary folder of the test, with "/"

 private:
  std::string FOldTmp;
  bool FHadTmp = false;
};

TEST_F(qelAppServiceProviderDB, AfterConstructionTracingIsOffAndNothingIsConnected) {
  TqelAppServiceProviderDB asp;
  EXPECT_FALSE(asp.DOTraceEnabled());
  EXPECT_EQ(asp.DOTraceFileName(), "");
  EXPECT_EQ(asp.Connection(), nullptr);
  EXPECT_EQ(asp.Owner(), nullptr);
  asp.SetDOTraceEnabled(true);
  asp.SetDOTraceFileName("/x/t.sql");
  // Read through the base class, as the data objects do.
  const TqelAppServiceProvider& base = asp;
  EXPECT_TRUE(base.DOTraceEnabled());
  EXPECT_EQ(base.DOTraceFileName(), "/x/t.sql");
}

TEST_F(qelAppServiceProviderDB, TraceFileIsNamedAfterTheProgramInAFolderCreatedPrivate) {
  ASSERT_FALSE(DirectoryExists(Temp + "KLYT"));
  TqelAppServiceProviderDB asp;
  asp.SetAppExeName(Folder.Path() + "Bin/qelShowcase");
  EXPECT_EQ(asp.DOTraceFileName(), Temp + "KLYT/DOTrace/qelShowcase-Trace.sql");
  EXPECT_TRUE(DirectoryExists(Temp + "KLYT/DOTrace"));
  EXPECT_EQ(Mode(Temp + "KLYT"), 0700u);
  EXPECT_EQ(Mode(Temp + "KLYT/DOTrace"), 0700u);
  // A second start finds the folder and uses it as it is.
  SaveStringToFile(Temp + "KLYT/DOTrace/keep.sql", "x");
  TqelAppServiceProviderDB again;
  again.SetAppExeName(Folder.Path() + "Bin/qelVerifier");
  EXPECT_EQ(again.DOTraceFileName(), Temp + "KLYT/DOTrace/qelVerifier-Trace.sql");
  EXPECT_TRUE(FileExists(Temp + "KLYT/DOTrace/keep.sql"));
}

// A level of the trace folder that is not the user's own folder.
struct ForeignLevel {
  const char* Name;
  const char* Level;  // "KLYT" or "KLYT/DOTrace"
  bool Symlink;       // else a folder of another user
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ForeignLevel& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class TraceFolderRefused : public qelAppServiceProviderDB,
                           public ::testing::WithParamInterface<ForeignLevel> {};

TEST_P(TraceFolderRefused, StartUpFailsNamingTheLevelAndWritesNothingThroughIt) {
  const ForeignLevel& c = GetParam();
  const std::string level = Temp + c.Level;
  const std::string elsewhere = Folder.Path() + "elsewhere";
  fs::create_directories(elsewhere);
  // Gives an inner-level case a private parent of its own, so that only the level under test is
  // foreign.
  if (std::string(c.Level) != "KLYT") CreateDir(Temp + "KLYT", 0700);
  if (c.Symlink) {
    fs::create_directory_symlink(elsewhere, level);
  } else {
    // Giving a folder away needs root, so an ordinary user runs the two symlink cases and skips
    // the two ownership cases.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_TRUE(CreateDir(level, 0777));
    ASSERT_EQ(chown(level.c_str(), 65534, 65534), 0);  // nobody
  }
  TqelAppServiceProviderDB asp;
  try {
    asp.SetAppExeName(Folder.Path() + "Bin/qelShowcase");
    FAIL() << "start-up used " << level;
  } catch (const Exception& e) {
    // The catch alone would accept a descendant of Exception too, so the class name is compared as
    // well.
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), "CreatePath: Kann Verzeichnis '" + level + "' nicht anlegen");
  }
  EXPECT_EQ(asp.DOTraceFileName(), "");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // In the symlink cases the level leads to elsewhere, which is checked above; a real folder needs
  // its own look.
  if (!c.Symlink) {
    EXPECT_TRUE(fs::is_empty(level));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TraceFolderRefused,
    ::testing::Values(ForeignLevel{"TopLevelIsSymlink", "KLYT", true},
                      ForeignLevel{"InnerLevelIsSymlink", "KLYT/DOTrace", true},
                      ForeignLevel{"TopLevelIsAnotherUsers", "KLYT", false},
                      ForeignLevel{"InnerLevelIsAnotherUsers", "KLYT/DOTrace", false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(qelAppServiceProviderDB, MainConnectionSectionAndConnectionFile) {
  struct Case {
    const char* Name;
    const char* Ini;
    const char* Expected;
  };
  // The last two cases lack the section and the key respectively; both end at the default "Main"
  // that SetCfgPath passes to ReadString.
  const Case cases[] = {
      {"named", "[App-Standard]\nConnectionMain=Firebird-IB\n", "Firebird-IB"},
      {"noAppStandard", "[Firebird-IB]\nConnectionType=Firebird-IB\n", "Main"},
      {"noKey", "[App-Standard]\nOther=1\n", "Main"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The case name doubles as the folder name, so each case reads an INI file of its own.
    const std::string cfg = WriteConfig(c.Name, c.Ini);
    TqelAppServiceProviderDB asp;
    asp.SetCfgPath(cfg);
    EXPECT_EQ(asp.ConnectionName(), c.Expected);
    EXPECT_EQ(asp.ConnectionManager().CfgFileName(), cfg + "/AppConfig.ini");
    EXPECT_EQ(asp.DOCfgPath(), cfg + "/DO");
  }
}

TEST_F(qelAppServiceProviderDB, SettingCfgPathAgainRereadsTheConnections) {
  const std::string first =
      WriteConfig("first",
                  "[App-Standard]\nConnectionMain=A\n[A]\nConnectionType=Firebird-IB\n"
                  "Description=Erste\n");
  const std::string second =
      WriteConfig("second",
                  "[App-Standard]\nConnectionMain=B\n[B]\nConnectionType=Firebird-IB\n"
                  "Description=Zweite\n[C]\nConnectionType=Firebird-IB\nDescription=Dritte\n");
  TqelAppServiceProviderDB asp;
  asp.SetCfgPath(first);
  EXPECT_EQ(asp.ConnectionName(), "A");
  EXPECT_EQ(asp.ConnectionManager().ConnectionNames().Text(), "A=Erste\n");
  asp.SetCfgPath(second);
  EXPECT_EQ(asp.ConnectionName(), "B");
  // A is absent, so the second file's connections replace the first's instead of joining them; the
  // App-Standard section is not listed as a connection.
  EXPECT_EQ(asp.ConnectionManager().ConnectionNames().Text(), "B=Zweite\nC=Dritte\n");
  EXPECT_EQ(asp.DOCfgPath(), second + "/DO");
}

TEST_F(qelAppServiceProviderDB, InitMainConnectionBuildsTheNamedSectionUnopened) {
  const std::string db = Folder.File("main.fdb");
  const std::string cfg =
      WriteConfig("cfg",
                  "[App-Standard]\nConnectionMain=Haupt\n[Haupt]\nConnectionType=Firebird-IB\n"
                  "User_Name=SYSDBA\nSQLDialect=3\nDatabase=" +
                      db + "\n");
  TqelAppServiceProviderDB asp;
  asp.SetCfgPath(cfg);
  TObject owner;
  asp.SetOwner(&owner);
  // Passes the owner and the name "Haupt", read by SetCfgPath, to the connection manager.
  asp.InitMainConnection();
  ASSERT_NE(asp.Connection(), nullptr);
  // The cast checks that ConnectionType=Firebird-IB led to the Firebird class; the assertion after
  // it guards the dereferences below.
  auto* fb = dynamic_cast<TqelDALConnectionFB_IB*>(asp.Connection());
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->InitialDatabase(), db);
  EXPECT_FALSE(fb->IBDatabase().Connected());
}

TEST_F(qelAppServiceProviderDB, WithoutAnIniFileTheMainConnectionIsNotConfigured) {
  TqelAppServiceProviderDB asp;
  asp.SetCfgPath(Folder.Path() + "missing/Config");
  // A missing INI file reads as empty, so the name is still the default; the failure comes only
  // when the connection is asked for.
  EXPECT_EQ(asp.ConnectionName(), "Main");
  try {
    asp.InitMainConnection();
    FAIL() << "connection built without configuration";
  } catch (const EqelException& e) {
    EXPECT_NE(e.Message().find("nicht konfiguriert"), std::string::npos) << e.Message();
  }
  // The exception leaves InitMainConnection before its assignment takes place, so the connection
  // stays null.
  EXPECT_EQ(asp.Connection(), nullptr);
}

}  // namespace
