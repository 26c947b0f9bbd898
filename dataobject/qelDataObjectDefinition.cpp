/*
 * Loads a business object's tables, fields and views from an XML definition and builds the text of
 * its select, insert, update and delete statements; running them is left to the caller.
 * LoadDefinitionFile fills the lists and activates the view "Main", which run-time views can
 * replace. Callers then collect filters and post parameters in two lists, and the SQL methods read
 * these together with the active view or the main table. Both lists keep their entries after a
 * statement was built, so a caller clears them before building an unrelated one. Values arrive as
 * finished SQL text, because they are joined into the statement unchanged.
 */
#include "dataobject/qelDataObjectDefinition.h"

#include "app/qelAppServiceProvider.h"
#include "dataobject/qelDODefXMLRead.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelFileUtil.h"
#include "foundation/qelVariant.h"
#include "foundation/qelXMLDocument.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"

using namespace qel_dodef;

namespace {

constexpr const char* kCRLF = "\r\n";

// Puts names into error messages only. A quote inside AText is not doubled, so the result is no
// SQL identifier or literal.
std::string Quoted(const std::string& AText) {
  return "\"" + AText + "\"";
}

}  // namespace

// The column delimiter holds a line break and two blanks, so a select shows one column per line,
// indented under the first.
TqelDataObjectDefinition::TqelDataObjectDefinition()
    : FSQLColumnDelimiter(",\r\n  "),
      FTableList(std::make_unique<TqelDODefTableList>()),
      FFieldList(std::make_unique<TqelDODefTableFieldList>()),
      FViewList(std::make_unique<TqelDODefViewList>()),
      FFilterList(std::make_unique<TqelDODefFilterList>()),
      FPostParamList(std::make_unique<TqelDODefPostParameterList>()) {
  // There may be no registered provider; the path then starts from an empty CfgPath.
  // InitDefinition gets a complete file name and does not read this path.
  const TqelAppServiceProvider* provider = AppServiceProvider();
  FDefinitionFilePath = AppendBackslash(provider ? provider->CfgPath() : std::string()) + "DOD/";
}

// The active view is only a borrowed pointer into FViewList, so it is cleared before that list
// goes. Post parameters are built on pointers to fields of FFieldList and are therefore released
// before the fields.
TqelDataObjectDefinition::~TqelDataObjectDefinition() {
  FActiveView = nullptr;
  FPostParamList.reset();
  FFilterList.reset();
  FTableList.reset();
  FFieldList.reset();
  FViewList.reset();
}

void TqelDataObjectDefinition::SetDefinitionFilePath(const std::string& AValue) {
  FDefinitionFilePath = AppendBackslash(AValue);
}

// ---- loading ----

void TqelDataObjectDefinition::InitDefinition(const std::string& ADOClassName,
                                              const std::string& ADefinitionFileName) {
  // Set before anything can fail, since the messages here and in LoadDefinitionFile name the class
  // through this member.
  FDOClassName = ADOClassName;
  // Checked ahead of the XML reader so that the error names both the data object and the file it
  // looked for.
  if (!FileExists(ADefinitionFileName))
    throw EqelDataObjectDefinition(this, "Definition für Datenobjekt " + ADOClassName +
                                             " kann nicht initialisiert werden. "
                                             "Definitionsdatei " +
                                             Quoted(ADefinitionFileName) + " existiert nicht.");
  LoadDefinitionFile(ADefinitionFileName);
}

// Reads the single settings first, then the three sections, then the views' default. When a
// section is missing, the settings read before it are already stored while the lists are still
// untouched.
void TqelDataObjectDefinition::LoadDefinitionFile(const std::string& AFileName) {
  TqelXMLDocument document;
  document.LoadFromFile(AFileName);
  TqelXMLElement element;
  element.SetCurrentNode(document.DocumentElement());
  // Absent elements must come back as empty nodes instead of raising in the reader: the settings
  // can then fall back to defaults, and the section check below can raise its own message.
  element.SetAllowMissingNodes(true);
  const TXMLNode root = element.CurrentNode();

  FMainTableAlias = ReadText(element, root, "MainTableAlias");
  FMainTablePKName = ReadText(element, root, "MainTablePKName");
  // The name of pkmCustom is the fallback text, so a file without this element gets the mode in
  // which the data object asks RetrieveNewPKValue for the key of a new row.
  FMainTableKKValueMode = StrToDOPKValueMode(
      ReadText(element, root, "MainTablePKValueMode", DOPKValueModeNames[pkmCustom]));
  FMainTablePKSequenceName = ReadText(element, root, "MainTablePKSequenceName");

  // All three sections are needed; a file that lacks one is refused, naming the file and the
  // section, before any table, field or view is loaded.
  auto section = [&](const char* AName) {
    TXMLNode node = element.GetNextChildNode(AName, root, true);
    if (!node)
      throw EqelDataObjectDefinition(this, "Definition für Datenobjekt " + FDOClassName +
                                               " kann nicht initialisiert werden. "
                                               "Definitionsdatei " +
                                               Quoted(AFileName) + " enthält kein Element " +
                                               Quoted(AName) + ".");
    return node;
  };
  const TXMLNode tables = section("Tables");
  const TXMLNode fields = section("Fields");
  const TXMLNode views = section("Views");

  // The order matters: fields are loaded against the tables and views against the fields, so each
  // list has to be filled before the next one is read.
  FTableList->LoadFromXMLNode(tables);
  FFieldList->LoadFromXMLNode(fields, *FTableList);
  FViewList->LoadFromXMLNode(views, *FFieldList);
  // Raises when the file defines no view of this name, so a definition that loaded without error
  // has an active view.
  SelectActiveView("Main");
  FSQLText = ReadText(element, root, "SQL");
}

// An empty alias raises, but an unknown one gives null, so callers have to test the result, as
// PKFilterAdd and AddPostParam do.
TqelDODefTableField* TqelDataObjectDefinition::FieldByAlias(const std::string& AFieldAlias) const {
  if (AFieldAlias.empty())
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) +
                                   ": auf Feld kann nicht mit leerem Feldnamen zugegriffen "
                                   "werden");
  return FFieldList->GetByFieldAlias(AFieldAlias);
}

// ---- active view and run-time views ----

void TqelDataObjectDefinition::SelectActiveView(const std::string& AViewName) {
  // Looked up into a local first: an unknown name raises and leaves the previously active view in
  // place.
  TqelDODefView* view = FViewList->GetByName(AViewName);
  if (!view)
    throw EqelDataObjectDefinition(
        this, "ActiveView kann nicht gesetzt werden, die View mit Namen " + Quoted(AViewName) +
                  " existiert im Datenobjekt " + Quoted(FDOClassName) + " nicht");
  FActiveView = view;
}

// The view list owns the new view; the result is its index, the last one. The view starts without
// fields, and SQLSelect raises for it until one is added. Without AActivate, the AddView...
// methods for fields, order and grouping keep working on the view that was active before.
int TqelDataObjectDefinition::AddView(const std::string& AName, bool AActivate) {
  TqelDODefView* view = FViewList->Append(std::make_unique<TqelDODefView>(AName));
  if (AActivate) FActiveView = view;
  return FViewList->Count() - 1;
}

// The common guard of the methods that need an active view; AOperation only names the caller in
// the message. The reference stays owned by FViewList.
TqelDODefView& TqelDataObjectDefinition::CheckedActiveView(const char* AOperation) const {
  if (!FActiveView)
    throw EqelDataObjectDefinition("TqelDataObjectDefinition." + std::string(AOperation) +
                                   "(): im Datenobjekt " + Quoted(FDOClassName) +
                                   " ist keine View aktiv");
  return *FActiveView;
}

void TqelDataObjectDefinition::AddViewField(const std::string& AFieldName,
                                            const std::string& ACaption,
                                            TqelDODefAggFunc AAggFunc) {
  CheckedActiveView("AddViewField").AddField(AFieldName, *FFieldList, ACaption, AAggFunc);
}

// Unlike AddViewGroupByField, this does not add a missing field to the view first.
void TqelDataObjectDefinition::AddViewOrderByField(const std::string& AFieldName,
                                                   TqelOrderByDirection ADirection) {
  CheckedActiveView("AddViewOrderByField").AddOrderByField(AFieldName, ADirection);
}

void TqelDataObjectDefinition::AddViewGroupByField(const std::string& AFieldName) {
  TqelDODefView& view = CheckedActiveView("AddViewGroupByField");
  // A grouped field that the view lacks is added as a plain column, without caption or aggregate.
  // One already there is left as it is, including its aggregate function.
  if (!view.FieldByName(AFieldName)) AddViewField(AFieldName, std::string(), doafNone);
  view.AddGroupByField(AFieldName);
}

// ---- filters ----

void TqelDataObjectDefinition::FilterClear() {
  FFilterList->Clear();
}

void TqelDataObjectDefinition::FilterAdd(const std::string& AFilter) {
  FFilterList->Add(AFilter);
}

std::string TqelDataObjectDefinition::FilterBuild(const std::string& AFieldName,
                                                  const Variant& AFilterValue) const {
  return FilterBuild(AFieldName, AFilterValue, "=");
}

// Joins column, operator and value and returns the text without adding it to the filter list; that
// takes a FilterAdd. With the qualified column t.ID, the operator ">=" and the value text 5 the
// result is "t.ID >= 5". The operator is not checked.
std::string TqelDataObjectDefinition::FilterBuild(const std::string& AFieldName,
                                                  const Variant& AFilterValue,
                                                  const std::string& AOpeator) const {
  const TqelDODefTableField* field = FFieldList->GetByFieldAlias(AFieldName);
  if (!field)
    throw EqelDataObjectDefinition("TqelDataObjectDefinition.FilterBuild(): Feld " +
                                   Quoted(AFieldName) + " wurde in " + Quoted(FDOClassName) +
                                   " nicht gefunden");
  // In SQL a comparison with null is never true, so a value that is not assigned replaces operator
  // and value by "is null", whatever operator was passed.
  if (!VarIsAssigned(AFilterValue)) return field->QualifiedTblFieldName() + " is null";
  // The value must already be an SQL literal; anything else would be pasted in a form the
  // database may not read (a locale's decimal comma, say), so it is refused.
  if (!AFilterValue.IsString())
    throw EqelDataObjectDefinition("TqelDataObjectDefinition.FilterBuild(): der Wert für Feld " +
                                   Quoted(AFieldName) + " in " + Quoted(FDOClassName) +
                                   " ist kein SQL-Text");
  return field->QualifiedTblFieldName() + " " + AOpeator + " " + AFilterValue.AsString();
}

// Adds the key condition to the filters already there; it does not clear them. APKValue must be
// finished SQL text. AOmitTblAlias is for update and delete, whose statements give the main table
// no alias, so a qualified column would not resolve there. With the key column ID and the value 42
// it adds "ID = 42".
void TqelDataObjectDefinition::PKFilterAdd(const std::string& APKValue, bool AOmitTblAlias) {
  const TqelDODefTableField* key = FieldByAlias(FMainTablePKName);
  if (!key)
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) +
                                   ": Schlüsselfilter kann nicht erstellt werden, für den "
                                   "Schlüssel " +
                                   Quoted(FMainTablePKName) + " ist kein Tabellenfeld vorhanden");
  FilterAdd((AOmitTblAlias ? key->Name() : key->QualifiedTblFieldName()) + " = " + APKValue);
}

// ---- post parameters ----

void TqelDataObjectDefinition::AddPostParam(const std::string& AFieldName, const Variant& AValue) {
  if (AFieldName.empty())
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) +
                                   ": Parameter kann nicht mit leerem Feldnamen angelegt werden");
  TqelDODefTableField* field = FieldByAlias(AFieldName);
  if (!field)
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) + ": Parameter für Feld " +
                                   Quoted(AFieldName) +
                                   " kann nicht angelegt werden, das Tabellenfeld ist nicht "
                                   "bekannt");
  // SQLInsert and SQLUpdate write to the main table alone, so a column of a joined table would not
  // exist there. Letter case of the alias does not matter.
  if (!SameText(field->TblAlias(), FMainTableAlias))
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) + ": Parameter für Feld " +
                                   Quoted(AFieldName) + " aus Tabelle " +
                                   Quoted(field->TblAlias()) +
                                   " kann nicht angelegt werden, das Tabellenfeld muss aus der "
                                   "Haupttabelle \"" +
                                   FMainTableAlias + " kommen");
  // As with filters: only ready SQL literals are pasted into statements.
  if (!AValue.IsString())
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) + ": Parameter für Feld " +
                                   Quoted(AFieldName) +
                                   " kann nicht angelegt werden, der Wert ist kein SQL-Text");
  // The list owns the parameter, which refers to the field in FFieldList; the field must outlive
  // it.
  FPostParamList->Add(std::make_unique<TqelDODefPostParameter>(field, AValue));
}

// Needed between two rows: parameters left over from the previous one would be written again with
// the next insert or update.
void TqelDataObjectDefinition::ClearPostParams() {
  FPostParamList->Clear();
}

// ---- statements ----

std::string TqelDataObjectDefinition::MainTableName() const {
  // The alias is resolved at each call and is not checked while loading, so a wrong MainTableAlias
  // first shows when a row is written or deleted.
  const TqelDODefTable* table = FTableList->GetByAlias(FMainTableAlias);
  if (!table)
    throw EqelDataObjectDefinition("MainTable in Datenobjekt " + FDOClassName + " mit Alias " +
                                   FMainTableAlias + " wurde nicht gefunden");
  return table->Name();
}

// Each condition gets its own parentheses because "and" binds tighter than "or": from "a = 1 or b
// = 2" and "c = 3" comes "(a = 1 or b = 2) and (c = 3)", with a line break before "and". Without
// them "b = 2 and c = 3" would be taken together. An empty list gives an empty text, so callers
// test the count before they write "where".
std::string TqelDataObjectDefinition::CombinedFilterText() const {
  std::string result;
  bool first = true;
  for (const TqelDODefFilter* filter : *FFilterList) {
    if (!first) result += "\r\n  and ";
    result += "(" + filter->Filter() + ")";
    first = false;
  }
  return result;
}

std::string TqelDataObjectDefinition::SQLSelect() const {
  return SQLSelectText(true);
}

std::string TqelDataObjectDefinition::SQLSelectWithoutOrder() const {
  return SQLSelectText(false);
}

// Puts the clauses together in the order SQL demands. The active view supplies columns, grouping
// and order, while the table list supplies the joins, so tables are joined even when the view
// shows none of their columns.
std::string TqelDataObjectDefinition::SQLSelectText(bool AOrdered) const {
  const TqelDODefView& view = CheckedActiveView("SQLSelect");
  if (view.FieldCount() == 0)
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) +
                                   ": Select Statement kann nicht erstellt werden, die View " +
                                   Quoted(view.Name()) + " hat keine Felder");
  if (FTableList->Count() == 0)
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) +
                                   ": Select Statement kann nicht erstellt werden, es ist keine "
                                   "Tabelle definiert");

  std::string sql = "select ";
  for (int i = 0; i < view.FieldCount(); ++i) {
    if (i > 0) sql += FSQLColumnDelimiter;
    sql += view.Fields(i)->SQLColumnText();
  }

  // The first table of the list opens the from clause, and its own join type and condition are not
  // used. The others follow in list order, so a join condition can refer only to its own table and
  // those listed before it.
  const TqelDODefTable* first = FTableList->Items(0);
  sql += kCRLF;
  sql += "from " + first->Name() + " " + first->Alias();
  for (int i = 1; i < FTableList->Count(); ++i) {
    const TqelDODefTable* table = FTableList->Items(i);
    sql += kCRLF;
    sql += "  " + table->JoinType() + " " + table->Name() + " " + table->Alias() + " on " +
           table->JoinCondition();
  }

  // Filters stand before the grouping and thus choose the rows that are aggregated; a condition on
  // an aggregate's result cannot be given as a filter.
  if (FFilterList->Count() > 0) {
    sql += kCRLF;
    sql += "where " + CombinedFilterText();
  }

  if (view.GroupByFieldCount() > 0) {
    sql += kCRLF;
    sql += "group by ";
    for (int i = 0; i < view.GroupByFieldCount(); ++i) {
      if (i > 0) sql += ", ";
      sql += view.GroupByFields(i)->SQLText();
    }
  }

  // Left out for SQLSelectWithoutOrder, which otherwise returns the same statement.
  if (AOrdered && view.OrderByFieldCount() > 0) {
    sql += kCRLF;
    sql += "order by ";
    for (int i = 0; i < view.OrderByFieldCount(); ++i) {
      if (i > 0) sql += ", ";
      sql += view.OrderByFields(i)->SQLText();
    }
  }
  return sql;
}

// Columns and values grow in the same loop, so the n-th value belongs to the n-th column: ID with
// 42 and NAME with 'A' give "(ID, NAME)" and "values (42, 'A')". Filters play no part here.
std::string TqelDataObjectDefinition::SQLInsert() const {
  if (FPostParamList->Count() == 0)
    throw EqelDataObjectDefinition("DataObject " + Quoted(FDOClassName) +
                                   ": Insert Statement kann nicht erstellt werden, die "
                                   "Paarameterliste ist leer");
  std::string columns;
  std::string values;
  bool first = true;
  for (const TqelDODefPostParameter* param : *FPostParamList) {
    if (!first) {
      columns += ", ";
      values += ", ";
    }
    columns += param->TblFieldName();
    values += param->Value().AsString();
    first = false;
  }
  return "insert into " + MainTableName() + " (" + columns + ")" + kCRLF + "values (" + values +
         ")";
}

std::string TqelDataObjectDefinition::SQLUpdate() const {
  if (FPostParamList->Count() == 0)
    throw EqelDataObjectDefinition(this, "DataObject " + Quoted(FDOClassName) +
                                             ": Update Statement kann nicht erstellt werden, die "
                                             "Paarameterliste ist leer");
  // Without a condition the statement would change all rows of the table, so an empty filter list
  // is refused. The same holds for SQLDelete.
  if (FFilterList->Count() == 0)
    throw EqelDataObjectDefinition(this, "DataObject " + Quoted(FDOClassName) +
                                             ": Update Statement kann nicht erstellt werden, es "
                                             "ist kein Filter definitier");
  std::string assignments;
  bool first = true;
  for (const TqelDODefPostParameter* param : *FPostParamList) {
    if (!first) assignments += ",";
    assignments += kCRLF;
    assignments += "  " + param->TblFieldName() + " = " + param->Value().AsString();
    first = false;
  }
  // The table is named without an alias, so the filters must hold unqualified columns, as
  // PKFilterAdd builds them with AOmitTblAlias.
  return "update " + MainTableName() + " set" + assignments + kCRLF + "where " +
         CombinedFilterText();
}

// Takes rows from the main table only; the joined tables are not mentioned, so a filter cannot
// refer to their columns.
std::string TqelDataObjectDefinition::SQLDelete() const {
  if (FFilterList->Count() == 0)
    throw EqelDataObjectDefinition(this, "DataObject " + Quoted(FDOClassName) +
                                             ": Delete Statement kann nicht erstellt werden, es "
                                             "ist kein Filter definiert");
  return "delete from " + MainTableName() + " where " + CombinedFilterText();
}
