#pragma once
/// \file
/// The public field a data object hands out: it holds no value of its own and forwards every
/// call to the internal field it points at. A data object owns exactly one and re-points it at
/// every lookup.

#include <string>

#include "platform/rtl/Variant.h"

class TqelDataObjectInternalField;

/// The public field of a data object: a handle pointed at one of its internal fields by
/// FieldByName.
class TqelDataObjectField {
 public:
  TqelDataObjectField() = default;
  TqelDataObjectField(const TqelDataObjectField&) = delete;
  TqelDataObjectField& operator=(const TqelDataObjectField&) = delete;

  /// Points the field at AInternalField (borrowed), or at none.
  void SetInternalField(TqelDataObjectInternalField* AInternalField) {
    FInternalField = AInternalField;
  }
  /// True while the field points at an internal field.
  bool IsInternalFieldAssigned() const { return FInternalField != nullptr; }

  /// @{
  /// Forward to the internal field; raise EqelDataObject while the field points at none, and
  /// what the internal field raises.
  const std::string& FieldName() const;
  Variant Value() const;
  void SetValue(const Variant& AValue);
  Variant ConvertToTableFieldValue(const Variant& AValue) const;
  Variant ConvertFromTableFieldValue(const Variant& AValue) const;
  /// @}

 private:
  TqelDataObjectInternalField& Internal() const;

  TqelDataObjectInternalField* FInternalField = nullptr;
};
