/*
 * Compares variants, replaces unassigned ones by defaults and converts them to and from a typed
 * text form. Empty and Null are treated alike as "not assigned" by the strict comparison, the
 * defaults and the writer. Writing picks the form from the variant's own type, while reading needs
 * the kind from the caller, because the text does not carry it. The functions keep no state
 * between calls.
 */
#include "foundation/qelVariant.h"

#include <cstring>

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

namespace {

// Compares representations instead of using ==, so a NaN matches an identical NaN, while 0.0 and
// -0.0 differ.
bool SameBits(double A, double B) {
  return std::memcmp(&A, &B, sizeof A) == 0;
}

}  // namespace

// Stricter than VarEquals: the string "1" never matches the integer 1. Arrays need equal bounds
// and are compared item by item through recursion, so these rules hold at every depth.
bool VarSameValue(const Variant& A, const Variant& B) {
  const bool assignedA = VarIsAssigned(A), assignedB = VarIsAssigned(B);
  if (!assignedA || !assignedB) return assignedA == assignedB;
  if (A.IsArray() || B.IsArray()) {
    if (!A.IsArray() || !B.IsArray() || A.ArrayLowBound() != B.ArrayLowBound() ||
        A.ArrayHighBound() != B.ArrayHighBound())
      return false;
    for (int i = A.ArrayLowBound(); i <= A.ArrayHighBound(); ++i)
      if (!VarSameValue(A.ArrayItem(i), B.ArrayItem(i))) return false;
    return true;
  }
  const uint16_t typeA = A.VarType(), typeB = B.VarType();
  if (A.IsString() || B.IsString())
    return A.IsString() && B.IsString() && A.AsString() == B.AsString();
  // Integer width is ignored: a Smallint 5 matches an Int64 5. Booleans are kept out, so True
  // never matches a number.
  if (A.IsOrdinal() && B.IsOrdinal() && typeA != varBoolean && typeB != varBoolean)
    return A.AsInt64() == B.AsInt64();
  // Other mixed types differ even when numerically equal, such as Double 2.0 and Integer 2.
  if (typeA != typeB) return false;
  switch (typeA) {
    case varSingle:
    case varDouble:
      return SameBits(A.AsFloat(), B.AsFloat());
    case varDate:
      return SameBits(A.AsDateTime(), B.AsDateTime());
    case varCurrency:
      return A.AsCurrency().Scaled == B.AsCurrency().Scaled;
    case varBoolean:
      return A.AsBoolean() == B.AsBoolean();
    default:
      return A == B;
  }
}

// The default replaces only Empty and Null; an empty string counts as assigned and goes to the
// conversion.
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

// Empty and Null give an empty text, which ISOTextToVar reads back as Null. A Double 1.5 gives
// "1.50000000000000E+000".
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
  // This test precedes the kind, so blank text becomes Null for strings too and never reaches the
  // number or date readers.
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
