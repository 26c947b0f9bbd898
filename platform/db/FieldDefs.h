#pragma once
// Column definitions: what a dataset's default field objects are made from.

#include <string>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/db/Field.h"

// The field class used for columns of type AType; raises EDatabaseError for ftUnknown.
const TFieldClass* DefaultFieldClass(TFieldType AType);

class TFieldDef {
 public:
  TFieldDef(std::string AName, TFieldType ADataType, int ASize, bool ARequired)
      : FName(std::move(AName)), FDataType(ADataType), FSize(ASize), FRequired(ARequired) {}
  const std::string& Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  bool Required() const { return FRequired; }
  // The class of the field object made from this definition (DefaultFieldClass).
  const TFieldClass* FieldClass() const { return DefaultFieldClass(FDataType); }
  // A new, unattached field made from this definition: name, size, Required and data type.
  std::unique_ptr<TField> CreateField() const;

 private:
  std::string FName;
  TFieldType FDataType;
  int FSize;
  bool FRequired;
};

class TFieldDefs {
 public:
  void Clear() { FItems.clear(); }
  // Adds a definition and returns it.
  TFieldDef& Add(std::string AName, TFieldType ADataType, int ASize = 0, bool ARequired = false);
  int Count() const { return static_cast<int>(FItems.size()); }
  // The definition at AIndex; raises EListError outside 0..Count()-1.
  const TFieldDef& Items(int AIndex) const;
  const TFieldDef& operator[](int AIndex) const { return Items(AIndex); }
  // Position of the definition named AName (letter case ignored), -1 when there is none.
  int IndexOf(const std::string& AName) const;

  std::vector<TFieldDef>::const_iterator begin() const { return FItems.begin(); }
  std::vector<TFieldDef>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<TFieldDef> FItems;
};
