#include "foundation/qelString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WordCase {
  const char* Name;
  std::string Text;
  TSysCharSet Delims;
  int Count;
  int N;  // word asked for
  int Position;
  std::string Word;
};

void PrintTo(const WordCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class WordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordTest, CountPositionAndWord) {
  const WordCase& c = GetParam();
  EXPECT_EQ(StrWordCount(c.Text, c.Delims), c.Count);
  EXPECT_EQ(StrWordPosition(c.N, c.Text, c.Delims), c.Position);
  EXPECT_EQ(StrExtractWord(c.N, c.Text, c.Delims), c.Word);
}

INSTANTIATE_TEST_SUITE_P(
    Words, WordTest,
    ::testing::Values(
        // Leading, doubled and trailing delimiters produce no empty words.
        WordCase{"SecondOfTwo", ",a,,b,", {U','}, 2, 2, 5, "b"},
        WordCase{"BeyondTheLast", ",a,,b,", {U','}, 2, 3, 0, ""},
        WordCase{"FirstOfTwo", ",a,,b,", {U','}, 2, 1, 2, "a"},
        WordCase{"ZerothIsNone", ",a,,b,", {U','}, 2, 0, 0, ""},
        WordCase{"NegativeIsNone", ",a,,b,", {U','}, 2, -1, 0, ""},
        WordCase{"EmptyText", "", {U','}, 0, 1, 0, ""},
        WordCase{"OnlyDelimiters", ",,,", {U','}, 0, 1, 0, ""},
        WordCase{"NoDelimiterInText", "abc", {U','}, 1, 1, 1, "abc"},
        WordCase{"EmptyDelimiterSet", "abc", {}, 1, 1, 1, "abc"},
        // A set of several delimiters.
        WordCase{"SeveralDelimiters", "2016-07-25T17:21:42", {U'-', U'T', U':'}, 6, 4, 12, "17"},
        WordCase{"BlankAndTab", "a b\tc", {U' ', U'\t'}, 3, 3, 5, "c"},
        // Positions count characters, not bytes: "ä" and "€" are one character each.
        WordCase{"PositionInCharacters", "ä,€uro,ß", {U','}, 3, 2, 3, "€uro"},
        WordCase{"LastInCharacters", "ä,€uro,ß", {U','}, 3, 3, 8, "ß"},
        // A Latin-1 delimiter (code 167) inside UTF-8 text.
        WordCase{"Latin1Delimiter", "x§yy§z", {U'§'}, 3, 3, 6, "z"},
        // Characters above 255 are never delimiters, even when asked for.
        WordCase{"NoDelimiterAbove255", "a€b", {U'€'}, 1, 1, 1, "a€b"},
        // "Ă" (U+0102) is encoded C4 82; its bytes must not match the delimiter code 0x82
        // or 0xC4 ("Ä" is U+00C4).
        WordCase{"MultiByteCharacterNotSplit", "ĂÄĂ", {U'Ä'}, 2, 2, 3, "Ă"}),
    ::testing::PrintToStringParamName());

TEST(qelString, CharSetHoldsCodesUpTo255) {
  TSysCharSet s{U'a', U'\xFF', U'\x100'};
  EXPECT_TRUE(s.Contains(U'a'));
  EXPECT_TRUE(s.Contains(U'\xFF'));
  EXPECT_FALSE(s.Contains(U'\x100'));
  EXPECT_FALSE(s.Contains(U'b'));
  s.Include(U'b');
  EXPECT_TRUE(s.Contains(U'b'));
}

TEST(qelString, Utf8DecodingOfBrokenInput) {
  // A stray continuation byte and a truncated sequence read as one replacement character each.
  std::string text = "a\x80,\xC3";
  EXPECT_EQ(StrWordCount(text, {U','}), 2);
  EXPECT_EQ(StrExtractWord(1, text, {U','}), "a\x80");
  EXPECT_EQ(StrWordPosition(2, text, {U','}), 4);
  size_t i = 0;
  EXPECT_EQ(Utf8Next("\xE2\x82\xAC", i), U'€');
  EXPECT_EQ(i, 3u);
  i = 0;
  EXPECT_EQ(Utf8Next("\xC0\x80", i), 0xFFFDu);  // overlong form of NUL
  EXPECT_EQ(Utf8Encode(U'€'), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8Encode(U'\x1F600'), "\xF0\x9F\x98\x80");
}

TEST(qelString, IncludeTrailingChar) {
  struct Case {
    std::string Text;
    char32_t Char;
    std::string Result;
  };
  const Case cases[] = {{"", U'/', ""},     {"a", U'/', "a/"},
                        {"a/", U'/', "a/"}, {"C:\\A", U'\\', "C:\\A\\"},
                        {"x€", U'€', "x€"}, {"x", U'€', "x€"}};
  for (const Case& c : cases) EXPECT_EQ(IncludeTrailingChar(c.Text, c.Char), c.Result) << c.Text;
}

}  // namespace
