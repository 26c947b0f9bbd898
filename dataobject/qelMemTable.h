#pragma once
/// \file
/// The memory table: an in-memory dataset that can be reopened empty, filled from another
/// dataset and emptied. Data objects keep their edit row in one; list forms keep their rows.

#include "platform/db/ClientDataSet.h"

/// The memory table (see the file comment); the open, copy and empty operations raise
/// EDatabaseError as the dataset does.
class TqelMemTable : public TClientDataSet {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  TqelMemTable();
  ~TqelMemTable() override;

  /// Closes the table when it is open and opens it with empty storage made from the current
  /// field objects: afterwards it is open and has no rows.
  void Open();
  /// Copies the rows of ASource from its current row to its end into this table (columns
  /// matched by position) and returns how many were copied; the source is left at its end and
  /// the last copied row is current. With ACreateStructure the table is closed and its columns
  /// are rebuilt first from the source's: same classes, names, display labels, sizes, display
  /// formats and Boolean display values. The table is opened when it is not; rows already in an
  /// open table stay. A source with more columns than the table raises EListError, a value a
  /// column cannot take the conversion error; rows posted before stay, the failing row is
  /// dropped. The table itself as source raises EDatabaseError (it would grow while it is read).
  int LoadFromDataset(TDataSet& ASource, bool ACreateStructure);
  /// Deletes every row of an open table (columns stay, it stays open); a closed table is left
  /// alone.
  void EmptyTable();
};
