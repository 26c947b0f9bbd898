#include "dataobject/qelMemTable.h"

QEL_DEFINE_CLASS(TqelMemTable, TClientDataSet, TDataSetClass, TDataSetClass::Make<TqelMemTable>)

TqelMemTable::TqelMemTable() = default;

TqelMemTable::~TqelMemTable() = default;

void TqelMemTable::Open() {
  CreateDataSet();  // closes an open table first
}

int TqelMemTable::LoadFromDataset(TDataSet& ASource, bool ACreateStructure) {
  if (&ASource == this)
    throw EDatabaseError(
        "TqelMemTable.LoadFromDataset(): eine Tabelle kann nicht aus sich selbst "
        "geladen werden");
  if (ACreateStructure) {
    Close();
    Fields().Clear();
    FieldDefs().Clear();
    for (const TField* source : ASource.Fields()) {
      std::unique_ptr<TField> field = source->NewOfSameClass();
      field->SetFieldName(source->FieldName());
      field->SetDisplayLabel(source->DisplayLabel());
      field->SetSize(source->Size());
      if (auto* numeric = dynamic_cast<TNumericField*>(field.get()))
        numeric->SetDisplayFormat(static_cast<const TNumericField*>(source)->DisplayFormat());
      // A date column keeps its display format too, or a copied list would show it in the
      // short date format instead of the one its definition gives.
      if (auto* dateTime = dynamic_cast<TDateTimeField*>(field.get()))
        dateTime->SetDisplayFormat(static_cast<const TDateTimeField*>(source)->DisplayFormat());
      if (auto* boolean = dynamic_cast<TBooleanField*>(field.get()))
        boolean->SetDisplayValues(static_cast<const TBooleanField*>(source)->DisplayValues());
      TField::Attach(std::move(field), *this);
    }
  }
  if (!Active()) Open();

  const TFields& sourceFields = ASource.Fields();
  const int columns = sourceFields.Count();
  // A source that stands on a row it holds and has no more columns than this table: the copy
  // row by row below is what AppendRows does, which copies each row's block as it is when the
  // columns are of the same classes. A unidirectional source keeps its rows there, so it is
  // read row by row.
  if (ASource.Active() && !ASource.FetchFailed() && !ASource.UniDirectional() &&
      ASource.State() == TDataSetState::dsBrowse && !ASource.Eof() && columns <= Fields().Count()) {
    std::vector<int> map(Fields().Count(), -1);
    for (int i = 0; i < columns; ++i) map[i] = i;
    return AppendRows(ASource, map);
  }
  int count = 0;
  try {
    while (!ASource.Eof()) {
      Append();
      for (int i = 0; i < columns; ++i) Fields().Fields(i)->SetAsVariant(sourceFields[i]->Value());
      Post();
      ++count;
      ASource.Next();
    }
  } catch (...) {
    // A half-copied row must not stay pending: the next move of the cursor would post it.
    if (State() == TDataSetState::dsInsert) Cancel();
    throw;
  }
  return count;
}

void TqelMemTable::EmptyTable() {
  if (!Active()) return;
  // Deleting row by row from the first would move every remaining row on each delete; the
  // outcome of that loop is an empty open table, which EmptyDataSet gives in one step. A
  // pending row is posted or dropped first, as the loop's First would.
  CheckBrowseMode();
  EmptyDataSet();
}
