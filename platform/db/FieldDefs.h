#pragma once
/// \file
/// Column definitions: what a dataset's default field objects are made from.

#include <string>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/db/Field.h"

/// The field class used for columns of type AType; raises EDatabaseError for ftUnknown.
const TFieldClass* DefaultFieldClass(TFieldType AType);

/// The definition of one column: name, type, size and whether it is required.
class TFieldDef {
 public:
  /// A definition of the column AName.
  TFieldDef(std::string AName, TFieldType ADataType, int ASize, bool ARequired)
      : FName(std::move(AName)), FDataType(ADataType), FSize(ASize), FRequired(ARequired) {}
  /// The column's name.
  const std::string& Name() const { return FName; }
  /// The column's type.
  TFieldType DataType() const { return FDataType; }
  /// The declared width (characters for texts), 0 when none.
  int Size() const { return FSize; }
  /// Whether the column must not be Null.
  bool Required() const { return FRequired; }
  /// The class of the field object made from this definition (DefaultFieldClass).
  const TFieldClass* FieldClass() const { return DefaultFieldClass(FDataType); }
  /// A new, unattached field made from this definition: name, size, Required and data type.
  std::unique_ptr<TField> CreateField() const;

 private:
  std::string FName;
  TFieldType FDataType;
  int FSize;
  bool FRequired;
};

/// The column definitions of a dataset, in column order.
class TFieldDefs {
 public:
  /// Removes every definition.
  void Clear() { FItems.clear(); }
  /// Adds a definition and returns it.
  TFieldDef& Add(std::string AName, TFieldType ADataType, int ASize = 0, bool ARequired = false);
  /// The number of definitions.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The definition at AIndex; raises EListError outside 0..Count()-1.
  const TFieldDef& Items(int AIndex) const;
  /// The definition at AIndex, as Items.
  const TFieldDef& operator[](int AIndex) const { return Items(AIndex); }
  /// Position of the definition named AName (letter case ignored), -1 when there is none.
  int IndexOf(const std::string& AName) const;

  /// Iteration over the definitions in order.
  std::vector<TFieldDef>::const_iterator begin() const { return FItems.begin(); }
  /// The end of the iteration.
  std::vector<TFieldDef>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<TFieldDef> FItems;
};
