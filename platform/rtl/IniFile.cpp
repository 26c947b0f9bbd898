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
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

  TStringList lines;
  lines.SetText(text);
  Section* current = nullptr;
  for (const std::string& raw : lines.Items()) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      std::string name =
          Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // A section that appears twice continues the first one.
      current = const_cast<Section*>(FindSection(name));
      if (!current) current = &FSections.emplace_back(Section{name, {}});
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    bool known = false;
    for (const auto& kv : current->Keys) known = known || SameText(kv.first, key);
    if (!known) current->Keys.emplace_back(key, Trim(line.substr(eq + 1)));
  }
}

TIniFile::~TIniFile() = default;

const TIniFile::Section* TIniFile::FindSection(const std::string& AName) const {
  for (const Section& s : FSections)
    if (SameText(s.Name, AName)) return &s;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& ASection, const std::string& AKey,
                                 const std::string& ADefault) const {
  if (const Section* s = FindSection(ASection))
    for (const auto& kv : s->Keys)
      if (SameText(kv.first, AKey)) return kv.second;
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
