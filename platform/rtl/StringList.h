#pragma once
/// \file
/// An ordered list of texts with name=value entries whose names compare without regard to case.

#include <string>
#include <string_view>
#include <vector>

/// An ordered list of texts, some of them name=value entries.
class TStringList {
 public:
  /// The number of entries.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// Raises EListError for an index outside the list.
  const std::string& Strings(int AIndex) const;
  /// Replaces entry AIndex; raises EListError for an index outside the list.
  void SetStrings(int AIndex, std::string AValue);
  /// Appends an entry.
  void Add(std::string AValue);
  /// Inserts an entry before AIndex (Count() appends); raises EListError for another index.
  void Insert(int AIndex, std::string AValue);
  /// Removes entry AIndex; raises EListError for an index outside the list.
  void Delete(int AIndex);
  /// Removes every entry.
  void Clear() { FItems.clear(); }
  /// Index of the text (case ignored), or -1.
  int IndexOf(const std::string& AValue) const;

  /// @{
  /// name=value access: the name is the text before the first "=".
  std::string Names(int AIndex) const;
  std::string ValueFromIndex(int AIndex) const;
  int IndexOfName(const std::string& AName) const;
  /// @}
  /// The value of the first entry named AName, empty when there is none.
  std::string Values(const std::string& AName) const;
  /// Sets the value of the entry named AName, appending one when missing; an empty value
  /// removes the entry.
  void SetValues(const std::string& AName, const std::string& AValue);

  /// All entries joined by line feeds, each followed by one; SetText splits at CR LF, LF or CR.
  std::string Text() const;
  /// Replaces the entries by the lines of AText.
  void SetText(const std::string& AText);
  /// The entries themselves, in order.
  const std::vector<std::string>& Items() const { return FItems; }

 private:
  std::vector<std::string> FItems;
};

/// Compares two UTF-8 texts without regard to case (ASCII and Latin-1 letters).
bool SameText(std::string_view A, std::string_view B);
/// @{
/// Lower-cases ASCII and Latin-1 letters of a UTF-8 text.
std::string LowerCase(const std::string& AText);
std::string UpperCase(const std::string& AText);
/// @}
/// The text without leading and trailing blanks and control characters.
std::string Trim(const std::string& AText);
