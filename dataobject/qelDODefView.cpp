/*
 * Turns view definitions into SQL texts and dataset columns. A view field is bound by alias to a
 * table field and takes its SQL, default type and default caption from it and the aggregate.
 * Group-by and order-by entries are bound by name to view fields, so those must exist first. The
 * field list reports its changes to the view, which then draws a new stamp and unbinds entries
 * that point at a removed column. The pointers to table fields are borrowed, so the table fields
 * must outlive their use by the views.
 */
#include "dataobject/qelDODefView.h"

#include <atomic>
#include <chrono>

#include "dataobject/qelDODefXMLRead.h"
#include "dataobject/qelIntDateField.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelXMLDocument.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/StringList.h"

using namespace qel_dodef;

namespace {

// Text is blank when no byte is above 32, so empty text, tabs and line breaks count too. The
// unsigned char matters: byte 0xC3 is 195 here, while as a signed char it would be -61 and pass
// for blank.
bool IsBlankText(const std::string& AText) {
  for (unsigned char c : AText)
    if (c > ' ') return false;
  return true;
}

}  // namespace

// The clock only chooses where the stamps start; the counter makes each stamp differ from all
// earlier ones, also within one clock tick (a generator seeded from the clock would repeat its
// number there, and two views could share a stamp).
int32_t NewFieldModifyTag() {
  constexpr uint64_t kStampCount = 2147483646;  // stamps 1 .. 2147483646; 0 is "none yet"
  static std::atomic<uint64_t> next{
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
  // The remainder is 0 .. 2147483645, so the stamp is never 0 and fits int32_t: count 2147483645
  // gives 2147483646, the next count gives 1. fetch_add hands concurrent callers different counts.
  return static_cast<int32_t>(next.fetch_add(1) % kStampCount + 1);
}

// ---- TqelDODefViewField ----

TqelDODefViewField::TqelDODefViewField() : FXMElement(std::make_unique<TqelXMLElement>()) {}

TqelDODefViewField::~TqelDODefViewField() = default;

std::string TqelDODefViewField::TblAlias() const {
  return FTblField ? FTblField->TblAlias() : std::string();
}

// Integer is the answer without a table field, which suits a count and serves as the default type
// in LoadFromXMLNode.
TqelDODefDataType TqelDODefViewField::TblDataType() const {
  return FTblField ? FTblField->DataType() : dodtInteger;
}

int32_t TqelDODefViewField::Width() const {
  return FTblField ? FTblField->Width() : 0;
}

std::string TqelDODefViewField::DisplayOption() const {
  return FTblField ? FTblField->DisplayOption() : std::string();
}

// The count is tested first because it may have no table field, and its result is an integer
// whatever the type of a bound one.
const TFieldClass* TqelDODefViewField::TblFieldClass() const {
  if (FAggFunc == doafCount) return TIntegerField::StaticClassInfo();
  if (!FTblField)
    throw EqelDataObjectDefinition("TqelDODefViewField.TblFieldClass für Feld " + FFieldName +
                                   " kann nicht ermittelt werden, es ist kein Tabellenfeld "
                                   "zugeordnet");
  return FTblField->DBFieldClass();
}

// Goes by the view field's own data type instead of the table field's, so it also works for an
// unbound field.
const TFieldClass* TqelDODefViewField::FieldClass() const {
  if (const TFieldClass* cls = DODefViewFieldClass(DataType())) return cls;
  throw EqelDataObjectDefinition("TqelDODefViewField.DBFieldClass für Feld " + FFieldName +
                                 " kann nicht ermittelt werden, der Datentyp wird nicht "
                                 "unterstützt");
}

// A table field's expression takes precedence over its qualified column; a blank one counts as
// none. Table alias K and column NR give K.NR, which an aggregate other than count wraps in
// parentheses after its name.
std::string TqelDODefViewField::SQLExpressionText() const {
  std::string base;
  if (FTblField)
    base = IsBlankText(FTblField->Expression()) ? FTblField->QualifiedTblFieldName()
                                                : FTblField->Expression();
  std::string result;
  switch (FAggFunc) {
    case doafCount:
      result = "count(*)";
      break;
    case doafSum:
    case doafAvg:
    case doafMin:
    case doafMax:
      result = std::string(DODefAggFuncNames[FAggFunc]) + "(" + base + ")";
      break;
    case doafNone:
      result = std::move(base);
      break;
  }
  // A bound field yields at least the dot of its qualified name, so the text is empty when there
  // is neither a table field nor an aggregate.
  if (result.empty())
    throw EqelDataObjectDefinition(
        "Fehler beim Erstellen von SQL-Ausdruck für ViewField. Von den Angaben "
        "Tabellenfeldname, Feldausdruck oder Count-Aggregat uss mindestens eine bekannt sein, "
        "es ist aber keine Angabe gefüllt");
  return result;
}

// AddFieldToDataset gives the dataset column the same FFieldName, so the select result and the
// dataset agree on names.
std::string TqelDODefViewField::SQLColumnText() const {
  return SQLExpressionText() + " as " + FFieldName;
}

// The checks come before the binding is written, so an exception leaves the field as it was. A
// count accepts an alias that no table field has, because count(*) needs no column; its caption
// then stays unchanged.
void TqelDODefViewField::InitFieldAttributes(const std::string& ATblFieldAlias,
                                             TqelDODefAggFunc AAggFunc,
                                             const TqelDODefTableFieldList& AFieldList) {
  if (ATblFieldAlias.empty())
    throw EqelDataObjectDefinition(
        "Init ViewField Attributes: Feld kann nicht erstellt werden, es ist kein Alias für das "
        "Tabellenfeld angegeben");
  TqelDODefTableField* field = AFieldList.GetByFieldAlias(ATblFieldAlias);
  if (field)
    FCaption = field->Caption();
  else if (AAggFunc != doafCount)
    throw EqelDataObjectDefinition(
        "Init ViewField Attributes: Feld kann nicht erstellt werden, für den "
        "Tabellenfeld-Alias \"" +
        ATblFieldAlias + "\" ist kein Tabellenfeld vorhanden");
  FTblField = field;
  FTblFieldAlias = ATblFieldAlias;
  // The aggregate's suffix becomes part of the name, and group-by and order-by entries must use
  // this full name to find the column.
  FFieldName = ATblFieldAlias + DODefAggFuncSuffixes[AAggFunc];
  FAggFunc = AAggFunc;
}

TqelDODefAggFunc TqelDODefViewField::StrToAggFunc(const std::string& AText) {
  if (AText.empty()) return doafNone;
  // Entry 0 is skipped, since no aggregate is written as empty text. The position found becomes
  // the enumeration value, so the names must stand in the order of TqelDODefAggFunc.
  for (size_t i = 1; i < DODefAggFuncNames.size(); ++i)
    if (SameText(AText, DODefAggFuncNames[i])) return static_cast<TqelDODefAggFunc>(i);
  throw EqelDataObjectDefinition("ViewField: nicht unterstützte Aggregatfunktion \"" + AText);
}

void TqelDODefViewField::LoadFromXMLNode(const TXMLNode& ANode,
                                         const TqelDODefTableFieldList& AFieldList) {
  TqelXMLElement& e = *FXMElement;
  const std::string alias = Trim(ReadText(e, ANode, "TblFieldAlias"));
  const TqelDODefAggFunc aggregate = StrToAggFunc(Trim(ReadText(e, ANode, "Aggregat")));
  // Binding comes before the remaining reads because they take their defaults from it: the table
  // field's data type and the caption copied here.
  InitFieldAttributes(alias, aggregate, AFieldList);
  FDataType = StrToDODefDataType(ReadText(e, ANode, "DataType", DODefDataTypeNames[TblDataType()]));
  FVisibleInList = ReadBoolean(e, ANode, "VisibleInList", true);
  FCaption = Trim(ReadText(e, ANode, "Caption", FCaption));
}

// Builds the column in the table's stored form (TblFieldClass), not in the form of the view
// field's own data type. The dataset owns the column afterwards; the caller gets a borrowed
// pointer.
TField* TqelDODefViewField::AddFieldToDataset(TDataSet& ADataset) const {
  std::unique_ptr<TField> column = TblFieldClass()->Create();
  // An integer date without a display option of its own shows as the date it is.
  if (FAggFunc != doafCount && TblDataType() == dodtIntDate && DisplayOption().empty())
    column = std::make_unique<TqelIntDateField>();
  column->SetFieldName(FFieldName);
  column->SetDisplayLabel(FCaption);
  // A string column takes the table field's width as its size; other columns get 0 even when a
  // width is set.
  column->SetSize(dynamic_cast<TStringField*>(column.get()) ? Width() : 0);
  // Attach takes ownership and leaves column empty, so the code below must work on result.
  TField* result = TField::Attach(std::move(column), ADataset);
  if (auto* numeric = dynamic_cast<TNumericField*>(result))
    numeric->SetDisplayFormat(DisplayOption());
  else if (auto* dateTime = dynamic_cast<TDateTimeField*>(result))
    dateTime->SetDisplayFormat(DisplayOption());
  else if (auto* boolean = dynamic_cast<TBooleanField*>(result))
    boolean->SetDisplayValues(DisplayOption());
  return result;
}

// ---- TqelDODefViewFieldList ----

TqelDODefViewField* TqelDODefViewFieldList::AddField() {
  return Append(std::make_unique<TqelDODefViewField>());
}

// Searches from the end, so the later of two columns with the same name wins: with matches at 1
// and 4 it returns the one at 4. GetByFieldAlias of the table fields prefers the first instead.
TqelDODefViewField* TqelDODefViewFieldList::GetByFieldName(const std::string& AFieldName) const {
  for (int i = Count() - 1; i >= 0; --i) {
    TqelDODefViewField* field = Items(i);
    if (SameText(field->FieldName(), AFieldName)) return field;
  }
  return nullptr;
}

void TqelDODefViewFieldList::LoadFromXMLNode(const TXMLNode& ANode,
                                             const TqelDODefTableFieldList& AFieldList) {
  ForEachChildNamed(ANode, "Field", false, [&](const TXMLNode& AChild) {
    AddField()->LoadFromXMLNode(AChild, AFieldList);
  });
}

// Reached from the base list's Add, Delete and Extract; a list without an owning view reports to
// nobody.
void TqelDODefViewFieldList::Notify(TqelDODefViewField* AItem, TqelDODefListAction AAction) {
  if (FOwnerView) FOwnerView->FieldListChanged(AItem, AAction);
}

// ---- group-by and order-by entries ----

TqelDODefFieldCommon::TqelDODefFieldCommon() : FXMElement(std::make_unique<TqelXMLElement>()) {}

TqelDODefFieldCommon::~TqelDODefFieldCommon() = default;

// A bound entry sorts by the column's full expression; an unbound one pastes its own text, also
// after its column was removed from the view.
std::string TqelDODefViewOrderByField::SQLText() const {
  return (FViewField ? FViewField->SQLExpressionText() : FTblFieldAlias) +
         OrderByDirectionSQL[FDirection];
}

void TqelDODefViewOrderByField::LoadFromXMLNode(const TXMLNode& ANode,
                                                const TqelDODefViewFieldList& AFieldList) {
  TqelXMLElement& e = *FXMElement;
  const std::string alias = ReadText(e, ANode, "TblFieldAlias");
  const std::string direction = ReadText(e, ANode, "Direction", "ASC");
  if (IsBlankText(direction))
    throw EqelDataObjectDefinition("DO-Definition: nicht unterstütze Sortierrichtung \"" +
                                   direction + "\" für Order By Feld \"" + alias + "\"");
  InitFieldAttributes(alias, AFieldList, StrToOrderByDirection(direction));
}

void TqelDODefViewOrderByField::InitFieldAttributes(const std::string& ATblFieldAlias,
                                                    const TqelDODefViewFieldList& AFieldList,
                                                    TqelOrderByDirection ADirection) {
  FTblFieldAlias = ATblFieldAlias;
  FDirection = ADirection;
  // An unknown name is no error here: the pointer is null and SQLText uses the text.
  FViewField = AFieldList.GetByFieldName(ATblFieldAlias);
}

// Checked again although InitFieldAttributes rejects unknown names, because removing the column
// from the view unbinds the entry later.
std::string TqelDODefViewGroupByField::SQLText() const {
  if (!FViewField)
    throw EqelDataObjectDefinition("DO-Definition: Group By Feld \"" + FTblFieldAlias +
                                   "\" ist an kein Feld der View gebunden");
  return FViewField->SQLExpressionText();
}

void TqelDODefViewGroupByField::LoadFromXMLNode(const TXMLNode& ANode,
                                                const TqelDODefViewFieldList& AFieldList) {
  InitFieldAttributes(ReadText(*FXMElement, ANode, "TblFieldAlias"), AFieldList);
}

void TqelDODefViewGroupByField::InitFieldAttributes(const std::string& ATblFieldAlias,
                                                    const TqelDODefViewFieldList& AFieldList) {
  FTblFieldAlias = ATblFieldAlias;
  FViewField = AFieldList.GetByFieldName(ATblFieldAlias);
  if (!FViewField)
    throw EqelDataObjectDefinition("DO-Definition: Group By Feld \"" + ATblFieldAlias +
                                   "\" kann nicht hinzu gefügt werden, das Feld ist in der "
                                   "View nicht definiert");
}

template <class T>
void TqelDODefFieldListCommon<T>::LoadFromXMLNode(const TXMLNode& ANode,
                                                  const TqelDODefViewFieldList& AFieldList) {
  ForEachChildNamed(ANode, FFieldNodeName, true, [&](const TXMLNode& AChild) {
    AddField()->LoadFromXMLNode(AChild, AFieldList);
  });
}

// The member template above is defined outside a header, so both entry types are instantiated here
// for other units to link against.
template class TqelDODefFieldListCommon<TqelDODefViewOrderByField>;
template class TqelDODefFieldListCommon<TqelDODefViewGroupByField>;

// ---- TqelDODefView ----

TqelDODefView::TqelDODefView()
    : FXMElement(std::make_unique<TqelXMLElement>()),
      FFieldList(std::make_unique<TqelDODefViewFieldList>(this)),
      FGroupByFieldList(std::make_unique<TqelDODefViewGroupByFieldList>()),
      FOrderByFieldList(std::make_unique<TqelDODefViewOrderByFieldList>()) {}

// Draws a stamp at once, while a default-constructed view, as AddView makes it, draws its first
// when a field is added.
TqelDODefView::TqelDODefView(std::string AName) : TqelDODefView() {
  FName = std::move(AName);
  FFieldModifyTag = NewFieldModifyTag();
}

TqelDODefView::~TqelDODefView() = default;

// A deleted column is still alive during this call. A column just added cannot be referenced yet,
// hence the early return.
void TqelDODefView::FieldListChanged(TqelDODefViewField* AItem, TqelDODefListAction AAction) {
  FFieldModifyTag = NewFieldModifyTag();
  if (AAction == TqelDODefListAction::Added) return;
  // A column that left the view (and may be freed now) must not stay referenced.
  for (TqelDODefViewOrderByField* entry : *FOrderByFieldList)
    if (entry->FViewField == AItem) entry->FViewField = nullptr;
  for (TqelDODefViewGroupByField* entry : *FGroupByFieldList)
    if (entry->FViewField == AItem) entry->FViewField = nullptr;
}

void TqelDODefView::LoadFromXMLNode(const TXMLNode& ANode,
                                    const TqelDODefTableFieldList& AFieldList) {
  FName = ReadText(*FXMElement, ANode, "Name");
  FDescription = ReadText(*FXMElement, ANode, "Description");
  // Children are handled in document order, so "Fields" must precede the other two: a group-by
  // entry read earlier raises, and an order-by entry stays unbound. Names are matched with case,
  // and other elements are skipped.
  for (TXMLNode child = ANode.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != TXMLNodeType::Element) continue;
    const std::string name = child.NodeName();
    if (name == "Fields")
      FFieldList->LoadFromXMLNode(child, AFieldList);
    else if (name == "GroupBy")
      FGroupByFieldList->LoadFromXMLNode(child, *FFieldList);
    else if (name == "OrderBy")
      FOrderByFieldList->LoadFromXMLNode(child, *FFieldList);
  }
}

void TqelDODefView::CreateDatasetStructure(TDataSet& ADat) const {
  // Both lists are emptied first, so a repeated call does not add the columns twice.
  ADat.Fields().Clear();
  ADat.FieldDefs().Clear();
  for (TqelDODefViewField* field : *FFieldList) field->AddFieldToDataset(ADat);
}

TqelDODefViewField* TqelDODefView::AddField(const std::string& ATblFieldAlias,
                                            const TqelDODefTableFieldList& ATblFieldList,
                                            const std::string& ACaption,
                                            TqelDODefAggFunc AAggFunc) {
  // Bound before it is appended, so a failed binding leaves no half-made column behind.
  auto field = std::make_unique<TqelDODefViewField>();
  field->InitFieldAttributes(ATblFieldAlias, AAggFunc, ATblFieldList);
  // InitFieldAttributes leaves the data type alone, so it is set here; a given caption then
  // replaces the table field's.
  field->FDataType = field->TblDataType();
  if (!ACaption.empty()) field->FCaption = ACaption;
  return FFieldList->Append(std::move(field));
}

// A name without a column is kept as plain SQL text, and adding that column later does not bind
// the entry.
TqelDODefViewOrderByField* TqelDODefView::AddOrderByField(const std::string& ATblFieldAlias,
                                                          TqelOrderByDirection ADirection) {
  auto entry = std::make_unique<TqelDODefViewOrderByField>();
  entry->InitFieldAttributes(ATblFieldAlias, *FFieldList, ADirection);
  return FOrderByFieldList->Append(std::move(entry));
}

// Raises before the append when the view lacks the column, so the list stays unchanged.
TqelDODefViewGroupByField* TqelDODefView::AddGroupByField(const std::string& ATblFieldAlias) {
  auto entry = std::make_unique<TqelDODefViewGroupByField>();
  entry->InitFieldAttributes(ATblFieldAlias, *FFieldList);
  return FGroupByFieldList->Append(std::move(entry));
}

// ---- TqelDODefViewList ----

TqelDODefView* TqelDODefViewList::GetByName(const std::string& AViewName) const {
  // As with view fields, the last match wins, so a view appended later hides an earlier one of the
  // same name.
  for (int i = Count() - 1; i >= 0; --i) {
    TqelDODefView* view = Items(i);
    if (SameText(view->Name(), AViewName)) return view;
  }
  return nullptr;
}

TqelDODefView* TqelDODefViewList::AddView() {
  return Append(std::make_unique<TqelDODefView>());
}

void TqelDODefViewList::LoadFromXMLNode(const TXMLNode& ANode,
                                        const TqelDODefTableFieldList& AFieldList) {
  // Views bind their columns while they load, so AFieldList must already be filled.
  ForEachChildNamed(ANode, "View", false, [&](const TXMLNode& AChild) {
    AddView()->LoadFromXMLNode(AChild, AFieldList);
  });
}
