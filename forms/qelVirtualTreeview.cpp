#include "forms/qelVirtualTreeview.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "forms/qelVirtualTreeDelegate.h"
#include "forms/qelVirtualTreeModel.h"

QEL_DEFINE_CLASS(TqelVirtualTreeview, TObject, TqelVirtualTreeviewClass,
                 &TqelVirtualTreeviewClass::Make<TqelVirtualTreeview>)

TqelVirtualTreeview::TqelVirtualTreeview(QWidget* AOwner)
    : QTreeView(AOwner), FModel(new TqelVirtualTreeModel(*this)) {
  setModel(FModel);
  setItemDelegate(new TqelVirtualTreeDelegate(this));  // owned by the view (Qt parent)
  // All rows are one line high: the view then lays out a hundred thousand rows without asking
  // for any of them.
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setVisible(true);
  header()->setSectionsMovable(false);
  SetEmptyListMessage("Keine Daten geladen");
  // A selection keeps its colour when the grid loses the focus.
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x99, 0xB4, 0xD1));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
  FDefaultTreeIndent = indentation();
  SetTreeDisplay(false);
}

TqelVirtualTreeview::~TqelVirtualTreeview() = default;

void TqelVirtualTreeview::SetTreeDisplay(bool AAsTree) {
  setIndentation(AAsTree ? FDefaultTreeIndent : 0);
  setRootIsDecorated(AAsTree);
}

TqelVirtualTreeColumn* TqelVirtualTreeview::Column(int AIndex) const {
  return FColumns.at(static_cast<size_t>(AIndex)).get();
}

TqelVirtualTreeColumn* TqelVirtualTreeview::AddColumn() {
  const int index = ColumnCount();
  std::unique_ptr<TqelVirtualTreeColumn> column = CreateColumn();
  FModel->ColumnsInserted(index, index, true);
  FColumns.push_back(std::move(column));
  FModel->ColumnsInserted(index, index, false);
  return FColumns.back().get();
}

void TqelVirtualTreeview::ClearColumns() {
  if (FColumns.empty()) return;
  FModel->ColumnsRemoved(0, ColumnCount() - 1, true);
  FColumns.clear();
  FModel->ColumnsRemoved(0, 0, false);
}

int TqelVirtualTreeview::ColumnIndex(const TqelVirtualTreeColumn* AColumn) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].get() == AColumn) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<TqelVirtualTreeColumn> TqelVirtualTreeview::CreateColumn() {
  return std::make_unique<TqelVirtualTreeColumn>(*this);
}

int TqelVirtualTreeview::NodeCount() const {
  return FModel->NodeCount();
}

TqelNode TqelVirtualTreeview::AddChild(Variant AData) {
  return FModel->AddNode(std::move(AData));
}

void TqelVirtualTreeview::AddChildren(std::vector<Variant> AData) {
  FModel->AddNodes(std::move(AData));
}

Variant* TqelVirtualTreeview::NodeData(TqelNode ANode) {
  if (ANode < 0 || ANode >= NodeCount()) return nullptr;
  return &FModel->NodeData(ANode);
}

void TqelVirtualTreeview::Clear() {
  FModel->ClearNodes();
}

void TqelVirtualTreeview::BeginUpdate() {
  FModel->BeginUpdate();
}

void TqelVirtualTreeview::EndUpdate() {
  FModel->EndUpdate();
}

TqelNode TqelVirtualTreeview::FocusedNode() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : kNoNode;
}

void TqelVirtualTreeview::FocusNode(TqelNode ANode) {
  if (ANode < 0 || ANode >= NodeCount()) {
    selectionModel()->clear();
    return;
  }
  const QModelIndex index = FModel->index(ANode, 0);
  const int left = horizontalScrollBar()->value();
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index, QAbstractItemView::PositionAtCenter);
  horizontalScrollBar()->setValue(left);
}

bool TqelVirtualTreeview::Selected(TqelNode ANode) const {
  return ANode >= 0 && ANode < NodeCount() && selectionModel()->isRowSelected(ANode, QModelIndex());
}

void TqelVirtualTreeview::SetEmptyListMessage(const std::string& AValue) {
  FEmptyListMessage = AValue;
  viewport()->update();
}

void TqelVirtualTreeview::SetGridLines(bool AHorizontal, bool AVertical) {
  FHorzLines = AHorizontal;
  FVertLines = AVertical;
  viewport()->update();
}

std::string TqelVirtualTreeview::CellText(TqelNode ANode, int AColumn) const {
  std::string text = FDefaultText;
  if (OnGetText) {
    try {
      OnGetText(ANode, AColumn, text);
    } catch (...) {
      text = FDefaultText;
    }
  }
  return text;
}

void TqelVirtualTreeview::paintEvent(QPaintEvent* AEvent) {
  QTreeView::paintEvent(AEvent);
  if (NodeCount() > 0 || FEmptyListMessage.empty()) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::PlaceholderText));
  const int margin = fontMetrics().averageCharWidth();
  painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromStdString(FEmptyListMessage));
}

void TqelVirtualTreeview::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                  const QModelIndex& AIndex) const {
  QTreeView::drawRow(APainter, AOption, AIndex);
  if (!FHorzLines && !FVertLines) return;
  APainter->save();
  APainter->setPen(palette().color(QPalette::Midlight));
  const QRect& row = AOption.rect;
  if (FHorzLines) APainter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
  if (FVertLines) {
    for (int i = 0; i < ColumnCount(); ++i) {
      const int x = columnViewportPosition(i) + columnWidth(i) - 1;
      APainter->drawLine(x, row.top(), x, row.bottom());
    }
  }
  APainter->restore();
}
