#pragma once
/// \file
/// The item model behind the tree-grid: a flat list of nodes, each holding one value (a list
/// keeps its row's key there). Cell texts are not stored: the model asks the grid for a cell's
/// text whenever the view wants to paint it.

#include <QAbstractTableModel>
#include <deque>
#include <vector>

#include "platform/rtl/Variant.h"

class TqelVirtualTreeview;

/// The item model of a tree-grid (see the file comment).
class TqelVirtualTreeModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// An empty model of ATree, which asks ATree for cell texts.
  explicit TqelVirtualTreeModel(TqelVirtualTreeview& ATree);

  /// The number of nodes (0 below a node: nodes have no children).
  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  /// The number of the grid's columns.
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  /// The cell's text (display and tool tip, asked from the grid) and its column's alignment; an
  /// invalid QVariant for other roles.
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  /// The column's caption and alignment for the horizontal header.
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
  /// Nodes have no children: saying so spares the view a question per row each time it lays
  /// out the rows, which at a million rows is most of a layout's time.
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

  /// Nodes, in display order.
  int NodeCount() const { return static_cast<int>(FNodes.size()); }
  /// The value node ANode holds; ANode must lie within 0 .. NodeCount() - 1.
  Variant& NodeData(int ANode) { return FNodes[static_cast<size_t>(ANode)]; }
  /// The value node ANode holds; ANode must lie within 0 .. NodeCount() - 1.
  const Variant& NodeData(int ANode) const { return FNodes[static_cast<size_t>(ANode)]; }
  /// Appends a node holding AData and returns its position.
  int AddNode(Variant AData);
  /// Appends one node per value, announced to the view as one insertion.
  void AddNodes(std::vector<Variant> AData);
  /// Inserts a node holding AData at ANode (0 .. NodeCount()), announced to the view.
  void InsertNode(int ANode, Variant AData);
  /// Removes the node at ANode (0 .. NodeCount() - 1), announced to the view.
  void RemoveNode(int ANode);
  /// Removes every node (their values go with them).
  void ClearNodes();
  /// @{
  /// Between BeginUpdate and EndUpdate node changes are announced to the view once, at the end:
  /// filling a hundred thousand nodes then costs one layout, not one per node. Calls nest.
  void BeginUpdate();
  void EndUpdate();
  /// @}

  /// @{
  /// The header's columns were added, removed or changed.
  void ColumnsInserted(int AFirst, int ALast, bool ABegin);
  void ColumnsRemoved(int AFirst, int ALast, bool ABegin);
  void ColumnChanged(int AColumn);
  /// @}

 private:
  TqelVirtualTreeview* FTree;
  /// @{
  /// A deque: a list growing by a million nodes never copies them all into a larger block,
  /// which would make one long pause (first touching a fresh block is the slow part).
  std::deque<Variant> FNodes;
  int FUpdateCount = 0;
  /// @}
};
