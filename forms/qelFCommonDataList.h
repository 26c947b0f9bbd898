#pragma once
/// \file
/// The data list: keeps its rows in a memory table, ordered by the key field, stores only each
/// row's key in its grid node, and finds a cell's text by looking the key up in the table's
/// index when the cell is painted.

#include <memory>
#include <string>
#include <vector>

#include "forms/qelFCommonList.h"

class TqelMemTable;
class TqelVirtualDataTreeview;

/// A list form whose grid shows the rows of a memory table, one node per row holding the row's key.
class TqelFrmCommonDataList : public TqelFrmCommonList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TqelFrmCommonDataList(QWidget* AOwner = nullptr);
  ~TqelFrmCommonDataList() override;

  /// The key of the focused node, Null when none is focused.
  Variant PKValue() override;
  /// Null or empty clears the focus; otherwise focuses the first node (in display order) whose
  /// key equals AValue (arrays: same bounds, equal items), and leaves the focus alone when none
  /// does.
  void SetPKValue(const Variant& AValue) override;

  /// The rows shown (owned by the form).
  TqelMemTable& DatMain() const { return *FDatMain; }
  /// The key value a node holds, or null.
  const Variant* NodeKey(TqelNode ANode) const;
  /// The grid as a data grid.
  TqelVirtualDataTreeview* DataGrid() const;

 protected:
  /// A column that shows the field AFieldName, captioned with the field name until it is bound.
  TqelVirtualTreeColumn* AddDataColumn(const std::string& AFieldName, int AWidth);

  /// Fills FDatMain with the rows to show, as the last part of LoadData; the table's index is
  /// on FPKName already. The default leaves the table as it is; a data-object list refreshes
  /// its data object here and copies the rows in. Failing here leaves the grid's nodes, and no
  /// column stays bound to a field the table lost.
  virtual void FillMemTable() {}

  const TqelVirtualTreeviewClass* GetGridClass() override;
  /// Orders the table by FPKName, then FillMemTable.
  void LoadData() override;
  /// One root node per row of the table, holding the row's FPKName value.
  void FillGrid() override;
  /// Binds the grid's columns to the table's fields.
  void AfterLoadData() override;
  /// Binds the grid's cell-text event.
  void CreateControls() override;

  /// Handler of the grid's cell-text event.
  void GridGetText(TqelNode ANode, int AColumn, std::string& ACellText);

  std::unique_ptr<TqelMemTable> FDatMain;  ///< the rows shown
  std::string FPKName;                     ///< the key field's name; nodes hold its values

 private:
  std::vector<Variant> FKeyBuffer;  ///< one key for FindKey, reused while painting
};
