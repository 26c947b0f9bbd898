#pragma once
// A new, empty folder below the temporary folder for a test, removed with its content. Header
// only, so that tests of every layer can use it without linking anything more.

#include <stdlib.h>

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
