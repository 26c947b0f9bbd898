#include "platform/rtl/OS.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/rtl/Exception.h"

std::string GetTempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env && *env) ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool DirectoryExists(const std::string& APath) {
  struct stat st {};
  return !APath.empty() && stat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& AFileName) {
  struct stat st {};
  return stat(AFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateDir(const std::string& APath, unsigned AMode) {
  return mkdir(APath.c_str(), AMode) == 0;
}

bool IsOwnDirectory(const std::string& APath) {
  struct stat st {};
  return !APath.empty() && lstat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == geteuid();
}

bool DeleteFile(const std::string& AFileName) {
  return unlink(AFileName.c_str()) == 0;
}

std::string GetModuleFileName() {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return buf.substr(0, n);
    buf.resize(buf.size() * 2);
  }
}

std::string ExtractFilePath(const std::string& AFileName) {
  size_t p = AFileName.rfind('/');
  return p == std::string::npos ? std::string() : AFileName.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& AFileName) {
  size_t p = AFileName.rfind('/');
  return p == std::string::npos ? AFileName : AFileName.substr(p + 1);
}

std::string ExtractFileExt(const std::string& AFileName) {
  std::string name = ExtractFileName(AFileName);
  size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string LoadFileToString(const std::string& AFileName) {
  auto fail = [&](int AError) {
    return EFOpenError("Datei " + AFileName + " kann nicht geöffnet werden. " +
                       std::strerror(AError));
  };
  // Only regular files are read: a device such as /dev/zero never ends, a pipe blocks the
  // open until a writer comes. They are refused before opening (opening some devices does
  // something), and again on the opened file in case the name was replaced meanwhile; the open
  // does not wait for a pipe's writer. A folder would read as an empty file.
  auto refuse = [&](const struct stat& AStat) {
    if (S_ISDIR(AStat.st_mode)) return fail(EISDIR);
    return EFOpenError("Datei " + AFileName + " kann nicht geöffnet werden. Keine reguläre Datei");
  };
  struct stat st {};
  if (stat(AFileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw refuse(st);
  int fd = open(AFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw fail(errno);
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    throw fail(error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    throw refuse(st);
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      int error = errno;
      close(fd);
      throw fail(error);
    }
  }
  close(fd);
  return data;
}

void SaveStringToFile(const std::string& AFileName, const std::string& AContent) {
  std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
  if (!out)
    throw EFCreateError("Datei " + AFileName + " kann nicht erstellt werden. " +
                        std::strerror(errno));
  out << AContent;
  if (!out) throw EFCreateError("Datei " + AFileName + " kann nicht geschrieben werden.");
}

int64_t QueryPerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t QueryPerformanceFrequency() {
  return 1000000000;
}
