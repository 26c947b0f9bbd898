#pragma once
/// \file
/// The dataset: named, typed columns (field objects), a buffer of rows and a cursor.
///
/// Rows are vectors of variants, one value per field in field order, each of its field's stored
/// type or Null. The base keeps every row it has in memory, each packed into one block (see
/// PackedRow.h), and unpacks the current row for the fields to read; a cursor-based subclass
/// delivers rows on demand through FetchRow, so Prior and Last work on what was fetched. When
/// key fields are set (the client dataset's index), the buffer keeps rows in ascending key
/// order.

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"
#include "platform/db/PackedRow.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/Variant.h"

class TDataSet;
/// Class references of dataset classes.
using TDataSetClass = TClassRef<TDataSet>;

/// A table of rows with named, typed columns (its fields) and a cursor. Descendants supply the
/// rows: all at open (InternalOpen and AppendRow) or one at a time from a cursor (FetchRow).
/// Operations on a closed dataset raise EDatabaseError.
class TDataSet : public TObject {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  TDataSet();
  ~TDataSet() override;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  /// True while the dataset is open.
  bool Active() const { return FState != TDataSetState::dsInactive; }
  /// Opens (InternalOpen, default fields, first row) or closes the dataset.
  void SetActive(bool AValue);
  /// Opens the dataset; nothing when it is open. Errors of InternalOpen propagate.
  void Open();
  /// Closes the dataset: a pending row is cancelled, the rows are discarded, default fields
  /// (made from FieldDefs at open) are freed.
  void Close();
  /// Browsing, editing, inserting or inactive.
  TDataSetState State() const { return FState; }

  /// A dataset whose source failed to deliver a row (FetchRow raised) stays open but failed:
  /// navigation, RecordCount, RecNo, IsEmpty, Locate, the row copies, editing and reading a
  /// field's value raise that same failure again, so the rows read before it never pass for the
  /// whole result. Close (or Close and Open) ends the failed state.
  bool FetchFailed() const { return static_cast<bool>(FFetchFailure); }

  /// Cursor moves; all post a pending row first (CheckBrowseMode) and raise EDatabaseError on a
  /// closed dataset. First sets BOF, Last sets EOF; Next on the last row sets EOF and stays,
  /// Prior on the first row sets BOF and stays.
  void First();
  /// Moves to the following row; sets EOF and stays on the last row.
  void Next() {
    // The common step, browsing ordered rows that are all at hand, costs a few instructions.
    if (FState == TDataSetState::dsBrowse && FOrderedCount == FRows.size() &&
        static_cast<size_t>(FCurrent) + 1 < FRows.size()) {
      FRows[++FCurrent].Row.Unpack(FCurrentRow);
      FActiveRow = FCurrentRow.data();
      PrefetchRow(static_cast<size_t>(FCurrent) + kPrefetchDistance);
      FBOF = false;
      FEOF = false;
      return;
    }
    NextSlow();
  }
  /// Moves to the previous row; sets BOF and stays on the first row. Raises EDatabaseError on a
  /// unidirectional dataset that passed a row.
  void Prior();
  /// Moves to the last row (fetching the rest of a cursor-based source) and sets EOF.
  void Last();
  /// A unidirectional dataset keeps only the row it stands on while Next walks past the rows
  /// fetched (without key fields): a large result read once costs the memory of one row.
  /// Once a row was passed, First and Prior raise EDatabaseError; Last, Locate and the row
  /// copies keep what they fetch, as in the default mode. Set while the dataset is closed.
  void SetUniDirectional(bool AValue);
  /// Whether the dataset is unidirectional (see SetUniDirectional).
  bool UniDirectional() const { return FUniDirectional; }
  /// Cursor flags; both true on an empty or closed dataset. (Spelt Bof/Eof: EOF is a macro of
  /// the C library.)
  bool Bof() const { return FBOF; }
  /// True after a move past the last row, and on an empty or closed dataset.
  bool Eof() const { return FEOF; }

  /// Starts a new row (all Null) at the end; it becomes the current row once posted.
  void Append();
  /// Puts the current row into edit mode (appends a row on an empty dataset).
  void Edit();
  /// Stores the pending row; nothing in browse mode. Raises EDatabaseError "Feld 'X' muss einen
  /// Wert haben" for a Null in a required field (the row stays pending).
  void Post();
  /// Drops the pending row or the pending changes; an abandoned new row leaves the cursor where
  /// it was before Append.
  void Cancel();
  /// Deletes the current row (cancels a pending new row instead); the following row becomes
  /// current, or EOF is set when none follows. Raises EDatabaseError on an empty dataset.
  void Delete();
  /// Posts a pending row when a field was changed, cancels it otherwise.
  void CheckBrowseMode();

  /// Appends the rows of ASource from its current row to its end (a cursor-based source fetches
  /// the rest) and returns how many; the source's rows stay as they are. AColumns names, for
  /// each field of this dataset, the source column it takes (-1: Null). Each value is stored
  /// as SetAsVariant stores it, each row checked as Post checks it, so the outcome is that of
  /// Append, SetAsVariant and Post per row, without a pending row between them. Afterwards the
  /// source is at its end (last row current, EOF) and the last appended row is current here; a
  /// failing row (conversion error, Null in a required field) is not stored, rows before it
  /// stay. Raises EDatabaseError when either dataset is closed, this one cannot be modified,
  /// ASource is this dataset, or AColumns does not fit both.
  int AppendRows(TDataSet& ASource, const std::vector<int>& AColumns);
  /// As AppendRows, but the rows leave the source instead of being copied: the rows it has not
  /// fetched yet go straight from its cursor into this dataset, so a result is never held
  /// twice. Afterwards, also after a failure, the source holds only the rows before its current
  /// row and stands at its end (EOF, the last of those rows current).
  int TakeRows(TDataSet& ASource, const std::vector<int>& AColumns);
  /// As TakeRows, but at most AMaxRows rows: when more follow, the source keeps the rows before
  /// the first one taken and the next row not taken (read from its cursor when needed), which is
  /// its current row, so the next call goes on from there; otherwise it ends as TakeRows does.
  int TakeRows(TDataSet& ASource, const std::vector<int>& AColumns, size_t AMaxRows);

  /// Makes the first row whose column AFieldName equals AValue exactly (texts case-sensitive,
  /// no partial match) the current row; false leaves the cursor alone. Raises EDatabaseError for
  /// an unknown field and the conversion errors when AValue cannot be of the field's type.
  bool Locate(const std::string& AFieldName, const Variant& AValue);

  /// The field named AName (letter case ignored); raises EDatabaseError when there is none.
  TField* FieldByName(const std::string& AName) const { return FFields.FieldByName(AName); }
  /// The field named AName (letter case ignored), or nullptr.
  TField* FindField(const std::string& AName) const { return FFields.FindField(AName); }
  /// The field objects, one per column, in column order.
  TFields& Fields() { return FFields; }
  /// The field objects, one per column, in column order.
  const TFields& Fields() const { return FFields; }
  /// The number of fields.
  int FieldCount() const { return FFields.Count(); }
  /// The column definitions the default fields are made from.
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  /// The column definitions the default fields are made from.
  const TFieldDefs& FieldDefs() const { return FFieldDefs; }

  /// Number of rows held (for a cursor-based dataset: fetched so far); 0 when closed.
  int RecordCount() const {
    if (FFetchFailure) RaiseFetchFailure();
    return static_cast<int>(FRows.size());
  }
  /// 1-based position of the current row; 0 without rows, -1 while a new row is pending.
  int RecNo();
  /// True when there is no row and no new row pending.
  bool IsEmpty() const {
    if (FFetchFailure) RaiseFetchFailure();
    return FRows.empty() && FState != TDataSetState::dsInsert;
  }
  /// Whether a field of the pending row was written.
  bool Modified() const { return FModified; }

 protected:
  /// Prepares the open: sets up FieldDefs and the source of rows. The default creates the
  /// field objects from FieldDefs when there are none; subclasses call it after their setup.
  virtual void InternalOpen();
  /// Releases what InternalOpen acquired; the base's rows are discarded after it.
  virtual void InternalClose();
  /// Delivers the next row of a cursor-based source into ARow (one value per field, in field
  /// order, of the field's stored type or Null) and returns true; false at the end. The base
  /// has no source and returns false.
  virtual bool FetchRow(std::vector<Variant>& ARow);
  /// Whether rows may be appended, edited and deleted.
  virtual bool CanModify() const { return true; }

  /// Creates default field objects from FieldDefs when there are no fields.
  void CreateFields();
  /// Appends a row the subclass already has to the buffer (values as for FetchRow).
  void AppendRow(std::vector<Variant> ARow);
  /// Fetches the remaining rows of a cursor-based source.
  void FetchAll();
  /// Keeps the rows in ascending order of these field positions (empty: as appended); the rows
  /// are sorted now when the dataset is open, the cursor stays on its row.
  void SetKeyFields(std::vector<int> AFieldIndexes);
  /// The key field positions set by SetKeyFields; empty without a key.
  const std::vector<int>& KeyFields() const { return FKeyFields; }
  /// Makes the first row whose leading key fields equal AValues current (binary search); the
  /// values are converted to the key fields' types first (conversion errors propagate). False
  /// leaves the cursor alone.
  bool SeekKey(const std::vector<Variant>& AValues);
  /// Drops all rows (a pending row too); the dataset stays open.
  void ClearRows();
  /// Raises EDatabaseError when the dataset is closed, and the fetch failure of a failed one.
  void CheckActive() const;
  /// Raises the failure that ended the source's rows again (see FetchFailed).
  [[noreturn]] void RaiseFetchFailure() const;

 private:
  friend class TField;
  friend class TFields;
  using TRow = std::vector<Variant>;
  /// A stored row. KeyPrefix summarises the first key field in an order-keeping 64-bit number
  /// (text: its first 8 bytes; numbers: their ordered bits), so most comparisons of a search
  /// or sort are settled in this array without visiting the row's values.
  struct TRowSlot {
    TPackedRow Row;
    uint64_t KeyPrefix = 0;
  };

  Variant& EditSlot(int AIndex);  ///< the pending row's value; raises outside edit/insert
  void NextSlow();
  void NextReplacing();                               ///< NextSlow of a unidirectional dataset
  void CheckNotPassed(const char* AOperation) const;  ///< raises once a row was passed
  int CopyRows(TDataSet& ASource, const std::vector<int>& AColumns, bool ATake,
               size_t AMaxRows = SIZE_MAX);
  void FieldsChanged();  ///< the field list grew or shrank (the dataset is closed)
  /// Rows sit wherever the heap put them: asking for the block of a row a few steps ahead
  /// lets a walk with Next overlap the memory waits of several rows.
  static constexpr size_t kPrefetchDistance = 8;
  void PrefetchRow(size_t ARow) const {
    if (ARow < FRows.size()) FRows[ARow].Row.Prefetch();
  }
  void SetCurrent(int ARow);  ///< current row position, its values unpacked, active-row pointer
  bool FetchNext();           ///< one more row from FetchRow; false at the end
  /// FetchRow, recording a failure: the rows held are dropped and the dataset stays failed.
  bool FetchSourceRow(TRow& ARow);
  void EnsureOrder();  ///< merges rows appended out of key order into place
  void EnsureOrderSlow();
  void StoreRow();  ///< Post's storing half
  /// The posted values, just stored as row ARow, become the current row's values.
  void AdoptEditBuffer(int ARow);
  bool KeyLess(const TRowSlot& A, const TRowSlot& B) const;
  uint64_t KeyPrefix(const TRow& ARow) const;
  uint64_t KeyPrefix(const TPackedRow& ARow) const;
  /// Appends ARow packed, with its key prefix; AStoredForm: see TPackedRow::Pack.
  void PushRow(const TRow& ARow, bool AStoredForm);
  void PushBlock(TPackedRow ARow);           ///< appends a packed row with its key prefix
  int FindRow(const uint8_t* ABlock) const;  ///< position of the row stored in ABlock

  TFields FFields;
  TFieldDefs FFieldDefs;
  /// A deque: a dataset growing by a million rows never moves them all into a larger block
  /// (first touching such a block costs a long pause in a window that loads rows meanwhile).
  using TRowStore = std::deque<TRowSlot>;
  TRowStore FRows;
  TRow FEditBuffer;
  TRow FCurrentRow;   ///< the current row's values, unpacked from its block
  TRow FFetchBuffer;  ///< the row FetchNext reads from the source, before it is packed
  TRow FNullRow;      ///< one Null per field: what fields read without a current row
  /// Values of the current row, of the pending row, or FNullRow; null only while the dataset
  /// is failed, so that a field's read raises the failure.
  const Variant* FActiveRow = nullptr;
  int FCurrent = -1;           ///< position of the current row, -1 without rows
  int FInsertFrom = -1;        ///< row that was current when Append started
  bool FInsertFromBOF = true;  ///< and its cursor flags
  bool FInsertFromEOF = true;
  TDataSetState FState = TDataSetState::dsInactive;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FFetchedAll = true;
  bool FUniDirectional = false;
  bool FPassedRows = false;          ///< a unidirectional walk let go of rows
  TRow FSpareRow;                    ///< the next row of a unidirectional walk, being fetched
  std::exception_ptr FFetchFailure;  ///< what FetchRow raised; set while the dataset is failed
  std::string FFetchFailureMessage;  ///< its message as raised (a caller may add to it)
  bool FDefaultFields = false;
  std::vector<int> FKeyFields;
  size_t FOrderedCount = 0;  ///< rows [0, FOrderedCount) are in key order
};

/// Compares two stored values for ordering: Null first, texts by bytes, numbers by value.
int CompareFieldValues(const Variant& A, const Variant& B);
