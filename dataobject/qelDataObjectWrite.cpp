// TqelDataObject: starting, editing, posting and deleting rows.
#include <array>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectInternalField.h"
#include "dataobject/qelMemTable.h"
#include "foundation/qelVariant.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/StringList.h"

namespace {

constexpr std::array<const char*, 4> kStateNames{"dosNone", "dosBrowse", "dosInsert", "dosEdit"};

// Opens and closes the token of a bound value in a statement's text.
constexpr char kBoundToken = '\x01';

// The definition's filters as texts, to put back after a statement replaced them by a key
// condition without table alias: left in place, that condition makes the next select of a
// joined view fail (the key column's name is ambiguous there).
std::vector<std::string> FilterTexts(const TqelDataObjectDefinition& ADef) {
  std::vector<std::string> texts;
  for (int i = 0; i < ADef.FilterList().Count(); ++i)
    texts.push_back(ADef.FilterList().Items(i)->Filter());
  return texts;
}

void RestoreFilters(TqelDataObjectDefinition& ADef, const std::vector<std::string>& ATexts) {
  ADef.FilterClear();
  for (const std::string& text : ATexts) ADef.FilterAdd(text);
}

}  // namespace

void TqelDataObject::OpenEditTable() {
  // Rebuilding the edit table frees its columns; no field may keep pointing at them.
  FFieldList->UnbindDataSetFields(*FdatEdit);
  FdatEdit->Close();
  InitFieldList();
  FFieldList->AddFieldsToDataset(*FdatEdit);
  FFieldList->BindDataSetFields(*FdatEdit);
  FdatEdit->Open();
}

void TqelDataObject::Insert() {
  // The edit table's columns and the literals' column types come from the definition and the
  // database's columns: a new row needs no row of the view, whose select may be large.
  OpenEditTable();
  FdatEdit->Append();
  FState = dosInsert;
  DoAfterInsert();
}

void TqelDataObject::Edit() {
  const Variant key = PKValue();
  TDataSet& result = FQuery->DataSet();
  const TqelDataObjectInternalField* keyField = FFieldList->FindField(PKName());
  if (!keyField || !VarIsAssigned(key) || !FQuery->Active() ||
      !result.Locate(PKName(), keyField->ConvertToTableFieldValue(key)))
    throw EqelDataObjectDefinition("DataObject \"" + FDOClassName +
                                   "\": Edit nict möglich, der Datensatz ist nicht geladen");
  OpenEditTable();
  // Only the located row, column by column: the edit table's columns are the view's fields in
  // the order of the select's columns.
  FdatEdit->Append();
  const int columns = FdatEdit->FieldCount();
  FEditLoaded.clear();
  for (int i = 0; i < columns; ++i) {
    FEditLoaded.push_back(result.Fields()[i]->Value());
    FdatEdit->Fields()[i]->SetAsVariant(FEditLoaded.back());
  }
  FdatEdit->Post();
  FdatEdit->Edit();
  FEditPKValue = key;
  // The fields arrive at the row to edit: nothing changed yet, whatever an earlier Insert left.
  FFieldList->InitFieldsFromDataset();
  FState = dosEdit;
}

std::string TqelDataObject::CheckedSQLText(const std::string& AFieldName, const Variant& AValue) {
  std::string literal;
  if (!RetrieveSQLTextForFieldValue(AFieldName, AValue, literal))
    throw EqelDataObject("DataObject \"" + FDOClassName + "\": Parameter für Feld \"" + AFieldName +
                         "\" kann nicht angelegt werden, das Feld wurde nicht gefunden");
  return literal;
}

std::string TqelDataObject::BoundValueText(const std::string& AFieldName, const Variant& AValue) {
  std::string literal = CheckedSQLText(AFieldName, AValue);
  Variant stored;
  TqelDODefDataType dataType = dodtString;
  StoredFieldValue(AFieldName, AValue, stored, dataType);
  if (!FConnection->BindsValue(stored)) return literal;
  // Control characters that no definition file can hold (XML refuses them), so the token
  // cannot meet text of the definition's own.
  std::string token = kBoundToken + std::to_string(FBoundValues.size()) + kBoundToken;
  FBoundValues.push_back({std::move(stored), std::move(literal)});
  return token;
}

std::string TqelDataObject::BoundSQL(const std::string& ASQL, std::vector<Variant>* AParams) const {
  if (FBoundValues.empty()) return ASQL;
  std::string out;
  out.reserve(ASQL.size());
  char quote = 0;  // the quote of the quoted text being copied, if any
  for (size_t i = 0; i < ASQL.size(); ++i) {
    const char c = ASQL[i];
    if (quote) {
      // A doubled quote inside reads as the quote again and then reopens: the same text.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == kBoundToken) {
      // Only a whole token of this object counts; anything else is copied as it stands.
      size_t close = i + 1;
      while (close < ASQL.size() && ASQL[close] >= '0' && ASQL[close] <= '9') ++close;
      if (close > i + 1 && close < ASQL.size() && ASQL[close] == kBoundToken && close - i <= 10) {
        const size_t index = std::stoul(ASQL.substr(i + 1, close - i - 1));
        if (index < FBoundValues.size()) {
          const TBoundValue& bound = FBoundValues[index];
          if (AParams) {
            out += FConnection->ParamMarker(static_cast<int>(AParams->size()));
            AParams->push_back(bound.Value);
          } else {
            out += bound.Literal;
          }
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}

void TqelDataObject::SetStatement(TqelDALQuery& AQuery, const std::string& ASQL) {
  std::vector<Variant> params;
  std::string sql = BoundSQL(ASQL, &params);
  if (&AQuery == FQuery.get())
    SetQuerySQL(sql);
  else
    AQuery.SetSQL(sql);
  if (!params.empty()) AQuery.SetParams(std::move(params));
  TraceSQL(BoundSQL(ASQL, nullptr));
}

void TqelDataObject::ClearPostValues() {
  FDODef->ClearPostParams();
  FBoundValues.clear();
}

bool TqelDataObject::Post() {
  bool result = false;
  FConnection->TranStart();
  const std::vector<std::string> filters = FilterTexts(*FDODef);
  try {
    ClearPostValues();
    result = DoBeforePost();
    for (int i = 0; i < FFieldList->Count(); ++i) {
      const TqelDataObjectInternalField* field = FFieldList->Items(i);
      if (!field->Modified() || !IsMainTableField(*field)) continue;
      FDODef->AddPostParam(field->FieldName(), BoundValueText(field->FieldName(), field->Value()));
    }
    // A hook that wrote rows of a new row's joined tables (result true) needs the main row as
    // well, even when none of its own columns changed: without it the joined rows would be
    // committed alone. An existing row keeps its main row; there only changes are written.
    const bool insertMainRow = FState == dosInsert && result;
    if (FDODef->PostParamCount() > 0 || insertMainRow) {
      // After a post whose statement failed the fields still hold their changes, but there is
      // no row being inserted or edited any more: writing them would need a statement built
      // for another state.
      if (FState != dosInsert && FState != dosEdit)
        throw EqelDataObject("DataObject \"" + FDOClassName + "\": Post() ist im Zustand " +
                             kStateNames[static_cast<size_t>(FState)] +
                             " nicht möglich, es wird kein Datensatz eingefügt oder bearbeitet");
      result = PostWrite();
    }
    if (result) result = DoAfterPost();
    FConnection->TranCommit();
  } catch (...) {
    RestoreFilters(*FDODef, filters);
    FConnection->TranRollback(std::current_exception());
    throw;
  }
  return result;
}

bool TqelDataObject::PostWrite() {
  const TqelDOPKValueMode keyMode = FDODef->MainTableKKValueMode();
  const bool inserting = FState == dosInsert;
  std::string sql;
  bool keyReturned = false;
  if (inserting) {
    if (keyMode == pkmCustom) {
      const Variant key = RetrieveNewPKValue();
      if (!VarIsAssigned(key))
        throw EqelDataObject("Datenobjekt " + FDOClassName + ".Insert(): für das PK-Feld " +
                             PKName() + " ist kein Wert angegeben");
      FDODef->AddPostParam(PKName(), BoundValueText(PKName(), key));
    }
    sql = FDODef->SQLInsert();
    // The key read back afterwards would be the generator's current value, which another
    // connection's insert or a trigger drawing the generator again may have moved on; the
    // insert itself returns the key of its own row.
    if (keyMode == pkmSerial)
      if (const TqelDODefTableField* keyColumn = FDODef->FieldByAlias(PKName())) {
        std::string returning = FConnection->SQLInsertReturningKey(sql, keyColumn->Name());
        if (!returning.empty()) {
          sql = std::move(returning);
          keyReturned = true;
        }
      }
  } else {
    FilterClear();
    // The row as loaded, even when the caller changed the key field meanwhile.
    FDODef->PKFilterAdd(BoundValueText(PKName(), FEditPKValue), true);
    sql = FDODef->SQLUpdate();
  }

  try {
    // Only while the written columns still hold what was loaded: a change another user made
    // to them meanwhile is not overwritten unseen, one to other columns does not matter. The
    // row stays locked from the check to the end of the transaction.
    if (!inserting && FUpdateCheck) {
      std::vector<TLoadedValue> written;
      for (int i = 0; i < FFieldList->Count(); ++i) {
        const TqelDataObjectInternalField* field = FFieldList->Items(i);
        if (field->Modified() && IsMainTableField(*field))
          written.push_back({field->FieldName(), LoadedStoredValue(*field), field->Value()});
      }
      RaiseRowCheckConflict(CheckLoadedRow(FEditPKValue, written));
    }
    SetStatement(*FQuery, sql);
    Variant key = inserting ? PKValue() : FEditPKValue;
    if (keyReturned) {
      FQuery->Open();
      key = FQuery->DataSet().Fields()[0]->AsVariant();
      FQuery->Close();
    } else {
      FQuery->Execute();
      if (!inserting && FQuery->RowsAffected() == 0) CheckEditedRowMissed();
      if (inserting && keyMode == pkmSerial)
        key = FConnection->RetrieveIdentityValueAfterInsert(FDODef->MainTablePKSequenceName());
    }
    Fetch(key, false);
  } catch (const EqelDOUpdateConflict&) {
    throw;  // still editing as typed: the caller may load again (EditReload) and post again
  } catch (const EqelDALLockConflict&) {
    throw;  // another user holds the row: nothing was written, the same post may follow later
  } catch (...) {
    FState = dosNone;
    throw;
  }
  FState = dosNone;
  return true;
}

void TqelDataObject::Delete(const Variant& APKValue) {
  // The row as the caller saw it, before the fetch below loads it as it is now.
  const std::vector<TLoadedValue> loaded =
      FUpdateCheck ? LoadedValues(APKValue) : std::vector<TLoadedValue>();
  FConnection->TranStart();
  try {
    if (!Fetch(APKValue, true)) {
      if (RecordCount() == 0) RaiseUpdateConflict(true);
      RaiseFetchCountMismatch(RecordCount());
    }
    // The fetch above shows the row as it is now; the check tells what differs from what the
    // caller saw, and keeps the row locked until it is deleted.
    if (!loaded.empty()) RaiseRowCheckConflict(CheckLoadedRow(APKValue, loaded));
    DoBeforeDelete(APKValue);
    const std::vector<std::string> filters = FilterTexts(*FDODef);
    FilterClear();
    try {
      const TStatementValues values(*this);
      FDODef->PKFilterAdd(BoundValueText(PKName(), APKValue), true);
      SetStatement(*FQuery, FDODef->SQLDelete());
      FQuery->Execute();
    } catch (...) {
      RestoreFilters(*FDODef, filters);
      throw;
    }
    // The key condition of the deleted row stays, as the fetch built it.
    RestoreFilters(*FDODef, filters);
    DoAfterDelete(APKValue);
    FConnection->TranCommit();
  } catch (...) {
    FConnection->TranRollback(std::current_exception());
    throw;
  }
}

void TqelDataObject::Delete() {
  Delete(PKValue());
}

int TqelDataObject::DeleteAll() {
  std::vector<Variant> keys;
  keys.reserve(static_cast<size_t>(RecordCount()));
  for (First(); !Eof(); Next()) keys.push_back(PKValue());
  int count = 0;
  FConnection->TranStart();
  try {
    for (const Variant& key : keys) {
      Delete(key);
      ++count;
    }
    FConnection->TranCommit();
  } catch (...) {
    FConnection->TranRollback(std::current_exception());
    throw;
  }
  return count;
}
