// TqelDataObject: telling that another user changed or deleted the row being written, and
// loading it again without losing what was typed here.
#include <utility>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDODefTable.h"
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
    const Variant stored = LoadedStoredValue(*field);
    values.push_back({field->FieldName(), stored, field->ConvertFromTableFieldValue(stored)});
  }
  return values;
}

Variant TqelDataObject::LoadedStoredValue(const TqelDataObjectInternalField& AField) const {
  // While editing, the fields sit on the edit table, whose columns follow the definition's
  // types (a Boolean for an integer flag column): the result's own value is the one to compare.
  const int column = AField.DBFieldIndex();
  if (FState == dosEdit && column >= 0 && static_cast<size_t>(column) < FEditLoaded.size())
    return FEditLoaded[static_cast<size_t>(column)];
  return AField.ValueOrig();
}

TqelDataObject::TRowCheck TqelDataObject::CheckLoadedRow(const Variant& APKValue,
                                                         const std::vector<TLoadedValue>& ALoaded) {
  auto columnOf = [this](const std::string& AFieldName) {
    const TqelDODefTableField* column = FDODef->FieldByAlias(AFieldName);
    if (!column)
      throw EqelDataObject("DataObject \"" + FDOClassName + "\": Feld \"" + AFieldName +
                           "\" hat keine Tabellenspalte");
    return column;
  };
  const std::string keyColumn = columnOf(PKName())->Name();
  std::string columns;
  for (const TLoadedValue& loaded : ALoaded)
    columns += (columns.empty() ? "" : ", ") + columnOf(loaded.FieldName)->Name();
  if (columns.empty()) columns = keyColumn;
  const TStatementValues values(*this);
  const std::string sql = FConnection->SQLSelectForUpdate(
      columns, FDODef->MainTableName(), keyColumn + " = " + BoundValueText(PKName(), APKValue));
  if (!FCheckQuery) FCheckQuery = FConnection->DAOQueryCreate();
  FCheckQuery->Close();
  SetStatement(*FCheckQuery, sql);
  FCheckQuery->Open();
  TRowCheck check;
  const TDataSet& current = FCheckQuery->DataSet();
  check.Gone = current.Eof();
  for (size_t i = 0; !check.Gone && i < ALoaded.size(); ++i) {
    const TLoadedValue& loaded = ALoaded[i];
    const Variant theirs = current.Fields()[static_cast<int>(i)]->Value();
    if (VarSameValue(theirs, loaded.Stored)) continue;
    const TqelDataObjectInternalField* field = FFieldList->FindField(loaded.FieldName);
    check.Changed.push_back({loaded.FieldName, field->ConvertFromTableFieldValue(loaded.Stored),
                             field->ConvertFromTableFieldValue(theirs), loaded.Mine});
  }
  FCheckQuery->Close();
  return check;
}

void TqelDataObject::RaiseRowCheckConflict(TRowCheck ACheck) const {
  if (ACheck.Gone) RaiseUpdateConflict(true);
  if (!ACheck.Changed.empty()) RaiseUpdateConflict(false, std::move(ACheck.Changed));
}

int TqelDataObject::SelectEditedRow() {
  // Into the query only: the fields stay on the edit table with the values typed and loaded.
  const TStatementValues values(*this);
  const std::string sql = KeySelectSQL(FEditPKValue);
  FFieldList->UnbindDataSetFields(FQuery->DataSet());
  FQuery->Close();
  SetStatement(*FQuery, sql);
  FQuery->Open();
  return FQuery->RecordCount();
}

void TqelDataObject::CheckEditedRowMissed() {
  if (SelectEditedRow() == 0) RaiseUpdateConflict(true);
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
