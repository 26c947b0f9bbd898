/*
 * Runs the SELECT of a definition file and shows the current row through a list of fields. Filters
 * collect in the definition and take effect with the next PrepareSelect, which sets the statement
 * and brings the field list in line with the active view; OpenSelect then opens the query, binds
 * the fields to its columns and goes to the first row. Moving through the rows reloads the same
 * field objects, so they hold one row at a time. Fields must let go of the dataset's columns
 * before the statement changes. The result can also be copied or moved into a memory table.
 */
#include "dataobject/qelDataObject.h"

#include "app/qelAppServiceProvider.h"
#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDODefTable.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/qelDataObjectInternalField.h"
#include "dataobject/qelMemTable.h"
#include "foundation/qelFileUtil.h"
#include "foundation/qelVariant.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/OS.h"

QEL_DEFINE_CLASS(TqelDataObject, TObject, TqelDataObjectClass, nullptr)

// ---------------------------------------------------------------------------------------------
// Creation

TqelDataObject::TqelDataObject(TCreateKey, TqelDALConnection& AConnection)
    : FConnection(&AConnection),
      FDODef(std::make_unique<TqelDataObjectDefinition>()),
      FQuery(AConnection.DAOQueryCreate()),
      FdatEdit(std::make_unique<TqelMemTable>()),
      FFieldList(std::make_unique<TqelDataObjectInternalFieldList>()),
      FPublicField(std::make_unique<TqelDataObjectField>()),
      FTraceEnabled(AConnection.TraceEnabled()),
      FUpdateCheck(AConnection.UpdateCheck()) {}

TqelDataObject::~TqelDataObject() {
  FDODef.reset();
  // The fields may still be bound to columns of the query's dataset, so the list goes before
  // FQuery.
  FFieldList.reset();
  FPublicField.reset();
  FQuery.reset();
  FdatEdit.reset();
}

// The constructor leaves the definition empty. It is loaded here before PrepareSelect, which takes
// both the SQL and the view's fields from it. No row is read until OpenSelect.
void TqelDataObject::InitDataObject() {
  // Drops the first letter, so TqelDataObject would give qelDataObject. The definition files are
  // named in the same short form, and error messages and trace entries use it too.
  FDOClassName = ClassName().substr(1);
  const std::string fileName = RetrieveDefinitionFileName();
  FDODef->InitDefinition(FDOClassName, fileName);
  PrepareSelect();
}

std::string TqelDataObject::RetrieveDefinitionFolder() {
  const TqelAppServiceProvider* provider = AppServiceProvider();
  return AppendBackslash(provider ? provider->CfgPath() : std::string()) + "DOD/";
}

// The search stops below TqelDataObject, so a file named after the base class itself is not looked
// for, and an object of exactly that class ends in the exception.
std::string TqelDataObject::RetrieveDefinitionFileName() {
  const std::string folder = AppendBackslash(RetrieveDefinitionFolder());
  // A class without a file of its own uses the file of its nearest ancestor that has one.
  for (const TClassInfo* c = ClassType(); c && c != TqelDataObject::StaticClassInfo();
       c = c->ClassParent()) {
    const std::string fileName = folder + c->ClassName().substr(1) + ".dod";
    if (FileExists(fileName)) return fileName;
  }
  throw EqelDataObjectDefinition(this, "Definition für Datenobjekt " + ClassName() +
                                           " kann nicht initialisiert werden, es wurde keine "
                                           "Definitionsdatei gefunden.");
}

void TqelDataObject::InitFieldList() {
  const TqelDODefView* view = FDODef->ActiveView();
  // Same tag, same fields: the list is kept, and with it the field objects, when a select is
  // merely repeated for an unchanged view.
  if (FFieldList->DefFieldsModifiedTag() == view->FieldModifyTag()) return;
  // The public field must not keep pointing at a field that is freed now.
  FPublicField->SetInternalField(nullptr);
  FFieldList->Clear();
  // Each field's callback captures this object, so the fields must not outlive it. Changes arrive
  // at InternalFieldValueChanged and go on to the DoFieldValueChanged hook.
  for (int i = 0; i < view->FieldCount(); ++i)
    FFieldList->AddField(view->Fields(i), nullptr, [this](TqelDataObjectInternalField& AField) {
      InternalFieldValueChanged(AField);
    });
  // Recorded only once all fields are in, so that a list left half built by an exception is not
  // taken for current.
  FFieldList->SetDefFieldsModifiedTag(view->FieldModifyTag());
}

// Changes the text only: unlike PrepareSelect it neither closes the query nor brings the field
// list in line with the view.
void TqelDataObject::SetQuerySQL(const std::string& ASQLText) {
  FFieldList->UnbindDataSetFields(FQuery->DataSet());
  FQuery->SetSQL(ASQLText);
}

void TqelDataObject::PrepareSelect() {
  PrepareSelect(FDODef->SQLSelect());
}

// The order matters: the fields are unbound while the dataset's columns still exist, then the
// query is closed and given its new text. InitFieldList comes last because it may free the fields.
void TqelDataObject::PrepareSelect(const std::string& ASQL) {
  FFieldList->UnbindDataSetFields(FQuery->DataSet());
  FQuery->Close();
  SetStatement(*FQuery, ASQL);
  InitFieldList();
}

void TqelDataObject::OpenSelect() {
  FQuery->Open();
  // Binding has to follow Open, as it looks to the columns of the opened result, and precede
  // First, which fills the fields from them.
  FFieldList->BindDataSetFields(FQuery->DataSet());
  FState = dosBrowse;
  First();
}

// ---------------------------------------------------------------------------------------------
// Hooks

void TqelDataObject::DoFieldValueChanged(const std::string&, const Variant&) {}

void TqelDataObject::DoBeforeDelete(const Variant&) {}

void TqelDataObject::DoAfterDelete(const Variant&) {}

// By default the new key is whatever the key field holds now. The access goes through FieldByName,
// so it redirects the shared public field and raises when the key field is missing.
Variant TqelDataObject::RetrieveNewPKValue() {
  return FieldByName(PKName()).Value();
}

void TqelDataObject::InternalFieldValueChanged(TqelDataObjectInternalField& AField) {
  DoFieldValueChanged(AField.FieldName(), AField.Value());
}

// ---------------------------------------------------------------------------------------------
// Fetching and navigation

void TqelDataObject::Refresh() {
  // Builds the SQL anew, so filters changed since the last load apply, and the position returns to
  // the first row. After a Fetch by key the key condition is still set, so the same record is read
  // again.
  PrepareSelect();
  OpenSelect();
}

bool TqelDataObject::First() {
  TDataSet& ds = FQuery->DataSet();
  ds.First();
  // An empty result is at its end at once; the fields are then not loaded and the result is false.
  if (!ds.Eof()) FFieldList->InitFieldsFromDataset();
  return !ds.Eof();
}

bool TqelDataObject::Next() {
  TDataSet& ds = FQuery->DataSet();
  ds.Next();
  // Stepping past the last row gives false without loading, so the fields still show the last row
  // read.
  if (!ds.Eof()) FFieldList->InitFieldsFromDataset();
  return !ds.Eof();
}

bool TqelDataObject::Prior() {
  TDataSet& ds = FQuery->DataSet();
  ds.Prior();
  if (!ds.Bof()) FFieldList->InitFieldsFromDataset();
  return !ds.Bof();
}

void TqelDataObject::Last() {
  FQuery->DataSet().Last();
  FFieldList->InitFieldsFromDataset();
}

bool TqelDataObject::Bof() const {
  return FQuery->DataSet().Bof();
}

bool TqelDataObject::Eof() const {
  return FQuery->DataSet().Eof();
}

bool TqelDataObject::Fetch(const Variant& APKValue, bool ANoExceptionOnCountMismatch) {
  {
    // The scope covers building the statement, where BoundValueText supplies the key's text, as
    // well as handing it to SetStatement inside PrepareSelect. It ends before the query is opened.
    const TStatementValues values(*this);
    PrepareSelect(KeySelectSQL(APKValue));
  }
  OpenSelect();
  const int count = RecordCount();
  // The count is checked after opening, so a mismatch leaves the result loaded. With two rows and
  // ANoExceptionOnCountMismatch set, the call gives false while the fields show the first of them.
  if (count == 1) return true;
  if (!ANoExceptionOnCountMismatch) RaiseFetchCountMismatch(count);
  return false;
}

void TqelDataObject::RaiseFetchCountMismatch(int ACount) const {
  throw EqelDOFetchCountMismatch("Fehler in Datenobjekt " + FDOClassName +
                                 ": Fetch() muss genau einen Datensatz liefern, geladen wurden " +
                                 std::to_string(ACount));
}

bool TqelDataObject::Fetch(bool ANoExceptionOnCountMismatch) {
  // PKValue returns the key by value, so it stays intact while the select unbinds and reloads the
  // field it came from.
  return Fetch(PKValue(), ANoExceptionOnCountMismatch);
}

std::string TqelDataObject::KeySelectSQL(const Variant& APKValue) {
  // The literal condition first: it raises what a filter on the key raises, before anything
  // changed.
  const std::string literal = FilterBuild(PKName(), APKValue);
  // Calls the definition's FilterBuild directly, because this class's own would turn the token
  // text into an SQL literal. An unassigned key has nothing to bind and keeps the literal
  // condition.
  const std::string bound =
      VarIsAssigned(APKValue)
          ? FDODef->FilterBuild(PKName(), Variant(BoundValueText(PKName(), APKValue)), "=")
          : literal;
  // The key condition replaces every filter set before; they are not restored afterwards.
  FilterClear();
  FilterAdd(bound);
  std::string sql;
  try {
    sql = FDODef->SQLSelectWithoutOrder();
  } catch (...) {
    // The token must not stay behind on failure either, so the literal condition takes its place
    // before the exception goes on.
    FilterClear();
    FilterAdd(literal);
    throw;
  }
  // Tokens mean something only to this statement; a later select reads the condition as text.
  FilterClear();
  FilterAdd(literal);
  return sql;
}

// ---------------------------------------------------------------------------------------------
// Filters and literals

void TqelDataObject::FilterClear() {
  FDODef->FilterClear();
}

std::string TqelDataObject::FilterBuild(const std::string& AFieldName, const Variant& AFilterValue,
                                        const std::string& AOpeator) {
  if (AFieldName.empty())
    throw EqelDataObject("Datenobjekt " + FDOClassName +
                         ": FilterBuild() kann mit leerem Feldnamen nicht aufgerufen werden");
  // An unassigned value reaches the definition as Null, without conversion and without the check
  // below that the field is known.
  Variant value = Variant::Null();
  if (VarIsAssigned(AFilterValue)) {
    std::string literal;
    if (!RetrieveSQLTextForFieldValue(AFieldName, AFilterValue, literal))
      throw EqelDataObject("Datenobjekt " + FDOClassName + ": FilterBuild() für Feld \"" +
                           AFieldName + "\" nicht möglich, das Feld ist in der View + \"" +
                           FDODef->ActiveView()->Name() + "\" nicht bekannt");
    // From here on the value is finished SQL text, already in the form the column stores.
    value = literal;
  }
  return FDODef->FilterBuild(AFieldName, value, AOpeator);
}

std::string TqelDataObject::FilterBuild(const std::string& AFieldName,
                                        const Variant& AFilterValue) {
  return FilterBuild(AFieldName, AFilterValue, "=");
}

void TqelDataObject::FilterAdd(const std::string& AFilter) {
  FDODef->FilterAdd(AFilter);
}

void TqelDataObject::FilterAdd(const std::string& AFieldName, const Variant& AFilterValue) {
  FilterAdd(FilterBuild(AFieldName, AFilterValue, "="));
}

void TqelDataObject::FilterAdd(const std::string& AFieldName, const Variant& AFilterValue,
                               const std::string& AOpeator) {
  FilterAdd(FilterBuild(AFieldName, AFilterValue, AOpeator));
}

// Asks three sources in turn: the open result, the database's table column, the definition. The
// first that knows the type decides.
TFieldType TqelDataObject::StoredColumnType(const std::string& AFieldName,
                                            TqelDODefDataType ADataType) const {
  // The fetched result knows the database's own column type (a Boolean field may be stored
  // in a BOOLEAN or in an integer flag column); before the first select only the definition
  // speaks, and of its types only Time needs a literal of its own.
  if (FQuery->Active())
    if (const TField* column = FQuery->DataSet().FindField(AFieldName)) return column->DataType();
  // Before the first select, and for fields the open result lacks, the table's own column:
  // a filter of the first load must already fit it.
  if (const TqelDODefTableField* column = FDODef->FieldByAlias(AFieldName))
    if (column->Table() && column->Expression().empty() && !column->Name().empty()) {
      // Only a plain column of a table can be looked up; fields with an expression skip this. An
      // unknown type falls through to the definition's.
      const TFieldType type = FConnection->ColumnType(column->Table()->Name(), column->Name());
      if (type != TFieldType::ftUnknown) return type;
    }
  return ADataType == dodtTime ? TFieldType::ftTime : TFieldType::ftUnknown;
}

bool TqelDataObject::StoredFieldValue(const std::string& AFieldName, const Variant& AValue,
                                      Variant& AStored, TqelDODefDataType& ADataType) const {
  // The active view's fields come first. The definition's table fields follow, so a field outside
  // the view can still be filtered on by its alias.
  if (const TqelDataObjectInternalField* field = FFieldList->FindField(AFieldName)) {
    AStored = field->ConvertToTableFieldValue(AValue);
    ADataType = field->ViewField()->TblDataType();
    return true;
  }
  if (const TqelDODefTableField* tblField = FDODef->FieldByAlias(AFieldName)) {
    AStored = tblField->ConvertToTableFieldValue(AValue);
    ADataType = tblField->DataType();
    return true;
  }
  AStored = Variant();
  ADataType = dodtString;
  return false;
}

bool TqelDataObject::RetrieveSQLTextForFieldValue(const std::string& AFieldName,
                                                  const Variant& AValue,
                                                  std::string& AValueAsSQLText) {
  AValueAsSQLText.clear();
  Variant stored;
  TqelDODefDataType dataType = dodtString;
  // An unknown field does not raise here: a text is still produced from the unassigned value, so
  // callers must check the result before using it.
  const bool found = StoredFieldValue(AFieldName, AValue, stored, dataType);
  // The client library takes statements as C strings: a NUL would silently end the statement
  // (and the value) there.
  if (const std::string* text = stored.TextPtr(); text && text->find('\0') != std::string::npos)
    throw EqelDataObject("Datenobjekt " + FDOClassName + ": der Wert für Feld \"" + AFieldName +
                         "\" enthält ein NUL-Zeichen und kann nicht übernommen werden");
  // The literal follows the column rather than the field: a Boolean kept in an integer flag column
  // needs a different text from one in a BOOLEAN column.
  AValueAsSQLText =
      FConnection->CVToStringForColumn(stored, StoredColumnType(AFieldName, dataType));
  return found;
}

// ---------------------------------------------------------------------------------------------
// Field access and properties

TqelDataObjectField& TqelDataObject::FieldByName(const std::string& AFieldName) {
  if (AFieldName.empty())
    throw EqelDataObject("DataObject \"" + FDOClassName +
                         "\": auf Feld mit leerem Feldnamen kann nicht zugegriffen werden");
  TqelDataObjectInternalField* field = FFieldList->FindField(AFieldName);
  // One public field serves all calls: after asking for A and then B, the reference obtained for A
  // shows B. It is set before the check, so a failed lookup leaves it pointing at no field.
  FPublicField->SetInternalField(field);
  if (!field)
    throw EqelDataObject("DataObject \"" + FDOClassName + "\": Feld mit Feldnamen \"" + AFieldName +
                         "\" ist nicht vorhanden");
  return *FPublicField;
}

const std::string& TqelDataObject::PKName() const {
  return FDODef->MainTablePKName();
}

Variant TqelDataObject::PKValue() const {
  // Reads the internal field directly, so a reference the caller got from FieldByName keeps its
  // field.
  const TqelDataObjectInternalField* field = FFieldList->FindField(PKName());
  if (!field)
    throw EqelDataObject("DataObject \"" + FDOClassName + "\": PK-Feld mit Feldnamen \"" +
                         PKName() + "\" ist nicht vorhanden");
  return field->Value();
}

int TqelDataObject::RecordCount() const {
  return FQuery->Active() ? FQuery->RecordCount() : 0;
}

int TqelDataObject::FieldCount() const {
  return FFieldList->Count();
}

void TqelDataObject::DataCopyToDataset(TqelMemTable& ADat) {
  CopyRowsToDataset(ADat, false);
}

void TqelDataObject::DataMoveToDataset(TqelMemTable& ADat) {
  CopyRowsToDataset(ADat, true);
}

// Returns the number of rows moved, at most AMaxRows. ADat is closed and given its structure anew
// on every call.
int TqelDataObject::DataMoveToDataset(TqelMemTable& ADat, size_t AMaxRows) {
  return CopyRowsToDataset(ADat, true, AMaxRows);
}

int TqelDataObject::CopyRowsToDataset(TqelMemTable& ADat, bool AMove, size_t AMaxRows) {
  ADat.Close();
  FDODef->ActiveView()->CreateDatasetStructure(ADat);
  ADat.Open();
  // Without rows ADat stays open with its structure in place, and the count is 0.
  if (!First()) return 0;
  // The stored form: the table's column of a field is the query's column at the same
  // position (an integer date is an integer column in both); the others stay Null.
  std::vector<int> columns(ADat.FieldCount(), -1);
  for (int i = 0; i < FFieldList->Count(); ++i) {
    const int column = FFieldList->Items(i)->DBFieldIndex();
    // Maps the table's column index to the query's column: a field at query column 2 whose table
    // column has index 2 sets columns[2] to 2. Entries left at -1 have no source.
    columns[ADat.Fields()[column]->Index()] = column;  // a column the table lacks raises
  }
  // One pass over the query's rows, which stay for navigating unless they move; the fields are
  // set once, from the last row, where moving through every row would have left them.
  int count = 0;
  try {
    if (!AMove)
      count = ADat.AppendRows(FQuery->DataSet(), columns);
    else if (AMaxRows == SIZE_MAX)
      count = ADat.TakeRows(FQuery->DataSet(), columns);
    else
      count = ADat.TakeRows(FQuery->DataSet(), columns, AMaxRows);
  } catch (...) {
    FFieldList->InitFieldsFromDataset();  // the query stays on the row that failed
    throw;
  }
  FFieldList->InitFieldsFromDataset();
  return count;
}

// ---------------------------------------------------------------------------------------------
// Trace

void TqelDataObject::TraceSQL(const std::string& ASQLText) noexcept {
  try {
    if (ASQLText.empty()) return;
    const TqelAppServiceProvider* provider = AppServiceProvider();
    // Either switch is enough: the connection's setting, taken over at construction, or the
    // application's, asked anew for each statement. Without a provider there is no file name and
    // so no entry.
    if (!provider || !(FTraceEnabled || provider->DOTraceEnabled())) return;
    // The result is ignored, so a failed write loses only this entry. Waiting for another writer's
    // lock can still hold up the caller for about two seconds.
    DOTraceAppend(provider->DOTraceFileName(),
                  DOTraceEntryText(Now(), FDOClassName, FInstanceID.Value(), ASQLText));
  } catch (...) {
    // The trace never disturbs the operation that wanted to write it.
  }
}
