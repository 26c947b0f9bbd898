/*
 * Adds index handling by field name to the in-memory dataset: names are resolved to column
 * numbers, which the base class uses for ordering and binary search.
 */
#include "platform/db/ClientDataSet.h"

#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TClientDataSet, TDataSet, TDataSetClass, TDataSetClass::Make<TClientDataSet>)

TClientDataSet::TClientDataSet() = default;

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::CreateDataSet() {
  // Close also drops fields made from FieldDefs, so the rebuild below runs only for field objects
  // the caller supplied.
  Close();
  // The storage follows the field objects; their definitions are rebuilt from them.
  if (Fields().Count() > 0) {
    FieldDefs().Clear();
    for (const TField* field : Fields())
      FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  }
  Open();
}

void TClientDataSet::InternalOpen() {
  TDataSet::InternalOpen();
  // Names resolve only after the base call has created the fields; Open sorts afterwards.
  SetKeyFields(ResolveIndexFields(FIndexFieldNames));
}

std::vector<int> TClientDataSet::ResolveIndexFields(const std::string& ANames) const {
  std::vector<int> result;
  size_t start = 0;
  // "Name;Date" splits at 4 and 9, then start is 10 and the loop ends; blank parts are skipped.
  while (start <= ANames.size()) {
    size_t sep = ANames.find(';', start);
    if (sep == std::string::npos) sep = ANames.size();
    std::string name = Trim(ANames.substr(start, sep - start));
    if (!name.empty()) result.push_back(FieldByName(name)->Index());
    start = sep + 1;
  }
  return result;
}

void TClientDataSet::SetIndexFieldNames(const std::string& AValue) {
  if (Active()) {
    SetKeyFields(ResolveIndexFields(AValue));  // raises before anything changes
    FIndexFieldNames = AValue;
  } else {
    FIndexFieldNames = AValue;
  }
}

bool TClientDataSet::FindKey(const std::vector<Variant>& AKeyValues) {
  CheckActive();
  if (KeyFields().empty()) throw EDatabaseError("FindKey: kein Index festgelegt");
  if (AKeyValues.size() > KeyFields().size())
    throw EDatabaseError("FindKey: mehr Schlüsselwerte als Indexfelder");
  // An empty value list yields false.
  return SeekKey(AKeyValues);
}

void TClientDataSet::EmptyDataSet() {
  CheckActive();
  // A pending row is discarded, not posted; the index stays.
  ClearRows();
}
