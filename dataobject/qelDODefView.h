#pragma once
/// \file
/// Views of a data-object definition: their columns (view fields), group-by and order-by entries.

#include <cstdint>
#include <memory>
#include <string>

#include "dataobject/qelDODefList.h"
#include "dataobject/qelDODefTable.h"
#include "dataobject/qelDataObjectTypes.h"

class TqelXMLElement;
class TXMLNode;
class TDataSet;
class TField;
class TqelDODefView;

/// One column of a view, showing a table field (optionally aggregated).
class TqelDODefViewField {
 public:
  /// @{
  /// An unbound column: no table field, no aggregate, visible in lists.
  TqelDODefViewField();
  ~TqelDODefViewField();
  /// @}

  /// The table field the column shows (borrowed); nullptr for a count column over no table field
  /// and for a column not bound yet.
  TqelDODefTableField* TblField() const { return FTblField; }
  /// The alias of the table field the column shows; for a count column without table field, the
  /// name as written.
  const std::string& TblFieldAlias() const { return FTblFieldAlias; }
  /// @{
  /// Name in query results and datasets: TblFieldAlias plus the aggregate's suffix.
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(std::string AValue) { FFieldName = std::move(AValue); }
  /// @}
  /// @{
  /// The column's caption; the table field's when none was given.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string AValue) { FCaption = std::move(AValue); }
  /// @}
  /// The column's own type: dodtInteger for a count, otherwise as loaded.
  TqelDODefDataType DataType() const { return FAggFunc == doafCount ? dodtInteger : FDataType; }
  /// The aggregate over the column; doafNone for a plain column.
  TqelDODefAggFunc AggFunc() const { return FAggFunc; }
  /// @{
  /// Whether list forms show the column.
  bool VisibleInList() const { return FVisibleInList; }
  void SetVisibleInList(bool AValue) { FVisibleInList = AValue; }
  /// @}

  /// @{
  /// Taken from the table field; a column without table field reports an empty table alias, the
  /// integer type, width 0 and no display option.
  std::string TblAlias() const;
  TqelDODefDataType TblDataType() const;
  int32_t Width() const;
  std::string DisplayOption() const;
  /// @}

  /// Class of the dataset column made for this view field: TIntegerField for a count, otherwise
  /// the table field's DBFieldClass. Raises EqelDataObjectDefinition for a column that is no
  /// count and has no table field, and what DBFieldClass raises.
  const TFieldClass* TblFieldClass() const;
  /// Class of the column's own type; raises EqelDataObjectDefinition for a data type outside the
  /// enumeration.
  const TFieldClass* FieldClass() const;

  /// The column's SQL expression (aggregate applied); raises EqelDataObjectDefinition when it
  /// would be empty.
  std::string SQLExpressionText() const;
  /// SQLExpressionText, " as " and FieldName.
  std::string SQLColumnText() const;

  /// Binds the column to the table field ATblFieldAlias of AFieldList with the aggregate; raises
  /// EqelDataObjectDefinition for an empty alias and for an alias without table field unless the
  /// aggregate is a count.
  void InitFieldAttributes(const std::string& ATblFieldAlias, TqelDODefAggFunc AAggFunc,
                           const TqelDODefTableFieldList& AFieldList);
  /// Reads a "Field" element of a view's "Fields"; raises EqelDataObjectDefinition (binding,
  /// unknown aggregate word) and the XML layer's conversion errors.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefTableFieldList& AFieldList);
  /// Creates this column in the closed dataset ADataset (owned by the dataset) and returns it;
  /// raises what TblFieldClass raises and EDatabaseError for an open dataset.
  TField* AddFieldToDataset(TDataSet& ADataset) const;

 private:
  friend class TqelDODefView;
  /// "count", "sum", "avg", "min", "max" in any letter case, the empty text for none; raises
  /// EqelDataObjectDefinition for any other word.
  static TqelDODefAggFunc StrToAggFunc(const std::string& AText);

  TqelDODefTableField* FTblField = nullptr;
  std::unique_ptr<TqelXMLElement> FXMElement;
  std::string FTblFieldAlias;
  std::string FFieldName;
  std::string FCaption;
  TqelDODefDataType FDataType = dodtString;
  TqelDODefAggFunc FAggFunc = doafNone;
  bool FVisibleInList = true;
};

/// The columns of one view; every addition and removal renews the view's change stamp.
class TqelDODefViewFieldList : public TqelDODefObjectList<TqelDODefViewField> {
 public:
  /// AOwnerView (borrowed, may be null) is told about every change of the list.
  explicit TqelDODefViewFieldList(TqelDODefView* AOwnerView = nullptr) : FOwnerView(AOwnerView) {}
  /// Creates an unbound view field, appends it and returns it.
  TqelDODefViewField* AddField();
  /// The last view field whose FieldName equals AFieldName without regard to case, or nullptr.
  TqelDODefViewField* GetByFieldName(const std::string& AFieldName) const;
  /// Appends one view field per child "Field" of ANode, bound against AFieldList.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefTableFieldList& AFieldList);

 protected:
  void Notify(TqelDODefViewField* AItem, TqelDODefListAction AAction) override;

 private:
  TqelDODefView* FOwnerView;
};

/// Base of group-by and order-by entries.
class TqelDODefFieldCommon {
 public:
  TqelDODefFieldCommon();
  virtual ~TqelDODefFieldCommon();
  /// Reads the entry's element, resolved against the view's columns loaded so far.
  virtual void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefViewFieldList& AFieldList) = 0;

 protected:
  /// Reads the entry's XML element.
  std::unique_ptr<TqelXMLElement> FXMElement;
};

/// One order-by entry: a view column, or any SQL text, and a direction.
class TqelDODefViewOrderByField : public TqelDODefFieldCommon {
 public:
  /// The name the entry orders by, normally a view field's FieldName.
  const std::string& TblFieldAlias() const { return FTblFieldAlias; }
  /// Ascending or descending.
  TqelOrderByDirection Direction() const { return FDirection; }
  /// The column ordered by (borrowed), or nullptr when the name is no column of the view.
  TqelDODefViewField* ViewField() const { return FViewField; }
  /// The column's expression (or the name as written when there is no column) and " asc" or
  /// " desc"; raises what SQLExpressionText raises.
  std::string SQLText() const;

  /// Reads "TblFieldAlias" and "Direction" (default ASC); raises EqelDataObjectDefinition for a
  /// blank direction and EqelDataObject for a word other than ASC or DESC.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefViewFieldList& AFieldList) override;
  /// Sets name and direction and binds the column of that name in AFieldList if there is one;
  /// never fails.
  void InitFieldAttributes(const std::string& ATblFieldAlias,
                           const TqelDODefViewFieldList& AFieldList,
                           TqelOrderByDirection ADirection);

 private:
  friend class TqelDODefView;  ///< unbinds the entry when its column leaves the view
  std::string FTblFieldAlias;
  TqelOrderByDirection FDirection = obdAscending;
  TqelDODefViewField* FViewField = nullptr;
};

/// One group-by entry: a column of its view.
class TqelDODefViewGroupByField : public TqelDODefFieldCommon {
 public:
  /// The name of the column grouped by (a view field's FieldName).
  const std::string& TblFieldAlias() const { return FTblFieldAlias; }
  /// The column grouped by (borrowed); nullptr only after that column left the view.
  TqelDODefViewField* ViewField() const { return FViewField; }
  /// The column's expression; raises EqelDataObjectDefinition for an entry without column and
  /// what SQLExpressionText raises.
  std::string SQLText() const;

  /// Reads "TblFieldAlias"; raises what InitFieldAttributes raises.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefViewFieldList& AFieldList) override;
  /// Sets the name and binds the column of that name in AFieldList; raises
  /// EqelDataObjectDefinition when the view has no such column.
  void InitFieldAttributes(const std::string& ATblFieldAlias,
                           const TqelDODefViewFieldList& AFieldList);

 private:
  friend class TqelDODefView;  ///< unbinds the entry when its column leaves the view
  std::string FTblFieldAlias;
  TqelDODefViewField* FViewField = nullptr;
};

/// A list of group-by or order-by entries.
template <class T>
class TqelDODefFieldListCommon : public TqelDODefObjectList<T> {
 public:
  /// Creates an entry, appends it and returns it.
  T* AddField() { return this->Append(std::make_unique<T>()); }
  /// Appends one entry per child of ANode named "Field" in any letter case, each resolved against
  /// the view's columns AFieldList; raises what the entry's loader raises.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefViewFieldList& AFieldList);

 protected:
  /// The name of the child elements the loader reads.
  std::string FFieldNodeName = "Field";
};

// Instantiated once in the view unit, which holds the XML-reading loader.
extern template class TqelDODefFieldListCommon<TqelDODefViewOrderByField>;
extern template class TqelDODefFieldListCommon<TqelDODefViewGroupByField>;
/// The order-by entries of a view.
using TqelDODefViewOrderByFieldList = TqelDODefFieldListCommon<TqelDODefViewOrderByField>;
/// The group-by entries of a view.
using TqelDODefViewGroupByFieldList = TqelDODefFieldListCommon<TqelDODefViewGroupByField>;

/// One view: the columns, grouping and ordering of one select statement.
class TqelDODefView {
 public:
  /// A view without name; its change stamp stays 0 until its first column arrives.
  TqelDODefView();
  /// @{
  /// A view named AName with a new change stamp.
  explicit TqelDODefView(std::string AName);
  ~TqelDODefView();
  TqelDODefView(const TqelDODefView&) = delete;
  TqelDODefView& operator=(const TqelDODefView&) = delete;
  /// @}

  /// @{
  /// The view's name, by which a data object activates it ("Main" is the default view).
  const std::string& Name() const { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  /// @}
  /// @{
  /// A description for people.
  const std::string& Description() const { return FDescription; }
  void SetDescription(std::string AValue) { FDescription = std::move(AValue); }
  /// @}
  /// Change stamp of the column list: renewed on every addition and removal of a column and
  /// different from every stamp given out before in this process.
  int32_t FieldModifyTag() const { return FFieldModifyTag; }

  /// The number of columns.
  int FieldCount() const { return FFieldList->Count(); }
  /// The number of order-by entries.
  int OrderByFieldCount() const { return FOrderByFieldList->Count(); }
  /// The number of group-by entries.
  int GroupByFieldCount() const { return FGroupByFieldList->Count(); }
  /// Items by position (from 0); raise EListError outside the list.
  TqelDODefViewField* Fields(int AIndex) const { return FFieldList->Items(AIndex); }
  /// The order-by entry at AIndex; raises EListError outside the list.
  TqelDODefViewOrderByField* OrderByFields(int AIndex) const {
    return FOrderByFieldList->Items(AIndex);
  }
  /// The group-by entry at AIndex; raises EListError outside the list.
  TqelDODefViewGroupByField* GroupByFields(int AIndex) const {
    return FGroupByFieldList->Items(AIndex);
  }
  /// The last column whose FieldName equals AFieldName without regard to case, or nullptr.
  TqelDODefViewField* FieldByName(const std::string& AFieldName) const {
    return FFieldList->GetByFieldName(AFieldName);
  }
  /// The columns, in select-list order.
  TqelDODefViewFieldList& FieldList() const { return *FFieldList; }
  /// The group-by entries, in order.
  TqelDODefViewGroupByFieldList& GroupByFieldList() const { return *FGroupByFieldList; }
  /// The order-by entries, in order.
  TqelDODefViewOrderByFieldList& OrderByFieldList() const { return *FOrderByFieldList; }

  /// Reads a "View" element: name, description and its "Fields", "GroupBy" and "OrderBy"
  /// children in document order; raises what the item loaders raise.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefTableFieldList& AFieldList);
  /// Gives the closed dataset ADat one column per view field, in view order, after removing its
  /// columns and column definitions. Raises EDatabaseError for an open dataset and what
  /// AddFieldToDataset raises.
  void CreateDatasetStructure(TDataSet& ADat) const;

  /// Appends a column bound to the table field ATblFieldAlias of ATblFieldList; a non-empty
  /// ACaption replaces the table field's caption. Raises what InitFieldAttributes raises; the
  /// view is then unchanged.
  TqelDODefViewField* AddField(const std::string& ATblFieldAlias,
                               const TqelDODefTableFieldList& ATblFieldList,
                               const std::string& ACaption, TqelDODefAggFunc AAggFunc);
  /// Appends an order-by entry, bound to the column ATblFieldAlias if the view has one.
  TqelDODefViewOrderByField* AddOrderByField(const std::string& ATblFieldAlias,
                                             TqelOrderByDirection ADirection);
  /// Appends a group-by entry bound to the column ATblFieldAlias; raises
  /// EqelDataObjectDefinition when the view has no such column (the view is then unchanged).
  TqelDODefViewGroupByField* AddGroupByField(const std::string& ATblFieldAlias);

 private:
  friend class TqelDODefViewFieldList;
  /// Called by the column list on every addition, removal and extraction: renews the stamp and
  /// unbinds the entries that pointed at a column that left.
  void FieldListChanged(TqelDODefViewField* AItem, TqelDODefListAction AAction);

  std::unique_ptr<TqelXMLElement> FXMElement;
  std::unique_ptr<TqelDODefViewFieldList> FFieldList;
  std::unique_ptr<TqelDODefViewGroupByFieldList> FGroupByFieldList;
  std::unique_ptr<TqelDODefViewOrderByFieldList> FOrderByFieldList;
  std::string FName;
  std::string FDescription;
  int32_t FFieldModifyTag = 0;
};

/// The views of a definition.
class TqelDODefViewList : public TqelDODefObjectList<TqelDODefView> {
 public:
  /// The last view whose Name equals AViewName without regard to case, or nullptr.
  TqelDODefView* GetByName(const std::string& AViewName) const;
  /// Creates a view without name, appends it and returns it.
  TqelDODefView* AddView();
  /// Appends one view per child "View" of ANode, bound against the table fields AFieldList.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefTableFieldList& AFieldList);
};

/// A change stamp from 1 to 2147483646 that differs from every stamp given out before in this
/// process (until 2147483646 stamps have been given out): the clock at first use plus a
/// process-wide counter.
int32_t NewFieldModifyTag();
