// TqelDataObject: telling that another user changed or deleted the row being written, and
// loading it again without losing what was typed here.
#include <utility>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectInternalField.h"
#include "foundation/qelVariant.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/StringList.h"

bool TqelDataObject::IsMainTableField(const TqelDataObjectInternalField& AField) const {
  return !SameText(AField.FieldName(), PKName()) &&
         SameText(AField.TblAlias(), FDODef->MainTableAlias());
}

std::vector<TqelDataObject::TLoadedValue> TqelDataObject::LoadedValues(
    const Variant& APKValue) const {
  std::vector<TLoadedValue> values;
  // Only while browsing or editing do the fields' loaded values belong to the row shown; a new
  // row keeps those of the row shown before it.
  if (FState != dosBrowse && FState != dosEdit) return values;
  const TqelDataObjectInternalField* keyField = FFieldList->FindField(PKName());
  if (!keyField || !keyField->DBField()) return values;
  const Variant loadedKey = FState == dosEdit
                                ? FEditPKValue
                                : keyField->ConvertFromTableFieldValue(keyField->ValueOrig());
  try {
    if (!VarIsAssigned(loadedKey) || !VarEquals(loadedKey, APKValue)) return values;
  } catch (const EVariantError&) {
    return values;  // keys of kinds that do not compare are not the same key
  }
  for (int i = 0; i < FFieldList->Count(); ++i) {
    const TqelDataObjectInternalField* field = FFieldList->Items(i);
    if (!IsMainTableField(*field) || !FDODef->FieldByAlias(field->FieldName())) continue;
    values.push_back({field->FieldName(), field->ValueOrig(),
                      field->ConvertFromTableFieldValue(field->ValueOrig())});
  }
  return values;
}

std::string TqelDataObject::LoadedValueCondition(const std::string& AFieldName,
                                                 const Variant& AStored) const {
  const TqelDODefTableField* column = FDODef->FieldByAlias(AFieldName);
  if (!column)
    throw EqelDataObject("DataObject \"" + FDOClassName + "\": Feld \"" + AFieldName +
                         "\" hat keine Tabellenspalte");
  // The literal the post writes for this value, so the loaded value compares equal to itself.
  if (!VarIsAssigned(AStored)) return column->Name() + " is null";
  return column->Name() + " = " +
         FConnection->CVToStringForColumn(AStored,
                                          StoredColumnType(AFieldName, column->DataType()));
}

int TqelDataObject::SelectEditedRow() {
  // Into the query only: the fields stay on the edit table with the values typed and loaded.
  FilterClear();
  FilterAdd(PKName(), FEditPKValue);
  const std::string sql = FDODef->SQLSelect();
  FFieldList->UnbindDataSetFields(FQuery->DataSet());
  FQuery->Close();
  SetQuerySQL(sql);
  TraceSQL(sql);
  FQuery->Open();
  return FQuery->RecordCount();
}

void TqelDataObject::CheckEditedRowMissed() {
  if (SelectEditedRow() == 0) RaiseUpdateConflict(true);
  if (!FUpdateCheck) return;
  std::vector<TLoadedValue> loaded;
  for (int i = 0; i < FFieldList->Count(); ++i) {
    const TqelDataObjectInternalField* field = FFieldList->Items(i);
    if (IsMainTableField(*field) && FDODef->FieldByAlias(field->FieldName()))
      loaded.push_back({field->FieldName(), field->ValueOrig(), field->Value()});
  }
  RaiseUpdateConflict(false, ConflictFields(loaded));
}

std::vector<TqelDOConflictField> TqelDataObject::ConflictFields(
    const std::vector<TLoadedValue>& ALoaded) const {
  std::vector<TqelDOConflictField> fields;
  const TDataSet& current = FQuery->DataSet();
  for (const TLoadedValue& loaded : ALoaded) {
    const TField* column = current.FindField(loaded.FieldName);
    const TqelDataObjectInternalField* field = FFieldList->FindField(loaded.FieldName);
    if (!column || !field) continue;
    const Variant theirs = column->Value();
    if (VarEquals(theirs, loaded.Stored)) continue;
    fields.push_back({loaded.FieldName, field->ConvertFromTableFieldValue(loaded.Stored),
                      field->ConvertFromTableFieldValue(theirs), loaded.Mine});
  }
  return fields;
}

void TqelDataObject::RaiseUpdateConflict(bool ADeleted,
                                         std::vector<TqelDOConflictField> AFields) const {
  throw EqelDOUpdateConflict(
      "DataObject \"" + FDOClassName + "\": " +
          (ADeleted ? EqelDOUpdateConflict::kDeletedText : EqelDOUpdateConflict::kChangedText),
      ADeleted, std::move(AFields));
}

void TqelDataObject::EditReload() {
  if (FState != dosEdit)
    throw EqelDataObject("DataObject \"" + FDOClassName +
                         "\": EditReload() ist nur beim Bearbeiten eines Datensatzes möglich");
  std::vector<std::pair<std::string, Variant>> typed;
  for (int i = 0; i < FFieldList->Count(); ++i) {
    const TqelDataObjectInternalField* field = FFieldList->Items(i);
    if (field->Modified()) typed.emplace_back(field->FieldName(), field->Value());
  }
  // Gone: raised before anything changes, so the typed values stay for the caller.
  const int count = SelectEditedRow();
  if (count == 0) RaiseUpdateConflict(true);
  if (count > 1) RaiseFetchCountMismatch(count);
  // The fetch's last steps on the row just selected.
  FFieldList->BindDataSetFields(FQuery->DataSet());
  FState = dosBrowse;
  First();
  Edit();
  // A value typed here that the other user wrote as well is no change any more.
  for (const auto& [name, value] : typed) FFieldList->FindField(name)->SetValue(value);
}
