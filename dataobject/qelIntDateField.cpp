/*
 * Each direction tries one reading and falls back to the other: input counts as an integer before
 * a date, output as a date before an integer.
 */
#include "dataobject/qelIntDateField.h"

#include <string>

#include "foundation/qelFuncDateUtil.h"
#include "platform/rtl/DateTime.h"

QEL_DEFINE_CLASS(TqelIntDateField, TIntegerField, TFieldClass, TFieldClass::Make<TqelIntDateField>)

void TqelIntDateField::SetAsString(const std::string& AValue) {
  int64_t stored = 0;
  // "20240305" is stored as that number; only text that is no integer reaches the date parser.
  if (AValue.empty())
    SetAsVariant(Variant::Null());
  else if (TryStrToInt64(AValue, stored))
    SetAsVariant(Variant(stored));
  else
    SetAsVariant(Variant(DateToIntYMD(StrToDateTime(AValue))));
}

std::string TqelIntDateField::GetText(bool) const {
  try {
    return DateToStr(IntToDateYMD(Value().AsInteger()));
  } catch (const std::exception&) {
    return std::to_string(Value().AsInt64());  // not a date: shown as stored
  }
}
