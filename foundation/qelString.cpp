/*
 * Splits UTF-8 text into words by walking it one code point at a time. Utf8Next is the step the
 * scans share: it moves the byte offset forward by at least one byte, so the loops end even on
 * malformed input. WordStart locates a word for StrWordPosition and StrExtractWord, while
 * StrWordCount makes its own pass. Nothing is kept between calls, so fetching words one by one
 * rescans the text from its start each time.
 */
#include "foundation/qelString.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Byte offset of the first character of the N-th word, or npos. Scanning by code points keeps
// multi-byte characters whole, so a delimiter code never matches part of one.
size_t WordStart(int N, const std::string& AText, const TSysCharSet& ADelims, int* APosition) {
  if (N <= 0) return std::string::npos;
  size_t i = 0;
  int pos = 0;  // code points consumed so far
  int word = 0;
  while (i < AText.size()) {
    // Skip delimiters.
    size_t start = i;
    char32_t c = Utf8Next(AText, i);
    if (ADelims.Contains(c)) {
      ++pos;
      continue;
    }
    if (++word == N) {
      // Characters and bytes diverge here: for word 2 of "/ää/b" the position is 5, but the
      // returned byte offset is 6.
      if (APosition) *APosition = pos + 1;
      return start;
    }
    ++pos;
    // Skip the rest of the word.
    while (i < AText.size()) {
      size_t next = i;
      // Decoding through a copy leaves i on the delimiter, so the outer loop consumes and counts
      // it.
      if (ADelims.Contains(Utf8Next(AText, next))) break;
      i = next;
      ++pos;
    }
  }
  return std::string::npos;
}

}  // namespace

TSysCharSet::TSysCharSet(std::initializer_list<char32_t> AChars) {
  for (char32_t c : AChars) Include(c);
}

void TSysCharSet::Include(char32_t AChar) {
  // Without the test, bitset::set would throw for a code of 256 or more.
  if (AChar < 256) FBits.set(AChar);
}

char32_t Utf8Next(const std::string& AText, size_t& AIndex) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(AText[k]); };
  unsigned char b = byte(AIndex);
  if (b < 0x80) {
    ++AIndex;
    return b;
  }
  int len;
  char32_t c;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    // min is the smallest code that needs this length; the bytes C0 80 decode to 0, below 0x80,
    // and are rejected later.
    len = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    ++AIndex;
    return kReplacement;
  }
  if (AIndex + len > AText.size()) {
    ++AIndex;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char cont = byte(AIndex + k);
    if ((cont & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so a delimiter that cuts a sequence short is still seen: C3
      // 2F reads as U+FFFD, then "/".
      ++AIndex;
      return kReplacement;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not characters.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++AIndex;
    return kReplacement;
  }
  AIndex += len;
  return c;
}

std::string Utf8Encode(char32_t AChar) {
  std::string s;
  if (AChar < 0x80) {
    s += static_cast<char>(AChar);
  } else if (AChar < 0x800) {
    // U+00E4 gives C3 (0xC0 | 3), then A4 (0x80 | 0x24).
    s += static_cast<char>(0xC0 | (AChar >> 6));
    s += static_cast<char>(0x80 | (AChar & 0x3F));
  } else if (AChar < 0x10000) {
    s += static_cast<char>(0xE0 | (AChar >> 12));
    s += static_cast<char>(0x80 | ((AChar >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (AChar & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (AChar >> 18));
    s += static_cast<char>(0x80 | ((AChar >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((AChar >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (AChar & 0x3F));
  }
  return s;
}

int StrWordCount(const std::string& AText, const TSysCharSet& AWordDelims) {
  int count = 0;
  bool inWord = false;
  for (size_t i = 0; i < AText.size();) {
    bool delim = AWordDelims.Contains(Utf8Next(AText, i));
    // A word counts at its first character, so leading, trailing and repeated delimiters add
    // nothing.
    if (!delim && !inWord) ++count;
    inWord = !delim;
  }
  return count;
}

int StrWordPosition(int N, const std::string& AText, const TSysCharSet& AWordDelims) {
  int pos = 0;
  return WordStart(N, AText, AWordDelims, &pos) == std::string::npos ? 0 : pos;
}

std::string StrExtractWord(int N, const std::string& AText, const TSysCharSet& AWordDelims) {
  size_t start = WordStart(N, AText, AWordDelims, nullptr);
  if (start == std::string::npos) return {};
  size_t end = start;
  while (end < AText.size()) {
    size_t next = end;
    if (AWordDelims.Contains(Utf8Next(AText, next))) break;
    end = next;
  }
  return AText.substr(start, end - start);
}

std::string IncludeTrailingChar(const std::string& AText, char32_t AChar) {
  if (AText.empty()) return AText;
  std::string tail = Utf8Encode(AChar);
  if (AText.size() >= tail.size() &&
      AText.compare(AText.size() - tail.size(), tail.size(), tail) == 0)
    return AText;
  return AText + tail;
}
