/*
 * Writes small INI files into a fresh temporary folder and reads them back through TIniFile. The
 * tests fix the reading rules: names match without regard to case, the first value of a key wins,
 * a repeated section continues the earlier one, and order follows the file. They also cover
 * encodings, where a UTF-8 mark is skipped while UTF-16 and NUL bytes are refused, and a missing
 * file, which reads as an empty one. The file is read in the constructor, so its content must be
 * written before the object is made.
 */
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
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer; FDir is taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::string Write(const std::string& AContent) {
    // The name is the same for each call, so a second Write within a test replaces the first file.
    std::string name = FDir + "test.ini";
    SaveStringToFile(name, AContent);
    return name;
  }
  std::string FDir;
};

TEST_F(IniFileTest, SectionsAndKeysInFileOrderWithoutCase) {
  // The text mixes line endings, blanks around names and values, comments, a key before any
  // section, a line without an equals sign, a repeated key and a repeated section.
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
  // "Later" stands under [MAIN] but is listed here, after the keys of the first block. The second
  // "database" adds no entry, and neither does the line without an equals sign.
  EXPECT_EQ(ini.ReadSection("main"),
            (std::vector<std::string>{"ConnectionType", "Database", "Empty", "Equation", "Later"}));
  // The blanks around the equals sign and the carriage return at the line end are not part of the
  // value.
  EXPECT_EQ(ini.ReadString("MAIN", "connectiontype", "-"), "Firebird-IB");
  EXPECT_EQ(ini.ReadString("Main", "DATABASE", "-"), "/data/x.fdb");
  // A key with an empty value exists, so the default "-" is not used.
  EXPECT_EQ(ini.ReadString("Main", "Empty", "-"), "");
  // The first equals sign splits the line; later ones belong to the value.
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
  // Two passes over 3000 sections give 6000 headers and 123,000 key lines, which makes a slow
  // lookup noticeable.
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
  // This must stop the test on a mismatch, because the loop below indexes sections by number.
  ASSERT_EQ(sections.size(), static_cast<size_t>(kSections));
  std::vector<std::string> keys;
  for (int k = 0; k < kKeys; ++k) keys.push_back("Key" + std::to_string(k));
  keys.push_back("Late");
  // Steps of 499 sample seven sections from 0 to 2994, spread over nearly the whole file.
  for (int s = 0; s < kSections; s += 499) {
    const std::string name = "Section" + std::to_string(s);
    EXPECT_EQ(sections[s], name);
    EXPECT_EQ(ini.ReadSection("SECTION" + std::to_string(s)), keys) << name;
    // The first pass wrote 0 and the second wrote 1 under KEY7, so "0" shows that the earlier
    // value won.
    EXPECT_EQ(ini.ReadString(name, "key7", "-"), "0") << name;
    EXPECT_EQ(ini.ReadString(name, "LATE", "-"), std::to_string(s)) << name;
  }
}

TEST_F(IniFileTest, ByteOrderMarkIsSkipped) {
  // The same text is read with and without the mark; a mark left in place would hide the bracket
  // that opens the first section.
  for (const std::string& bom : {std::string("\xEF\xBB\xBF"), std::string()}) {
    TIniFile ini(Write(bom + "[Größe]\nÄ=ö\n"));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Größe"}) << bom.size();
    // Matching without case reaches beyond ASCII here: Ö finds ö and ä finds Ä.
    EXPECT_EQ(ini.ReadString("GRÖßE", "ä", ""), "ö");
  }
}

// The text "[A]\nK=1\n" as UTF-16 in either byte order, with or without byte-order mark.
std::string Utf16(bool ABigEndian, bool AMark) {
  std::string ascii = "[A]\nK=1\n", r;
  if (AMark) r = ABigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // An ASCII character becomes UTF-16 by adding a zero byte, in front for big-endian and behind
  // for little-endian, so A is 00 41 or 41 00.
  for (char c : ascii) r += ABigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return r;
}

// A file saved as UTF-16 would read as a file without sections, and every setting would look
// missing; it is refused, naming the file and the encoding it needs.
TEST_F(IniFileTest, Utf16IsRefusedNamingTheFile) {
  struct Case {
    const char* Name;
    std::string Content;
    const char* Says;
  };
  // With a byte-order mark the message names UTF-16; without one the NUL bytes are what gives the
  // file away. The last row passes the length 10 because a plain C string would end at its
  // embedded NUL.
  const Case cases[] = {
      {"LittleEndianWithMark", Utf16(false, true), "ist als UTF-16 gespeichert"},
      {"BigEndianWithMark", Utf16(true, true), "ist als UTF-16 gespeichert"},
      {"LittleEndianWithoutMark", Utf16(false, false), "enthält NUL-Bytes"},
      {"BigEndianWithoutMark", Utf16(true, false), "enthält NUL-Bytes"},
      {"MarkAloneIsNoEmptyFile", "\xFF\xFE", "ist als UTF-16 gespeichert"},
      {"NulInAUtf8File", std::string("[A]\nK=a\0b\n", 10), "enthält NUL-Bytes"},
  };
  for (const Case& c : cases) {
    const std::string name = Write(c.Content);
    try {
      TIniFile ini(name);
      ADD_FAILURE() << c.Name << " read with sections " << ini.ReadSections().size();
    } catch (const EIniFileError& e) {
      // The path, the reason and the remedy are looked up separately, so the wording between them
      // may change.
      EXPECT_NE(e.Message().find("'" + name + "'"), std::string::npos) << c.Name;
      EXPECT_NE(e.Message().find(c.Says), std::string::npos) << c.Name << ": " << e.Message();
      EXPECT_NE(e.Message().find("muss als UTF-8 gespeichert werden"), std::string::npos)
          << c.Name << ": " << e.Message();
    }
  }
}

TEST_F(IniFileTest, MissingFileHasNoSections) {
  // No exception is expected for a missing file; reads simply fall back to their defaults.
  TIniFile ini(FDir + "nothing.ini");
  EXPECT_EQ(ini.FileName(), FDir + "nothing.ini");
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_EQ(ini.ReadString("A", "B", "C"), "C");
}

TEST_F(IniFileTest, FileIsReadOnceAtCreation) {
  std::string name = Write("[A]\nK=1\n");
  TIniFile ini(name);
  // The file changes after construction, and the object must still answer with the old value.
  SaveStringToFile(name, "[A]\nK=2\n");
  EXPECT_EQ(ini.ReadString("A", "K", ""), "1");
}

}  // namespace
