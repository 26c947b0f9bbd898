#include "platform/db/DataSet.h"

#include <algorithm>
#include <cstring>

QEL_DEFINE_CLASS(TDataSet, TObject, TDataSetClass, TDataSetClass::Make<TDataSet>)

namespace {

const Variant kNull = Variant::Null();

bool IsBlank(const Variant& AValue) {
  return AValue.IsNull() || AValue.IsEmpty();
}

template <class T>
int Order(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

// The stored form of a search value for AField. False when the value changes on conversion
// (1.5 for an integer column, a time for a date column): no stored value can equal it then.
bool StoredKey(const TField& AField, const Variant& AValue, Variant& AKey) {
  if (IsBlank(AValue)) {
    AKey = kNull;
    return true;
  }
  AKey = AField.ConvertValue(AValue);
  if ((AValue.IsNumeric() || AValue.VarType() == varDate) && !AKey.IsString() &&
      AKey.VarType() != varBoolean)
    return AKey.AsFloat() == AValue.AsFloat();
  return true;
}

// The first 8 bytes of a text as a big-endian number, zeros after its end.
uint64_t TextPrefixOf(std::string_view AText) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i)
    prefix = (prefix << 8) | (i < AText.size() ? static_cast<unsigned char>(AText[i]) : 0u);
  return prefix;
}

// An order-keeping summary of a stored value: A < B by CompareFieldValues never has a larger
// summary than B. Equal summaries settle nothing; Booleans and other kinds all get 0.
uint64_t KeyPrefixOf(const Variant& AValue) {
  if (IsBlank(AValue)) return 0;
  if (const std::string* text = AValue.TextPtr()) return TextPrefixOf(*text);
  if (AValue.VarType() == varBoolean || !(AValue.IsNumeric() || AValue.VarType() == varDate))
    return 0;
  // Doubles ordered as unsigned integers: flip all bits of negatives, the sign bit of others.
  double d = AValue.AsFloat();
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
}

}  // namespace

int CompareFieldValues(const Variant& A, const Variant& B) {
  bool aBlank = IsBlank(A), bBlank = IsBlank(B);
  if (aBlank || bBlank) return aBlank == bBlank ? 0 : (aBlank ? -1 : 1);
  const std::string* aText = A.TextPtr();
  const std::string* bText = B.TextPtr();
  if (aText && bText) {
    int c = aText->compare(*bText);  // bytes: code point order for UTF-8
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  uint16_t aType = A.VarType(), bType = B.VarType();
  if (aType == varCurrency && bType == varCurrency)
    return Order(A.AsCurrency().Scaled, B.AsCurrency().Scaled);
  if (aType == varBoolean && bType == varBoolean) return Order(A.AsBoolean(), B.AsBoolean());
  if (A.IsOrdinal() && B.IsOrdinal()) return Order(A.AsInt64(), B.AsInt64());
  return Order(A.AsFloat(), B.AsFloat());
}

TDataSet::TDataSet() : FFields(*this) {}

TDataSet::~TDataSet() = default;

// --- opening and closing ---------------------------------------------------------------------

void TDataSet::SetActive(bool AValue) {
  if (AValue)
    Open();
  else
    Close();
}

void TDataSet::Open() {
  if (Active()) return;
  FRows.clear();
  FFetchedAll = false;
  FPassedRows = false;
  FOrderedCount = 0;
  try {
    InternalOpen();
    CreateFields();
    // Rows a subclass added before the fields existed get one value per field.
    const size_t columns = FFields.Count();
    TRow values;
    for (TRowSlot& slot : FRows) {
      if (slot.Row.ColumnCount() == columns) continue;
      slot.Row.Unpack(values);
      values.resize(columns, kNull);
      slot.Row = TPackedRow::Pack(values, false);
      slot.KeyPrefix = KeyPrefix(slot.Row);
    }
  } catch (...) {
    FRows.clear();
    if (FDefaultFields) {
      FFields.Clear();
      FDefaultFields = false;
    }
    throw;
  }
  FState = TDataSetState::dsBrowse;
  FModified = false;
  if (FRows.empty()) FetchNext();
  EnsureOrder();
  SetCurrent(FRows.empty() ? -1 : 0);
  FBOF = true;
  FEOF = FRows.empty();
}

void TDataSet::Close() {
  if (!Active()) return;
  FState = TDataSetState::dsBrowse;  // a pending row is dropped
  FEditBuffer.clear();
  // The dataset is closed whatever the source reports.
  auto closed = [this] {
    FState = TDataSetState::dsInactive;
    FFetchFailure = nullptr;
    FFetchFailureMessage.clear();
    TRowStore().swap(FRows);
    TRow().swap(FSpareRow);
    TRow().swap(FCurrentRow);
    TRow().swap(FFetchBuffer);
    FPassedRows = false;
    FOrderedCount = 0;
    SetCurrent(-1);
    FBOF = FEOF = true;
    FModified = false;
    if (FDefaultFields) {
      FFields.Clear();
      FDefaultFields = false;
    }
  };
  try {
    InternalClose();
  } catch (...) {
    closed();
    throw;
  }
  closed();
}

void TDataSet::InternalOpen() {
  CreateFields();
}

void TDataSet::InternalClose() {}

bool TDataSet::FetchRow(std::vector<Variant>&) {
  return false;
}

void TDataSet::CreateFields() {
  if (FFields.Count() > 0 || FFieldDefs.Count() == 0) return;
  for (const TFieldDef& def : FFieldDefs) FFields.Add(def.CreateField());
  FDefaultFields = true;
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Operation bei geschlossener Datenmenge nicht möglich");
  if (FFetchFailure) RaiseFetchFailure();
}

void TDataSet::RaiseFetchFailure() const {
  try {
    std::rethrow_exception(FFetchFailure);
  } catch (Exception& E) {
    // The stored exception object is raised each time; a caller that added to its message on
    // the way must not change what the next caller reads.
    E.SetMessage(FFetchFailureMessage);
    throw;
  }
}

// --- the row buffer --------------------------------------------------------------------------

void TDataSet::SetCurrent(int ARow) {
  FCurrent = ARow;
  if (FFetchFailure) {
    FActiveRow = nullptr;
  } else if (ARow < 0) {
    FActiveRow = FNullRow.data();
  } else {
    FRows[ARow].Row.Unpack(FCurrentRow);
    FActiveRow = FCurrentRow.data();
  }
}

void TDataSet::FieldsChanged() {
  FNullRow.assign(FFields.Count(), kNull);
  FActiveRow = FNullRow.data();
}

bool TDataSet::FetchSourceRow(TRow& ARow) {
  try {
    return FetchRow(ARow);
  } catch (...) {
    FFetchFailure = std::current_exception();
    try {
      throw;
    } catch (const Exception& E) {
      FFetchFailureMessage = E.Message();
    } catch (...) {
      FFetchFailureMessage.clear();
    }
    // The rows read so far are no result: they go, and the cursor with them.
    TRowStore().swap(FRows);
    TRow().swap(FSpareRow);
    TRow().swap(FCurrentRow);
    FEditBuffer.clear();
    FState = TDataSetState::dsBrowse;
    FModified = false;
    FFetchedAll = true;
    FPassedRows = false;
    FOrderedCount = 0;
    SetCurrent(-1);
    FBOF = FEOF = true;
    throw;
  }
}

bool TDataSet::FetchNext() {
  if (FFetchFailure) RaiseFetchFailure();
  if (FFetchedAll) return false;
  // One buffer for every fetch: the row is packed from it, so it is not allocated per row.
  FFetchBuffer.clear();
  FFetchBuffer.reserve(FFields.Count());
  if (!FetchSourceRow(FFetchBuffer)) {
    FFetchedAll = true;
    return false;
  }
  // A short or long row must not let a field read past its values.
  if (FFetchBuffer.size() != static_cast<size_t>(FFields.Count()))
    FFetchBuffer.resize(FFields.Count(), kNull);
  PushRow(FFetchBuffer, false);
  return true;
}

void TDataSet::FetchAll() {
  while (FetchNext()) {
  }
}

void TDataSet::AppendRow(std::vector<Variant> ARow) {
  if (Active() && ARow.size() != static_cast<size_t>(FFields.Count()))
    ARow.resize(FFields.Count(), kNull);
  PushRow(ARow, false);
}

void TDataSet::PushRow(const TRow& ARow, bool AStoredForm) {
  TPackedRow row = TPackedRow::Pack(ARow, AStoredForm);
  FRows.push_back(TRowSlot{std::move(row), KeyPrefix(ARow)});
}

void TDataSet::PushBlock(TPackedRow ARow) {
  const uint64_t prefix = KeyPrefix(ARow);
  FRows.push_back(TRowSlot{std::move(ARow), prefix});
}

uint64_t TDataSet::KeyPrefix(const TRow& ARow) const {
  if (FKeyFields.empty() || static_cast<size_t>(FKeyFields[0]) >= ARow.size()) return 0;
  return KeyPrefixOf(ARow[FKeyFields[0]]);
}

uint64_t TDataSet::KeyPrefix(const TPackedRow& ARow) const {
  if (FKeyFields.empty() || static_cast<size_t>(FKeyFields[0]) >= ARow.ColumnCount()) return 0;
  std::string_view text;
  if (ARow.ColumnText(FKeyFields[0], text)) return TextPrefixOf(text);
  Variant value;
  ARow.UnpackColumn(FKeyFields[0], value);
  return KeyPrefixOf(value);
}

bool TDataSet::KeyLess(const TRowSlot& A, const TRowSlot& B) const {
  if (A.KeyPrefix != B.KeyPrefix) return A.KeyPrefix < B.KeyPrefix;
  for (int col : FKeyFields) {
    int c = TPackedRow::CompareColumns(A.Row, B.Row, col);
    if (c != 0) return c < 0;
  }
  return false;
}

int TDataSet::FindRow(const uint8_t* ABlock) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Row.Block() == ABlock) return static_cast<int>(i);
  return -1;
}

void TDataSet::EnsureOrder() {
  if (FOrderedCount != FRows.size()) EnsureOrderSlow();
}

void TDataSet::EnsureOrderSlow() {
  if (FKeyFields.empty() || FRows.size() < 2) {
    FOrderedCount = FRows.size();
    return;
  }
  // Rows appended since the last ordering sit at the end: sort them and merge them in, which
  // costs one pass when few were added and n log n after a bulk load.
  const uint8_t* current = FCurrent >= 0 ? FRows[FCurrent].Row.Block() : nullptr;
  auto less = [this](const TRowSlot& A, const TRowSlot& B) { return KeyLess(A, B); };
  auto mid = FRows.begin() + static_cast<std::ptrdiff_t>(FOrderedCount);
  // Rows that come in key order (a select ordered by the key, loaded part by part) need
  // neither: checking costs one comparison per new row instead of a pass over all rows.
  bool moved = false;
  if (!std::is_sorted(mid, FRows.end(), less)) {
    std::stable_sort(mid, FRows.end(), less);
    moved = true;
  }
  if (mid != FRows.begin() && less(*mid, *(mid - 1))) {
    std::inplace_merge(FRows.begin(), mid, FRows.end(), less);
    moved = true;
  }
  FOrderedCount = FRows.size();
  // Finding the current row again is a search through all rows: only when rows moved.
  if (current && moved) SetCurrent(FindRow(current));
}

void TDataSet::SetKeyFields(std::vector<int> AFieldIndexes) {
  // A pending row is stored while the rows are still in the old order (Post relies on it).
  if (Active()) CheckBrowseMode();
  FKeyFields = std::move(AFieldIndexes);
  FOrderedCount = 0;
  for (TRowSlot& slot : FRows) slot.KeyPrefix = KeyPrefix(slot.Row);
  if (Active()) EnsureOrder();
}

bool TDataSet::SeekKey(const std::vector<Variant>& AValues) {
  CheckActive();
  CheckBrowseMode();
  size_t count = std::min(AValues.size(), FKeyFields.size());
  if (count == 0) return false;
  std::vector<Variant> key(count);
  for (size_t i = 0; i < count; ++i)
    if (!StoredKey(*FFields.Fields(FKeyFields[i]), AValues[i], key[i])) return false;
  EnsureOrder();
  const uint64_t prefix = KeyPrefixOf(key[0]);
  auto compare = [&](const TRowSlot& ASlot) {
    if (ASlot.KeyPrefix != prefix) return ASlot.KeyPrefix < prefix ? -1 : 1;
    for (size_t i = 0; i < count; ++i) {
      int c = ASlot.Row.CompareColumn(FKeyFields[i], key[i]);
      if (c != 0) return c;
    }
    return 0;
  };
  // Lookups often repeat the key of the current row (a grid asks once per column).
  if (FCurrent >= 0 && compare(FRows[FCurrent]) == 0 &&
      (FCurrent == 0 || compare(FRows[FCurrent - 1]) != 0)) {
    FBOF = FEOF = false;
    return true;
  }
  auto it = std::partition_point(FRows.begin(), FRows.end(),
                                 [&](const TRowSlot& ASlot) { return compare(ASlot) < 0; });
  if (it == FRows.end() || compare(*it) != 0) return false;
  SetCurrent(static_cast<int>(it - FRows.begin()));
  FBOF = FEOF = false;
  return true;
}

void TDataSet::ClearRows() {
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
    FState = TDataSetState::dsBrowse;
  FEditBuffer.clear();
  FModified = false;
  FRows.clear();
  FOrderedCount = 0;
  SetCurrent(-1);
  FBOF = FEOF = true;
}

// --- navigation ------------------------------------------------------------------------------

void TDataSet::First() {
  CheckNotPassed("First");
  CheckActive();
  CheckBrowseMode();
  EnsureOrder();
  if (FRows.empty()) FetchNext();
  SetCurrent(FRows.empty() ? -1 : 0);
  FBOF = true;
  FEOF = FRows.empty();
}

void TDataSet::NextSlow() {
  CheckActive();
  CheckBrowseMode();
  EnsureOrder();
  if (FUniDirectional && FKeyFields.empty() && !FRows.empty() &&
      static_cast<size_t>(FCurrent + 1) == FRows.size()) {
    NextReplacing();
    return;
  }
  if (static_cast<size_t>(FCurrent + 1) < FRows.size() || FetchNext()) {
    SetCurrent(FCurrent + 1);
    FBOF = FEOF = false;
  } else {
    FEOF = true;
    FBOF = FRows.empty();
  }
}

// The next row of the source takes the place of the rows held: its values go into the spare
// row, are packed into the one block held and change places with the current row's values.
// The passed row's values are freed at the next step, so a walk holds about one row.
void TDataSet::NextReplacing() {
  if (!FFetchedAll) {
    FSpareRow.clear();
    FSpareRow.reserve(FFields.Count());
    if (FetchSourceRow(FSpareRow)) {
      FSpareRow.resize(FFields.Count(), kNull);
      TPackedRow row = TPackedRow::Pack(FSpareRow, false);
      if (FRows.size() > 1) FRows.erase(FRows.begin(), FRows.end() - 1);
      FRows[0].Row = std::move(row);
      FOrderedCount = 1;
      FPassedRows = true;
      // The fetched values are the new row's: they become the current row without unpacking.
      FCurrent = 0;
      FCurrentRow.swap(FSpareRow);
      FActiveRow = FCurrentRow.data();
      FBOF = FEOF = false;
      return;
    }
    FFetchedAll = true;
  }
  FEOF = true;
  FBOF = false;
}

void TDataSet::CheckNotPassed(const char* AOperation) const {
  if (FPassedRows)
    throw EDatabaseError(std::string(AOperation) +
                         ": die Datenmenge ist unidirektional, vorige Datensätze sind "
                         "nicht mehr vorhanden");
}

void TDataSet::SetUniDirectional(bool AValue) {
  if (Active())
    throw EDatabaseError("Die Leserichtung kann nur bei geschlossener Datenmenge gesetzt werden");
  FUniDirectional = AValue;
}

void TDataSet::Prior() {
  CheckNotPassed("Prior");
  CheckActive();
  CheckBrowseMode();
  EnsureOrder();
  if (FCurrent > 0) {
    SetCurrent(FCurrent - 1);
    FBOF = FEOF = false;
  } else {
    FBOF = true;
    FEOF = FRows.empty();
  }
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  FetchAll();
  EnsureOrder();
  SetCurrent(static_cast<int>(FRows.size()) - 1);
  FEOF = true;
  FBOF = FRows.empty();
}

int TDataSet::RecNo() {
  if (!Active()) return 0;
  if (FFetchFailure) RaiseFetchFailure();
  if (FState == TDataSetState::dsInsert) return -1;
  EnsureOrder();
  return FCurrent + 1;
}

bool TDataSet::Locate(const std::string& AFieldName, const Variant& AValue) {
  CheckActive();
  CheckBrowseMode();
  const TField* field = FFields.FieldByName(AFieldName);
  Variant key;
  if (!StoredKey(*field, AValue, key)) return false;
  EnsureOrder();
  const int col = field->Index();
  for (size_t i = 0; i < FRows.size() || FetchNext(); ++i) {
    if (FRows[i].Row.CompareColumn(col, key) == 0) {
      SetCurrent(static_cast<int>(i));
      FBOF = FEOF = false;
      return true;
    }
  }
  return false;
}

// --- bulk copy -------------------------------------------------------------------------------

int TDataSet::AppendRows(TDataSet& ASource, const std::vector<int>& AColumns) {
  return CopyRows(ASource, AColumns, false);
}

int TDataSet::TakeRows(TDataSet& ASource, const std::vector<int>& AColumns) {
  return CopyRows(ASource, AColumns, true);
}

int TDataSet::TakeRows(TDataSet& ASource, const std::vector<int>& AColumns, size_t AMaxRows) {
  return CopyRows(ASource, AColumns, true, AMaxRows);
}

int TDataSet::CopyRows(TDataSet& ASource, const std::vector<int>& AColumns, bool ATake,
                       size_t AMaxRows) {
  if (&ASource == this)
    throw EDatabaseError("Eine Datenmenge kann nicht an sich selbst angehängt werden");
  CheckBrowseMode();
  ASource.CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Datenmenge kann nicht geändert werden");
  const size_t columns = FFields.Count();
  if (AColumns.size() != columns)
    throw EDatabaseError("Die Spaltenzuordnung passt nicht zu den Feldern der Datenmenge");
  for (int source : AColumns)
    if (source >= ASource.FFields.Count())
      throw EDatabaseError("Die Spaltenzuordnung nennt eine Spalte, die die Quelle nicht hat");
  std::vector<const TField*> targets, required;
  for (const TField* field : FFields) {
    targets.push_back(field);
    if (field->Required()) required.push_back(field);
  }
  ASource.EnsureOrder();
  if (ASource.FEOF || ASource.FCurrent < 0) return 0;

  const size_t before = FRows.size();
  const size_t start = static_cast<size_t>(ASource.FCurrent);
  size_t from = start;
  bool partial = false;  // the take stopped at AMaxRows with rows left in the source
  const size_t held = ASource.FRows.size();  // rows taken beyond these came from the cursor
  // Both cursors are settled however the copy ends: what was appended stays.
  auto settle = [&](bool AComplete) {
    if (ASource.FFetchFailure) {
      // The source dropped its rows when its fetch failed; there is no cursor to set.
    } else if (ATake && partial) {
      // The rows taken leave the buffer; the first row not taken is current for the next take.
      ASource.FRows.erase(
          ASource.FRows.begin() + static_cast<std::ptrdiff_t>(start),
          ASource.FRows.begin() + static_cast<std::ptrdiff_t>(std::min(from, held)));
      ASource.FOrderedCount = std::min(ASource.FOrderedCount, start);
      ASource.SetCurrent(static_cast<int>(start));
      ASource.FBOF = false;
      ASource.FEOF = false;
    } else if (ATake) {
      // The source keeps only the rows before the first one taken.
      ASource.FRows.resize(start);
      ASource.FOrderedCount = std::min(ASource.FOrderedCount, start);
      ASource.SetCurrent(static_cast<int>(start) - 1);
      ASource.FBOF = start == 0;
      ASource.FEOF = true;
    } else {
      ASource.SetCurrent(static_cast<int>(std::min(from, ASource.FRows.size() - 1)));
      ASource.FBOF = from == start && ASource.FBOF;  // a failure on the first row moved nothing
      ASource.FEOF = AComplete;
    }
    if (FRows.size() == before) return;
    SetCurrent(static_cast<int>(FRows.size()) - 1);
    FBOF = FEOF = false;
    EnsureOrder();  // under an index the new rows are merged in once
  };
  // Column i from column i, for every column of both.
  bool identity = columns == static_cast<size_t>(ASource.FFields.Count());
  for (size_t i = 0; identity && i < columns; ++i) identity = AColumns[i] == static_cast<int>(i);
  // Taking column i from column i of a row that is given up: the row itself is kept.
  const bool sameColumns = ATake && identity;
  // With fields of the same classes on both sides, a held row whose values its fields stored
  // is stored here as it is: the block changes datasets without being unpacked, or a copy of
  // it is stored when the source keeps its rows.
  bool sameClasses = identity;
  for (size_t i = 0; sameClasses && i < columns; ++i)
    sameClasses =
        targets[i]->FieldClass() == ASource.FFields.Fields(static_cast<int>(i))->FieldClass();
  auto movable = [&](const TPackedRow& ARow) {
    if (!sameClasses || !ARow.StoredForm()) return false;
    for (const TField* field : required) {
      const uint16_t type = ARow.ColumnVarType(field->Index());
      if (type == varNull || type == varEmpty) return false;  // the copy below reports it
    }
    return true;
  };
  // Taking reads the rows the source has not fetched yet straight from its cursor into this
  // buffer, so they are never held twice.
  TRow fetched, heldRow, row;
  bool moveHeld = false;  // the row at `from` is a held block that moves as it is
  auto nextRow = [&]() -> TRow* {
    moveHeld = false;
    if (from - start == AMaxRows) {
      // The next row waits in the source's buffer, where the next take finds it.
      partial = from < ASource.FRows.size() || ASource.FetchNext();
      return nullptr;
    }
    if (from < ASource.FRows.size()) {
      const TPackedRow& block = ASource.FRows[from].Row;
      moveHeld = movable(block);
      if (!moveHeld) block.Unpack(heldRow);
      return &heldRow;
    }
    // FetchNext leaves the row it stored in the source's fetch buffer.
    if (!ATake) return ASource.FetchNext() ? &ASource.FFetchBuffer : nullptr;
    if (ASource.FFetchedAll) return nullptr;
    fetched.clear();
    fetched.reserve(ASource.FFields.Count());
    if (!ASource.FetchSourceRow(fetched)) {
      ASource.FFetchedAll = true;
      return nullptr;
    }
    fetched.resize(ASource.FFields.Count(), kNull);
    return &fetched;
  };
  try {
    for (TRow* values; (values = nextRow()) != nullptr; ++from) {
      if (moveHeld) {
        // A taken slot is left empty; settle removes the taken slots from the source.
        if (ATake)
          PushBlock(std::move(ASource.FRows[from].Row));
        else
          PushBlock(ASource.FRows[from].Row.Clone());
        continue;
      }
      if (sameColumns) {
        for (size_t i = 0; i < columns; ++i) {
          Variant& value = (*values)[i];
          value = IsBlank(value) ? kNull : targets[i]->TakeValue(std::move(value));
        }
        for (const TField* field : required)
          if (IsBlank((*values)[field->Index()]))
            throw EDatabaseError("Feld '" + field->FieldName() + "' muss einen Wert haben");
        PushRow(*values, true);
        continue;
      }
      row.clear();
      row.reserve(columns);
      for (size_t i = 0; i < columns; ++i) {
        if (AColumns[i] < 0) {
          row.push_back(kNull);
          continue;
        }
        Variant& value = (*values)[AColumns[i]];
        if (IsBlank(value))
          row.push_back(kNull);
        else if (ATake)
          row.push_back(targets[i]->TakeValue(std::move(value)));
        else
          row.push_back(targets[i]->ConvertValue(value));
      }
      for (const TField* field : required)
        if (IsBlank(row[field->Index()]))
          throw EDatabaseError("Feld '" + field->FieldName() + "' muss einen Wert haben");
      PushRow(row, true);
    }
  } catch (...) {
    settle(false);
    throw;
  }
  settle(true);
  return static_cast<int>(FRows.size() - before);
}

// --- editing ---------------------------------------------------------------------------------

Variant& TDataSet::EditSlot(int AIndex) {
  if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
    throw EDatabaseError("Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus");
  return FEditBuffer[AIndex];
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::Append() {
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Datenmenge kann nicht geändert werden");
  FInsertFrom = FCurrent;
  FInsertFromBOF = FBOF;
  FInsertFromEOF = FEOF;
  FEditBuffer.assign(FFields.Count(), kNull);
  FActiveRow = FEditBuffer.data();
  FState = TDataSetState::dsInsert;
  FModified = false;
  FBOF = FEOF = false;
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) return;
  if (!CanModify()) throw EDatabaseError("Datenmenge kann nicht geändert werden");
  EnsureOrder();
  if (FRows.empty()) {
    Append();
    return;
  }
  FRows[FCurrent].Row.Unpack(FEditBuffer);
  FActiveRow = FEditBuffer.data();
  FState = TDataSetState::dsEdit;
  FModified = false;
}

void TDataSet::Post() {
  CheckActive();
  if (FState == TDataSetState::dsBrowse) return;
  for (TField* field : FFields)
    if (field->Required() && IsBlank(FEditBuffer[field->Index()]))
      throw EDatabaseError("Feld '" + field->FieldName() + "' muss einen Wert haben");
  StoreRow();
  FState = TDataSetState::dsBrowse;
  FModified = false;
  FBOF = FEOF = false;
}

void TDataSet::StoreRow() {
  const size_t count = FRows.size();
  if (FState == TDataSetState::dsInsert) {
    PushRow(FEditBuffer, true);  // each value was set through its field, or is Null
    // A row that sorts at the end keeps the rows ordered; any other waits at the end until
    // the order is needed (see EnsureOrder), so a bulk load sorts once.
    if (FOrderedCount == count &&
        (FKeyFields.empty() || count == 0 || !KeyLess(FRows[count], FRows[count - 1])))
      FOrderedCount = count + 1;
    AdoptEditBuffer(static_cast<int>(count));
    return;
  }
  // Edit: the rows are ordered (Edit saw to it); a changed key moves the row to its place.
  // Packed before the stored row changes: a failure leaves it as it was.
  TRowSlot& edited = FRows[FCurrent];
  TPackedRow packed = TPackedRow::Pack(FEditBuffer, edited.Row.StoredForm());
  edited.Row = std::move(packed);
  edited.KeyPrefix = KeyPrefix(FEditBuffer);
  AdoptEditBuffer(FCurrent);
  if (FKeyFields.empty()) return;
  const int i = FCurrent;
  const bool early = i > 0 && KeyLess(FRows[i], FRows[i - 1]);
  const bool late = static_cast<size_t>(i + 1) < count && KeyLess(FRows[i + 1], FRows[i]);
  if (!early && !late) return;
  TRowSlot row = std::move(FRows[i]);
  FRows.erase(FRows.begin() + i);
  auto pos =
      std::upper_bound(FRows.begin(), FRows.end(), row,
                       [this](const TRowSlot& A, const TRowSlot& B) { return KeyLess(A, B); });
  pos = FRows.insert(pos, std::move(row));
  FCurrent = static_cast<int>(pos - FRows.begin());  // its values are the current ones already
}

void TDataSet::AdoptEditBuffer(int ARow) {
  // The stored block unpacks to exactly the posted values: they become the current row's
  // instead of being unpacked again.
  FCurrent = ARow;
  FCurrentRow.swap(FEditBuffer);
  FActiveRow = FCurrentRow.data();
  FEditBuffer.clear();
}

void TDataSet::Cancel() {
  CheckActive();
  if (FState == TDataSetState::dsInsert) {
    FState = TDataSetState::dsBrowse;
    FEditBuffer.clear();
    SetCurrent(FInsertFrom);
    FBOF = FInsertFromBOF;
    FEOF = FInsertFromEOF;
  } else if (FState == TDataSetState::dsEdit) {
    FState = TDataSetState::dsBrowse;
    SetCurrent(FCurrent);
  }
  FModified = false;
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (FState == TDataSetState::dsEdit) Cancel();
  if (FRows.empty()) throw EDatabaseError("Operation bei leerer Datenmenge nicht möglich");
  if (!CanModify()) throw EDatabaseError("Datenmenge kann nicht geändert werden");
  EnsureOrder();
  FRows.erase(FRows.begin() + FCurrent);
  FOrderedCount = FRows.size();
  if (static_cast<size_t>(FCurrent) < FRows.size() || FetchNext()) {
    SetCurrent(FCurrent);
    FBOF = FEOF = false;
  } else {
    SetCurrent(static_cast<int>(FRows.size()) - 1);
    FEOF = true;
    FBOF = FRows.empty();
  }
}
