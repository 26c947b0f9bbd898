/*
 * Links a grid column to a dataset field. The name is looked up once, at binding, and later reads
 * go through the stored pointer. As the column does not own the field, DropStaleBinding has to run
 * after the dataset rebuilt its fields and before the next read.
 */
#include "forms/qelVirtualDataColumn.h"

#include "platform/db/Field.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Exception.h"

namespace {

Qt::Alignment ToQtAlignment(TAlignment AValue) {
  switch (AValue) {
    case TAlignment::taRightJustify:
      return Qt::AlignRight;
    case TAlignment::taCenter:
      return Qt::AlignHCenter;
    case TAlignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}

}  // namespace

std::string TqelVirtualDataColumn::DBFieldText() const {
  return FDBField ? FDBField->Text() : std::string();
}

std::string TqelVirtualDataColumn::DBFieldDisplayText() const {
  return FDBField ? FDBField->DisplayText() : std::string();
}

Variant TqelVirtualDataColumn::DBFieldValue() const {
  return FDBField ? FDBField->AsVariant() : Variant::Null();
}

void TqelVirtualDataColumn::BindDBField(const TFields* ADBFields) {
  if (!ADBFields) {
    FDBField = nullptr;
    return;
  }
  // Assigned before the check, so a failed lookup also ends the previous binding.
  FDBField = ADBFields->FindField(FFieldName);
  if (!FDBField)
    throw Exception("TDataColumn.BindDBField(): das Feld \"" + FFieldName +
                    "\" ist in der Datenmenge nicht enthalten");
  // A caption set by hand or taken from an earlier field's label differs from the name and is
  // kept.
  if (Text() == FFieldName) SetText(FDBField->DisplayLabel());
  SetAlignment(ToQtAlignment(FDBField->Alignment()));
}

void TqelVirtualDataColumn::DropStaleBinding(const TFields* ALiveFields) {
  // Only pointers are compared: the old field may be freed, the one found by name is alive.
  if (FDBField && (!ALiveFields || ALiveFields->FindField(FFieldName) != FDBField))
    FDBField = nullptr;
}
