// The trace file: entry layout, UTF-16LE without byte-order mark, the file's protection, two
// processes appending at once, and the numbers of live instances.
#include "dataobject/qelDOTrace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dataobject/tests/qelDOTraceReader.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/tests/TestFolder.h"

using namespace qel_do_test;

namespace {

TEST(qelDOTrace, EntryLayout) {
  // The parts are chosen to need padding: month 3 becomes 03 and 32 milliseconds become 032.
  const TDateTime time = EncodeDate(2024, 3, 9) + EncodeTime(7, 5, 4, 32);
  // The number is padded to eight hex digits. An entry starts with a line break and ends without
  // one, so the break of the next entry closes its last line.
  EXPECT_EQ(DOTraceEntryText(time, "calDOSDay", 0xAB12, "select 1\r\nfrom X"),
            "\r\n-- 2024-03-09 07:05:04.032 calDOSDay(0x0000AB12)\r\nselect 1\r\nfrom X");
  // The largest number fills all eight digits, and with empty SQL the header line still ends in
  // its line break.
  EXPECT_EQ(DOTraceEntryText(time, "objDOBase", 0xFFFFFFFFu, ""),
            "\r\n-- 2024-03-09 07:05:04.032 objDOBase(0xFFFFFFFF)\r\n");
}

TEST(qelDOTrace, Utf16LittleEndianWithoutByteOrderMark) {
  struct TCase {
    std::string Utf8;
    std::string Utf16;
  };
  // The lengths are given because the texts hold zero bytes, at which a plain literal would end.
  // The emoji U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper bits 0x3D
  // give D83D and lower bits 0x200 give DE00, each stored low byte first.
  const TCase cases[] = {
      {"A", std::string("A\0", 2)},
      {"ü", std::string("\xFC\0", 2)},
      {"€", std::string("\xAC\x20", 2)},
      {"😀", std::string("\x3D\xD8\x00\xDE", 4)},
      {"\r\n", std::string("\r\0\n\0", 4)},
      {"\xFF", std::string("\xFD\xFF", 2)},
      {"", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Utf8ToUtf16LE(c.Utf8), c.Utf16) << c.Utf8;
    // A byte that is not valid UTF-8 was replaced by U+FFFD on the way out, so this one case does
    // not come back as it went in.
    EXPECT_EQ(Utf16LEToUtf8(c.Utf16), c.Utf8 == "\xFF" ? "\uFFFD" : c.Utf8);
  }
}

TEST(qelDOTrace, FileIsCreatedForTheUserAloneAndAppendedTo) {
  TqelTestFolder folder;
  const std::string file = folder.File("trace.sql");
  // With no umask to take bits away, mode 0600 can only come from DOTraceAppend itself. The old
  // mask is put back before the first ASSERT, which could leave the test early.
  const mode_t old = umask(0);
  const bool first = DOTraceAppend(file, "\r\n-- eins\r\nselect 'ä'");
  umask(old);
  ASSERT_TRUE(first);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(DOTraceAppend(file, "\r\n-- zwei\r\nselect 2"));
  EXPECT_EQ(LoadFileToString(file),
            Utf8ToUtf16LE("\r\n-- eins\r\nselect 'ä'\r\n-- zwei\r\nselect 2"));
}

// What the trace refuses, and that it only reports it.
TEST(qelDOTrace, RefusesWhatIsNotAPlainFileOfTheUser) {
  TqelTestFolder folder;
  const std::string target = folder.File("victim.txt");
  SaveStringToFile(target, "unberührt");
  ASSERT_EQ(symlink(target.c_str(), folder.File("link.sql").c_str()), 0);
  // Opening a FIFO for writing normally waits for a reader, and there is none here: an append that
  // did so would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(folder.File("fifo.sql").c_str(), 0600), 0);
  ASSERT_TRUE(CreateDir(folder.File("dir.sql")));
  for (const std::string& name :
       {folder.File("link.sql"), folder.File("fifo.sql"), folder.File("dir.sql"),
        folder.File("missing/trace.sql"), std::string()})
    EXPECT_FALSE(DOTraceAppend(name, "\r\n-- x\r\nselect 1")) << name;
  // The link was not followed: the file behind it has its old content.
  EXPECT_EQ(LoadFileToString(target), "unberührt");
}

// Below the user's temporary folder the first entry makes the file's folder, and every entry
// checks its levels again: one swapped for a link after the first entry takes nothing.
TEST(qelDOTrace, FolderBelowTheUserTempFolderIsMadeAndCheckedForEveryEntry) {
  TqelTestFolder folder;
  const std::string temp = folder.File("tmp");
  ASSERT_TRUE(CreateDir(temp, 0700));
  const TqelTmpDirOverride tmpDir(temp);
  const std::string file = temp + "/KLYT/DOTrace/app-Trace.sql";
  ASSERT_TRUE(DOTraceAppend(file, "\r\n-- eins\r\nselect 1"));
  EXPECT_TRUE(FileExists(file));
  const std::string elsewhere = folder.File("elsewhere");
  ASSERT_TRUE(CreateDir(elsewhere));
  // The folder is moved away and a link to an existing, empty folder takes its place, so the path
  // still resolves. Only the repeated check of the levels can refuse the second entry.
  std::filesystem::rename(temp + "/KLYT/DOTrace", folder.File("old"));
  ASSERT_EQ(symlink(elsewhere.c_str(), (temp + "/KLYT/DOTrace").c_str()), 0);
  EXPECT_FALSE(DOTraceAppend(file, "\r\n-- zwei\r\nselect 2"));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// Two processes append long entries to one file at the same time: every entry arrives whole.
TEST(qelDOTrace, TwoProcessesNeverInterleaveInsideAnEntry) {
  TqelTestFolder folder;
  const std::string file = folder.File("shared.sql");
  constexpr int kEntries = 200;
  // Text and length both depend on writer and index: ('a', 5) gives "a5:" and 3005 times "a". A
  // piece of another entry or a cut one therefore never equals the expected text.
  auto body = [](char AWriter, int AIndex) {
    return std::string(1, AWriter) + std::to_string(AIndex) + ":" +
           std::string(3000 + AIndex, AWriter);
  };
  std::vector<pid_t> children;
  for (char writer : {'a', 'b'}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child counts failures itself, since a failed check there would not be recorded in the
      // parent; the result travels as exit status.
      int failures = 0;
      for (int i = 0; i < kEntries; ++i)
        if (!DOTraceAppend(
                file, DOTraceEntryText(Now(), std::string("tst") + writer, 1, body(writer, i))))
          ++failures;
      // Leaves without destructors or exit handlers, so the child neither cleans up what the
      // parent still uses nor goes on with the remaining tests.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Both writers must have ended before the file is read, or entries could still be missing.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<TTraceEntry> entries = ReadTrace(file);
  ASSERT_EQ(entries.size(), 2u * kEntries);
  std::set<std::string> seen;
  // The next index expected of each writer, 'a' at 0 and 'b' at 1. How the two writers alternate
  // in the file is left open.
  int next[2] = {0, 0};
  for (const TTraceEntry& entry : entries) {
    ASSERT_TRUE(entry.ClassName == "tsta" || entry.ClassName == "tstb") << entry.ClassName;
    const char writer = entry.ClassName.back();
    // Each writer's entries arrive whole and in its own order.
    EXPECT_EQ(entry.SQL, body(writer, next[writer - 'a']++));
    seen.insert(entry.SQL);
  }
  EXPECT_EQ(seen.size(), 2u * kEntries);
}

TEST(qelDOTrace, InstanceNumbersDifferAmongLiveInstances) {
  std::vector<std::unique_ptr<TqelDOInstanceID>> live;
  std::set<uint32_t> numbers;
  for (int i = 0; i < 100; ++i) {
    live.push_back(std::make_unique<TqelDOInstanceID>());
    numbers.insert(live.back()->Value());
  }
  EXPECT_EQ(numbers.size(), 100u);
  // 0 is not given out as a number.
  EXPECT_EQ(numbers.count(0), 0u);
  // Freeing some and making new ones never repeats a number still alive.
  for (int i = 0; i < 100; i += 2) live[static_cast<size_t>(i)].reset();
  // Every second of the 100 was freed, so this holds the 50 numbers still in use.
  std::set<uint32_t> alive;
  for (const auto& id : live)
    if (id) alive.insert(id->Value());
  for (int i = 0; i < 100; ++i) {
    // Lives for one pass only, so its number may return in the next; just the 50 living ones are
    // barred.
    TqelDOInstanceID id;
    EXPECT_EQ(alive.count(id.Value()), 0u);
  }
}

}  // namespace
