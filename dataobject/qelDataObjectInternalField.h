#pragma once
/// \file
/// The internal fields of a data object: one per view field of the active view, bound to the
/// column of whichever dataset holds the current row (the query's result while browsing, the
/// edit table while inserting or editing). A field converts between the stored form and the
/// caller's form, remembers the value as fetched and tracks the caller's changes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Variant.h"

class TDataSet;
class TField;
class TqelDODefViewField;
class TqelDataObjectInternalField;

/// Told about every change of a field's value, with the field that changed.
using TOnFieldValueChanged = std::function<void(TqelDataObjectInternalField&)>;

/// One field of a data object: a view field bound to the column of the same name in the current
/// result, converting between the stored and the caller's form.
class TqelDataObjectInternalField {
 public:
  /// AViewField (borrowed from the definition) must be non-null; ADBField (borrowed from a
  /// dataset) may be null, otherwise its DisplayLabel becomes the view field's Caption.
  TqelDataObjectInternalField(TqelDODefViewField* AViewField, TField* ADBField,
                              TOnFieldValueChanged AOnValueChanged);
  TqelDataObjectInternalField(const TqelDataObjectInternalField&) = delete;
  TqelDataObjectInternalField& operator=(const TqelDataObjectInternalField&) = delete;

  /// The view field's table alias.
  std::string TblAlias() const;
  /// The view field's FieldName.
  const std::string& FieldName() const;
  /// The view field (borrowed from the definition).
  TqelDODefViewField* ViewField() const { return FViewField; }
  /// The bound column, or null before the first binding.
  TField* DBField() const { return FDBField; }

  /// The bound column's value in the caller's form. Raises EqelDataObject naming the field when
  /// no column is bound.
  Variant Value() const;
  /// Writes AValue unless it equals the current value: sets Modified, stores the value in its
  /// stored form (empty and null clear the column) and notifies. Raises EqelDataObject when no
  /// column is bound or when an Int field is given a number beyond 32 bits, and the column's
  /// conversion errors (nothing changes then).
  void SetValue(const Variant& AValue);
  /// The value as stored when the cursor last arrived at a row (unconverted).
  const Variant& ValueOrig() const { return FValueOrig; }
  /// Whether SetValue changed the value since InitFromDBField.
  bool Modified() const { return FModified; }
  /// The bound column's position in its dataset; raises as Value.
  int DBFieldIndex() const;
  /// @{
  /// The handler told about every change of the value.
  const TOnFieldValueChanged& OnValueChanged() const { return FOnValueChanged; }
  void SetOnValueChanged(TOnFieldValueChanged AValue) { FOnValueChanged = std::move(AValue); }
  /// @}

  /// ValueOrig := the bound column's stored value; Modified := false. Raises as Value.
  void InitFromDBField();
  /// Binds the field to AField (null unbinds it); nothing else changes.
  void ExchangeDBField(TField* AField) { FDBField = AField; }

  /// @{
  /// Caller form to stored form and back (an integer date becomes the integer yyyymmdd and
  /// back); empty and null give null. Raise the integer-date conversion errors.
  Variant ConvertToTableFieldValue(const Variant& AValue) const;
  Variant ConvertFromTableFieldValue(const Variant& AValue) const;
  /// @}

 private:
  TField& BoundField() const;

  TOnFieldValueChanged FOnValueChanged;
  TqelDODefViewField* FViewField;
  TField* FDBField;
  Variant FValueOrig;
  bool FModified = false;
  bool FIsIntDate;  ///< the table field behind stores an integer date
  bool FIsInt;      ///< the table field behind is a 32-bit Int
};

/// The internal fields of one data object, in the order of the view they were built from;
/// the list owns them.
class TqelDataObjectInternalFieldList {
 public:
  TqelDataObjectInternalFieldList();
  ~TqelDataObjectInternalFieldList();
  TqelDataObjectInternalFieldList(const TqelDataObjectInternalFieldList&) = delete;
  TqelDataObjectInternalFieldList& operator=(const TqelDataObjectInternalFieldList&) = delete;

  /// The number of fields.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The field at AIndex (from 0); raises EListError outside the list.
  TqelDataObjectInternalField* Items(int AIndex) const;
  /// Frees every field.
  void Clear();
  /// @{
  /// The change stamp of the view the list was last built from; 0 after creation.
  int32_t DefFieldsModifiedTag() const { return FDefFieldsModifiedTag; }
  void SetDefFieldsModifiedTag(int32_t AValue) { FDefFieldsModifiedTag = AValue; }
  /// @}

  /// Creates a field with these arguments, appends it and returns it.
  TqelDataObjectInternalField* AddField(TqelDODefViewField* AViewField, TField* ADBField,
                                        TOnFieldValueChanged AOnValueChanged);
  /// InitFromDBField on every field, in order.
  void InitFieldsFromDataset();
  /// Binds every field, in order, to ADataSet's column of its name; the dataset's
  /// field-not-found error propagates (fields before it are bound already).
  void BindDataSetFields(TDataSet& ADataSet);
  /// Clears ADataSet's columns and column definitions and lets every field's view field add its
  /// column, in order. Raises EDatabaseError for an open dataset.
  void AddFieldsToDataset(TDataSet& ADataSet);
  /// The same as BindDataSetFields.
  void ExchangeDataSet(TDataSet& ADataSet) { BindDataSetFields(ADataSet); }
  /// Unbinds every field bound to a column of ADataSet (before the dataset frees its columns).
  void UnbindDataSetFields(const TDataSet& ADataSet);
  /// The first field whose FieldName equals AFieldName without regard to case, or null. Raises
  /// EqelDataObjectDefinition for an empty name.
  TqelDataObjectInternalField* FindField(const std::string& AFieldName) const;

 private:
  std::vector<std::unique_ptr<TqelDataObjectInternalField>> FItems;
  int32_t FDefFieldsModifiedTag = 0;
};
