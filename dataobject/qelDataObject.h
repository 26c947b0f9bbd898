#pragma once
/// \file
/// The data object: a business object bound by its class name to a definition file. It runs the
/// select of its active view with its filters, shows the columns as fields, walks the rows,
/// fetches rows by key, and writes rows back (insert, edit, post, delete) inside transactions of
/// its connection, tracing every statement.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dataobject/qelDOTrace.h"
#include "dataobject/qelDataObjectTypes.h"
#include "foundation/qelExceptions.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/Variant.h"

class TqelDALConnection;
class TqelDALQuery;
class TqelDataObject;
class TqelDataObjectDefinition;
class TqelDataObjectField;
class TqelDataObjectInternalField;
class TqelDataObjectInternalFieldList;
class TqelMemTable;

/// Class reference of data-object classes; instances are built on a connection.
using TqelDataObjectClass = TClassRef<TqelDataObject, TqelDALConnection&>;

/// The data object: loads the definition file of its class, runs the select of the active view with
/// the current filters on its connection, exposes the columns as named fields, walks and fetches
/// rows, and writes rows back by key inside transactions of the connection. Misuse raises
/// EqelDataObject, definition faults EqelDataObjectDefinition; database failures propagate after
/// the transaction level of the operation was rolled back.
class TqelDataObject : public TObject {
 protected:
  /// Only Create<T>() can make this key, so no data object skips loading its definition.
  class TCreateKey {
    friend class TqelDataObject;
    TCreateKey() = default;
  };

 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)

  /// Builds a data object of class T (constructor T(TCreateKey, TqelDALConnection&)) and loads
  /// its definition. Two-phase because the definition file is found through the object's own
  /// class and the RetrieveDefinitionFolder hook, which a constructor of this base cannot reach.
  /// Raises EqelDataObjectDefinition when no definition file is found along the class chain,
  /// and what loading the definition raises.
  template <class T>
  static std::unique_ptr<T> Create(TqelDALConnection& AConnection) {
    auto object = std::make_unique<T>(TCreateKey(), AConnection);
    object->InitDataObject();
    return object;
  }
  /// Factory for the class reference of a concrete data-object class T.
  template <class T>
  static std::unique_ptr<TqelDataObject> Make(TqelDALConnection& AConnection) {
    return Create<T>(AConnection);
  }

  /// @{
  /// AConnection is borrowed and must outlive the data object.
  TqelDataObject(TCreateKey, TqelDALConnection& AConnection);
  ~TqelDataObject() override;
  TqelDataObject(const TqelDataObject&) = delete;
  TqelDataObject& operator=(const TqelDataObject&) = delete;
  /// @}

 protected:
  // ---- hooks for descendants (descendants call the inherited step first) ----

  /// Last step of Insert: the new row exists; defaults set here count as changes. Base: nothing.
  virtual void DoAfterInsert() {}
  /// After every change of a field value. Base: nothing.
  virtual void DoFieldValueChanged(const std::string& AFieldName, const Variant& AValue);
  /// Inside Post's transaction before the changed fields are collected; the result is the
  /// post's result when this object has nothing to write. True for a new row means the hook
  /// wrote part of it, so the main row is inserted too, changed columns or not. Base: false.
  virtual bool DoBeforePost() { return false; }
  /// Inside Post's transaction after a successful write; becomes the post's result. Base: true.
  virtual bool DoAfterPost() { return true; }
  /// @{
  /// Inside Delete's transaction, before and after the delete statement. Base: nothing.
  virtual void DoBeforeDelete(const Variant& APKValue);
  virtual void DoAfterDelete(const Variant& APKValue);
  /// @}
  /// The key of a new row under pkmCustom. Base: the value of the field named PKName.
  virtual Variant RetrieveNewPKValue();
  /// The folder of the definition files. Base: the registered service provider's CfgPath with
  /// "/" appended unless empty or present, followed by "DOD/".
  virtual std::string RetrieveDefinitionFolder();

 public:
  // ---- reading ----

  /// Runs the select of the active view with the current filters, binds the fields to the
  /// result and goes to the first row; state dosBrowse. Database errors propagate (the state
  /// stays; fields bound to an earlier result are unbound).
  void Refresh();
  /// @{
  /// Cursor moves on the fetched rows; the result says whether the cursor stands on a row.
  /// Raise EDatabaseError before the first Refresh.
  bool First();
  bool Next();
  bool Prior();
  void Last();
  /// @}
  /// @{
  /// The cursor flags of the fetched rows (spelt Bof/Eof: EOF is a macro of the C library).
  bool Bof() const;
  bool Eof() const;
  /// @}

  /// Loads the row with key APKValue (the only filter afterwards); true when exactly one row
  /// came. Otherwise raises EqelDOFetchCountMismatch unless ANoExceptionOnCountMismatch.
  bool Fetch(const Variant& APKValue, bool ANoExceptionOnCountMismatch);
  /// Loads again the row with the current key.
  bool Fetch(bool ANoExceptionOnCountMismatch);

  /// Filters take effect at the next Refresh.
  void FilterClear();
  /// "<qualified column> <AOpeator> <literal>" ("is null" for an empty or null value). Raises
  /// EqelDataObject for an empty name and for a field neither in the active view nor a table
  /// field alias of the definition.
  std::string FilterBuild(const std::string& AFieldName, const Variant& AFilterValue,
                          const std::string& AOpeator);
  /// FilterBuild with the operator "=".
  std::string FilterBuild(const std::string& AFieldName, const Variant& AFilterValue);
  /// Adds a ready condition, or one built by FilterBuild.
  void FilterAdd(const std::string& AFilter);
  /// Adds the condition FilterBuild(AFieldName, AFilterValue) builds, with its failures.
  void FilterAdd(const std::string& AFieldName, const Variant& AFilterValue);
  /// Adds the condition FilterBuild(AFieldName, AFilterValue, AOpeator) builds, with its failures.
  void FilterAdd(const std::string& AFieldName, const Variant& AFilterValue,
                 const std::string& AOpeator);

  /// AValueAsSQLText := the connection's literal of AValue in the stored form of the field
  /// AFieldName (a field of the view, else a table field alias); false, with "null", when
  /// there is no such field. Raises EqelDataObject for a text holding a NUL character (the
  /// database would cut it there) and the conversion errors.
  bool RetrieveSQLTextForFieldValue(const std::string& AFieldName, const Variant& AValue,
                                    std::string& AValueAsSQLText);

  /// The data object's one public field, pointed at the field named AFieldName (letter case
  /// ignored). Raises EqelDataObject for an empty or unknown name (the public field then points
  /// at none).
  TqelDataObjectField& FieldByName(const std::string& AFieldName);
  /// Copies every fetched row into ADat, rebuilt with one column per view field; the data
  /// object stands at its end afterwards. Integer dates are copied in their stored integer form.
  void DataCopyToDataset(TqelMemTable& ADat);
  /// As DataCopyToDataset, but the rows move into ADat: those not fetched yet go straight from
  /// the result into the table, so a large result is held once. The data object keeps no row
  /// (its fields read Null) until the next Refresh or Fetch.
  void DataMoveToDataset(TqelMemTable& ADat);
  /// As DataMoveToDataset, but moves at most AMaxRows rows and returns how many: ADat is rebuilt
  /// and gets the next rows not moved yet, so calls in turn hand a large result over in parts.
  /// Fewer than AMaxRows means the end.
  int DataMoveToDataset(TqelMemTable& ADat, size_t AMaxRows);

  // ---- writing ----

  /// Starts a new, empty row in the edit table; state dosInsert. Reads nothing of the view: rows
  /// fetched before stay, and without any the query stays closed.
  void Insert();
  /// Copies the current row into the edit table for editing; state dosEdit. Raises
  /// EqelDataObjectDefinition when the current key is not among the fetched rows.
  void Edit();
  /// Writes the changed main-table fields of the row being inserted or edited and fetches it
  /// again; true when something was written (or a hook says so). A new row is inserted whole:
  /// when the before-post hook wrote part of it, the main row follows even without changed
  /// columns. Any failure rolls back this post's transaction level and propagates.
  /// An edited row another user deleted meanwhile raises EqelDOUpdateConflict (Deleted); with
  /// UpdateCheck so does one whose written columns another user changed. After a conflict the
  /// object stays as it was: dosEdit, the typed values Modified, the loaded values kept.
  bool Post();
  /// @{
  /// Deletes the row with key APKValue (or the current key). Raises EqelDOUpdateConflict
  /// (Deleted) when the row is gone, EqelDOFetchCountMismatch when the key loads several rows;
  /// with UpdateCheck, and APKValue the key of the row shown, EqelDOUpdateConflict as well when
  /// another user changed that row since it was loaded (the object then shows it as it is now).
  /// Failures roll back and propagate.
  void Delete(const Variant& APKValue);
  void Delete();
  /// @}
  /// Deletes every fetched row in one transaction and returns how many.
  int DeleteAll();
  /// "Load again" while editing: loads the row being edited as the database holds it now (its
  /// values become the loaded ones) and puts the values changed here back on top, Modified;
  /// state dosEdit. So a post after an update conflict writes these changes over the other
  /// user's. Raises EqelDOUpdateConflict (Deleted) when the row is gone, EqelDataObject outside
  /// dosEdit.
  void EditReload();

  // ---- properties ----

  /// The connection the data object runs on (borrowed).
  TqelDALConnection& Connection() const { return *FConnection; }
  /// The definition loaded from the class's definition file (owned).
  TqelDataObjectDefinition& DODef() const { return *FDODef; }
  /// The class name without its first letter.
  const std::string& DOClassName() const { return FDOClassName; }
  /// The alias of the main table's key field (the definition's MainTablePKName).
  const std::string& PKName() const;
  /// The key field's value; raises EqelDataObject when the view has no field named PKName.
  Variant PKValue() const;
  /// Browsing, inserting or editing.
  TqelDataObjectState State() const { return FState; }
  /// Rows of the fetched result (0 when there is none).
  int RecordCount() const;
  /// The number of fields of the active view.
  int FieldCount() const;
  /// @{
  /// Whether this object traces its statements; starts as the connection's TraceEnabled. The
  /// provider's DOTraceEnabled traces every object.
  bool TraceEnabled() const { return FTraceEnabled; }
  void SetTraceEnabled(bool AValue) { FTraceEnabled = AValue; }
  /// @}
  /// @{
  /// Whether an update or delete checks that the row still holds the values loaded for the
  /// columns it writes (see Post, Delete). Starts as the connection's UpdateCheck.
  bool UpdateCheck() const { return FUpdateCheck; }
  void SetUpdateCheck(bool AValue) { FUpdateCheck = AValue; }
  /// @}
  /// The number that names this instance in the trace.
  uint32_t TraceInstanceID() const { return FInstanceID.Value(); }

 protected:
  /// The key of the row Edit loaded; every statement of an edit addresses that row, whatever
  /// the key field holds meanwhile.
  const Variant& EditPKValue() const { return FEditPKValue; }

 private:
  void InitDataObject();
  std::string RetrieveDefinitionFileName();
  void InitFieldList();
  /// Sets the query's statement to the select of the active view with the current filters.
  void PrepareSelect();
  /// Sets the query's statement to ASQL (a select whose values may be tokens of
  /// BoundValueText) and rebuilds the fields when the active view changed.
  void PrepareSelect(const std::string& ASQL);
  /// Opens the prepared select, binds the fields to its result and goes to the first row.
  void OpenSelect();
  /// The select of the row with key APKValue, without the view's order by, its key value a token
  /// of BoundValueText; the filters hold the key condition as FilterAdd(PKName(), APKValue)
  /// leaves them, the only one. Raises as FilterBuild and SQLSelect do.
  std::string KeySelectSQL(const Variant& APKValue);
  /// Sets AQuery's statement to ASQL with its tokens replaced by the back-end's markers and
  /// their values bound (SetParams), and traces ASQL with the literals in their places.
  void SetStatement(TqelDALQuery& AQuery, const std::string& ASQL);
  void InternalFieldValueChanged(TqelDataObjectInternalField& AField);
  /// Appends ASQLText to the trace when tracing is on; never raises.
  void TraceSQL(const std::string& ASQLText) noexcept;
  /// Sets the query's statement; fields bound to its result are unbound first, since changing
  /// the statement frees the result's columns.
  void SetQuerySQL(const std::string& ASQLText);
  /// The type of the column a value of field AFieldName (table data type ADataType) is written
  /// to or compared with, ftUnknown when neither the result nor the definition tells.
  TFieldType StoredColumnType(const std::string& AFieldName, TqelDODefDataType ADataType) const;
  /// Raises "Parameter für Feld ... kann nicht angelegt werden" unless the field is found.
  std::string CheckedSQLText(const std::string& AFieldName, const Variant& AValue);
  /// AValue of field AFieldName in its stored form; false when there is no such field.
  bool StoredFieldValue(const std::string& AFieldName, const Variant& AValue, Variant& AStored,
                        TqelDODefDataType& ADataType) const;
  /// The text of value AValue of field AFieldName in a statement the data object writes or
  /// reads by key: the literal (CheckedSQLText, with its errors), or, for a value the
  /// connection binds, a token that BoundSQL replaces.
  std::string BoundValueText(const std::string& AFieldName, const Variant& AValue);
  /// ASQL with the tokens of BoundValueText replaced: by the connection's markers when AParams
  /// is given (which then receives the values in the order of their markers), else by their
  /// literals (the trace). Quoted texts are copied as they are: a token never stands in one.
  std::string BoundSQL(const std::string& ASQL, std::vector<Variant>* AParams) const;
  /// Clears the definition's post parameters and the values bound to them: one post's state.
  void ClearPostValues();
  /// Drops, when it ends, the bound values added since it began: those of a statement whose
  /// text is used no more, so that reads by key do not pile them up.
  class TStatementValues {
   public:
    /// Remembers how many values AOwner holds now.
    explicit TStatementValues(TqelDataObject& AOwner)
        : FOwner(AOwner), FCount(AOwner.FBoundValues.size()) {}
    ~TStatementValues() {
      FOwner.FBoundValues.erase(FOwner.FBoundValues.begin() + static_cast<std::ptrdiff_t>(FCount),
                                FOwner.FBoundValues.end());
    }
    TStatementValues(const TStatementValues&) = delete;
    TStatementValues& operator=(const TStatementValues&) = delete;

   private:
    TqelDataObject& FOwner;
    size_t FCount;
  };
  /// The steps of Post from building the statement to the re-fetch.
  bool PostWrite();
  /// A main-table field other than the key that Post writes when it is Modified.
  bool IsMainTableField(const TqelDataObjectInternalField& AField) const;
  /// A value of a main-table field as loaded (stored form) and as the caller has it now.
  struct TLoadedValue {
    std::string FieldName;
    Variant Stored;
    Variant Mine;
  };
  /// The main-table fields of the row shown, when its key (as loaded) is APKValue and the
  /// object browses or edits it; otherwise none.
  std::vector<TLoadedValue> LoadedValues(const Variant& APKValue) const;
  /// AField's value as the database gave it when the row was loaded.
  Variant LoadedStoredValue(const TqelDataObjectInternalField& AField) const;
  /// What the update check found of the row of key APKValue, read locked in the current
  /// transaction: whether it is gone, and which of the loaded values it holds no more.
  struct TRowCheck {
    bool Gone = false;
    std::vector<TqelDOConflictField> Changed;
  };
  /// Reads the main-table columns of ALoaded of the row APKValue names, locked against other
  /// transactions until the current one ends, and compares them with the loaded values exactly
  /// (VarSameValue): in the client, so that neither a column's collation or blank padding nor a
  /// literal's precision can make a changed value look unchanged, or an unchanged one changed.
  TRowCheck CheckLoadedRow(const Variant& APKValue, const std::vector<TLoadedValue>& ALoaded);
  /// Raises the conflict CheckLoadedRow found, if any.
  void RaiseRowCheckConflict(TRowCheck ACheck) const;
  /// Selects the row being edited by its key into the query, leaving the fields on the edit
  /// table; the filters hold the key condition afterwards. Returns the number of rows.
  int SelectEditedRow();
  /// After an update of the edited row that changed no row: raises the conflict of a deleted
  /// row when it is gone.
  void CheckEditedRowMissed();
  [[noreturn]] void RaiseUpdateConflict(bool ADeleted,
                                        std::vector<TqelDOConflictField> AFields = {}) const;
  [[noreturn]] void RaiseFetchCountMismatch(int ACount) const;
  int CopyRowsToDataset(TqelMemTable& ADat, bool AMove, size_t AMaxRows = SIZE_MAX);
  /// Rebuilds the edit table's columns from the active view, binds the fields to them and opens
  /// it empty.
  void OpenEditTable();

  TqelDALConnection* FConnection;
  std::unique_ptr<TqelDataObjectDefinition> FDODef;
  std::unique_ptr<TqelDALQuery> FQuery;
  /// The update check's query, made on first use; apart from FQuery, whose rows stay.
  std::unique_ptr<TqelDALQuery> FCheckQuery;
  std::unique_ptr<TqelMemTable> FdatEdit;
  std::string FDOClassName;
  TqelDataObjectState FState = dosNone;
  std::unique_ptr<TqelDataObjectInternalFieldList> FFieldList;
  std::unique_ptr<TqelDataObjectField> FPublicField;
  bool FTraceEnabled;
  bool FUpdateCheck;
  /// @{
  /// The key of the row Edit loaded: an update addresses it even when the key field changed.
  Variant FEditPKValue;
  /// The result's values of the row Edit loaded, by column.
  std::vector<Variant> FEditLoaded;
  /// A value of the current post that the connection binds, with its literal for the trace.
  struct TBoundValue {
    Variant Value;
    std::string Literal;
  };
  std::vector<TBoundValue> FBoundValues;
  TqelDOInstanceID FInstanceID;
  /// @}
};
