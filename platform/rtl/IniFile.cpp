/*
 * Parses the whole file in the constructor into a vector of sections in file order, with hash
 * indexes that map lower-cased names to positions in it. The lookups by name fold the asked name
 * with the same LowerCase and then work on that parsed state alone. Nothing changes the state
 * after construction, so the positions in the indexes stay right.
 */
#include "platform/rtl/IniFile.h"

#include <fstream>
#include <sstream>

#include "platform/rtl/StringList.h"

TIniFile::TIniFile(std::string AFileName) : FFileName(std::move(AFileName)) {
  std::ifstream in(FFileName, std::ios::binary);
  if (!in) return;  // a missing file reads as a file without sections
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  // The mark must go before parsing: Trim keeps its bytes, so a "[" behind it would not be the
  // first character of its line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const bool utf16Mark = text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0;
  if (utf16Mark || text.find('\0') != std::string::npos)
    throw EIniFileError(
        "Die Konfigurationsdatei '" + FFileName + "' " +
        (utf16Mark ? "ist als UTF-16 gespeichert" : "enthält NUL-Bytes (als UTF-16 gespeichert?)") +
        "; sie muss als UTF-8 gespeichert werden");

  TStringList lines;
  lines.SetText(text);
  Section* current = nullptr;
  for (const std::string& raw : lines.Items()) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // Text after the bracket is ignored: in "[Main] x" close is 5, so four characters, "Main",
      // are taken. Without a closing bracket the rest of the line is the name.
      std::string name =
          Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // A section that appears twice continues the first one.
      auto [at, added] = FSectionIndex.try_emplace(LowerCase(name), FSections.size());
      if (added) FSections.push_back(Section{name, {}, {}});
      // Taken again after each push_back, which may move the sections in memory.
      current = &FSections[at->second];
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    // The first value of a key wins.
    if (current->KeyIndex.try_emplace(LowerCase(key), current->Keys.size()).second)
      current->Keys.emplace_back(key, Trim(line.substr(eq + 1)));
  }
}

TIniFile::~TIniFile() = default;

const TIniFile::Section* TIniFile::FindSection(const std::string& AName) const {
  auto at = FSectionIndex.find(LowerCase(AName));
  return at == FSectionIndex.end() ? nullptr : &FSections[at->second];
}

std::string TIniFile::ReadString(const std::string& ASection, const std::string& AKey,
                                 const std::string& ADefault) const {
  if (const Section* s = FindSection(ASection)) {
    auto at = s->KeyIndex.find(LowerCase(AKey));
    // A key that is present with an empty value gives the empty text, not the default.
    if (at != s->KeyIndex.end()) return s->Keys[at->second].second;
  }
  return ADefault;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : FSections) names.push_back(s.Name);
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& ASection) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(ASection))
    for (const auto& kv : s->Keys) keys.push_back(kv.first);
  return keys;
}

bool TIniFile::SectionExists(const std::string& ASection) const {
  return FindSection(ASection) != nullptr;
}
