#pragma once
/// \file
/// The in-memory dataset: rows live only in memory, optionally kept in order of an index.

#include <string>
#include <vector>

#include "platform/db/DataSet.h"

/// A dataset whose rows live in memory only: made empty by CreateDataSet, filled by Append and Post
/// or AppendRows, optionally kept in the order of an index.
class TClientDataSet : public TDataSet {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  TClientDataSet();
  ~TClientDataSet() override;

  /// Closes the dataset if open and opens it with empty storage, one column per field object
  /// (made from FieldDefs when there are none).
  void CreateDataSet();
  /// Field names of the index, separated by ";" ("Name;Date"): rows are kept in ascending order
  /// of these fields, ties in the order they were added. The empty text drops the index (rows
  /// keep their current order). On an open dataset a pending row is stored first; an unknown
  /// field or a row that cannot be stored raises EDatabaseError and keeps the index. A closed
  /// dataset checks the names when it opens.
  const std::string& IndexFieldNames() const { return FIndexFieldNames; }
  /// Sets IndexFieldNames, with the failures described there.
  void SetIndexFieldNames(const std::string& AValue);
  /// Makes the first row whose index fields equal AKeyValues (the leading ones when fewer are
  /// given) current, by binary search; false leaves the cursor alone. Raises EDatabaseError
  /// without an index or with more values than index fields, conversion errors for values that
  /// cannot be of the fields' types.
  bool FindKey(const std::vector<Variant>& AKeyValues);
  /// Deletes all rows; the dataset stays open with its columns. Raises EDatabaseError when
  /// closed.
  void EmptyDataSet();

 protected:
  void InternalOpen() override;

 private:
  std::vector<int> ResolveIndexFields(const std::string& ANames) const;
  std::string FIndexFieldNames;
};
