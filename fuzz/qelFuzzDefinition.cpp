// Loads each input as a data-object definition file, then builds the select of every view.
// Only the library's own exceptions may leave the loader.

#include <cstdint>

#include "dataobject/qelDODefView.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "fuzz/qelFuzzSupport.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string file = qel_fuzz::WriteInput("fuzz.dod", AData, ASize);
  try {
    TqelDataObjectDefinition definition;
    definition.InitDefinition("fuzz", file);
    for (int i = 0; i < definition.ViewCount(); ++i) {
      try {
        definition.SelectActiveView(definition.ViewList().Items(i)->Name());
        definition.SQLSelect();
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
