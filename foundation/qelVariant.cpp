#include "foundation/qelVariant.h"

#include "foundation/qelFuncCommon.h"
#include "foundation/qelFuncDateUtil.h"
#include "platform/rtl/StringList.h"

bool VarIsAssigned(const Variant& AValue) {
  return !AValue.IsEmpty() && !AValue.IsNull();
}

bool VarEquals(const Variant& A, const Variant& B) {
  // The variant "=" already compares arrays by bounds and then item by item, stopping at the
  // first difference, and never finds an array equal to a scalar.
  return A == B;
}

int32_t VarToIntDefault(const Variant& AValue, int32_t ADefault) {
  return VarIsAssigned(AValue) ? AValue.AsInteger() : ADefault;
}

std::string VarToStrDefault(const Variant& AValue, const std::string& ADefault) {
  return VarIsAssigned(AValue) ? AValue.AsString() : ADefault;
}

TqelVarTextKind VarTypeTextKind(uint16_t AVarType) {
  switch (AVarType) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return vtkInteger;
    case varDouble:
    case varCurrency:
      return vtkFloat;
    case varDate:
      return vtkDateTime;
    case varBoolean:
      return vtkBoolean;
    case varOleStr:
    case varStrArg:
    case varString:
    case varUString:
      return vtkString;
    default:
      return vtkOther;
  }
}

TqelVarTextKind VarTextKind(const Variant& AValue) {
  return VarTypeTextKind(AValue.VarType());
}

std::string VarToISOText(const Variant& AValue) {
  switch (VarTextKind(AValue)) {
    case vtkBoolean:
      return BoolToISOText(AValue.AsBoolean());
    case vtkFloat:
      return FloatToISOText(AValue.AsFloat());
    case vtkDateTime:
      return DateTimeToISOText(AValue.AsDateTime());
    default:
      if (AValue.IsEmpty() || AValue.IsNull()) return {};
      // A single counts as an integer kind, but its ordinary text would follow the user's
      // decimal separator; the typed form must not, so it is written with ".".
      if (AValue.VarType() == varSingle) return FloatToStr(AValue.AsFloat(), '.');
      return AValue.AsString();
  }
}

Variant ISOTextToVar(const std::string& AText, TqelVarTextKind AKind) {
  if (Trim(AText).empty()) return Variant::Null();
  switch (AKind) {
    case vtkInteger:
      return Variant(StrToInt(AText));
    case vtkBoolean:
      return Variant(ISOTextToBool(AText));
    case vtkFloat:
      return Variant(ISOTextToFloat(AText));
    case vtkDateTime:
      return Variant::FromDateTime(ISOTextToDateTime(AText));
    case vtkString:
    case vtkOther:
    default:
      return Variant(AText);
  }
}
