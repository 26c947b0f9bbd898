#pragma once
/// \file
/// Reads the data objects' trace file back (UTF-16 little-endian) entry by entry.

#include <string>
#include <vector>

/// One entry of the trace file.
struct TvrfTraceEntry {
  std::string Header;  ///< "yyyy-mm-dd hh:nn:ss.zzz <class>(0x<id>)"
  std::string SQL;     ///< the statement as traced
};

/// The entries of the trace file AFileName in file order; none when it does not exist.
std::vector<TvrfTraceEntry> ReadTraceEntries(const std::string& AFileName);

/// The trace file of this run of the program beside ADerivedName ("<folder><app>-Trace.sql", as
/// the provider derives it): "<folder><app>-<process id>-Trace.sql". Runs at the same time so
/// write and count only their own entries.
std::string RunTraceFileName(const std::string& ADerivedName);
