/*
 * Checks the string list and the free helpers SameText, UpperCase, LowerCase and Trim against
 * fixed results. Lists are local to a test, so tests share no state, but inside a test the
 * expected counts and indexes depend on the edits made above them. The texts with umlauts are
 * UTF-8, and several cases use broken byte sequences to fix how case folding treats them.
 */
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"

namespace {

TEST(StringList, NameValueEntriesIgnoreCaseOfNames) {
  TStringList l;
  l.Add("Database=/data/x.fdb");
  l.Add("User_Name=sysdba");
  l.Add("novalue");
  l.Add("Empty=");
  EXPECT_EQ(l.Values("DATABASE"), "/data/x.fdb");
  EXPECT_EQ(l.IndexOfName("user_name"), 1);
  // An entry without "=" has no name: it is not found here, and Names(2) below is empty.
  EXPECT_EQ(l.IndexOfName("novalue"), -1);
  // "User" is just the start of "User_Name"; the whole part before "=" has to match.
  EXPECT_EQ(l.IndexOfName("User"), -1);
  EXPECT_EQ(l.Values("missing"), "");
  EXPECT_EQ(l.Names(0), "Database");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.ValueFromIndex(1), "sysdba");
  EXPECT_EQ(l.IndexOfName("empty"), 3);

  l.SetValues("user_name", "admin");
  // The whole entry is rewritten, so the name takes the spelling of the call.
  EXPECT_EQ(l.Strings(1), "user_name=admin");
  // An unknown name is appended, and the entry is split at its first "=", so the value may hold
  // another.
  l.SetValues("Role", "a=b");
  EXPECT_EQ(l.Count(), 5);
  EXPECT_EQ(l.Values("ROLE"), "a=b");
  // An empty value deletes the entry, while "Empty=" from Add stays in the list.
  l.SetValues("DATABASE", "");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.IndexOfName("Database"), -1);
}

TEST(StringList, UmlautNamesCompareWithoutCase) {
  TStringList l;
  l.Add("Größe=1");
  EXPECT_EQ(l.Values("GRÖSSE"), "");  // ß has no upper-case letter in this folding
  EXPECT_EQ(l.Values("GRößE"), "1");
  EXPECT_EQ(l.Values("größe"), "1");
  EXPECT_TRUE(SameText("ÄÖÜ", "äöü"));
  EXPECT_EQ(UpperCase("straße ä"), "STRAßE Ä");
  EXPECT_EQ(LowerCase("ÀÉ"), "àé");
  // A lead byte without its continuation byte is no letter: the next character stays as it is.
  EXPECT_EQ(LowerCase("\xC3\x41\xC3"), "\xC3\x61\xC3");
  EXPECT_FALSE(SameText("\xC3\x41", "á"));
}

TEST(StringList, SameTextAgreesWithLowerCase) {
  // Every pair of these texts: equal without case exactly when their lower-case forms are equal.
  const std::string texts[] = {
      "",     "Main",    "MAIN",     "main", "Mai",         "ÄÖÜ",          "äöü",          "Äöü",
      "ß",    "SS",      "\xC3\x41", "á",    "\xC3\x61",    "\xC3\xC3\x84", "\xC3\xC3\xA4", "\x84",
      "\xA4", "Größe=1", "GRÖßE=1",  "€",    "\xE2\x82\xAC"};
  for (const std::string& a : texts)
    for (const std::string& b : texts)
      EXPECT_EQ(SameText(a, b), LowerCase(a) == LowerCase(b)) << a << " / " << b;
  EXPECT_TRUE(SameText("\xC3\xC3\x84", "\xC3\xC3\xA4"));
  // The two bytes differ by 0x20, just as the second bytes of Ä and ä do.
  EXPECT_FALSE(SameText("\x84", "\xA4"));  // continuation bytes without their lead byte
}

TEST(StringList, TextSplitsAtEveryLineBreak) {
  TStringList l;
  l.SetText("a\r\nb\nc\rd\r\n\r\ne");
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(l.Strings(3), "d");
  EXPECT_EQ(l.Strings(4), "");
  EXPECT_EQ(l.Strings(5), "e");
  EXPECT_EQ(l.Text(), "a\nb\nc\nd\n\ne\n");
  // A break at the end closes the last line and starts no empty one.
  l.SetText("x\n");
  EXPECT_EQ(l.Count(), 1);
}

TEST(StringList, IndexErrors) {
  TStringList l;
  l.Add("a");
  // An index equal to the count is allowed for Insert and appends.
  l.Insert(1, "b");
  l.Insert(0, "c");
  EXPECT_EQ(l.Text(), "c\na\nb\n");
  EXPECT_EQ(l.IndexOf("A"), 1);
  try {
    l.Strings(3);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "Listenindex überschreitet das Maximum (3)");
  }
  EXPECT_THROW(l.Strings(-1), EListError);
  EXPECT_THROW(l.Insert(5, "x"), EListError);
  EXPECT_THROW(l.Delete(3), EListError);
  l.Delete(0);
  EXPECT_EQ(l.Strings(0), "a");
}

TEST(StringList, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
  EXPECT_EQ(Trim("   "), "");
}

}  // namespace
