/*
 * Translates definition-file words into enumeration values, and data types into column classes and
 * value forms. The word lookups scan the name tables, whose index is the enumeration's ordinal, so
 * table and enumeration must keep the same order. The integer date is the one type whose table
 * side and caller side differ; the class and value functions both single it out.
 */
#include "dataobject/qelDataObjectTypes.h"

#include "foundation/qelExceptions.h"
#include "foundation/qelFuncDateUtil.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/StringList.h"

TqelOrderByDirection StrToOrderByDirection(const std::string& AText) {
  // The index found is the result: "desc" matches entry 1 and gives obdDescending.
  for (size_t i = 0; i < OrderByDirectionNames.size(); ++i)
    if (SameText(AText, OrderByDirectionNames[i])) return static_cast<TqelOrderByDirection>(i);
  throw EqelDataObject("Nicht unterstütze Sortierrichtung \"" + AText + "\"");
}

TqelDODefDataType StrToDODefDataType(const std::string& AText) {
  for (size_t i = 0; i < DODefDataTypeNames.size(); ++i)
    if (SameText(AText, DODefDataTypeNames[i])) return static_cast<TqelDODefDataType>(i);
  return dodtString;
}

TqelDOPKValueMode StrToDOPKValueMode(const std::string& AText) {
  for (size_t i = 0; i < DOPKValueModeNames.size(); ++i)
    if (SameText(AText, DOPKValueModeNames[i])) return static_cast<TqelDOPKValueMode>(i);
  // The table's last word is empty, so an empty text already matches pkmNone in the loop.
  return pkmNone;
}

const TFieldClass* DODefTableFieldClass(TqelDODefDataType ADataType) {
  switch (ADataType) {
    case dodtString:
      return TStringField::StaticClassInfo();
    case dodtInteger:
    case dodtIntDate:
      return TIntegerField::StaticClassInfo();
    case dodtDate:
      return TDateField::StaticClassInfo();
    case dodtTime:
      return TTimeField::StaticClassInfo();
    case dodtDateTime:
      return TDateTimeField::StaticClassInfo();
    case dodtBoolean:
      return TBooleanField::StaticClassInfo();
    case dodFloat:
      return TFloatField::StaticClassInfo();
    case dodtMoney:
      return TCurrencyField::StaticClassInfo();
    case dodtLargeInt:
      return TLargeintField::StaticClassInfo();
  }
  // Reached only by a value cast from outside the enumeration.
  return nullptr;
}

const TFieldClass* DODefViewFieldClass(TqelDODefDataType ADataType) {
  if (ADataType == dodtIntDate) return TDateField::StaticClassInfo();
  return DODefTableFieldClass(ADataType);
}

Variant ConvertToTableFieldValue(TqelDODefDataType ADataType, const Variant& AValue) {
  if (!VarIsAssigned(AValue)) return Variant::Null();
  // The 5th of March 2024 becomes 20240305, so the stored integers sort in date order.
  if (ADataType == dodtIntDate) return Variant(DateToIntYMD(AValue.AsDateTime()));
  return AValue;
}

Variant ConvertFromTableFieldValue(TqelDODefDataType ADataType, const Variant& AValue) {
  if (!VarIsAssigned(AValue)) return Variant::Null();
  // The inverse step: 20240305 becomes the date-time of 5 March 2024.
  if (ADataType == dodtIntDate) return Variant::FromDateTime(IntToDateYMD(AValue.AsInteger()));
  return AValue;
}
