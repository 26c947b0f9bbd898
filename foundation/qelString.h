#pragma once
/// \file
/// Words of a text over a set of delimiter characters, and small text helpers. Texts are UTF-8;
/// positions count characters (code points), not bytes.

#include <bitset>
#include <initializer_list>
#include <string>

/// A set of characters with codes 0 to 255; a character with a higher code is never a member.
class TSysCharSet {
 public:
  TSysCharSet() = default;
  /// A set of the characters AChars (those above 255 are left out).
  TSysCharSet(std::initializer_list<char32_t> AChars);
  /// Adds a character; characters above 255 are ignored since they can never be members.
  void Include(char32_t AChar);
  /// True when AChar is a member.
  bool Contains(char32_t AChar) const { return AChar < 256 && FBits.test(AChar); }

 private:
  std::bitset<256> FBits;
};

/// Reads the code point starting at byte AIndex of AText and advances AIndex past it. A byte that
/// does not start a well-formed UTF-8 sequence reads as U+FFFD and advances by one byte.
char32_t Utf8Next(const std::string& AText, size_t& AIndex);
/// The UTF-8 bytes of one code point.
std::string Utf8Encode(char32_t AChar);

/// Number of words of AText: maximal runs of characters that are not in AWordDelims.
int StrWordCount(const std::string& AText, const TSysCharSet& AWordDelims);
/// Character position (from 1) of the first character of the N-th word (from 1); 0 when there is
/// no such word.
int StrWordPosition(int N, const std::string& AText, const TSysCharSet& AWordDelims);
/// The N-th word (from 1); empty when there is none.
std::string StrExtractWord(int N, const std::string& AText, const TSysCharSet& AWordDelims);

/// AText with AChar appended, unless AText is empty or already ends with AChar.
std::string IncludeTrailingChar(const std::string& AText, char32_t AChar);
