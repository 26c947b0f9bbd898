#include "dataobject/qelDataObjectInternalField.h"

#include "dataobject/qelDODefView.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/StringList.h"

// ---------------------------------------------------------------------------------------------
// TqelDataObjectInternalField

TqelDataObjectInternalField::TqelDataObjectInternalField(TqelDODefViewField* AViewField,
                                                         TField* ADBField,
                                                         TOnFieldValueChanged AOnValueChanged)
    : FOnValueChanged(std::move(AOnValueChanged)),
      FViewField(AViewField),
      FDBField(ADBField),
      FIsIntDate(AViewField->TblDataType() == dodtIntDate) {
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

void TqelDataObjectInternalField::SetValue(const Variant& AValue) {
  TField& field = BoundField();
  if (VarEquals(AValue, Value())) return;
  if (VarIsAssigned(AValue))
    field.SetAsVariant(ConvertToTableFieldValue(AValue));
  else
    field.Clear();
  FModified = true;
  if (FOnValueChanged) FOnValueChanged(*this);
}

int TqelDataObjectInternalField::DBFieldIndex() const {
  return BoundField().Index();
}

void TqelDataObjectInternalField::InitFromDBField() {
  FValueOrig = BoundField().Value();
  FModified = false;
}

Variant TqelDataObjectInternalField::ConvertToTableFieldValue(const Variant& AValue) const {
  if (!VarIsAssigned(AValue)) return Variant::Null();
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

void TqelDataObjectInternalFieldList::Clear() {
  FItems.clear();
}

TqelDataObjectInternalField* TqelDataObjectInternalFieldList::AddField(
    TqelDODefViewField* AViewField, TField* ADBField, TOnFieldValueChanged AOnValueChanged) {
  FItems.push_back(std::make_unique<TqelDataObjectInternalField>(AViewField, ADBField,
                                                                 std::move(AOnValueChanged)));
  return FItems.back().get();
}

void TqelDataObjectInternalFieldList::InitFieldsFromDataset() {
  for (const auto& field : FItems) field->InitFromDBField();
}

void TqelDataObjectInternalFieldList::BindDataSetFields(TDataSet& ADataSet) {
  for (const auto& field : FItems) field->ExchangeDBField(ADataSet.FieldByName(field->FieldName()));
}

void TqelDataObjectInternalFieldList::AddFieldsToDataset(TDataSet& ADataSet) {
  ADataSet.Fields().Clear();
  ADataSet.FieldDefs().Clear();
  for (const auto& field : FItems) field->ViewField()->AddFieldToDataset(ADataSet);
}

void TqelDataObjectInternalFieldList::UnbindDataSetFields(const TDataSet& ADataSet) {
  for (const auto& field : FItems)
    if (field->DBField() && field->DBField()->DataSet() == &ADataSet)
      field->ExchangeDBField(nullptr);
}

TqelDataObjectInternalField* TqelDataObjectInternalFieldList::FindField(
    const std::string& AFieldName) const {
  if (AFieldName.empty())
    throw EqelDataObjectDefinition(
        "DataObject FieldList kann Feld mit leerem Feldnamen nicht suchen");
  for (const auto& field : FItems)
    if (SameText(field->FieldName(), AFieldName)) return field.get();
  return nullptr;
}
