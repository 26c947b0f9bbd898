#include "dataobject/qelDOTrace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <unordered_set>

#include "foundation/qelFileUtil.h"
#include "foundation/qelOSProcedures.h"
#include "foundation/qelString.h"
#include "platform/rtl/OS.h"

std::string DOTraceEntryText(TDateTime ATime, const std::string& ADOClassName, uint32_t AInstanceID,
                             const std::string& ASQLText) {
  char id[16];
  std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(AInstanceID));
  return "\r\n-- " + FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", ATime) + " " + ADOClassName + "(0x" +
         id + ")\r\n" + ASQLText;
}

std::string Utf8ToUtf16LE(const std::string& AText) {
  std::string out;
  out.reserve(AText.size() * 2);
  auto unit = [&out](char32_t AUnit) {
    out += static_cast<char>(AUnit & 0xFF);
    out += static_cast<char>((AUnit >> 8) & 0xFF);
  };
  for (size_t i = 0; i < AText.size();) {
    char32_t c = Utf8Next(AText, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

namespace {

// Closes the descriptor however the append ends (which also releases the lock).
struct TFileCloser {
  int Fd;
  ~TFileCloser() { ::close(Fd); }
};

// The exclusive lock, waiting a little for another writer's entry to finish; a writer that
// keeps the file locked longer costs this entry, not the caller's operation.
bool LockExclusive(int AFd) {
  const timespec pause{0, 1000000};  // 1 ms
  for (int attempt = 0; attempt < 2000; ++attempt) {
    if (::flock(AFd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace

bool DOTraceAppend(const std::string& AFileName, const std::string& AEntry) noexcept {
  try {
    if (AFileName.empty()) return false;
    // Below the user's temporary folder every level is checked before each entry, not only
    // made when missing: a level someone swapped for a link or a folder of theirs meanwhile
    // would otherwise take the entry. The folder is made with the first entry, so a program
    // that never traces never needs it; a refused level raises, which costs the entry.
    const std::string userTemp = GetTempFolder();
    if (AFileName.compare(0, userTemp.size(), userTemp) == 0)
      CreateUserTempPath(ExtractFilePath(AFileName));
    // O_NONBLOCK: opening a FIFO planted under the name must not hang the program; it is
    // refused below as no regular file.
    int fd = ::open(AFileName.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    TFileCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if (!LockExclusive(fd)) return false;
    const std::string bytes = Utf8ToUtf16LE(AEntry);
    // O_APPEND puts every write at the end; the lock keeps the parts of one entry together.
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// TqelDOInstanceID

namespace {

// Numbers of the live instances; data objects live on the GUI thread only.
struct TInstanceIDs {
  std::unordered_set<uint32_t> Live;
  uint32_t Next = 1;
};

TInstanceIDs& InstanceIDs() {
  static TInstanceIDs ids;
  return ids;
}

}  // namespace

TqelDOInstanceID::TqelDOInstanceID() {
  TInstanceIDs& ids = InstanceIDs();
  // A counter, skipping numbers still in use once it wraps around.
  while (ids.Live.count(ids.Next) || ids.Next == 0) ++ids.Next;
  FValue = ids.Next++;
  ids.Live.insert(FValue);
}

TqelDOInstanceID::~TqelDOInstanceID() {
  TInstanceIDs& ids = InstanceIDs();
  ids.Live.erase(FValue);
}
