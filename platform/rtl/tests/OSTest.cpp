/*
 * Checks the operating-system helpers against the real file system: temporary folders, file and
 * folder access, file-name parts, the program's own path and the performance counter. Folder tests
 * work below a fresh mkdtemp folder that is removed afterwards, and EnvGuard changes TMPDIR for
 * one scope at a time. The two table-driven tests on user folders first build what should be found
 * at a path, then call the function and compare the path or the refusal text. Cases that need a
 * folder of another user are skipped when the ownership cannot be changed.
 */
#include "platform/rtl/OS.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/rtl/Exception.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class EnvGuard {
 public:
  // A null AValue unsets the variable. The old value is copied before the change, since the
  // pointer from getenv may not survive a later setenv.
  EnvGuard(const char* AName, const char* AValue) : FName(AName) {
    if (const char* old = std::getenv(AName)) FOld = old, FHad = true;
    if (AValue)
      setenv(AName, AValue, 1);
    else
      unsetenv(AName);
  }
  ~EnvGuard() {
    // FHad tells a variable that was set to empty text from one that was not set, which FOld alone
    // could not do.
    if (FHad)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the guard; the tests pass
  // literals.
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

TEST(OS, TempDirectoryFromTmpdirOrTmp) {
  struct Case {
    const char* Env;
    const char* Expected;
  };
  // An empty variable counts like an unset one, and a slash is added only where it is missing.
  const Case cases[] = {
      {nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/x", "/var/x/"}, {"/var/y/", "/var/y/"}};
  for (const Case& c : cases) {
    EnvGuard env("TMPDIR", c.Env);
    EXPECT_EQ(GetTempDirectory(), c.Expected) << (c.Env ? c.Env : "(unset)");
  }
}

class OSFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = GetTempDirectory() + "qelOSXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::string FDir;
};

TEST_F(OSFolderTest, FoldersAndFiles) {
  std::string sub = FDir + "sub";
  EXPECT_FALSE(DirectoryExists(sub));
  EXPECT_TRUE(CreateDir(sub, 0700));
  EXPECT_TRUE(DirectoryExists(sub));
  EXPECT_TRUE(DirectoryExists(sub + "/"));
  struct stat st {};
  ASSERT_EQ(stat(sub.c_str(), &st), 0);
  // The mask leaves the permission bits, which must be those passed to CreateDir.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(CreateDir(sub));                    // exists already
  EXPECT_FALSE(CreateDir(FDir + "no/such/path"));  // parent missing
  EXPECT_FALSE(DirectoryExists(""));

  std::string file = sub + "/a.txt";
  // The newline and the two UTF-8 bytes of ä must come back unchanged, so no text conversion may
  // happen on the way.
  SaveStringToFile(file, "Inhalt\n\xC3\xA4");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  // The two checks exclude each other: a folder is no file, and a file is no folder.
  EXPECT_FALSE(FileExists(sub));
  EXPECT_EQ(LoadFileToString(file), "Inhalt\n\xC3\xA4");
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_THROW(LoadFileToString(file), EFOpenError);
  EXPECT_THROW(SaveStringToFile(FDir + "missing/x.txt", "x"), EFCreateError);
}

// A folder opens for reading on this system and would read as an empty file.
TEST_F(OSFolderTest, LoadFileToStringRefusesAFolderNamingIt) {
  // The folder is tried with and without its trailing slash, and the message must repeat the path
  // as it was given.
  for (const std::string& folder : {FDir, FDir.substr(0, FDir.size() - 1)}) {
    try {
      LoadFileToString(folder);
      ADD_FAILURE() << "no exception for " << folder;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Datei " + folder + " kann nicht geöffnet werden. Is a directory");
    }
  }
}

// A device or a pipe would be read forever (or block the open): only regular files are read,
// also through a link.
TEST_F(OSFolderTest, LoadFileToStringRefusesWhatIsNoRegularFile) {
  const std::string fifo = FDir + "pipe";
  // The pipe has no writer, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = FDir + "zero.txt";
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  // /dev/null would end at once, yet it is refused too: the kind of file decides, not its length.
  // The link shows that the check looks at the target.
  for (const std::string& file : {std::string("/dev/zero"), std::string("/dev/null"), fifo, link}) {
    try {
      LoadFileToString(file);
      ADD_FAILURE() << "no exception for " << file;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Datei " + file + " kann nicht geöffnet werden. Keine reguläre Datei");
    }
  }
}

// What the test finds at the folder's path before the call.
enum class TFound {
  // No object is created; the path stays free.
  Nothing,
  OwnFolder,
  LinkToOwnFolder,
  DanglingLink,
  File,
  OthersFolder,
  // Even the folder above the path is missing.
  NoParent
};

// The effective user ID is used because it decides who owns newly created files.
std::string Uid() {
  return std::to_string(geteuid());
}

// TMPDIR is the user's own folder only when it is a folder of the user that nobody else may
// write to; anything else is shared, and the user's folder is "qel-<uid>/" below it.
TEST_F(OSFolderTest, UserTempDirectoryIsTheUsersOwnFolder) {
  struct Case {
    const char* Name;
    TFound Found;
    unsigned Mode;
    bool Own;  // TMPDIR itself is the user's folder
  };
  // Write permission for group or others is what makes a folder shared: 0755 still counts as the
  // user's own, 0770 and 01777 do not. A missing folder also gets the "qel-" part, although
  // nothing exists at either path.
  const Case cases[] = {
      {"private", TFound::OwnFolder, 0700, true},
      {"readableByOthers", TFound::OwnFolder, 0755, true},
      {"writableByGroup", TFound::OwnFolder, 0770, false},
      {"sharedLikeTmp", TFound::OwnFolder, 01777, false},
      {"linkToOwnFolder", TFound::LinkToOwnFolder, 0700, true},
      {"missing", TFound::Nothing, 0, false},
      {"othersFolder", TFound::OthersFolder, 0700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dir = FDir + c.Name;
    if (c.Found == TFound::OwnFolder || c.Found == TFound::OthersFolder) {
      ASSERT_TRUE(CreateDir(dir));
      // The mode is set separately because mkdir subtracts the process's umask, which could remove
      // the group and other write bits the case needs.
      ASSERT_EQ(chmod(dir.c_str(), c.Mode), 0);
    } else if (c.Found == TFound::LinkToOwnFolder) {
      ASSERT_TRUE(CreateDir(dir + "-target", c.Mode));
      ASSERT_EQ(symlink((dir + "-target").c_str(), dir.c_str()), 0);
    }
    // Giving a folder away normally needs root rights, so without them this case is left out and
    // the rest still run.
    if (c.Found == TFound::OthersFolder && !GiveToAnotherUser(dir)) {
      std::cout << "othersFolder skipped: " << NoOtherUser << "\n";
      continue;
    }
    EnvGuard env("TMPDIR", dir.c_str());
    // TMPDIR is passed without a trailing slash, while the result ends in one in both outcomes.
    EXPECT_EQ(GetUserTempDirectory(), c.Own ? dir + "/" : dir + "/qel-" + Uid() + "/");
  }
  // The system's shared folder.
  EnvGuard env("TMPDIR", nullptr);
  EXPECT_EQ(GetUserTempDirectory(), "/tmp/qel-" + Uid() + "/");
  // Naming it creates nothing.
  EnvGuard shared("TMPDIR", (FDir + "sharedLikeTmp").c_str());
  // The loop has already asked for this path, so the check shows that the call left no folder
  // behind.
  EXPECT_FALSE(DirectoryExists(FDir + "sharedLikeTmp/qel-" + Uid()));
}

TEST_F(OSFolderTest, ForcePrivateDirectoryMakesOrTakesOnlyAPrivateFolder) {
  struct Case {
    const char* Name;
    TFound Found;
    unsigned Mode;        // of what is found
    const char* Refusal;  // the end of the message; null when the folder is taken
  };
  // The text is built at run time because the user names depend on the system; 65534 is the owner
  // expected after GiveToAnotherUser.
  const std::string owner = "es gehört dem Benutzer " + UserDisplayName(65534) +
                            ", nicht dem aktuellen Benutzer " + UserDisplayName(geteuid());
  // 0755 is accepted, but a folder others can write to is refused, since they may already have
  // placed something in it. The 02770 row shows that the message prints the set-group-ID digit as
  // well.
  const Case cases[] = {
      {"created", TFound::Nothing, 0, nullptr},
      {"private", TFound::OwnFolder, 0700, nullptr},
      {"readableByOthers", TFound::OwnFolder, 0755, nullptr},
      {"writableByOthers", TFound::OwnFolder, 0777,
       " wird nicht verwendet: andere Benutzer dürfen darin schreiben (Modus 0777)"},
      {"writableByGroup", TFound::OwnFolder, 02770,
       " wird nicht verwendet: andere Benutzer dürfen darin schreiben (Modus 2770)"},
      {"link", TFound::LinkToOwnFolder, 0700,
       " wird nicht verwendet: es ist eine symbolische Verknüpfung"},
      {"danglingLink", TFound::DanglingLink, 0,
       " wird nicht verwendet: es ist eine symbolische Verknüpfung"},
      {"file", TFound::File, 0, " wird nicht verwendet: es ist kein Verzeichnis"},
      {"othersFolder", TFound::OthersFolder, 0700, nullptr},  // refusal naming the owner, below
      {"noParent", TFound::NoParent, 0, " kann nicht angelegt werden: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string dir = FDir + c.Name;
    const std::string target = FDir + c.Name + "-target";
    switch (c.Found) {
      case TFound::Nothing:
        break;
      case TFound::OwnFolder:
      case TFound::OthersFolder:
        ASSERT_TRUE(CreateDir(dir));
        ASSERT_EQ(chmod(dir.c_str(), c.Mode), 0);
        // The marker file later shows that taking over an existing folder keeps its content.
        SaveStringToFile(dir + "/keep", "k");
        break;
      case TFound::LinkToOwnFolder:
        // The target would be acceptable by itself, so the refusal can come only from the link.
        ASSERT_TRUE(CreateDir(target, c.Mode));
        ASSERT_EQ(symlink(target.c_str(), dir.c_str()), 0);
        break;
      case TFound::DanglingLink:
        ASSERT_EQ(symlink(target.c_str(), dir.c_str()), 0);
        break;
      case TFound::File:
        SaveStringToFile(dir, "f");
        break;
      case TFound::NoParent:
        // FDir + "noParent" is not created, so making "sub" inside it must fail.
        dir += "/sub";
        break;
    }
    // An empty text from here on means that the folder is expected to be taken.
    std::string refusal = c.Refusal ? c.Refusal : "";
    if (c.Found == TFound::OthersFolder) {
      if (!GiveToAnotherUser(dir)) {
        std::cout << "othersFolder skipped: " << NoOtherUser << "\n";
        continue;
      }
      refusal = " wird nicht verwendet: " + owner;
    }
    struct stat before {};
    // lstat describes a link itself rather than its target. The result is ignored because the path
    // may not exist yet, and before is used only for refused paths that do.
    lstat(dir.c_str(), &before);
    try {
      ForcePrivateDirectory(dir);
      // This line is reached only when no exception came, which is wrong if a refusal was
      // expected.
      EXPECT_TRUE(refusal.empty()) << "taken";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), "Verzeichnis '" + dir + "'" + refusal);
    }
    struct stat after {};
    // For the missing parent nothing exists afterwards, so neither branch below applies.
    const bool exists = lstat(dir.c_str(), &after) == 0;
    if (refusal.empty()) {
      // Taken: a real folder of the user, closed to everybody else, its content kept.
      ASSERT_TRUE(exists);
      EXPECT_TRUE(S_ISDIR(after.st_mode));
      EXPECT_EQ(after.st_uid, geteuid());
      // The wide mask also covers the set-ID and sticky bits. A folder found with 0755 must have
      // been narrowed to 0700.
      EXPECT_EQ(after.st_mode & 07777, 0700u);
      if (c.Found == TFound::OwnFolder) {
        EXPECT_TRUE(FileExists(dir + "/keep"));
      }
    } else if (exists) {
      // Refused: left exactly as it was; a link's target is not touched either.
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      if (c.Found == TFound::LinkToOwnFolder) {
        struct stat st {};
        // stat on the target itself shows that its mode was not changed through the link.
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
      }
    }
  }
}

TEST(OS, UserDisplayNameNamesTheUserAndTheNumber) {
  EXPECT_EQ(UserDisplayName(0), "root (UID 0)");
  // The number exceeds the signed 32-bit maximum of 2147483647, so it must be printed as unsigned.
  // No account is expected for it, which leaves the number alone.
  EXPECT_EQ(UserDisplayName(3999999999u), "UID 3999999999");
}

TEST(OS, FileNameParts) {
  EXPECT_EQ(ExtractFilePath("/apps/stock/Bin/qelShowcase"), "/apps/stock/Bin/");
  EXPECT_EQ(ExtractFilePath("qelShowcase"), "");
  EXPECT_EQ(ExtractFileName("/a/b.c/x.tar.gz"), "x.tar.gz");
  // Only the last dot counts, giving ".gz" and not ".tar.gz"; in the next check the dot belongs to
  // a folder, so there is no extension.
  EXPECT_EQ(ExtractFileExt("/a/b.c/x.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFileExt("/a/b.c/x"), "");
}

TEST(OS, ModuleFileNameIsTheRunningProgram) {
  std::string exe = GetModuleFileName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe[0], '/');
  // This ties the test to the name of its executable; renaming the build target breaks it.
  EXPECT_EQ(ExtractFileName(exe), "OSTest");
  EXPECT_TRUE(FileExists(exe));
}

TEST(OS, PerformanceCounterIsMonotonic) {
  // One tick is a nanosecond, so the 2000 microseconds slept below are 2,000,000 ticks.
  EXPECT_EQ(QueryPerformanceFrequency(), 1000000000);
  int64_t a = QueryPerformanceCounter();
  usleep(2000);
  int64_t b = QueryPerformanceCounter();
  // There is no upper limit, because a busy machine may wake the process much later.
  EXPECT_GE(b - a, 2000000);  // at least the 2 ms slept
}

}  // namespace
