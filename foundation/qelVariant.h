#pragma once
/// \file
/// Helpers for variants: presence test, deep equality, defaults, and conversion to and from the
/// typed text form (see qelFuncCommon and qelFuncDateUtil).

#include <cstdint>
#include <string>

#include "platform/rtl/Variant.h"

/// The kind of typed text form a variant is written and read with.
enum TqelVarTextKind {
  vtkString = 0,
  vtkInteger = 1,
  vtkBoolean = 2,
  vtkFloat = 3,
  vtkDateTime = 4,
  vtkOther = 5,
};

/// True unless AValue is empty or Null.
bool VarIsAssigned(const Variant& AValue);
/// Variant "=" for scalars; arrays are equal when their bounds agree and their items are equal
/// pairwise; an array never equals a scalar. Raises EVariantTypeCastError as the variant "=" does
/// (a text that cannot be converted for the comparison).
bool VarEquals(const Variant& A, const Variant& B);
/// Whether A and B hold the very same stored value, as a database round trip must give it back:
/// texts byte for byte (no collation, no blank padding), floats and date-times bit for bit (NaN
/// equals itself, 0 and -0 differ), currency by its scaled integer; integers of different widths
/// by value; empty and Null alike, and equal only to each other. Values of other differing kinds
/// (a text and a number) differ. Never raises.
bool VarSameValue(const Variant& A, const Variant& B);
/// AValue as an integer when assigned, else ADefault; raises EConvertError for text that is no
/// integer and EVariantTypeCastError for values that cannot convert.
int32_t VarToIntDefault(const Variant& AValue, int32_t ADefault);
/// AValue as text when assigned, else ADefault.
std::string VarToStrDefault(const Variant& AValue, const std::string& ADefault);

/// The kind of a variant type code; single-precision floats count as vtkInteger.
TqelVarTextKind VarTypeTextKind(uint16_t AVarType);
/// The kind of AValue's type code.
TqelVarTextKind VarTextKind(const Variant& AValue);

/// The typed text form of AValue: Booleans "true"/"false", floats and currency in exponent form,
/// dates "yyyy-mm-ddThh:nn:ss[.zzz]", everything else its ordinary text (empty and Null give "").
std::string VarToISOText(const Variant& AValue);
/// Reads a typed text of kind AKind: Null for a text of only blanks and control characters, else
/// a 32-bit integer, Boolean, double, date or string variant. Raises the readers' errors.
Variant ISOTextToVar(const std::string& AText, TqelVarTextKind AKind);
