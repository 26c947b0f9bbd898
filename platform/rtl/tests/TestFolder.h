#pragma once
// A new, empty folder below the temporary folder for a test, removed with its content. Header
// only, so that tests of every layer can use it without linking anything more.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"

class TqelTestFolder {
 public:
  TqelTestFolder() {
    std::string pattern = GetTempDirectory() + "qel-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw Exception("mkdtemp failed");
    FPath = pattern + "/";
  }
  ~TqelTestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TqelTestFolder(const TqelTestFolder&) = delete;
  TqelTestFolder& operator=(const TqelTestFolder&) = delete;
  // The folder with a trailing "/".
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& AName) const { return FPath + AName; }

 private:
  std::string FPath;
};

// Gives APath (not what a link points to) to another user, uid 65534 ("nobody"), so that a test
// can plant a folder of someone else. Only root can; false otherwise, and the test skips.
inline bool GiveToAnotherUser(const std::string& APath) {
  return geteuid() == 0 && lchown(APath.c_str(), 65534, 65534) == 0;
}
inline constexpr const char* NoOtherUser =
    "a folder of another user needs root to plant (chown); not root here";

// Points TMPDIR at APath for the object's life, then restores what was there.
class TqelTmpDirOverride {
 public:
  explicit TqelTmpDirOverride(const std::string& APath) {
    if (const char* old = std::getenv("TMPDIR")) FOld = old, FHad = true;
    setenv("TMPDIR", APath.c_str(), 1);
  }
  ~TqelTmpDirOverride() { FHad ? setenv("TMPDIR", FOld.c_str(), 1) : unsetenv("TMPDIR"); }
  TqelTmpDirOverride(const TqelTmpDirOverride&) = delete;
  TqelTmpDirOverride& operator=(const TqelTmpDirOverride&) = delete;

 private:
  std::string FOld;
  bool FHad = false;
};
