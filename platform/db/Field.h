#pragma once
/// \file
/// Field objects: one per column of a dataset. A field reads and writes its column of the
/// dataset's current row and knows how values of its type become text.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/DBTypes.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

class TDataSet;
class TField;

/// Class references of field classes; concrete classes create unattached fields.
using TFieldClass = TClassRef<TField>;

/// A column of a dataset. Unattached fields (Index() == -1) read as Null and cannot be written.
class TField : public TObject {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  ~TField() override;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  /// Attaches AField to ADataSet as its last column; the dataset's field list owns it from then
  /// on and the borrowed pointer is returned. Raises EDatabaseError when the dataset is open.
  static TField* Attach(std::unique_ptr<TField> AField, TDataSet& ADataSet);
  /// A new, unattached field of this field's class (name, size and formats are not copied).
  std::unique_ptr<TField> NewOfSameClass() const;
  /// The class reference of this field's class.
  const TFieldClass* FieldClass() const { return static_cast<const TFieldClass*>(ClassType()); }

  /// The column's name; the dataset finds the field by it.
  const std::string& FieldName() const { return FFieldName; }
  /// Renames the field.
  void SetFieldName(std::string AValue) { FFieldName = std::move(AValue); }
  /// The caption of the column: the field name while none was set.
  const std::string& DisplayLabel() const {
    return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
  }
  /// Sets the caption; the empty text shows the field name again.
  void SetDisplayLabel(std::string AValue) { FDisplayLabel = std::move(AValue); }
  /// Declared width (characters for texts); informational, values are never cut to it.
  int Size() const { return FSize; }
  /// Sets the declared width.
  void SetSize(int AValue) { FSize = AValue; }
  /// Position in the dataset's field list, -1 while unattached.
  int Index() const { return FIndex; }
  /// The dataset the field belongs to; nullptr while unattached.
  TDataSet* DataSet() const { return FDataSet; }
  /// The column type, fixed by the field class.
  TFieldType DataType() const { return FDataType; }
  /// How a grid aligns the field's text.
  TAlignment Alignment() const { return FAlignment; }
  /// Sets the alignment of the field's text.
  void SetAlignment(TAlignment AValue) { FAlignment = AValue; }
  /// Whether a grid shows the column.
  bool Visible() const { return FVisible; }
  /// Shows or hides the column in a grid.
  void SetVisible(bool AValue) { FVisible = AValue; }
  /// A required field must not be Null when its row is posted.
  bool Required() const { return FRequired; }
  /// Makes the field required (true) or optional.
  void SetRequired(bool AValue) { FRequired = AValue; }

  /// The value of the current row (Null without a current row); valid until the cursor moves
  /// or the row changes. Raises the failure of a dataset whose fetch failed.
  const Variant& Value() const {
    const Variant* row = *FActiveRow;
    if (!row) [[unlikely]]
      RaiseNoRow();
    return row[FIndex];
  }
  /// True when the current value is Null or empty; raises as Value() does.
  bool IsNull() const {
    const Variant& v = Value();
    return v.IsNull() || v.IsEmpty();
  }
  /// A copy of Value().
  Variant AsVariant() const { return Value(); }
  /// Stores AValue, converted to this field's type, in the row being edited or inserted; Null
  /// and empty store Null. Raises EDatabaseError outside edit/insert mode or when unattached,
  /// EConvertError / EVariantTypeCastError when the value cannot be converted.
  void SetAsVariant(const Variant& AValue);
  /// Stores Null (same errors as SetAsVariant).
  void Clear();

  /// @{
  /// Typed reads; Null reads as 0, false or the empty text. Conversion errors propagate.
  virtual std::string AsString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  /// @}
  /// Typed writes, as SetAsVariant. For non-text fields the empty text stores Null.
  virtual void SetAsString(const std::string& AValue);
  /// Stores a 32-bit integer, as SetAsVariant.
  void SetAsInteger(int32_t AValue) { SetAsVariant(Variant(AValue)); }
  /// Stores a 64-bit integer, as SetAsVariant.
  void SetAsLargeInt(int64_t AValue) { SetAsVariant(Variant(AValue)); }
  /// Stores a floating-point number, as SetAsVariant.
  void SetAsFloat(double AValue) { SetAsVariant(Variant(AValue)); }
  /// Stores a currency value, as SetAsVariant.
  void SetAsCurrency(Currency AValue) { SetAsVariant(Variant(AValue)); }
  /// Stores a date-time value, as SetAsVariant.
  void SetAsDateTime(TDateTime AValue) { SetAsVariant(Variant::FromDateTime(AValue)); }
  /// Stores a Boolean, as SetAsVariant.
  void SetAsBoolean(bool AValue) { SetAsVariant(Variant(AValue)); }

  /// The edit text a grid shows: "" for Null, dates in the short date format, numbers with
  /// their DisplayFormat when one is set.
  std::string Text() const { return IsNull() ? std::string() : GetText(false); }
  /// The display text: as Text, with display-only decoration (thousands in currency values).
  std::string DisplayText() const { return IsNull() ? std::string() : GetText(true); }
  /// Parses AText as a user typed it and stores it (as SetAsString).
  void SetText(const std::string& AText) { SetAsString(AText); }

  /// The value this field stores for AValue (neither Null nor empty): a text for text fields,
  /// an integer for integer fields, a date for date fields, ... Raises the conversion errors.
  virtual Variant ConvertValue(const Variant& AValue) const = 0;
  /// ConvertValue for a value the caller gives up: a value already in the stored form is moved
  /// instead of copied.
  virtual Variant TakeValue(Variant&& AValue) const { return ConvertValue(AValue); }

 protected:
  /// A field of ADataType, aligned by AAlignment, declared ASize wide; descendants fix the type.
  TField(TFieldType ADataType, TAlignment AAlignment, int ASize = 0);
  /// The text of the non-null current value; ADisplayText selects the display form.
  virtual std::string GetText(bool ADisplayText) const;

 private:
  /// Raises the failure of the owning dataset, which has no row to read.
  [[noreturn]] void RaiseNoRow() const;

 private:
  friend class TFields;
  friend class TDataSet;
  friend class TFieldDef;  ///< sets the data type of fields made from definitions

  std::string FFieldName;
  std::string FDisplayLabel;
  TDataSet* FDataSet = nullptr;
  /// @{
  /// The owning dataset's pointer to the values of its current row (the row being edited, or
  /// a row of Nulls when there is none; null while the dataset is failed), so reading a value
  /// costs two loads and one branch that is never taken in normal work.
  /// An unattached field points at FLooseRow, whose element -1 (its Index) is a Null.
  const Variant* const* FActiveRow = &FLooseRow;
  static const Variant* const FLooseRow;
  int FIndex = -1;
  int FSize;
  TFieldType FDataType;
  TAlignment FAlignment;
  bool FVisible = true;
  bool FRequired = false;
  /// @}
};

/// A text column; Size is its width in characters.
class TStringField : public TField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TStringField() : TField(TFieldType::ftString, TAlignment::taLeftJustify, 20) {}
  Variant ConvertValue(const Variant& AValue) const override;
  Variant TakeValue(Variant&& AValue) const override;
  std::string AsString() const override;
  void SetAsString(const std::string& AValue) override;
};

/// A text blob column.
class TMemoField : public TField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TMemoField() : TField(TFieldType::ftMemo, TAlignment::taLeftJustify) {}
  Variant ConvertValue(const Variant& AValue) const override;
  Variant TakeValue(Variant&& AValue) const override;
  std::string AsString() const override;
  void SetAsString(const std::string& AValue) override;
};

/// Base of the number columns: right-aligned, with a display format mask ("#,##0.00").
class TNumericField : public TField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  /// The mask that formats the display text ("#,##0.00"); empty for the plain number.
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  /// Sets the display mask.
  void SetDisplayFormat(std::string AValue) { FDisplayFormat = std::move(AValue); }

 protected:
  /// A number field of ADataType.
  explicit TNumericField(TFieldType ADataType) : TField(ADataType, TAlignment::taRightJustify) {}

 private:
  std::string FDisplayFormat;
};

/// A 32-bit integer column (also used for SMALLINT columns, DataType ftSmallint).
class TIntegerField : public TNumericField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TIntegerField() : TNumericField(TFieldType::ftInteger) {}
  /// A value outside the 32-bit range raises EConvertError naming the field; text that is no
  /// number raises the platform's conversion error.
  Variant ConvertValue(const Variant& AValue) const override;

 protected:
  std::string GetText(bool ADisplayText) const override;
};

/// A 64-bit integer column.
class TLargeintField : public TNumericField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TLargeintField() : TNumericField(TFieldType::ftLargeint) {}
  Variant ConvertValue(const Variant& AValue) const override;

 protected:
  std::string GetText(bool ADisplayText) const override;
};

/// A floating-point column.
class TFloatField : public TNumericField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TFloatField() : TNumericField(TFieldType::ftFloat) {}
  Variant ConvertValue(const Variant& AValue) const override;

 protected:
  /// A floating-point field of another floating type (currency).
  explicit TFloatField(TFieldType ADataType) : TNumericField(ADataType) {}
  std::string GetText(bool ADisplayText) const override;
};

/// A money column; stores currency values (four decimals, exact). Without a DisplayFormat its
/// text has two decimals, its display text also groups thousands.
class TCurrencyField : public TFloatField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TCurrencyField() : TFloatField(TFieldType::ftCurrency) {}
  Variant ConvertValue(const Variant& AValue) const override;

 protected:
  std::string GetText(bool ADisplayText) const override;
};

/// A Boolean column; DisplayValues "Ja;Nein" gives the texts of true and false.
class TBooleanField : public TField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TBooleanField() : TField(TFieldType::ftBoolean, TAlignment::taLeftJustify) {}
  /// The texts of true and false, separated by ";" ("Ja;Nein"); empty for "True" and "False".
  const std::string& DisplayValues() const { return FDisplayValues; }
  /// Sets the texts of true and false; a text without ";" gives false the empty text.
  void SetDisplayValues(std::string AValue);
  Variant ConvertValue(const Variant& AValue) const override;
  std::string AsString() const override;
  /// Accepts the texts of DisplayValues (or "True"/"False" without them), any case; the empty
  /// text stores Null. Raises EConvertError for any other text.
  void SetAsString(const std::string& AValue) override;

 protected:
  std::string GetText(bool ADisplayText) const override;

 private:
  std::string FDisplayValues;
  std::string FTrueText = "True";
  std::string FFalseText = "False";
};

/// A date-and-time column; an optional DisplayFormat ("dd.mm.yyyy hh:nn") formats its display
/// text (the edit text keeps the short date and long time formats).
class TDateTimeField : public TField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TDateTimeField() : TField(TFieldType::ftDateTime, TAlignment::taLeftJustify) {}
  /// The format of the display text ("dd.mm.yyyy hh:nn"); empty for the short date and long time.
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  /// Sets the display format.
  void SetDisplayFormat(std::string AValue) { FDisplayFormat = std::move(AValue); }
  Variant ConvertValue(const Variant& AValue) const override;
  std::string AsString() const override;
  void SetAsString(const std::string& AValue) override;

 protected:
  /// A date-time field of another date type (date only, time only).
  explicit TDateTimeField(TFieldType ADataType) : TField(ADataType, TAlignment::taLeftJustify) {}
  std::string GetText(bool ADisplayText) const override;

 private:
  std::string FDisplayFormat;
};

/// A date column: the time of day is dropped on write.
class TDateField : public TDateTimeField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TDateField() : TDateTimeField(TFieldType::ftDate) {}
  Variant ConvertValue(const Variant& AValue) const override;

 protected:
  std::string GetText(bool ADisplayText) const override;
};

/// A time column: the date is dropped on write; texts "hh:nn[:ss]" are accepted.
class TTimeField : public TDateTimeField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TTimeField() : TDateTimeField(TFieldType::ftTime) {}
  Variant ConvertValue(const Variant& AValue) const override;
  void SetAsString(const std::string& AValue) override;

 protected:
  std::string GetText(bool ADisplayText) const override;
};
