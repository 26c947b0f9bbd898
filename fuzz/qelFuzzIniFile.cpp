// Reads each input as an INI file and checks that what it lists can be read back: every listed
// section exists and every listed key has a value. Only the library's own exceptions may leave.

#include <cstdint>
#include <cstdlib>

#include "fuzz/qelFuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string file = qel_fuzz::WriteInput("fuzz.ini", AData, ASize);
  // A default no line of a file can produce: values are trimmed of control characters.
  const std::string none("\x01");
  try {
    TIniFile ini(file);
    for (const std::string& section : ini.ReadSections()) {
      if (!ini.SectionExists(section)) std::abort();
      for (const std::string& key : ini.ReadSection(section))
        if (ini.ReadString(section, key, none) == none) std::abort();
    }
  } catch (const Exception&) {
  }
  return 0;
}
