// Splits each input into statements with the Firebird script splitter, with the usual
// terminator and with a changed one. Only the library's own exceptions may leave.

#include <cstdint>

#include "fuzz/qelFuzzSupport.h"
#include "platform/ibx/IBScript.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string text = qel_fuzz::Text(AData, ASize);
  for (const char* terminator : {";", "^"}) {
    try {
      TIBScript::Parse(text, terminator);
    } catch (const Exception&) {
    }
  }
  return 0;
}
