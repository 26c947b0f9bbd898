/*
 * Keeps a dataset's fields in column order, one vector owning them and a parallel one lending
 * plain pointers for lookups and iteration. Adding a field also wires it to the dataset, so that
 * it can read the current row. Both changes to the list need a closed dataset and end by telling
 * it that its fields changed.
 */
#include "platform/db/Fields.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/StringList.h"

TFields::TFields(TDataSet& ADataSet) : FDataSet(&ADataSet) {}

TFields::~TFields() = default;

TField* TFields::Fields(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(AIndex) + ")");
  return FList[AIndex];
}

TField* TFields::FindField(const std::string& AName) const {
  for (TField* field : FList)
    if (SameText(field->FieldName(), AName)) return field;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& AName) const {
  TField* field = FindField(AName);
  if (!field) throw EDatabaseError("Feld '" + AName + "' nicht gefunden");
  return field;
}

int TFields::IndexOf(const TField* AField) const {
  for (int i = 0; i < Count(); ++i)
    if (FList[i] == AField) return i;
  return -1;
}

TField* TFields::Add(std::unique_ptr<TField> AField) {
  if (!AField) throw EDatabaseError("Kein Feld angegeben");
  if (AField->FDataSet)
    throw EDatabaseError("Feld '" + AField->FieldName() + "' gehört bereits zu einer Datenmenge");
  if (FDataSet->Active()) throw EDatabaseError("Operation bei geöffneter Datenmenge nicht möglich");
  TField* field = AField.get();
  // Count() does not include the new field yet, so the first field gets 0; the field later uses
  // this number to index the row's values.
  field->FIndex = Count();
  field->FDataSet = FDataSet;
  // Stores the address of the dataset's row pointer, not its present value, so the field follows
  // each change of row without being touched again.
  field->FActiveRow = &FDataSet->FActiveRow;
  FOwned.push_back(std::move(AField));
  FList.push_back(field);
  FDataSet->FieldsChanged();
  return field;
}

void TFields::Clear() {
  if (FDataSet->Active()) throw EDatabaseError("Operation bei geöffneter Datenmenge nicht möglich");
  // The borrowed pointers go first, so the list never holds pointers to freed fields.
  FList.clear();
  FOwned.clear();
  FDataSet->FieldsChanged();
}
