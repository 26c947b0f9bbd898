#pragma once
/// \file
/// Operating-system helpers: folders, files, the program's own file and a monotonic timer.

#include <cstdint>
#include <string>

/// The system's folder for temporary files: $TMPDIR when set, else /tmp, always with a trailing
/// "/". It may be shared by every user of the machine.
std::string GetTempDirectory();
/// @{
/// The running user's own folder for temporary files, with a trailing "/": the system's folder
/// when it is a folder of the user that neither group nor others may write to (a TMPDIR the user
/// chose), else "qel-<uid>/" below it. Only names the folder; ForcePrivateDirectory makes the
/// latter.
std::string GetUserTempDirectory();
bool DirectoryExists(const std::string& APath);
bool FileExists(const std::string& AFileName);
/// @}
/// Creates one folder (mode 0777 less the umask, or AMode); false when it cannot be created.
bool CreateDir(const std::string& APath, unsigned AMode = 0777);
/// Makes APath (its parent must exist) a folder only the running user can use: creates it with
/// mode 0700, or takes an existing one only when it is itself a folder (no symbolic link) of the
/// user that neither group nor others may write to, and then takes their remaining rights away.
/// Raises EInOutError naming the folder and why it is refused: "Verzeichnis '<path>' wird nicht
/// verwendet: ..." (naming the owner when it belongs to another user), or "... kann nicht
/// angelegt werden: <reason>".
void ForcePrivateDirectory(const std::string& APath);
/// @{
/// The name of the user AUid as "name (UID n)", or "UID n" when the system knows no name.
std::string UserDisplayName(unsigned AUid);
bool DeleteFile(const std::string& AFileName);
/// @}
/// Full file name of the running program.
std::string GetModuleFileName();
/// @{
/// Folder part of a file name with its trailing "/", name part, and extension from the last dot.
std::string ExtractFilePath(const std::string& AFileName);
std::string ExtractFileName(const std::string& AFileName);
std::string ExtractFileExt(const std::string& AFileName);
/// @}
/// Reads a whole file as bytes; raises EFOpenError naming the file when it cannot be opened or
/// read, or is no regular file (a folder, a device, a pipe; also behind a link).
std::string LoadFileToString(const std::string& AFileName);
/// Writes a whole file; raises EFCreateError when it cannot be created.
void SaveStringToFile(const std::string& AFileName, const std::string& AContent);

/// @{
/// A monotonic high-resolution counter and its frequency (ticks per second).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
/// @}
