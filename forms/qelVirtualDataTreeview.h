#pragma once
/// \file
/// The tree-grid whose columns show fields of a dataset, bound by field name.

#include "forms/qelVirtualDataColumn.h"
#include "forms/qelVirtualTreeview.h"

class TDataSet;

/// A tree-grid whose columns are data columns, bound to the fields of a dataset by name.
class TqelVirtualDataTreeview : public TqelVirtualTreeview {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TqelVirtualTreeviewClass)
  using TqelVirtualTreeview::TqelVirtualTreeview;

  /// The column at AIndex as a data column.
  TqelVirtualDataColumn* DataColumn(int AIndex) const;
  /// Binds every column, first to last, to ADataset's fields (null unbinds them all). The
  /// first column without its field raises (see BindDBField); the columns after it keep no
  /// binding to a field the dataset no longer has.
  void BindDataset(const TDataSet* ADataset);
  /// Drops every binding to a field that ADataset no longer has (null: every binding).
  void DropStaleBindings(const TDataSet* ADataset);

 protected:
  std::unique_ptr<TqelVirtualTreeColumn> CreateColumn() override;
};
