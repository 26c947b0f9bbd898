#pragma once
/// \file
/// The ordered field objects of a dataset; the list owns them.

#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TField;

/// The field objects of a dataset, in column order; the list owns them.
class TFields {
 public:
  // Out of line, as the destructor: both need TField complete, which this header leaves open.
  /// The empty field list of ADataSet.
  explicit TFields(TDataSet& ADataSet);
  ~TFields();
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  /// The number of fields.
  int Count() const { return static_cast<int>(FList.size()); }
  /// The field at AIndex; raises EListError outside 0..Count()-1.
  TField* Fields(int AIndex) const;
  /// The field at AIndex, as Fields.
  TField* operator[](int AIndex) const { return Fields(AIndex); }
  /// The field named AName (letter case ignored); raises EDatabaseError "Feld 'X' nicht
  /// gefunden" when there is none.
  TField* FieldByName(const std::string& AName) const;
  /// The field named AName (letter case ignored), or nullptr.
  TField* FindField(const std::string& AName) const;
  /// Position of AField in this list, -1 when it is not here.
  int IndexOf(const TField* AField) const;
  /// Takes AField as the last column and returns it; raises EDatabaseError when the dataset is
  /// open or the field already belongs to a dataset.
  TField* Add(std::unique_ptr<TField> AField);
  /// Frees all fields; raises EDatabaseError when the dataset is open.
  void Clear();

  /// Iteration over the fields in order.
  std::vector<TField*>::const_iterator begin() const { return FList.begin(); }
  /// The end of the iteration.
  std::vector<TField*>::const_iterator end() const { return FList.end(); }

  /// The dataset the list belongs to.
  TDataSet* DataSet() const { return FDataSet; }

 private:
  TDataSet* FDataSet;
  std::vector<std::unique_ptr<TField>> FOwned;
  std::vector<TField*> FList;  ///< the same fields, borrowed, for cheap iteration
};
