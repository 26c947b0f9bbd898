/*
 * Folds the case of UTF-8 text, trims it, and keeps a list of lines that can be read as name=value
 * entries. Folding leaves the byte length unchanged, and SameText relies on that to compare two
 * texts byte by byte. The list stores plain texts only: names and values are split at the first
 * "=" on every access, so a search by name walks the list from the front and finds the first
 * match.
 */
#include "platform/rtl/StringList.h"

#include <string_view>

#include "platform/rtl/Exception.h"

namespace {

// Maps one code point of the Latin-1 range to lower or upper case; other code points stay.
// Names in INI files and definitions are Latin script, so this range is all we need to fold.
uint32_t FoldCase(uint32_t c, bool AUpper) {
  // The cases lie 0x20 apart: E4 (ä) becomes C4 (Ä). D7 and F7 are the multiplication and division
  // signs, not a pair of letters. DF (ß) and FF (ÿ) have no partner in this range and stay.
  if (AUpper) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  } else {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  }
  return c;
}

std::string MapCase(const std::string& AText, bool AUpper) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(AText[i]);
    if (b < 0x80) {
      out += static_cast<char>(FoldCase(b, AUpper));
    } else if (b == 0xC3 && i + 1 < AText.size() &&
               (static_cast<unsigned char>(AText[i + 1]) & 0xC0) == 0x80) {
      // U+00C0..U+00FF are encoded as C3 80..C3 BF.
      uint32_t c = 0xC0 + (static_cast<unsigned char>(AText[i + 1]) & 0x3F);
      // For "ä", bytes C3 A4, c is C0 + 24 = E4. Upper case gives C4, written back as C3 84.
      uint32_t f = FoldCase(c, AUpper);
      out += static_cast<char>(0xC3);
      out += static_cast<char>(0x80 | (f & 0x3F));
      ++i;
    } else {
      // Bytes of other characters, and a C3 without a continuation byte, are copied as they are.
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Byte AIndex of AText as LowerCase writes it (which keeps every byte in place): ASCII letters
// and the second byte of a Latin-1 letter (C3 xx) are folded, every other byte stays.
unsigned char LowerByte(std::string_view AText, size_t AIndex) {
  unsigned char b = static_cast<unsigned char>(AText[AIndex]);
  if (b < 0x80) return static_cast<unsigned char>(FoldCase(b, false));
  if ((b & 0xC0) == 0x80 && AIndex > 0 && static_cast<unsigned char>(AText[AIndex - 1]) == 0xC3)
    return static_cast<unsigned char>(0x80 | (FoldCase(0xC0 + (b & 0x3F), false) & 0x3F));
  return b;
}

void CheckIndex(int AIndex, int ACount) {
  if (AIndex < 0 || AIndex >= ACount)
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(AIndex) + ")");
}

}  // namespace

std::string LowerCase(const std::string& AText) {
  return MapCase(AText, false);
}
std::string UpperCase(const std::string& AText) {
  return MapCase(AText, true);
}

// Compares in place, without lower-case copies: names are looked up on every field access.
bool SameText(std::string_view A, std::string_view B) {
  // Sound only because folding keeps the length.
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i] && LowerByte(A, i) != LowerByte(B, i)) return false;
  return true;
}

std::string Trim(const std::string& AText) {
  // Bytes are compared as unsigned. As signed char, the bytes of "ä" would be negative and count
  // as blanks.
  size_t b = 0, e = AText.size();
  while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
  return AText.substr(b, e - b);
}

const std::string& TStringList::Strings(int AIndex) const {
  CheckIndex(AIndex, Count());
  return FItems[AIndex];
}

void TStringList::SetStrings(int AIndex, std::string AValue) {
  CheckIndex(AIndex, Count());
  FItems[AIndex] = std::move(AValue);
}

void TStringList::Add(std::string AValue) {
  FItems.push_back(std::move(AValue));
}

void TStringList::Insert(int AIndex, std::string AValue) {
  // Count() itself is a valid place to insert but fails CheckIndex, so the check is called only
  // when it is bound to raise.
  if (AIndex < 0 || AIndex > Count()) CheckIndex(AIndex, Count());
  FItems.insert(FItems.begin() + AIndex, std::move(AValue));
}

void TStringList::Delete(int AIndex) {
  CheckIndex(AIndex, Count());
  FItems.erase(FItems.begin() + AIndex);
}

int TStringList::IndexOf(const std::string& AValue) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[i], AValue)) return i;
  return -1;
}

std::string TStringList::Names(int AIndex) const {
  const std::string& s = Strings(AIndex);
  size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int AIndex) const {
  const std::string& s = Strings(AIndex);
  size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(const std::string& AName) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = FItems[i];
    size_t p = s.find('=');
    // An entry without "=" gives npos, which matches no name length, so it is skipped.
    if (p == AName.size() && SameText(std::string_view(s).substr(0, p), AName)) return i;
  }
  return -1;
}

std::string TStringList::Values(const std::string& AName) const {
  int i = IndexOfName(AName);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(const std::string& AName, const std::string& AValue) {
  int i = IndexOfName(AName);
  if (AValue.empty()) {
    if (i >= 0) Delete(i);
  } else if (i >= 0) {
    // The name is written anew too, so the entry takes the caller's spelling.
    FItems[i] = AName + "=" + AValue;
  } else {
    Add(AName + "=" + AValue);
  }
}

// An entry that itself contains a line break comes back from SetText as several entries.
std::string TStringList::Text() const {
  std::string r;
  for (const std::string& s : FItems) r += s + "\n";
  return r;
}

void TStringList::SetText(const std::string& AText) {
  FItems.clear();
  size_t i = 0;
  // A break at the very end adds no empty entry, but an empty line within the text does:
  // "a\n\nb\n" gives "a", "" and "b".
  while (i < AText.size()) {
    size_t e = AText.find_first_of("\r\n", i);
    if (e == std::string::npos) {
      FItems.push_back(AText.substr(i));
      break;
    }
    FItems.push_back(AText.substr(i, e - i));
    // CR LF counts as one break: in "a\r\nb" e is 1 and the next line starts at 3.
    i = e + ((AText[e] == '\r' && e + 1 < AText.size() && AText[e + 1] == '\n') ? 2 : 1);
  }
}
