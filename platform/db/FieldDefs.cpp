/*
 * Turns column definitions into field objects. A definition's data type selects a field class, the
 * class reference creates an unattached field, and the definition's name, size, required flag and
 * data type are then copied onto it. The definitions are held by value in a vector, in column
 * order, and are found by position or by name.
 */
#include "platform/db/FieldDefs.h"

#include "platform/rtl/StringList.h"

const TFieldClass* DefaultFieldClass(TFieldType AType) {
  switch (AType) {
    case TFieldType::ftString:
      return TStringField::StaticClassInfo();
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
      return TIntegerField::StaticClassInfo();
    case TFieldType::ftLargeint:
      return TLargeintField::StaticClassInfo();
    case TFieldType::ftBoolean:
      return TBooleanField::StaticClassInfo();
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:  // no decimal field class: scaled numbers read as floats
      return TFloatField::StaticClassInfo();
    case TFieldType::ftCurrency:
      return TCurrencyField::StaticClassInfo();
    case TFieldType::ftDate:
      return TDateField::StaticClassInfo();
    case TFieldType::ftTime:
      return TTimeField::StaticClassInfo();
    case TFieldType::ftDateTime:
      return TDateTimeField::StaticClassInfo();
    case TFieldType::ftMemo:
      return TMemoField::StaticClassInfo();
    case TFieldType::ftUnknown:
      break;
  }
  throw EDatabaseError("Feldtyp wird nicht unterstützt");
}

std::unique_ptr<TField> TFieldDef::CreateField() const {
  std::unique_ptr<TField> field = FieldClass()->Create();
  field->SetFieldName(FName);
  field->SetSize(FSize);
  field->SetRequired(FRequired);
  // Some types share a class, so the constructor's type may differ from the column's: an
  // ftSmallint definition creates a TIntegerField, which starts out as ftInteger and becomes
  // ftSmallint here.
  field->FDataType = FDataType;
  return field;
}

TFieldDef& TFieldDefs::Add(std::string AName, TFieldType ADataType, int ASize, bool ARequired) {
  // The reference points into the vector, so a later Add or Clear can invalidate it.
  return FItems.emplace_back(std::move(AName), ADataType, ASize, ARequired);
}

const TFieldDef& TFieldDefs::Items(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(AIndex) + ")");
  return FItems[AIndex];
}

int TFieldDefs::IndexOf(const std::string& AName) const {
  // Add accepts repeated names; the first match wins.
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[i].Name(), AName)) return i;
  return -1;
}
