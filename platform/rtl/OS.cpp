#include "platform/rtl/OS.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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

std::string GetUserTempDirectory() {
  const std::string system = GetTempDirectory();
  // stat, not lstat: a TMPDIR that leads through a link to the user's own folder was the user's
  // choice.
  struct stat st {};
  if (stat(system.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
      (st.st_mode & 022) == 0)
    return system;
  return system + "qel-" + std::to_string(geteuid()) + "/";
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

std::string UserDisplayName(unsigned AUid) {
  const std::string uid = "UID " + std::to_string(AUid);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(AUid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    return std::string(found->pw_name) + " (" + uid + ")";
  return uid;
}

namespace {

// Closes a descriptor when the scope ends, however it ends.
struct TDescriptor {
  int Fd;
  ~TDescriptor() { close(Fd); }
};

}  // namespace

void ForcePrivateDirectory(const std::string& APath) {
  const std::string folder = "Verzeichnis '" + APath + "'";
  auto refuse = [&](const std::string& AWhy) {
    return EInOutError(folder + " wird nicht verwendet: " + AWhy);
  };
  // The name is predictable, so another user may have taken it first. What is found is opened
  // without following a link and checked and tightened through that descriptor, so it cannot be
  // swapped between the check and the change. A folder that vanishes meanwhile is tried again.
  for (int attempt = 0;; ++attempt) {
    if (mkdir(APath.c_str(), 0700) == 0) return;
    if (errno != EEXIST)
      throw EInOutError(folder + " kann nicht angelegt werden: " + std::strerror(errno));
    int fd = open(APath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      struct stat st {};
      if (lstat(APath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw refuse("es ist eine symbolische Verknüpfung");
      if (error == ENOTDIR) throw refuse("es ist kein Verzeichnis");
      if (error == ENOENT && attempt < 3) continue;
      throw EInOutError(folder + " kann nicht geöffnet werden: " + std::strerror(error));
    }
    const TDescriptor closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
      throw EInOutError(folder + " kann nicht geprüft werden: " + std::strerror(errno));
    if (st.st_uid != geteuid())
      throw refuse("es gehört dem Benutzer " + UserDisplayName(st.st_uid) +
                   ", nicht dem aktuellen Benutzer " + UserDisplayName(geteuid()));
    // Others may have planted files in a folder they could write to.
    if (st.st_mode & 022) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      throw refuse(std::string("andere Benutzer dürfen darin schreiben (Modus ") + mode + ")");
    }
    if ((st.st_mode & 077) != 0 && fchmod(fd, st.st_mode & 07700) != 0)
      throw EInOutError(folder + " kann nicht geschützt werden: " + std::strerror(errno));
    return;
  }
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
