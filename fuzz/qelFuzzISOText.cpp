// Reads each input with every typed-text reader. A date-time that was read must be writable
// again (a reader must not accept what the writers refuse). Only the library's own exceptions
// may leave a reader.

#include <cstdint>
#include <cstdlib>

#include "foundation/qelFuncCommon.h"
#include "foundation/qelFuncDateUtil.h"
#include "foundation/qelVariant.h"
#include "fuzz/qelFuzzSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace {

template <class F>
void Read(F&& ARead) {
  try {
    ARead();
  } catch (const Exception&) {
  }
}

// A value a reader returned: writing it must succeed.
void WriteBack(TDateTime AValue) {
  try {
    DateTimeToISOText(AValue);
  } catch (const Exception&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string text = qel_fuzz::Text(AData, ASize);
  Read([&] { WriteBack(ISOTextToDate(text)); });
  Read([&] { WriteBack(ISOTextToTime(text)); });
  Read([&] { WriteBack(ISOTextToDateTime(text)); });
  Read([&] { WriteBack(StrToDateTime(text)); });
  Read([&] { FloatToISOText(ISOTextToFloat(text)); });
  Read([&] { ISOTextToBool(text); });
  for (TqelVarTextKind kind : {vtkString, vtkInteger, vtkBoolean, vtkFloat, vtkDateTime, vtkOther})
    Read([&] { VarToISOText(ISOTextToVar(text, kind)); });
  return 0;
}
