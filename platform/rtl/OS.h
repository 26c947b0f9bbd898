#pragma once
// Operating-system helpers: folders, files, the program's own file and a monotonic timer.

#include <cstdint>
#include <string>

// The folder for temporary files: $TMPDIR when set, else /tmp, always with a trailing "/".
std::string GetTempDirectory();
bool DirectoryExists(const std::string& APath);
bool FileExists(const std::string& AFileName);
// Creates one folder (mode 0777 less the umask, or AMode); false when it cannot be created.
bool CreateDir(const std::string& APath, unsigned AMode = 0777);
// True when APath itself (a symbolic link is not followed) is a folder of the running user.
bool IsOwnDirectory(const std::string& APath);
bool DeleteFile(const std::string& AFileName);
// Full file name of the running program.
std::string GetModuleFileName();
// Folder part of a file name with its trailing "/", name part, and extension from the last dot.
std::string ExtractFilePath(const std::string& AFileName);
std::string ExtractFileName(const std::string& AFileName);
std::string ExtractFileExt(const std::string& AFileName);
// Reads a whole file as bytes; raises EFOpenError naming the file when it cannot be opened or
// read, or is no regular file (a folder, a device, a pipe; also behind a link).
std::string LoadFileToString(const std::string& AFileName);
// Writes a whole file; raises EFCreateError when it cannot be created.
void SaveStringToFile(const std::string& AFileName, const std::string& AContent);

// A monotonic high-resolution counter and its frequency (ticks per second).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
