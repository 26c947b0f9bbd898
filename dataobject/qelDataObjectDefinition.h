#pragma once
/// \file
/// The in-memory model of a data-object definition file, its loader, and the SQL it produces:
/// the select statement of the active view with the current filters, and the insert, update and
/// delete statements of the main table from the post parameters and the filters.

#include <memory>
#include <string>

#include "dataobject/qelDODefParam.h"
#include "dataobject/qelDODefTable.h"
#include "dataobject/qelDODefView.h"
#include "dataobject/qelDataObjectTypes.h"
#include "platform/rtl/Variant.h"

/// A data-object definition read from its XML file: tables, table fields, views with grouping and
/// ordering, the main table's key and its mode; builds the select, insert, update and delete
/// statements from it with the filters and post parameters. Faults of the file raise
/// EqelDataObjectDefinition.
class TqelDataObjectDefinition {
 public:
  /// @{
  /// Empty lists, key mode pkmCustom, no active view; DefinitionFilePath is the configuration
  /// folder of the registered application service provider followed by "DOD/" ("DOD/" alone
  /// while no provider is registered).
  TqelDataObjectDefinition();
  ~TqelDataObjectDefinition();
  TqelDataObjectDefinition(const TqelDataObjectDefinition&) = delete;
  TqelDataObjectDefinition& operator=(const TqelDataObjectDefinition&) = delete;
  /// @}

  /// Loads the definition file ADefinitionFileName (relative names against the current folder)
  /// for the data object ADOClassName and activates the view "Main". Raises
  /// EqelDataObjectDefinition for a missing file, a missing "Tables", "Fields" or "Views"
  /// element and the definition faults; EqelDataObject for an unknown sort direction; the XML
  /// layer's and the platform's errors for malformed files and unconvertible attributes.
  void InitDefinition(const std::string& ADOClassName, const std::string& ADefinitionFileName);

  /// @{
  /// Separator between the columns of a select list; ",\r\n  " initially.
  const std::string& SQLColumnDelimiter() const { return FSQLColumnDelimiter; }
  void SetSQLColumnDelimiter(std::string AValue) { FSQLColumnDelimiter = std::move(AValue); }
  /// @}
  /// The data object's class name the definition was loaded for.
  const std::string& DOClassName() const { return FDOClassName; }
  /// The alias of the main table, the one statements write.
  const std::string& MainTableAlias() const { return FMainTableAlias; }
  /// Alias of the table field that holds the main table's key.
  const std::string& MainTablePKName() const { return FMainTablePKName; }
  /// How the key of a new row is filled.
  TqelDOPKValueMode MainTableKKValueMode() const { return FMainTableKKValueMode; }
  /// The sequence that gives new keys, for the key modes that use one; empty otherwise.
  const std::string& MainTablePKSequenceName() const { return FMainTablePKSequenceName; }
  /// The definition folder, with a trailing "/"; offered to code that builds file names.
  const std::string& DefinitionFilePath() const { return FDefinitionFilePath; }
  /// Stores AValue with a trailing "/" added (an empty value stays empty).
  void SetDefinitionFilePath(const std::string& AValue);
  /// The view the select statement uses; nullptr before loading.
  TqelDODefView* ActiveView() const { return FActiveView; }

  /// The number of tables.
  int TableCount() const { return FTableList->Count(); }
  /// The number of table fields.
  int FieldCount() const { return FFieldList->Count(); }
  /// The number of views.
  int ViewCount() const { return FViewList->Count(); }
  /// The number of post parameters.
  int PostParamCount() const { return FPostParamList->Count(); }
  /// The table at AIndex (from 0); raises EListError outside the list.
  TqelDODefTable* Tables(int AIndex) const { return FTableList->Items(AIndex); }
  /// The first table field whose alias equals AFieldAlias without regard to case, or nullptr;
  /// raises EqelDataObjectDefinition for an empty alias.
  TqelDODefTableField* FieldByAlias(const std::string& AFieldAlias) const;

  /// @{
  /// The lists, read only: tables, table fields and views are referenced from elsewhere and are
  /// never removed; views are added through AddView.
  const TqelDODefTableList& TableList() const { return *FTableList; }
  const TqelDODefTableFieldList& FieldList() const { return *FFieldList; }
  const TqelDODefViewList& ViewList() const { return *FViewList; }
  const TqelDODefFilterList& FilterList() const { return *FFilterList; }
  const TqelDODefPostParameterList& PostParamList() const { return *FPostParamList; }
  /// @}

  // ---- active view and run-time views ----

  /// Activates the last view named AViewName (letter case ignored); raises
  /// EqelDataObjectDefinition when there is none (the active view stays).
  void SelectActiveView(const std::string& AViewName);
  /// Appends a new view named AName and returns its position; AActivate makes it active.
  int AddView(const std::string& AName, bool AActivate);
  /// Appends to the active view a column over the table field AFieldName; a non-empty ACaption
  /// replaces the table field's caption. Raises EqelDataObjectDefinition as the loader's binding
  /// does, and when there is no active view; the view is then unchanged.
  void AddViewField(const std::string& AFieldName, const std::string& ACaption,
                    TqelDODefAggFunc AAggFunc);
  /// Appends to the active view an order-by entry on the column AFieldName (or the text as
  /// written when there is no such column). Raises EqelDataObjectDefinition without active view.
  void AddViewOrderByField(const std::string& AFieldName, TqelOrderByDirection ADirection);
  /// Appends to the active view a group-by entry on the column AFieldName, adding a plain column
  /// over the table field of that alias first when the view lacks it. Raises what AddViewField
  /// raises.
  void AddViewGroupByField(const std::string& AFieldName);

  // ---- filters ----

  /// Removes all filters.
  void FilterClear();
  /// Appends AFilter unchanged as one condition (it is parenthesised in the statements).
  void FilterAdd(const std::string& AFilter);
  /// FilterBuild with the operator "=".
  std::string FilterBuild(const std::string& AFieldName, const Variant& AFilterValue) const;
  /// The condition "<qualified column> <AOpeator> <value>" on the table field AFieldName, or
  /// "<qualified column> is null" for an empty or null value; adds nothing. AFilterValue is the
  /// value's SQL literal. Raises EqelDataObjectDefinition for an unknown field and for a value
  /// that is no text.
  std::string FilterBuild(const std::string& AFieldName, const Variant& AFilterValue,
                          const std::string& AOpeator) const;
  /// Appends the condition "<key column> = APKValue" on the main table's key (the column
  /// without table alias when AOmitTblAlias). Raises EqelDataObjectDefinition when
  /// MainTablePKName is empty or names no table field.
  void PKFilterAdd(const std::string& APKValue, bool AOmitTblAlias);

  // ---- post parameters ----

  /// Appends a post parameter for the main-table field AFieldName with the SQL text AValue.
  /// Raises EqelDataObjectDefinition for an empty or unknown field name, a field of another
  /// table and a value that is no text; nothing is added then.
  void AddPostParam(const std::string& AFieldName, const Variant& AValue);
  /// Removes all post parameters.
  void ClearPostParams();

  // ---- statements (lines separated by CR LF, no trailing line break) ----

  /// The name of the main table; raises EqelDataObjectDefinition when no table has the alias
  /// MainTableAlias.
  std::string MainTableName() const;
  /// The select statement of the active view with the current filters. Raises
  /// EqelDataObjectDefinition without active view, without columns or without tables, and
  /// what the column texts raise.
  std::string SQLSelect() const;
  /// SQLSelect without the view's order by: the fetch of one row by its key needs no order,
  /// and the engine would otherwise plan the statement along the order's index.
  std::string SQLSelectWithoutOrder() const;
  /// The insert statement from the post parameters; raises EqelDataObjectDefinition without
  /// post parameters and what MainTableName raises.
  std::string SQLInsert() const;
  /// The update statement from the post parameters, restricted by the filters; raises
  /// EqelDataObjectDefinition without post parameters, without filters and what MainTableName
  /// raises.
  std::string SQLUpdate() const;
  /// The delete statement restricted by the filters; raises EqelDataObjectDefinition without
  /// filters (it would otherwise delete every row) and what MainTableName raises.
  std::string SQLDelete() const;

 private:
  void LoadDefinitionFile(const std::string& AFileName);
  TqelDODefView& CheckedActiveView(const char* AOperation) const;
  /// The filters, each in parentheses, joined by CR LF and "  and ".
  std::string CombinedFilterText() const;
  /// SQLSelect, with the view's order by when AOrdered.
  std::string SQLSelectText(bool AOrdered) const;

  std::string FSQLText;
  std::string FSQLColumnDelimiter;
  std::string FDOClassName;
  std::string FMainTableAlias;
  std::string FMainTablePKName;
  TqelDOPKValueMode FMainTableKKValueMode = pkmCustom;
  std::string FMainTablePKSequenceName;
  std::string FDefinitionFilePath;
  TqelDODefView* FActiveView = nullptr;
  std::unique_ptr<TqelDODefTableList> FTableList;
  std::unique_ptr<TqelDODefTableFieldList> FFieldList;
  std::unique_ptr<TqelDODefViewList> FViewList;
  std::unique_ptr<TqelDODefFilterList> FFilterList;
  std::unique_ptr<TqelDODefPostParameterList> FPostParamList;
};
