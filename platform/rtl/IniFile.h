#pragma once
/// \file
/// A read-only INI file: sections and keys in file order, names compare without regard to case,
/// a value is the text after "=" to the end of its line, trimmed of surrounding blanks. Lines
/// starting with ";" are comments. UTF-8 with or without byte-order mark. A missing file reads as
/// a file without sections. The file is read once, when the object is created.
///
/// A file saved as UTF-16 (a UTF-16 byte-order mark, or NUL bytes anywhere) is refused with
/// EIniFileError naming the file: read as UTF-8 it would have no sections at all, and every
/// setting would look missing.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Exception.h"

QEL_DECLARE_EXCEPTION(EIniFileError, Exception);  ///< a file that is no UTF-8 text

/// The contents of one INI file, read when the object is created.
class TIniFile {
 public:
  /// Reads AFileName; a missing or unreadable file reads as a file without sections. Raises
  /// EIniFileError for a file saved as UTF-16.
  explicit TIniFile(std::string AFileName);
  ~TIniFile();

  /// The file name given at creation.
  const std::string& FileName() const { return FFileName; }
  /// The value of AKey in ASection, ADefault when the section or key is missing.
  std::string ReadString(const std::string& ASection, const std::string& AKey,
                         const std::string& ADefault) const;
  /// Section names in file order.
  std::vector<std::string> ReadSections() const;
  /// @{
  /// Key names of ASection in file order; empty for a missing section.
  std::vector<std::string> ReadSection(const std::string& ASection) const;
  bool SectionExists(const std::string& ASection) const;
  /// @}

 private:
  /// Names are looked up by their lower-case form (which SameText agrees with), so reading a file
  /// and every lookup cost the same whatever the number of sections and keys.
  using TNameIndex = std::unordered_map<std::string, size_t>;
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
    TNameIndex KeyIndex;
  };
  const Section* FindSection(const std::string& AName) const;
  std::string FFileName;
  std::vector<Section> FSections;
  TNameIndex FSectionIndex;
};
