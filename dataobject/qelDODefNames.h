#pragma once
// Name comparison for the definition items: letter case is ignored as SameText ignores it.
// Loading binds thousands of names, and SameText lower-cases both texts into new strings on
// every call, so texts of plain ASCII are compared in place and only others go to SameText.

#include <string>
#include <string_view>

#include "platform/rtl/StringList.h"

namespace qel_dodef {

inline bool IsAscii(std::string_view AText) {
  for (unsigned char c : AText)
    if (c >= 0x80) return false;
  return true;
}

inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// True when A and B are equal without regard to letter case (the same result as SameText).
inline bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  if (!IsAscii(A) || !IsAscii(B)) return SameText(std::string(A), std::string(B));
  for (size_t i = 0; i < A.size(); ++i)
    if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
  return true;
}

// The key under which a name is looked up: equal keys exactly for names SameName finds equal.
inline std::string NameKey(const std::string& AName) {
  if (!IsAscii(AName)) return LowerCase(AName);
  std::string key = AName;
  for (char& c : key) c = LowerAscii(c);
  return key;
}

}  // namespace qel_dodef
