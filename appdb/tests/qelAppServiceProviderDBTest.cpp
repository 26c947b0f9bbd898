/*
 * Drives the database service provider through its setters and InitMainConnection and compares the
 * names, paths and connection it ends up with. The fixture gives each test a fresh folder and
 * points TMPDIR into it, so the trace paths that SetAppExeName derives can be predicted and
 * inspected on disk. The trace tests first let the provider name the file, then call
 * DOTraceAppend, since the folders come into being only there. The configuration tests write an
 * AppConfig.ini, pass its folder to SetCfgPath and, where a connection is wanted, call
 * InitMainConnection afterwards.
 */
#include "appdb/qelAppServiceProviderDB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionManager.h"
#include "dal/tests/qelDALFBTestFixture.h"
#include "dataobject/qelDOTrace.h"
#include "foundation/qelFileUtil.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder that stands in for the user's temporary folder ($TMPDIR) during each test.
class qelAppServiceProviderDB : public ::testing::Test {
 protected:
  // TMPDIR belongs to the whole process, so its former value is kept for TearDown. It is copied
  // into a string before setenv, because a later setenv may invalidate the pointer from getenv.
  // FHadTmp separates an unset variable from an empty one, which FOldTmp alone could not do.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    FOldTmp = old ? old : "";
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
    // AFolder is relative to the test folder. The returned path has no trailing slash, and the
    // tests rely on that when they append "/AppConfig.ini" or "/DO" to it.
    const std::string cfg = Folder.Path() + AFolder + "/Config";
    fs::create_directories(cfg);
    SaveStringToFile(cfg + "/AppConfig.ini", AContent);
    return cfg;
  }
  // Permission bits without the file type, or 0 when the path does not exist. lstat looks at the
  // entry itself, so a symbolic link is not followed to its target.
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

// The user's folder below the test's temporary folder when that is shared like /tmp.
std::string UserFolder() {
  return "qel-" + std::to_string(geteuid()) + "/";
}

// Start-up only names the trace file; its folder, private to the user on every level, comes
// with the first entry. A TMPDIR of the user's own holds it directly, a shared one (as /tmp)
// below the user's folder "qel-<uid>".
TEST_F(qelAppServiceProviderDB, TraceFolderComesWithTheFirstEntryPrivateOnEveryLevel) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "own");
    // Both rounds use the same Temp, so the folders of the first round have to go before the
    // second checks that start-up creates nothing.
    fs::remove_all(Temp);
    ASSERT_TRUE(CreateDir(Temp));
    // Set by chmod because the umask can take bits away from a mode given at creation; 01777 must
    // arrive complete for the folder to count as shared.
    ASSERT_EQ(chmod(Temp.c_str(), shared ? 01777 : 0700), 0);
    const std::string base = shared ? Temp + UserFolder() : Temp;
    TqelAppServiceProviderDB asp;
    asp.SetAppExeName(Folder.Path() + "Bin/qelShowcase");
    EXPECT_EQ(asp.DOTraceFileName(), base + "KLYT/DOTrace/qelShowcase-Trace.sql");
    EXPECT_TRUE(fs::is_empty(Temp)) << "start-up created a folder";
    const std::string entry = "\r\n-- eins\r\nselect 1";
    ASSERT_TRUE(DOTraceAppend(asp.DOTraceFileName(), entry));
    // Compares the whole file, so the first entry must leave exactly its own text converted to
    // UTF-16LE and nothing else.
    EXPECT_EQ(LoadFileToString(asp.DOTraceFileName()), Utf8ToUtf16LE(entry));
    std::vector<std::string> levels = {Temp + "KLYT", Temp + "KLYT/DOTrace"};
    if (shared)
      levels = {Temp + "qel-" + std::to_string(geteuid()), base + "KLYT", base + "KLYT/DOTrace"};
    for (const std::string& level : levels) EXPECT_EQ(Mode(level), 0700u) << level;
    // A second program finds the folder and uses it as it is.
    SaveStringToFile(base + "KLYT/DOTrace/keep.sql", "x");
    TqelAppServiceProviderDB again;
    again.SetAppExeName(Folder.Path() + "Bin/qelVerifier");
    EXPECT_EQ(again.DOTraceFileName(), base + "KLYT/DOTrace/qelVerifier-Trace.sql");
    EXPECT_TRUE(DOTraceAppend(again.DOTraceFileName(), "\r\n-- zwei\r\nselect 2"));
    EXPECT_TRUE(FileExists(base + "KLYT/DOTrace/keep.sql"));
  }
}

// What another user planted below the shared temporary folder, and where.
struct ForeignLevel {
  const char* Name;
  const char* Level;  // below the temporary folder; "qel-U" stands for the user's folder
  // Selects both what is planted at Level and which reason the refusal message must give.
  enum { Link, OthersFolder, WritableByOthers } Kind;
  bool Refused;  // else tracing goes on in the user's folder
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of the raw
// bytes of the struct.
void PrintTo(const ForeignLevel& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class TraceFolderRefused : public qelAppServiceProviderDB,
                           public ::testing::WithParamInterface<ForeignLevel> {};

// Start-up never fails for the trace folder; a level that is not the user's own is never used
// and the refusal names it (and its owner).
TEST_P(TraceFolderRefused, StartUpGoesOnAndNothingIsWrittenThroughIt) {
  const ForeignLevel& c = GetParam();
  ASSERT_EQ(chmod(Temp.c_str(), 01777), 0);  // shared, as /tmp
  std::string relative = c.Level;
  // rfind with position 0 is a prefix test. With user id 1000, "qel-U/KLYT" becomes
  // "qel-1000/KLYT", while a plain "KLYT" stays as it is.
  if (relative.rfind("qel-U", 0) == 0) relative.replace(0, 5, "qel-" + std::to_string(geteuid()));
  const std::string level = Temp + relative;
  const std::string elsewhere = Folder.Path() + "elsewhere";
  fs::create_directories(elsewhere);
  // The levels above the planted one are the user's own.
  for (const std::string& above : {Temp + UserFolder(), Temp + UserFolder() + "KLYT/"}) {
    // Only true parents of the planted level are created; the level itself must still be free for
    // the switch below. For "qel-1000/KLYT/DOTrace" both folders match, for "qel-1000/KLYT" only
    // the first, for "qel-1000" neither, because the level has no trailing slash and is shorter.
    if (level.size() > above.size() && level.compare(0, above.size(), above) == 0) {
      ASSERT_TRUE(CreateDir(above, 0700));
    }
  }
  std::string why;
  switch (c.Kind) {
    case ForeignLevel::Link:
      fs::create_directory_symlink(elsewhere, level);
      why = "es ist eine symbolische Verknüpfung";
      break;
    case ForeignLevel::OthersFolder:
      ASSERT_TRUE(CreateDir(level, 0700));
      // Changing the owner needs rights the test run may not have; the case is then skipped rather
      // than failed. The expected text names user id 65534, so it holds only while the helper
      // hands the folder to that id.
      if (!GiveToAnotherUser(level)) GTEST_SKIP() << NoOtherUser;
      why = "es gehört dem Benutzer " + UserDisplayName(65534) + ", nicht dem aktuellen Benutzer " +
            UserDisplayName(geteuid());
      break;
    case ForeignLevel::WritableByOthers:
      ASSERT_TRUE(CreateDir(level));
      ASSERT_EQ(chmod(level.c_str(), 0777), 0);
      why = "andere Benutzer dürfen darin schreiben (Modus 0777)";
      break;
  }
  TqelAppServiceProviderDB asp;
  ASSERT_NO_THROW(asp.SetAppExeName(Folder.Path() + "Bin/qelShowcase"));
  const std::string traceFolder = Temp + UserFolder() + "KLYT/DOTrace/";
  EXPECT_EQ(asp.DOTraceFileName(), traceFolder + "qelShowcase-Trace.sql");
  // A refusal shows here only as false, without a reason. The reason is therefore fetched below by
  // asking CreateUserTempPath for the same folder directly.
  EXPECT_EQ(DOTraceAppend(asp.DOTraceFileName(), "\r\n-- x\r\nselect 1"), !c.Refused);
  if (c.Refused) {
    try {
      CreateUserTempPath(traceFolder);
      ADD_FAILURE() << "used " << level;
    } catch (const Exception& e) {
      // The message must name the planted level, even when that lies above the requested trace
      // folder.
      EXPECT_EQ(e.Message(),
                "CreatePath: Verzeichnis '" + level + "' wird nicht verwendet: " + why);
    }
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // is_empty follows links, so for a link it would only look at elsewhere again, which was checked
  // just before.
  if (c.Kind != ForeignLevel::Link) {
    EXPECT_TRUE(fs::is_empty(level));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TraceFolderRefused,
    ::testing::Values(
        // Another user's trace folder directly in the shared folder no longer matters.
        ForeignLevel{"SharedKLYTIsAnotherUsers", "KLYT", ForeignLevel::OthersFolder, false},
        ForeignLevel{"SharedKLYTIsSymlink", "KLYT", ForeignLevel::Link, false},
        ForeignLevel{"UserFolderIsSymlink", "qel-U", ForeignLevel::Link, true},
        ForeignLevel{"UserFolderIsAnotherUsers", "qel-U", ForeignLevel::OthersFolder, true},
        ForeignLevel{"UserFolderIsWritableByOthers", "qel-U", ForeignLevel::WritableByOthers, true},
        ForeignLevel{"TopLevelIsSymlink", "qel-U/KLYT", ForeignLevel::Link, true},
        ForeignLevel{"InnerLevelIsSymlink", "qel-U/KLYT/DOTrace", ForeignLevel::Link, true},
        ForeignLevel{"TopLevelIsAnotherUsers", "qel-U/KLYT", ForeignLevel::OthersFolder, true},
        ForeignLevel{"InnerLevelIsAnotherUsers", "qel-U/KLYT/DOTrace", ForeignLevel::OthersFolder,
                     true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(qelAppServiceProviderDB, MainConnectionSectionAndConnectionFile) {
  struct Case {
    const char* Name;
    const char* Ini;
    const char* Expected;
  };
  const Case cases[] = {
      {"named", "[App-Standard]\nConnectionMain=Firebird-IB\n", "Firebird-IB"},
      {"noAppStandard", "[Firebird-IB]\nConnectionType=Firebird-IB\n", "Main"},
      {"noKey", "[App-Standard]\nOther=1\n", "Main"},
  };
  // The case name doubles as the folder name, so each case reads its own INI file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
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
  // The exact text shows that A from the first file is gone and that the sections appear as
  // "name=description" in file order. App-Standard, which has no ConnectionType, is not listed.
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
  // Set before InitMainConnection, because the owner is handed over when the connection is built.
  asp.SetOwner(&owner);
  asp.InitMainConnection();
  ASSERT_NE(asp.Connection(), nullptr);
  // The cast checks that ConnectionType selected the Firebird class and gives access to
  // InitialDatabase and IBDatabase.
  auto* fb = dynamic_cast<TqelDALConnectionFB_IB*>(asp.Connection());
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->InitialDatabase(), db);
  EXPECT_FALSE(fb->IBDatabase().Connected());
}

TEST_F(qelAppServiceProviderDB, WithoutAnIniFileTheMainConnectionIsNotConfigured) {
  TqelAppServiceProviderDB asp;
  // The folder does not exist, yet SetCfgPath is expected to pass and leave the default section
  // name; the error comes only when the connection is built.
  asp.SetCfgPath(Folder.Path() + "missing/Config");
  EXPECT_EQ(asp.ConnectionName(), "Main");
  try {
    asp.InitMainConnection();
    FAIL() << "connection built without configuration";
  } catch (const EqelException& e) {
    EXPECT_NE(e.Message().find("nicht konfiguriert"), std::string::npos) << e.Message();
  }
  // Reached only after the expected exception, since FAIL returns from the test. The failed build
  // must leave no half-made connection behind.
  EXPECT_EQ(asp.Connection(), nullptr);
}

}  // namespace
