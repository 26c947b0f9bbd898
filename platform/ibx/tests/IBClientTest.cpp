// The embedded engine's lock folder. These tests change FIREBIRD_LOCK and TMPDIR, so they live
// in a program of their own that never attaches a database.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/ibx/IBClient.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/tests/IBTestSupport.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

// Sets or unsets an environment variable for the life of the object.
class TEnvOverride {
 public:
  // A null AValue unsets the variable. The old value is copied, since the text getenv points to
  // may go away with setenv; an empty FOld means the variable was not set, and the destructor then
  // unsets it again.
  TEnvOverride(const char* AName, const char* AValue) : FName(AName) {
    if (const char* old = std::getenv(AName)) FOld = old;
    AValue ? setenv(AName, AValue, 1) : unsetenv(AName);
  }
  ~TEnvOverride() { FOld ? setenv(FName, FOld->c_str(), 1) : unsetenv(FName); }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// Points TMPDIR at a folder of its own and leaves FIREBIRD_LOCK unset, so PrepareLockFolder has to
// choose the folder itself. Temp is declared first because TmpDir needs its path; destroyed in
// reverse order, the variables are restored before the folder object goes.
class LockFolder : public testing::Test {
 protected:
  std::string Expected() const { return Temp.Path() + "qel-firebird-" + std::to_string(geteuid()); }
  TTempFolder Temp;
  TEnvOverride TmpDir{"TMPDIR", Temp.Path().c_str()};
  TEnvOverride Lock{"FIREBIRD_LOCK", nullptr};
};

mode_t ModeOf(const std::string& APath) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a directory would not pass for a directory.
  EXPECT_EQ(lstat(APath.c_str(), &st), 0);
  return st.st_mode;
}

TEST_F(LockFolder, CreatesAPrivateFolderBelowTheTemporaryFolder) {
  qel::ibx::PrepareLockFolder();
  ASSERT_NE(std::getenv("FIREBIRD_LOCK"), nullptr);
  EXPECT_EQ(std::string(std::getenv("FIREBIRD_LOCK")), Expected());
  mode_t mode = ModeOf(Expected());
  EXPECT_TRUE(S_ISDIR(mode));
  EXPECT_EQ(mode & 0777, 0700u);
}

TEST_F(LockFolder, TightensAnExistingFolderOfTheUser) {
  ASSERT_EQ(mkdir(Expected().c_str(), 0755), 0);
  // mkdir's mode is cut by the umask, so chmod sets 0755 for certain; a folder that began as 0700
  // would prove nothing.
  chmod(Expected().c_str(), 0755);
  qel::ibx::PrepareLockFolder();
  EXPECT_EQ(ModeOf(Expected()) & 0777, 0700u);
  EXPECT_EQ(std::string(std::getenv("FIREBIRD_LOCK")), Expected());
}

// What another user may have planted under the predictable name first.
TEST_F(LockFolder, RefusesWhatTheUserCannotTrustNamingWhy) {
  struct Case {
    const char* Name;
    const char* Why;
  };
  // Kept in a variable for the whole loop, because the case below holds only a pointer to its
  // text.
  const std::string owner = "es gehört dem Benutzer " + UserDisplayName(65534) +
                            ", nicht dem aktuellen Benutzer " + UserDisplayName(geteuid());
  const Case cases[] = {
      {"link", "es ist eine symbolische Verknüpfung"},
      {"othersFolder", owner.c_str()},
      {"writableByOthers", "andere Benutzer dürfen darin schreiben (Modus 0777)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Name;
    // Removes a link itself and not the folder it leads to, which is Temp's own.
    std::filesystem::remove_all(Expected());
    if (name == "link") {
      ASSERT_EQ(symlink(Temp.Path().c_str(), Expected().c_str()), 0);
    } else {
      ASSERT_EQ(mkdir(Expected().c_str(), 0700), 0);
      ASSERT_EQ(chmod(Expected().c_str(), name == "writableByOthers" ? 0777 : 0700), 0);
      if (name == "othersFolder" && !GiveToAnotherUser(Expected())) {
        std::cout << "othersFolder skipped: " << NoOtherUser << "\n";
        continue;
      }
    }
    try {
      qel::ibx::PrepareLockFolder();
      ADD_FAILURE() << "no exception";
    } catch (const EIBError& e) {
      EXPECT_EQ(e.Message(), "Sperrordner der Datenbank-Engine: Verzeichnis '" + Expected() +
                                 "' wird nicht verwendet: " + c.Why);
    }
    // A refused folder is not put into the variable. The next case relies on this too, as a value
    // already there would be kept.
    EXPECT_EQ(std::getenv("FIREBIRD_LOCK"), nullptr);
  }
}

TEST_F(LockFolder, KeepsAFolderTheUserChose) {
  TEnvOverride chosen("FIREBIRD_LOCK", "/somewhere/else");
  qel::ibx::PrepareLockFolder();
  EXPECT_EQ(std::string(std::getenv("FIREBIRD_LOCK")), "/somewhere/else");
  // With a folder already chosen, none is created below TMPDIR.
  EXPECT_NE(access(Expected().c_str(), F_OK), 0);
}

}  // namespace
