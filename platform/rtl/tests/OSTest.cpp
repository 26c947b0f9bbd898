#include "platform/rtl/OS.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/rtl/Exception.h"

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class EnvGuard {
 public:
  EnvGuard(const char* AName, const char* AValue) : FName(AName) {
    if (const char* old = std::getenv(AName)) FOld = old, FHad = true;
    if (AValue)
      setenv(AName, AValue, 1);
    else
      unsetenv(AName);
  }
  ~EnvGuard() {
    if (FHad)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

TEST(OS, TempDirectoryFromTmpdirOrTmp) {
  struct Case {
    const char* Env;
    const char* Expected;
  };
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
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(CreateDir(sub));                    // exists already
  EXPECT_FALSE(CreateDir(FDir + "no/such/path"));  // parent missing
  EXPECT_FALSE(DirectoryExists(""));

  std::string file = sub + "/a.txt";
  SaveStringToFile(file, "Inhalt\n\xC3\xA4");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(FileExists(sub));
  EXPECT_EQ(LoadFileToString(file), "Inhalt\n\xC3\xA4");
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_THROW(LoadFileToString(file), EFOpenError);
  EXPECT_THROW(SaveStringToFile(FDir + "missing/x.txt", "x"), EFCreateError);
}

// A folder opens for reading on this system and would read as an empty file.
TEST_F(OSFolderTest, LoadFileToStringRefusesAFolderNamingIt) {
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
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = FDir + "zero.txt";
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  for (const std::string& file : {std::string("/dev/zero"), std::string("/dev/null"), fifo, link}) {
    try {
      LoadFileToString(file);
      ADD_FAILURE() << "no exception for " << file;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Datei " + file + " kann nicht geöffnet werden. Keine reguläre Datei");
    }
  }
}

TEST(OS, FileNameParts) {
  EXPECT_EQ(ExtractFilePath("/apps/stock/Bin/qelShowcase"), "/apps/stock/Bin/");
  EXPECT_EQ(ExtractFilePath("qelShowcase"), "");
  EXPECT_EQ(ExtractFileName("/a/b.c/x.tar.gz"), "x.tar.gz");
  EXPECT_EQ(ExtractFileExt("/a/b.c/x.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFileExt("/a/b.c/x"), "");
}

TEST(OS, ModuleFileNameIsTheRunningProgram) {
  std::string exe = GetModuleFileName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe[0], '/');
  EXPECT_EQ(ExtractFileName(exe), "OSTest");
  EXPECT_TRUE(FileExists(exe));
}

TEST(OS, PerformanceCounterIsMonotonic) {
  EXPECT_EQ(QueryPerformanceFrequency(), 1000000000);
  int64_t a = QueryPerformanceCounter();
  usleep(2000);
  int64_t b = QueryPerformanceCounter();
  EXPECT_GE(b - a, 2000000);  // at least the 2 ms slept
}

}  // namespace
