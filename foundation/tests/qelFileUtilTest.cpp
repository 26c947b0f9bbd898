/*
 * Tests functions that take path texts apart and functions that create folders. The text tests
 * compare results only, mostly from tables of input and expected output. The folder tests share a
 * fixture that makes a fresh temporary folder before each test and removes it afterwards, and they
 * build their paths from it. Some of them change process-wide state, the current folder or TMPDIR,
 * which has to be put back before another test runs.
 */
#include "foundation/qelFileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

TEST(qelFileUtil, ExtractParentPath) {
  // The sets are named variables because the table rows hold references to them.
  const TSysCharSet slash{U'/'};
  const TSysCharSet backslash{U'\\'};
  struct Case {
    std::string Text;
    const TSysCharSet& Delims;
    std::string Parent;
  };
  // The rows follow one rule: delimiters at the end go first, then the last name goes, and the
  // delimiter before it stays. "/apps//" becomes "/apps" and then "/", while "C:\" becomes "C:"
  // and has no delimiter left to cut at.
  const Case cases[] = {
      {"C:\\A\\B\\", backslash, "C:\\A\\"},
      {"C:\\A\\B", backslash, "C:\\A\\"},
      {"C:\\A\\B\\\\", backslash, "C:\\A\\"},
      {"C:\\", backslash, "C:"},
      {"C:\\A\\B\\", slash, "C:\\A\\B\\"},  // no delimiter of the set: unchanged
      {"/apps/stock/Bin/", slash, "/apps/stock/"},
      {"/apps/stock/Bin", slash, "/apps/stock/"},
      {"/apps//", slash, "/"},
      {"/", slash, ""},
      {"///", slash, ""},
      {"name", slash, "name"},
      {"", slash, ""},
      {"/ä/ö€/", slash, "/ä/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractParentPath(c.Text, c.Delims), c.Parent) << c.Text;
  EXPECT_EQ(ExtractParentPath("/a/b"), "/a/");  // "/" by default
}

TEST(qelFileUtil, AppendBackslashAppendsThePathDelimiter) {
  // Empty stays empty; a delimiter added here would turn "no path" into the root folder.
  EXPECT_EQ(AppendBackslash(""), "");
  EXPECT_EQ(AppendBackslash("/a/"), "/a/");
  EXPECT_EQ(AppendBackslash("/a"), "/a/");
  EXPECT_EQ(AppendBackslash("/"), "/");
}

TEST(qelFileUtil, FileNameWithoutExt) {
  struct Case {
    std::string Path, Name;
  };
  // Only the last dot of the last component starts the extension: "x.y.exe" gives "x.y", the dot
  // in "b.dir" does not count, and ".hidden" is all extension, so nothing remains.
  const Case cases[] = {{"/A/B/x.y.exe", "x.y"},
                        {"/A/B/qelShowcase", "qelShowcase"},
                        {"/A/b.dir/file", "file"},
                        {"plain.txt", "plain"},
                        {"/A/B/", ""},
                        {"/A/.hidden", ""},
                        {"/A/Größe.dod", "Größe"}};
  for (const Case& c : cases) EXPECT_EQ(FileNameWithoutExt(c.Path), c.Name) << c.Path;
}

TEST(qelFileUtil, IsUNCPath) {
  EXPECT_TRUE(IsUNCPath("\\\\server\\share"));
  EXPECT_TRUE(IsUNCPath("\\\\s"));
  // Two backslashes alone are not enough; a character has to follow them.
  EXPECT_FALSE(IsUNCPath("\\\\"));
  EXPECT_FALSE(IsUNCPath("\\a\\b"));
  EXPECT_FALSE(IsUNCPath("//server/share"));
  EXPECT_FALSE(IsUNCPath(""));
}

class CreatePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
    // buffer then holds the real name.
    std::string pattern = GetTempDirectory() + "qelCPXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override {
    // Filled only by a test that changes the current folder. The way back comes before the
    // removal, so the process does not stay in a deleted folder.
    if (!FOldCwd.empty()) {
      ASSERT_EQ(chdir(FOldCwd.c_str()), 0);
    }
    std::filesystem::remove_all(FDir);
  }
  std::string FDir;  // absolute, no trailing "/"
  std::string FOldCwd;
};

TEST_F(CreatePathTest, AbsolutePathCreatesEveryMissingFolder) {
  CreatePath(FDir + "/x/y/");
  EXPECT_TRUE(DirectoryExists(FDir + "/x"));
  EXPECT_TRUE(DirectoryExists(FDir + "/x/y"));
  // Existing folders are left alone; doubled delimiters collapse.
  SaveStringToFile(FDir + "/x/keep.txt", "k");
  CreatePath(FDir + "//x///y/z");
  EXPECT_TRUE(DirectoryExists(FDir + "/x/y/z"));
  EXPECT_TRUE(FileExists(FDir + "/x/keep.txt"));
  EXPECT_NO_THROW(CreatePath(FDir + "/x/y/z"));
  // The root and the empty path name no folder to create, so both must pass quietly.
  EXPECT_NO_THROW(CreatePath("/"));
  EXPECT_NO_THROW(CreatePath(""));
}

TEST_F(CreatePathTest, RelativePathStartsAtTheCurrentFolder) {
  // Saved before chdir, because TearDown relies on it to return.
  FOldCwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(FDir.c_str()), 0);
  CreatePath("rel/sub");
  EXPECT_TRUE(DirectoryExists(FDir + "/rel/sub"));
}

TEST_F(CreatePathTest, ModeIsApplied) {
  CreatePath(FDir + "/private/trace", 0700);
  struct stat st {};
  ASSERT_EQ(stat((FDir + "/private/trace").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions of the
  // last level.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(CreatePathTest, FailureNamesTheFolderAndKeepsWhatWasCreated) {
  SaveStringToFile(FDir + "/file", "");
  try {
    // "new" is created, "new/.." exists, "new/../file" is a file and cannot become a folder.
    CreatePath(FDir + "/new/../file/c");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), "CreatePath: Kann Verzeichnis '" + FDir + "/new/../file' nicht anlegen");
  }
  // There is no rollback: folders made before the failing level remain.
  EXPECT_TRUE(DirectoryExists(FDir + "/new"));
  EXPECT_FALSE(DirectoryExists(FDir + "/file/c"));
}

// The user's folder below a shared temporary folder, as /tmp is shared: made private first,
// then every level below it.
TEST_F(CreatePathTest, UserTempPathIsPrivateOnEveryLevel) {
  // Writable by all with the sticky bit set; the levels created below must not take over this open
  // mode.
  ASSERT_EQ(chmod(FDir.c_str(), 01777), 0);
  // TMPDIR points at the folder for the test's length.
  const TqelTmpDirOverride tmpDir(FDir);
  const std::string user = FDir + "/qel-" + std::to_string(geteuid());
  // An assertion that ends the test, since every later path is built on this folder name.
  ASSERT_EQ(GetUserTempDirectory(), user + "/");
  EXPECT_NO_THROW(CreateUserTempPath(user + "/KLYT/DOTrace/"));
  EXPECT_NO_THROW(CreateUserTempPath(user + "/KLYT/DOTrace"));  // found and taken again
  for (const std::string& level : {user, user + "/KLYT", user + "/KLYT/DOTrace"}) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of a level would fail the folder
    // check.
    ASSERT_EQ(lstat(level.c_str(), &st), 0) << level;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << level;
    // The wider mask takes in the setuid, setgid and sticky bits, so exactly 0700 is required.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << level;
  }
  // A folder outside the user's folder is not the caller's to create privately.
  try {
    CreateUserTempPath(FDir + "/elsewhere");
    // Unlike FAIL, this does not leave the test, so the checks after it still run.
    ADD_FAILURE() << "created outside the user's folder";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "CreatePath: Verzeichnis '" + FDir +
                               "/elsewhere' liegt nicht im temporären Verzeichnis des Benutzers");
  }
  EXPECT_FALSE(DirectoryExists(FDir + "/elsewhere"));
  // A level that is no folder is named in the message.
  SaveStringToFile(user + "/file", "");
  try {
    CreateUserTempPath(user + "/file/x");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), "CreatePath: Verzeichnis '" + user +
                               "/file' wird nicht verwendet: es ist kein "
                               "Verzeichnis");
  }
}

}  // namespace
