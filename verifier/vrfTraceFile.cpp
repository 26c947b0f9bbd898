/*
 * Loads a whole trace into memory, converts it to UTF-8 and cuts it at the entry starts, so
 * offsets count UTF-8 bytes. Building a per-process file name is separate and touches no file.
 */
#include "verifier/vrfTraceFile.h"

#include <unistd.h>

#include "foundation/qelString.h"
#include "platform/rtl/OS.h"

namespace {

// UTF-16LE bytes as UTF-8; a broken surrogate or an odd last byte becomes U+FFFD.
std::string DecodeUtf16LE(const std::string& ABytes) {
  std::string text;
  const size_t count = ABytes.size() / 2;
  auto at = [&](size_t i) -> char32_t {
    return static_cast<unsigned char>(ABytes[2 * i]) |
           (static_cast<unsigned char>(ABytes[2 * i + 1]) << 8);
  };
  for (size_t i = 0; i < count; ++i) {
    char32_t c = at(i);
    const bool high = c >= 0xD800 && c < 0xDC00;
    // A valid pair is joined and ++i consumes its second half: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600.
    if (high && i + 1 < count && at(i + 1) >= 0xDC00 && at(i + 1) < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (at(++i) - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    text += Utf8Encode(c);
  }
  if (ABytes.size() % 2) text += Utf8Encode(0xFFFD);
  return text;
}

}  // namespace

std::vector<TvrfTraceEntry> ReadTraceEntries(const std::string& AFileName) {
  std::vector<TvrfTraceEntry> entries;
  if (!FileExists(AFileName)) return entries;
  const std::string text = DecodeUtf16LE(LoadFileToString(AFileName));
  // Every entry starts with CR LF "-- "; a statement may hold line breaks but no such start
  // in the sample data.
  const std::string start = "\r\n-- ";
  // Text before the first start, such as a byte order mark, is skipped.
  for (size_t pos = text.find(start); pos != std::string::npos;) {
    const size_t headerBegin = pos + start.size();
    const size_t headerEnd = text.find("\r\n", headerBegin);
    // A last header with no line end yet is dropped.
    if (headerEnd == std::string::npos) break;
    // Searching from past the header's line break keeps next - headerEnd - 2 from wrapping below
    // zero.
    const size_t next = text.find(start, headerEnd + 2);
    TvrfTraceEntry entry;
    entry.Header = text.substr(headerBegin, headerEnd - headerBegin);
    entry.SQL = text.substr(headerEnd + 2,
                            next == std::string::npos ? std::string::npos : next - headerEnd - 2);
    entries.push_back(std::move(entry));
    pos = next;
  }
  return entries;
}

std::string RunTraceFileName(const std::string& ADerivedName) {
  const std::string suffix = "-Trace.sql";
  // The size test must come first, as the subtraction would wrap for a shorter name.
  const bool derived =
      ADerivedName.size() >= suffix.size() &&
      ADerivedName.compare(ADerivedName.size() - suffix.size(), suffix.size(), suffix) == 0;
  const std::string stem =
      derived ? ADerivedName.substr(0, ADerivedName.size() - suffix.size()) : ADerivedName;
  // For process 42, both "App-Trace.sql" and "App" give "App-42-Trace.sql".
  return stem + "-" + std::to_string(getpid()) + suffix;
}
