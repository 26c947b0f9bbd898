#pragma once
/// \file
/// Tables and table fields of a data-object definition.

#include <memory>
#include <string>
#include <unordered_map>

#include "dataobject/qelDODefList.h"
#include "dataobject/qelDataObjectTypes.h"
#include "platform/rtl/Variant.h"

class TqelXMLElement;
class TXMLNode;
class TqelDODefTableFieldList;

/// One table of the from clause.
class TqelDODefTable {
 public:
  TqelDODefTable();
  ~TqelDODefTable();

  /// @{
  /// The table's name in the database.
  const std::string& Name() const { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  /// @}
  /// @{
  /// The alias the statements use for the table.
  const std::string& Alias() const { return FAlias; }
  void SetAlias(std::string AValue) { FAlias = std::move(AValue); }
  /// @}
  /// @{
  /// The prefix of the table's field aliases ("<prefix>_<column>").
  const std::string& FieldPrefix() const { return FFieldPrefix; }
  void SetFieldPrefix(std::string AValue) { FFieldPrefix = std::move(AValue); }
  /// @}
  /// @{
  /// The join words before the table ("left join", "inner join"); unused for the first table of the
  /// from clause.
  const std::string& JoinType() const { return FJoinType; }
  void SetJoinType(std::string AValue) { FJoinType = std::move(AValue); }
  /// @}
  /// @{
  /// The SQL condition after "on"; unused for the first table.
  const std::string& JoinCondition() const { return FJoinCondition; }
  void SetJoinCondition(std::string AValue) { FJoinCondition = std::move(AValue); }
  /// @}

  /// Reads the attributes of a "Table" element; raises what the XML layer raises.
  void LoadFromXMLNode(const TXMLNode& ANode);

 private:
  std::unique_ptr<TqelXMLElement> FXMElement;
  std::string FName;
  std::string FAlias;
  std::string FFieldPrefix;
  std::string FJoinType;
  std::string FJoinCondition;
};

/// The tables of a definition, in the order of the from clause.
class TqelDODefTableList : public TqelDODefObjectList<TqelDODefTable> {
 public:
  /// Creates an empty table, appends it and returns it.
  TqelDODefTable* AddTable();
  /// The first table whose alias equals ATblAlias without regard to case, or nullptr.
  TqelDODefTable* GetByAlias(const std::string& ATblAlias) const;
  /// Appends one table per child "Table" of ANode, in document order.
  void LoadFromXMLNode(const TXMLNode& ANode);
};

/// One column the data object knows, addressed by its alias.
class TqelDODefTableField {
 public:
  TqelDODefTableField();
  ~TqelDODefTableField();

  /// @{
  /// The table the column belongs to (borrowed), nullptr until loaded or set.
  TqelDODefTable* Table() const { return FTable; }
  void SetTable(TqelDODefTable* ATable) { FTable = ATable; }
  /// @}
  /// @{
  /// The alias of the table the column belongs to.
  const std::string& TblAlias() const { return FTblAlias; }
  void SetTblAlias(std::string AValue) { FTblAlias = std::move(AValue); }
  /// @}
  /// @{
  /// The column's name in its table.
  const std::string& Name() const { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  /// @}
  /// The field's alias (the table's field prefix, "_" and the column name), by which views and data
  /// objects address it.
  const std::string& Alias() const { return FAlias; }
  /// Sets the alias; the owning list's lookup by alias follows.
  void SetAlias(std::string AValue);
  /// @{
  /// An SQL expression that replaces the qualified column in select lists; empty for the column
  /// itself.
  const std::string& Expression() const { return FExpression; }
  void SetExpression(std::string AValue) { FExpression = std::move(AValue); }
  /// @}
  /// @{
  /// The caption, or the alias when no caption is set.
  const std::string& Caption() const { return FCaption.empty() ? FAlias : FCaption; }
  void SetCaption(std::string AValue) { FCaption = std::move(AValue); }
  /// @}
  /// The display format of the column's values ("dd.mm.yyyy", "#,##0.00"); empty for none.
  const std::string& DisplayOption() const { return FDisplayOption; }
  /// The column's width in characters for grids; 0 when none is set.
  int32_t Width() const { return FWidth; }
  /// @{
  /// The column's type in the caller's form.
  TqelDODefDataType DataType() const { return FDataType; }
  void SetDataType(TqelDODefDataType AValue) { FDataType = AValue; }
  /// @}

  /// Table alias, "." and column name.
  std::string QualifiedTblFieldName() const { return FTblAlias + "." + FName; }
  /// The dataset column class of the data type; raises EqelDataObjectDefinition for a data type
  /// outside the enumeration.
  const TFieldClass* DBFieldClass() const;

  /// The value in the form stored in the table (see ConvertToTableFieldValue of the types).
  Variant ConvertToTableFieldValue(const Variant& AValue) const;
  /// The value in the caller's form (see ConvertFromTableFieldValue of the types).
  Variant ConvertFromTableFieldValue(const Variant& AValue) const;

  /// Reads a "Field" element of "Fields" and resolves its table in ATableList; raises
  /// EqelDataObjectDefinition for an unknown table alias and the XML layer's errors.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefTableList& ATableList);

 private:
  friend class TqelDODefTableFieldList;

  TqelDODefTable* FTable = nullptr;
  std::string FTblAlias;
  std::string FName;
  std::string FAlias;
  std::string FExpression;
  std::string FCaption;
  std::string FDisplayOption;
  int32_t FWidth = 0;
  TqelDODefDataType FDataType = dodtString;
  std::unique_ptr<TqelXMLElement> FXMElement;
  /// The list that holds this field, told when the alias changes so its lookup stays right.
  TqelDODefTableFieldList* FOwnerList = nullptr;
};

/// The table fields of a definition, found by alias.
class TqelDODefTableFieldList : public TqelDODefObjectList<TqelDODefTableField> {
 public:
  /// Creates an empty table field, appends it and returns it.
  TqelDODefTableField* AddField();
  /// The first table field whose alias equals AFieldAlias without regard to case, or nullptr.
  TqelDODefTableField* GetByFieldAlias(const std::string& AFieldAlias) const;
  /// Appends one table field per child "Field" of ANode, in document order; raises what
  /// TqelDODefTableField::LoadFromXMLNode raises.
  void LoadFromXMLNode(const TXMLNode& ANode, const TqelDODefTableList& ATableList);

 protected:
  void Notify(TqelDODefTableField* AItem, TqelDODefListAction AAction) override;

 private:
  friend class TqelDODefTableField;
  void InvalidateIndex() { FIndexValid = false; }

  /// @{
  /// Lower-cased alias -> position of the first field with it. Views bind hundreds of columns
  /// against hundreds of fields, so a linear search per binding would dominate loading.
  mutable std::unordered_map<std::string, int> FIndex;
  mutable bool FIndexValid = false;
  /// @}
};
