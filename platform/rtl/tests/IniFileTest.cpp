#include "platform/rtl/IniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/rtl/OS.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = GetTempDirectory() + "qelIniXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::string Write(const std::string& AContent) {
    std::string name = FDir + "test.ini";
    SaveStringToFile(name, AContent);
    return name;
  }
  std::string FDir;
};

TEST_F(IniFileTest, SectionsAndKeysInFileOrderWithoutCase) {
  TIniFile ini(
      Write("; comment before any section\n"
            "orphan=ignored\n"
            "[Main]\r\n"
            "ConnectionType = Firebird-IB \r\n"
            "  ; indented comment\n"
            "Database=/data/x.fdb\n"
            "line without equals sign\n"
            "Empty=\n"
            "Equation=a=b\n"
            "database=second one is ignored\n"
            "[ Other ]\n"
            "Key=Wert mit Ümlaut\n"
            "[MAIN]\n"
            "Later=continues Main\n"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Other"}));
  EXPECT_EQ(ini.ReadSection("main"),
            (std::vector<std::string>{"ConnectionType", "Database", "Empty", "Equation", "Later"}));
  EXPECT_EQ(ini.ReadString("MAIN", "connectiontype", "-"), "Firebird-IB");
  EXPECT_EQ(ini.ReadString("Main", "DATABASE", "-"), "/data/x.fdb");
  EXPECT_EQ(ini.ReadString("Main", "Empty", "-"), "");
  EXPECT_EQ(ini.ReadString("Main", "Equation", "-"), "a=b");
  EXPECT_EQ(ini.ReadString("other", "key", "-"), "Wert mit Ümlaut");
  EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Missing", "Key", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Main", "orphan", "-"), "-");
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_FALSE(ini.SectionExists("Oth"));
  EXPECT_TRUE(ini.ReadSection("Nope").empty());
}

// A large file keeps the rules of a small one: sections and keys in file order, the first value of
// a key wins (in any letter case), a repeated section continues the first one.
TEST_F(IniFileTest, LargeFileKeepsFirstValuesAndFileOrder) {
  const int kSections = 3000, kKeys = 20;
  std::string text;
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < kSections; ++s) {
      // The second pass repeats every section in upper case with new values and one new key.
      text += (pass ? "[SECTION" : "[Section") + std::to_string(s) + "]\n";
      for (int k = 0; k < kKeys; ++k)
        text += (pass ? "KEY" : "Key") + std::to_string(k) + "=" + std::to_string(pass) + "\n";
      if (pass) text += "Late=" + std::to_string(s) + "\n";
    }
  TIniFile ini(Write(text));
  std::vector<std::string> sections = ini.ReadSections();
  ASSERT_EQ(sections.size(), static_cast<size_t>(kSections));
  std::vector<std::string> keys;
  for (int k = 0; k < kKeys; ++k) keys.push_back("Key" + std::to_string(k));
  keys.push_back("Late");
  for (int s = 0; s < kSections; s += 499) {
    const std::string name = "Section" + std::to_string(s);
    EXPECT_EQ(sections[s], name);
    EXPECT_EQ(ini.ReadSection("SECTION" + std::to_string(s)), keys) << name;
    EXPECT_EQ(ini.ReadString(name, "key7", "-"), "0") << name;
    EXPECT_EQ(ini.ReadString(name, "LATE", "-"), std::to_string(s)) << name;
  }
}

TEST_F(IniFileTest, ByteOrderMarkIsSkipped) {
  for (const std::string& bom : {std::string("\xEF\xBB\xBF"), std::string()}) {
    TIniFile ini(Write(bom + "[Größe]\nÄ=ö\n"));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Größe"}) << bom.size();
    EXPECT_EQ(ini.ReadString("GRÖßE", "ä", ""), "ö");
  }
}

TEST_F(IniFileTest, MissingFileHasNoSections) {
  TIniFile ini(FDir + "nothing.ini");
  EXPECT_EQ(ini.FileName(), FDir + "nothing.ini");
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_EQ(ini.ReadString("A", "B", "C"), "C");
}

TEST_F(IniFileTest, FileIsReadOnceAtCreation) {
  std::string name = Write("[A]\nK=1\n");
  TIniFile ini(name);
  SaveStringToFile(name, "[A]\nK=2\n");
  EXPECT_EQ(ini.ReadString("A", "K", ""), "1");
}

}  // namespace
