#pragma once
/// \file
/// The data objects' SQL trace: the entry text, the file it is appended to (UTF-16 little-endian
/// without byte-order mark, the user's alone, one entry under an exclusive lock) and the numbers
/// that tell live data-object instances apart in it.

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"

/// One entry, as UTF-8: CR LF, "-- ", ATime as "yyyy-mm-dd hh:nn:ss.zzz", a blank,
/// ADOClassName, "(0x", AInstanceID as eight upper-case hex digits, ")", CR LF and ASQLText
/// unchanged.
std::string DOTraceEntryText(TDateTime ATime, const std::string& ADOClassName, uint32_t AInstanceID,
                             const std::string& ASQLText);

/// UTF-8 text as UTF-16 little-endian bytes; a malformed byte becomes U+FFFD.
std::string Utf8ToUtf16LE(const std::string& AText);

/// Appends AEntry (UTF-8) as UTF-16LE to the file AFileName: created with mode 0600 when
/// missing, never through a symbolic link, only a regular file of the user's own, written whole
/// while an exclusive lock keeps other writers out. Below the user's temporary folder
/// (GetTempFolder) every level of the file's folder is made private to the user when missing and
/// checked when found (CreateUserTempPath) before each entry; a missing folder elsewhere is not
/// made.
/// True when the entry was written; every failure (a folder that cannot be created or is refused,
/// a file that is no regular file of the user's, a lock not granted within about two seconds)
/// gives false and nothing else.
bool DOTraceAppend(const std::string& AFileName, const std::string& AEntry) noexcept;

/// The number of one live data-object instance in the trace: different from the number of every
/// other live instance, and the same for the instance's lifetime.
class TqelDOInstanceID {
 public:
  TqelDOInstanceID();
  ~TqelDOInstanceID();
  TqelDOInstanceID(const TqelDOInstanceID&) = delete;
  TqelDOInstanceID& operator=(const TqelDOInstanceID&) = delete;
  /// The instance's number.
  uint32_t Value() const { return FValue; }

 private:
  uint32_t FValue;
};
