#pragma once
/// \file
/// The tree-grid of the list forms: an item view of our own over a model of our own, a flat,
/// multi-column list under a header. Each node holds one value; a cell's text is asked for
/// (OnGetText) only when the cell is painted. All rows are one line high, so the grid keeps
/// nothing per row: appending rows to a list of a million costs what the new rows cost, where
/// Qt's tree view lays out every row again on each insertion.

#include <QAbstractItemView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/qelVirtualTreeColumn.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/Variant.h"

class QHeaderView;
class TqelVirtualTreeModel;
class TqelVirtualTreeview;

/// @{
/// A node of the grid: its position in display order; kNoNode is none.
using TqelNode = int;
inline constexpr TqelNode kNoNode = -1;
/// @}

/// Class reference of grids: creates a grid of the class with its owner.
using TqelVirtualTreeviewClass = TClassRef<TqelVirtualTreeview, QWidget*>;

/// The tree-grid: a flat list of nodes, each holding one value, whose cell texts are asked from
/// OnGetText when painted; header columns with caption, width and alignment.
class TqelVirtualTreeview : public QAbstractItemView, public TObject {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TqelVirtualTreeviewClass)
  /// A flat list: tool-tip hints, the message "Keine Daten geladen" when empty, header shown
  /// (a double click on a divider fits the column), whole rows selected, no tree indent.
  explicit TqelVirtualTreeview(QWidget* AOwner = nullptr);
  ~TqelVirtualTreeview() override;

  /// Shows the nodes as a tree (indent and branch lines) or as a flat list.
  void SetTreeDisplay(bool AAsTree);
  /// The indent the view had when it was made.
  int DefaultTreeIndent() const { return FDefaultTreeIndent; }
  /// The indent before the first column's cells: DefaultTreeIndent as a tree, 0 as a list.
  int TreeIndent() const { return FTreeIndent; }
  /// Whether the branch lines of a tree are drawn in the indent.
  bool TreeLinesShown() const { return FTreeLines; }

  /// The header of the columns (owned by the view).
  QHeaderView* header() const { return FHeader; }
  /// The height of every row, from the font and the style.
  int RowHeight() const;
  /// Fits the column to its header's caption and the texts of the rows in view.
  void ResizeColumnToContents(int AColumn);

  /// Header columns.
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  /// The column at AIndex; raises std::out_of_range outside 0 .. ColumnCount() - 1.
  TqelVirtualTreeColumn* Column(int AIndex) const;
  /// Appends a column of the grid's column class (CreateColumn) and returns it.
  TqelVirtualTreeColumn* AddColumn();
  /// Removes every column.
  void ClearColumns();
  /// Position of AColumn, -1 when it is not one of this grid's.
  int ColumnIndex(const TqelVirtualTreeColumn* AColumn) const;

  /// Nodes. NodeData is the value a node holds (for a list: its row's key).
  int NodeCount() const;
  /// The first node in display order, kNoNode when there is none.
  TqelNode FirstNode() const { return NodeCount() > 0 ? 0 : kNoNode; }
  /// Appends a node holding AData and returns it.
  TqelNode AddChild(Variant AData = Variant());
  /// Appends one node per value; the view lays them out once.
  void AddChildren(std::vector<Variant> AData);
  /// The value ANode holds; null for kNoNode or a node outside the grid.
  Variant* NodeData(TqelNode ANode);
  /// Inserts a node holding AData at ANode (0 .. NodeCount()); the rows in view stay in view.
  void InsertChild(TqelNode ANode, Variant AData);
  /// Removes ANode; the rows in view stay in view.
  void RemoveChild(TqelNode ANode);
  /// Removes all nodes.
  void Clear();
  /// @{
  /// Node changes between the two are shown at the end, at once; calls nest.
  void BeginUpdate();
  void EndUpdate();
  /// @}

  /// The focused node, kNoNode when none.
  TqelNode FocusedNode() const;
  /// Focuses and selects ANode and scrolls it into view, vertically centred (ACentre) or only as
  /// far as needed to show it, leaving the horizontal position alone; kNoNode clears focus and
  /// selection.
  void FocusNode(TqelNode ANode, bool ACentre = true);
  /// @{
  /// The first row in view; setting it scrolls (within the scroll range).
  TqelNode TopNode() const;
  void SetTopNode(TqelNode ANode);
  /// @}
  /// Whether ANode is selected; false for kNoNode.
  bool Selected(TqelNode ANode) const;

  /// @{
  /// Text shown when there are no nodes.
  const std::string& EmptyListMessage() const { return FEmptyListMessage; }
  void SetEmptyListMessage(const std::string& AValue);
  /// @}
  /// @{
  /// The text of a cell that OnGetText leaves alone.
  const std::string& DefaultText() const { return FDefaultText; }
  void SetDefaultText(const std::string& AValue) { FDefaultText = AValue; }
  /// @}
  /// Grid lines between rows and between columns.
  void SetGridLines(bool AHorizontal, bool AVertical);

  /// Asked for the text of a cell when it is painted: starts with DefaultText. An error it
  /// raises leaves the default text (painting cannot carry errors).
  std::function<void(TqelNode ANode, int AColumn, std::string& ACellText)> OnGetText;
  /// The text of a cell, as painted.
  std::string CellText(TqelNode ANode, int AColumn) const;

  /// The item model behind the grid (owned by the view).
  TqelVirtualTreeModel& Model() const { return *FModel; }

  /// @{
  /// The item view's geometry: rows of RowHeight from the top row (the vertical scroll bar's
  /// value counts rows), columns where the header puts them.
  QRect visualRect(const QModelIndex& AIndex) const override;
  void scrollTo(const QModelIndex& AIndex, ScrollHint AHint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& APoint) const override;
  /// @}
  /// RowHeight for any row.
  int sizeHintForRow(int ARow) const override;
  /// The widest text of the column among the rows in view (a million rows are not measured).
  int sizeHintForColumn(int AColumn) const override;

 protected:
  /// Makes the header's columns; grids with columns of their own class override it.
  virtual std::unique_ptr<TqelVirtualTreeColumn> CreateColumn();

  /// Paints the rows in view with their grid lines, or EmptyListMessage when there are no nodes.
  void paintEvent(QPaintEvent* AEvent) override;
  /// @{
  /// The item view's navigation and selection over the flat list of rows.
  QModelIndex moveCursor(CursorAction AAction, Qt::KeyboardModifiers AModifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& AIndex) const override;
  void setSelection(const QRect& ARect, QItemSelectionModel::SelectionFlags AFlags) override;
  QRegion visualRegionForSelection(const QItemSelection& ASelection) const override;
  /// @}
  /// Places the header and sets the scroll bars' ranges from the row count and the columns.
  void updateGeometries() override;
  /// Moves the header with the horizontal scroll bar and the rows with the vertical one.
  void scrollContentsBy(int ADx, int ADy) override;
  /// The focus frame spans the row: both rows are painted again.
  void currentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious) override;
  /// New rows change the scroll range; they are painted when they are in view.
  void rowsInserted(const QModelIndex& AParent, int AStart, int AEnd) override;
  /// A removal above the top row keeps the rows in view where they are.
  void rowsAboutToBeRemoved(const QModelIndex& AParent, int AStart, int AEnd) override;
  /// A new font or style changes the row height.
  void changeEvent(QEvent* AEvent) override;

 private:
  /// The first row in view.
  int TopRow() const;
  /// Rows that fit into the viewport whole (at least 1).
  int PageRows() const;
  /// The rectangle of row ARow across the viewport.
  QRect RowRect(int ARow) const;
  /// Draws the grid lines SetGridLines asked for along the row in ARect.
  void DrawGridLines(QPainter& APainter, const QRect& ARect) const;

  friend class TqelVirtualTreeColumn;
  TqelVirtualTreeModel* FModel;  ///< owned by the view (Qt parent)
  QHeaderView* FHeader;          ///< owned by the view (Qt parent)
  std::vector<std::unique_ptr<TqelVirtualTreeColumn>> FColumns;
  int FDefaultTreeIndent;
  int FTreeIndent = 0;
  bool FTreeLines = false;
  mutable int FRowHeight = 0;  ///< 0 until asked for, again after a font or style change
  bool FInGeometries = false;  ///< placing the header resizes the viewport, which asks again
  int FPageRows = 0;           ///< the rows in view when the geometry was last placed
  int FTopAfterRemoval = -1;   ///< the top row once the rows being removed are gone
  std::string FEmptyListMessage;
  std::string FDefaultText;
  bool FHorzLines = false;
  bool FVertLines = false;
};
