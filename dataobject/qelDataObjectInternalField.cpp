/*
 * Connects the columns of a view to the columns of a dataset and converts values on the way, so
 * that callers work with the field's own form while the dataset keeps the table form. Reads and
 * writes both go through BoundField, which refuses access while no column is attached. The list
 * owns the fields but borrows their view fields and dataset columns. Fields are added first, may
 * then define the dataset's columns, are bound to them by name, and take their original values
 * from the current row.
 */
#include "dataobject/qelDataObjectInternalField.h"

#include <cstdint>
#include <limits>

#include "dataobject/qelDODefView.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/StringList.h"

namespace {

// An Int field holds 32 bits. A wider number is refused with the type that holds it, before the
// column's own conversion would refuse it without that hint; anything else is left to the column.
void CheckFitsInt(const std::string& AFieldName, const Variant& AValue) {
  int64_t v = 0;
  if (AValue.IsString()) {
    // Text that does not parse as a 64-bit integer, including one with too many digits, is not
    // judged here.
    if (!TryStrToInt64(AValue.AsString(), v)) return;
  } else if (AValue.IsNumeric()) {
    v = AValue.AsInt64();
  } else {
    return;
  }
  // Both limits are allowed: 2147483647 passes, while the text "3000000000" parses to 3000000000
  // and raises.
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) return;
  throw EqelDataObject("DataObject-Feld \"" + AFieldName + "\" vom Datentyp " +
                       DODefDataTypeNames[dodtInteger] + " kann den Wert " + std::to_string(v) +
                       " nicht aufnehmen (-2147483648 bis 2147483647); 64-Bit-Werte brauchen den "
                       "Datentyp " +
                       DODefDataTypeNames[dodtLargeInt]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TqelDataObjectInternalField

TqelDataObjectInternalField::TqelDataObjectInternalField(TqelDODefViewField* AViewField,
                                                         TField* ADBField,
                                                         TOnFieldValueChanged AOnValueChanged)
    : FOnValueChanged(std::move(AOnValueChanged)),
      FViewField(AViewField),
      FDBField(ADBField),
      FIsIntDate(AViewField->TblDataType() == dodtIntDate),
      FIsInt(AViewField->TblDataType() == dodtInteger) {
  // Without a column at construction the caption is not applied here.
  if (FDBField) FDBField->SetDisplayLabel(FViewField->Caption());
}

std::string TqelDataObjectInternalField::TblAlias() const {
  return FViewField ? FViewField->TblAlias() : std::string();
}

const std::string& TqelDataObjectInternalField::FieldName() const {
  return FViewField->FieldName();
}

TField& TqelDataObjectInternalField::BoundField() const {
  // Before the first Refresh, Insert or Edit there is no column to read or write; a clear
  // error beats reading a value that does not exist.
  if (!FDBField)
    throw EqelDataObject("DataObject-Feld \"" + FieldName() +
                         "\" ist an keine Datenspalte gebunden (vor Refresh, Insert oder Edit)");
  return *FDBField;
}

Variant TqelDataObjectInternalField::Value() const {
  return ConvertFromTableFieldValue(BoundField().Value());
}

// The binding and range checks come first, so a refused value leaves column, modified flag and
// listener untouched.
void TqelDataObjectInternalField::SetValue(const Variant& AValue) {
  TField& field = BoundField();
  if (FIsInt) CheckFitsInt(FieldName(), AValue);
  // The comparison uses the converted value because AValue arrives in that form too. An equal
  // value neither marks the field modified nor notifies.
  if (VarEquals(AValue, Value())) return;
  if (VarIsAssigned(AValue))
    field.SetAsVariant(ConvertToTableFieldValue(AValue));
  else
    field.Clear();
  FModified = true;
  // Notification comes last, so the handler already sees the new column content and the modified
  // flag.
  if (FOnValueChanged) FOnValueChanged(*this);
}

int TqelDataObjectInternalField::DBFieldIndex() const {
  return BoundField().Index();
}

// Keeps the raw column value, not the converted one, so FValueOrig is in table form, unlike the
// result of Value().
void TqelDataObjectInternalField::InitFromDBField() {
  FValueOrig = BoundField().Value();
  FModified = false;
}

Variant TqelDataObjectInternalField::ConvertToTableFieldValue(const Variant& AValue) const {
  if (!VarIsAssigned(AValue)) return Variant::Null();
  // The leading :: is required: inside the class the plain name would find this method, not the
  // free function that takes a data type.
  return FIsIntDate ? ::ConvertToTableFieldValue(dodtIntDate, AValue) : AValue;
}

Variant TqelDataObjectInternalField::ConvertFromTableFieldValue(const Variant& AValue) const {
  if (!VarIsAssigned(AValue)) return Variant::Null();
  return FIsIntDate ? ::ConvertFromTableFieldValue(dodtIntDate, AValue) : AValue;
}

// ---------------------------------------------------------------------------------------------
// TqelDataObjectInternalFieldList

TqelDataObjectInternalFieldList::TqelDataObjectInternalFieldList() = default;

TqelDataObjectInternalFieldList::~TqelDataObjectInternalFieldList() = default;

TqelDataObjectInternalField* TqelDataObjectInternalFieldList::Items(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(AIndex) + ")");
  return FItems[static_cast<size_t>(AIndex)].get();
}

// Destroys the fields, so pointers obtained from Items, AddField or FindField dangle afterwards,
// including one held by a TqelDataObjectField.
void TqelDataObjectInternalFieldList::Clear() {
  FItems.clear();
}

TqelDataObjectInternalField* TqelDataObjectInternalFieldList::AddField(
    TqelDODefViewField* AViewField, TField* ADBField, TOnFieldValueChanged AOnValueChanged) {
  FItems.push_back(std::make_unique<TqelDataObjectInternalField>(AViewField, ADBField,
                                                                 std::move(AOnValueChanged)));
  // The pointer survives later additions, since a growing vector moves only the owning pointers
  // and not the fields.
  return FItems.back().get();
}

void TqelDataObjectInternalFieldList::InitFieldsFromDataset() {
  for (const auto& field : FItems) field->InitFromDBField();
}

// Matches by field name and takes over no values; InitFieldsFromDataset does that and raises for a
// field without a column.
void TqelDataObjectInternalFieldList::BindDataSetFields(TDataSet& ADataSet) {
  for (const auto& field : FItems) field->ExchangeDBField(ADataSet.FieldByName(field->FieldName()));
}

// Rebuilds the column definitions from the view fields in list order. The internal fields are not
// bound to the new columns here.
void TqelDataObjectInternalFieldList::AddFieldsToDataset(TDataSet& ADataSet) {
  ADataSet.Fields().Clear();
  ADataSet.FieldDefs().Clear();
  for (const auto& field : FItems) field->ViewField()->AddFieldToDataset(ADataSet);
}

// Asks each bound column for its dataset, so it must run while those columns still exist. Fields
// bound to another dataset keep their column.
void TqelDataObjectInternalFieldList::UnbindDataSetFields(const TDataSet& ADataSet) {
  for (const auto& field : FItems)
    if (field->DBField() && field->DBField()->DataSet() == &ADataSet)
      field->ExchangeDBField(nullptr);
}

// Ignores letter case and returns the first match in list order, so a later duplicate name is
// unreachable here. An unknown name gives nullptr, but an empty one raises.
TqelDataObjectInternalField* TqelDataObjectInternalFieldList::FindField(
    const std::string& AFieldName) const {
  if (AFieldName.empty())
    throw EqelDataObjectDefinition(
        "DataObject FieldList kann Feld mit leerem Feldnamen nicht suchen");
  for (const auto& field : FItems)
    if (SameText(field->FieldName(), AFieldName)) return field.get();
  return nullptr;
}
