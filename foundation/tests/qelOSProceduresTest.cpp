#include "foundation/qelOSProcedures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

TEST(qelOSProcedures, TempFolderEndsWithTheDelimiter) {
  {
    TmpDirGuard env(nullptr);
    EXPECT_EQ(GetTempFolder(), "/tmp/");
  }
  {
    TmpDirGuard env("/var/tmp");
    EXPECT_EQ(GetTempFolder(), "/var/tmp/");
  }
}

TEST(qelOSProcedures, LongTempFolderComesBackWhole) {
  // Longer than any fixed 260-character buffer would hold.
  std::string longDir = "/tmp/" + std::string(300, 'x') + "/";
  TmpDirGuard env(longDir.c_str());
  EXPECT_EQ(GetTempFolder(), longDir);
}

}  // namespace
