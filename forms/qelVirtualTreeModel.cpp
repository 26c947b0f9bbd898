/*
 * Hands the grid's nodes to Qt as a table with one stored value per row, while texts, captions and
 * alignments are fetched from the grid on each request. Every change to the nodes runs between
 * Qt's begin and end calls, so views can follow it row by row. While FUpdateCount is above zero,
 * one model reset is open instead and these calls are skipped, since Qt's begin and end pairs must
 * not overlap.
 */
#include "forms/qelVirtualTreeModel.h"

#include "forms/qelVirtualTreeColumn.h"
#include "forms/qelVirtualTreeview.h"

TqelVirtualTreeModel::TqelVirtualTreeModel(TqelVirtualTreeview& ATree)
    : QAbstractTableModel(&ATree), FTree(&ATree) {}

int TqelVirtualTreeModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : NodeCount();
}

int TqelVirtualTreeModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : FTree->ColumnCount();
}

QVariant TqelVirtualTreeModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid()) return {};
  switch (ARole) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return QString::fromStdString(FTree->CellText(AIndex.row(), AIndex.column()));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(FTree->Column(AIndex.column())->Alignment() | Qt::AlignVCenter);
    default:
      return {};
  }
}

Qt::ItemFlags TqelVirtualTreeModel::flags(const QModelIndex& AIndex) const {
  if (!AIndex.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant TqelVirtualTreeModel::headerData(int ASection, Qt::Orientation AOrientation,
                                          int ARole) const {
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= FTree->ColumnCount()) return {};
  if (ARole == Qt::DisplayRole) return QString::fromStdString(FTree->Column(ASection)->Text());
  if (ARole == Qt::TextAlignmentRole)
    return QVariant::fromValue(FTree->Column(ASection)->Alignment() | Qt::AlignVCenter);
  return {};
}

int TqelVirtualTreeModel::AddNode(Variant AData) {
  const int row = NodeCount();
  if (FUpdateCount == 0) beginInsertRows(QModelIndex(), row, row);
  FNodes.push_back(std::move(AData));
  if (FUpdateCount == 0) endInsertRows();
  return row;
}

void TqelVirtualTreeModel::AddNodes(std::vector<Variant> AData) {
  // With no values, last would lie before first, a range beginInsertRows does not accept. Three
  // values added to five nodes announce rows 5 to 7, both ends included.
  if (AData.empty()) return;
  const int first = NodeCount();
  const int last = first + static_cast<int>(AData.size()) - 1;
  if (FUpdateCount == 0) beginInsertRows(QModelIndex(), first, last);
  FNodes.insert(FNodes.end(), std::make_move_iterator(AData.begin()),
                std::make_move_iterator(AData.end()));
  if (FUpdateCount == 0) endInsertRows();
}

void TqelVirtualTreeModel::InsertNode(int ANode, Variant AData) {
  if (FUpdateCount == 0) beginInsertRows(QModelIndex(), ANode, ANode);
  FNodes.insert(FNodes.begin() + ANode, std::move(AData));
  if (FUpdateCount == 0) endInsertRows();
}

void TqelVirtualTreeModel::RemoveNode(int ANode) {
  if (FUpdateCount == 0) beginRemoveRows(QModelIndex(), ANode, ANode);
  FNodes.erase(FNodes.begin() + ANode);
  if (FUpdateCount == 0) endRemoveRows();
}

void TqelVirtualTreeModel::ClearNodes() {
  if (FUpdateCount == 0) beginResetModel();
  // Swapping with an empty deque hands the old storage to a temporary that is destroyed here;
  // clear() could keep part of it allocated.
  std::deque<Variant>().swap(FNodes);
  if (FUpdateCount == 0) endResetModel();
}

void TqelVirtualTreeModel::BeginUpdate() {
  // Only the outermost call opens the reset, and only the matching EndUpdate closes it. Each
  // BeginUpdate therefore needs exactly one EndUpdate, or views keep waiting for the reset to end.
  if (FUpdateCount++ == 0) beginResetModel();
}

void TqelVirtualTreeModel::EndUpdate() {
  if (--FUpdateCount == 0) endResetModel();
}

void TqelVirtualTreeModel::ColumnsInserted(int AFirst, int ALast, bool ABegin) {
  if (FUpdateCount > 0) return;  // the reset at EndUpdate covers it
  if (ABegin)
    beginInsertColumns(QModelIndex(), AFirst, ALast);
  else
    endInsertColumns();
}

void TqelVirtualTreeModel::ColumnsRemoved(int AFirst, int ALast, bool ABegin) {
  if (FUpdateCount > 0) return;
  if (ABegin)
    beginRemoveColumns(QModelIndex(), AFirst, ALast);
  else
    endRemoveColumns();
}

void TqelVirtualTreeModel::ColumnChanged(int AColumn) {
  emit headerDataChanged(Qt::Horizontal, AColumn, AColumn);
  // An empty grid has no last row to form the range with, so only the header is told then.
  if (NodeCount() > 0) emit dataChanged(index(0, AColumn), index(NodeCount() - 1, AColumn));
}
