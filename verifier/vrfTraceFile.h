#pragma once
// Reads the data objects' trace file back (UTF-16 little-endian) entry by entry.

#include <string>
#include <vector>

struct TvrfTraceEntry {
  std::string Header;  // "yyyy-mm-dd hh:nn:ss.zzz <class>(0x<id>)"
  std::string SQL;     // the statement as traced
};

// The entries of the trace file AFileName in file order; none when it does not exist.
std::vector<TvrfTraceEntry> ReadTraceEntries(const std::string& AFileName);
