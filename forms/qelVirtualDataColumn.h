#pragma once
/// \file
/// A grid column bound by name to a field of a dataset.

#include <string>

#include "forms/qelVirtualTreeColumn.h"
#include "platform/rtl/Variant.h"

class TField;
class TFields;

/// A grid column that shows the field of a dataset it is bound to by name.
class TqelVirtualDataColumn : public TqelVirtualTreeColumn {
 public:
  /// A column of ATree.
  using TqelVirtualTreeColumn::TqelVirtualTreeColumn;

  /// @{
  /// Name of the dataset field the column shows.
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& AValue) { FFieldName = AValue; }
  /// @}
  /// The bound field (not owned), or null.
  TField* DBField() const { return FDBField; }
  /// The bound field's text as it is edited, "" when unbound.
  std::string DBFieldText() const;
  /// The bound field's text as it is shown (with its display format), "" when unbound.
  std::string DBFieldDisplayText() const;
  /// The bound field's value, Null when unbound.
  Variant DBFieldValue() const;

  /// Binds the column to the field named FieldName in ADBFields (letter case ignored); null
  /// unbinds it. A column still captioned with its field name takes the field's display label,
  /// and always the field's alignment. Raises Exception "TDataColumn.BindDBField(): das Feld
  /// "X" ist in der Datenmenge nicht enthalten" when there is no such field (left unbound).
  void BindDBField(const TFields* ADBFields);
  /// Drops the binding unless the field is still the one named FieldName in ALiveFields: after
  /// a dataset rebuilt its columns, the old field objects are gone.
  void DropStaleBinding(const TFields* ALiveFields);

 private:
  std::string FFieldName;
  TField* FDBField = nullptr;
};
