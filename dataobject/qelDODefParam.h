#pragma once
/// \file
/// Filters and post parameters of a data-object definition: ready SQL texts that the statements
/// paste unchanged.

#include <memory>
#include <string>

#include "dataobject/qelDODefList.h"
#include "platform/rtl/Variant.h"

class TqelDODefTableField;

/// One condition in SQL.
class TqelDODefFilter {
 public:
  /// A filter with the condition AFilter.
  explicit TqelDODefFilter(std::string AFilter) : FFilter(std::move(AFilter)) {}
  /// @{
  /// The condition's SQL text, pasted into the where clause unchanged.
  const std::string& Filter() const { return FFilter; }
  void SetFilter(std::string AValue) { FFilter = std::move(AValue); }
  /// @}

 private:
  std::string FFilter;
};

/// The filters of a definition; the select statement joins them with "and".
class TqelDODefFilterList : public TqelDODefObjectList<TqelDODefFilter> {
 public:
  /// Appends a filter with the text AFilter and returns its position.
  int Add(const std::string& AFilter) {
    return TqelDODefObjectList::Add(std::make_unique<TqelDODefFilter>(AFilter));
  }
};

/// One column of the main table to write, with its value as SQL text.
class TqelDODefPostParameter {
 public:
  /// ATblField is borrowed and must be non-null.
  TqelDODefPostParameter(TqelDODefTableField* ATblField, Variant AValue)
      : FTblField(ATblField), FValue(std::move(AValue)) {}
  /// The table field's alias.
  const std::string& FieldName() const;
  /// The table field's column name.
  const std::string& TblFieldName() const;
  /// @{
  /// The value as the SQL literal of the connection's dialect.
  const Variant& Value() const { return FValue; }
  void SetValue(Variant AValue) { FValue = std::move(AValue); }
  /// @}
  /// The table field written (borrowed).
  TqelDODefTableField* TblField() const { return FTblField; }

 private:
  TqelDODefTableField* FTblField;
  Variant FValue;
};

/// The post parameters of a definition: the columns of the next insert or update.
using TqelDODefPostParameterList = TqelDODefObjectList<TqelDODefPostParameter>;
