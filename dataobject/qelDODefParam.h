#pragma once
// Filters and post parameters of a data-object definition: ready SQL texts that the statements
// paste unchanged.

#include <memory>
#include <string>

#include "dataobject/qelDODefList.h"
#include "platform/rtl/Variant.h"

class TqelDODefTableField;

// One condition in SQL.
class TqelDODefFilter {
 public:
  explicit TqelDODefFilter(std::string AFilter) : FFilter(std::move(AFilter)) {}
  const std::string& Filter() const { return FFilter; }
  void SetFilter(std::string AValue) { FFilter = std::move(AValue); }

 private:
  std::string FFilter;
};

class TqelDODefFilterList : public TqelDODefObjectList<TqelDODefFilter> {
 public:
  // Appends a filter with the text AFilter and returns its position.
  int Add(const std::string& AFilter) {
    return TqelDODefObjectList::Add(std::make_unique<TqelDODefFilter>(AFilter));
  }
};

// One column of the main table to write, with its value as SQL text.
class TqelDODefPostParameter {
 public:
  // ATblField is borrowed and must be non-null.
  TqelDODefPostParameter(TqelDODefTableField* ATblField, Variant AValue)
      : FTblField(ATblField), FValue(std::move(AValue)) {}
  // The table field's alias.
  const std::string& FieldName() const;
  // The table field's column name.
  const std::string& TblFieldName() const;
  const Variant& Value() const { return FValue; }
  void SetValue(Variant AValue) { FValue = std::move(AValue); }
  TqelDODefTableField* TblField() const { return FTblField; }

 private:
  TqelDODefTableField* FTblField;
  Variant FValue;
};

using TqelDODefPostParameterList = TqelDODefObjectList<TqelDODefPostParameter>;
