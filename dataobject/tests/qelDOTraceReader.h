#pragma once
// Reads a data-object trace file back: UTF-16LE decoded, split into its entries.

#include <string>
#include <vector>

#include "foundation/qelString.h"
#include "platform/rtl/OS.h"

namespace qel_do_test {

struct TTraceEntry {
  std::string Time;        // "yyyy-mm-dd hh:nn:ss.zzz"
  std::string ClassName;   // the data object's class name without its first letter
  std::string InstanceID;  // the eight hex digits
  std::string SQL;
};

// UTF-16LE bytes as UTF-8; an odd trailing byte or a lone surrogate becomes U+FFFD.
inline std::string Utf16LEToUtf8(const std::string& ABytes) {
  std::string out;
  const size_t units = ABytes.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(ABytes[2 * i]) |
                                 (static_cast<unsigned char>(ABytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out += Utf8Encode(c);
  }
  if (ABytes.size() % 2) out += Utf8Encode(0xFFFD);
  return out;
}

// The entries of the trace file AFileName (none when it does not exist). An entry that does
// not have the layout of one is returned with its whole text as SQL and empty other parts.
inline std::vector<TTraceEntry> ReadTrace(const std::string& AFileName) {
  std::vector<TTraceEntry> entries;
  if (!FileExists(AFileName)) return entries;
  const std::string text = Utf16LEToUtf8(LoadFileToString(AFileName));
  const std::string start = "\r\n-- ";
  size_t pos = text.find(start);
  if (pos != 0) {
    entries.push_back({"", "", "", text});
    return entries;
  }
  while (pos != std::string::npos) {
    const size_t headerBegin = pos + start.size();
    const size_t headerEnd = text.find("\r\n", headerBegin);
    const size_t next = text.find(start, headerEnd == std::string::npos ? text.size() : headerEnd);
    TTraceEntry entry;
    if (headerEnd == std::string::npos) {
      entry.SQL = text.substr(pos);
      entries.push_back(entry);
      break;
    }
    const std::string header = text.substr(headerBegin, headerEnd - headerBegin);
    const size_t open = header.find("(0x");
    if (header.size() > 24 && open != std::string::npos && header.back() == ')') {
      entry.Time = header.substr(0, 23);
      entry.ClassName = header.substr(24, open - 24);
      entry.InstanceID = header.substr(open + 3, header.size() - open - 4);
    }
    entry.SQL = text.substr(headerEnd + 2,
                            (next == std::string::npos ? text.size() : next) - headerEnd - 2);
    entries.push_back(entry);
    pos = next;
  }
  return entries;
}

}  // namespace qel_do_test
