#pragma once
// Shared by the fuzz drivers: the readers that take a file name get each input as a file in a
// private temporary folder of the process, removed at exit.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qel_fuzz {

inline const std::string& Folder() {
  static struct TFolder {
    std::string Path;
    TFolder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "qelFuzz-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      Path = pattern + "/";
    }
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  } folder;
  return folder.Path;
}

inline std::string Text(const uint8_t* AData, size_t ASize) {
  return std::string(reinterpret_cast<const char*>(AData), ASize);
}

// Writes the input to AName in the folder and returns the file's full name.
inline std::string WriteInput(const std::string& AName, const uint8_t* AData, size_t ASize) {
  const std::string path = Folder() + AName;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ASize));
  if (!out) std::abort();
  return path;
}

}  // namespace qel_fuzz
