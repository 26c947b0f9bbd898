#include "foundation/qelOSProcedures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/tests/TestFolder.h"

namespace {

// Sets TMPDIR for one scope and restores it afterwards.
class TmpDirGuard {
 public:
  explicit TmpDirGuard(const char* AValue) {
    if (const char* old = std::getenv("TMPDIR")) FOld = old, FHad = true;
    if (AValue)
      setenv("TMPDIR", AValue, 1);
    else
      unsetenv("TMPDIR");
  }
  ~TmpDirGuard() {
    if (FHad)
      setenv("TMPDIR", FOld.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::string FOld;
  bool FHad = false;
};

std::string UserFolder() {
  return "qel-" + std::to_string(geteuid()) + "/";
}

// The system's folders are shared by every user: the user's own folder lies below them.
TEST(qelOSProcedures, TempFolderIsTheUsersOwnWithTheDelimiter) {
  {
    TmpDirGuard env(nullptr);
    EXPECT_EQ(GetTempFolder(), "/tmp/" + UserFolder());
  }
  {
    TmpDirGuard env("/var/tmp");
    EXPECT_EQ(GetTempFolder(), "/var/tmp/" + UserFolder());
  }
  {
    // A TMPDIR of the user's own, closed to others, is used as it is.
    TqelTestFolder own;
    const std::string path = own.Path().substr(0, own.Path().size() - 1);
    TmpDirGuard env(path.c_str());
    EXPECT_EQ(GetTempFolder(), own.Path());
  }
}

TEST(qelOSProcedures, LongTempFolderComesBackWhole) {
  // Longer than any fixed 260-character buffer would hold.
  std::string longDir = "/tmp/" + std::string(300, 'x') + "/";
  TmpDirGuard env(longDir.c_str());
  EXPECT_EQ(GetTempFolder(), longDir + UserFolder());
}

}  // namespace
