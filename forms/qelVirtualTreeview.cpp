/*
 * Shows a flat list of nodes as a grid of whole-row selections, with a QHeaderView placed in the
 * margin above the viewport. The vertical scroll bar counts rows and the horizontal one pixels,
 * and all rows share one cached height, so positions come from plain arithmetic without visiting
 * the rows. Node changes go to the model, whose signals bring back layout, scroll position and
 * repainting. When a cell is painted, the delegate asks the model for its text, the model asks
 * CellText, and that calls OnGetText. updateGeometries keeps scroll ranges, page size and header
 * in step with the viewport.
 */
#include "forms/qelVirtualTreeview.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "forms/qelVirtualTreeDelegate.h"
#include "forms/qelVirtualTreeModel.h"

QEL_DEFINE_CLASS(TqelVirtualTreeview, TObject, TqelVirtualTreeviewClass,
                 &TqelVirtualTreeviewClass::Make<TqelVirtualTreeview>)

TqelVirtualTreeview::TqelVirtualTreeview(QWidget* AOwner)
    : QAbstractItemView(AOwner),
      FModel(new TqelVirtualTreeModel(*this)),
      FHeader(new QHeaderView(Qt::Horizontal, this)) {
  // The base class connects itself to the model here. The rowsRemoved handler connected further
  // down therefore runs after the base class's own handling of the same signal.
  setModel(FModel);
  setItemDelegate(new TqelVirtualTreeDelegate(this));  // owned by the view (Qt parent)
  FHeader->setModel(FModel);
  FHeader->setStretchLastSection(true);
  FHeader->setSectionsMovable(false);
  FHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FHeader->setVisible(true);
  connect(FHeader, &QHeaderView::sectionResized, this, [this] {
    updateGeometries();
    viewport()->update();
  });
  connect(FHeader, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
  connect(FHeader, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
  // A double click on a divider fits the column to its texts.
  connect(FHeader, &QHeaderView::sectionHandleDoubleClicked, this,
          [this](int AColumn) { ResizeColumnToContents(AColumn); });
  // The second half of a removal: rowsAboutToBeRemoved stored the wanted top row, and the range is
  // brought up to date before it is applied. The exchange puts back -1, so a later removal below
  // the top row does not scroll.
  connect(FModel, &QAbstractItemModel::rowsRemoved, this, [this] {
    updateGeometries();
    if (FTopAfterRemoval >= 0) verticalScrollBar()->setValue(std::exchange(FTopAfterRemoval, -1));
    viewport()->update();
  });
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  SetEmptyListMessage("Keine Daten geladen");
  // A selection keeps its colour when the grid loses the focus.
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x99, 0xB4, 0xD1));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
  // This must be set before SetTreeDisplay, which reads it when the tree display is switched on.
  FDefaultTreeIndent = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
  SetTreeDisplay(false);
}

TqelVirtualTreeview::~TqelVirtualTreeview() {
  // The header and the model go with the widget's children, after this object has become a
  // plain QWidget: signals they send meanwhile (hiding the header) must not reach the view.
  FHeader->disconnect(this);
  FModel->disconnect(this);
}

void TqelVirtualTreeview::SetTreeDisplay(bool AAsTree) {
  FTreeIndent = AAsTree ? FDefaultTreeIndent : 0;
  FTreeLines = AAsTree;
  viewport()->update();
}

TqelVirtualTreeColumn* TqelVirtualTreeview::Column(int AIndex) const {
  // at() throws std::out_of_range for an index outside the columns; a negative one becomes a huge
  // size_t and throws too.
  return FColumns.at(static_cast<size_t>(AIndex)).get();
}

TqelVirtualTreeColumn* TqelVirtualTreeview::AddColumn() {
  const int index = ColumnCount();
  // The column is made before the insertion is announced, so an exception from CreateColumn leaves
  // no insertion open in the model.
  std::unique_ptr<TqelVirtualTreeColumn> column = CreateColumn();
  FModel->ColumnsInserted(index, index, true);
  FColumns.push_back(std::move(column));
  FModel->ColumnsInserted(index, index, false);
  return FColumns.back().get();
}

void TqelVirtualTreeview::ClearColumns() {
  if (FColumns.empty()) return;
  // The columns are destroyed between the two announcements, because the model reports the grid's
  // own column count and that has to change inside the bracket. The closing call ignores its two
  // positions.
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
  // Returns null for a node outside the list. The pointer refers into the model's deque: it
  // survives appended nodes, but not inserting in the middle, removing or clearing.
  if (ANode < 0 || ANode >= NodeCount()) return nullptr;
  return &FModel->NodeData(ANode);
}

void TqelVirtualTreeview::InsertChild(TqelNode ANode, Variant AData) {
  // The position is passed on unchecked, here and in RemoveChild, so the caller must keep it in
  // range: NodeCount() is allowed here and appends, but not for a removal.
  FModel->InsertNode(ANode, std::move(AData));
}

void TqelVirtualTreeview::RemoveChild(TqelNode ANode) {
  FModel->RemoveNode(ANode);
}

void TqelVirtualTreeview::Clear() {
  FModel->ClearNodes();
}

// A fill between BeginUpdate and EndUpdate ends in a model reset, which drops the selection and
// the current node. A caller that wants a node focused calls FocusNode after EndUpdate.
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

void TqelVirtualTreeview::FocusNode(TqelNode ANode, bool ACentre) {
  if (ANode < 0 || ANode >= NodeCount()) {
    // A node outside the list, kNoNode included, clears both the selection and the current index.
    selectionModel()->clear();
    return;
  }
  const QModelIndex index = FModel->index(ANode, 0);
  // The horizontal position is saved before the current index changes, because both that change
  // and scrollTo can bring column 0 into view and so scroll a grid the user has moved sideways.
  const int left = horizontalScrollBar()->value();
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index, ACentre ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
  horizontalScrollBar()->setValue(left);
}

TqelNode TqelVirtualTreeview::TopNode() const {
  return NodeCount() > 0 ? TopRow() : kNoNode;
}

void TqelVirtualTreeview::SetTopNode(TqelNode ANode) {
  // A pending layout sets the scroll range. Without running it first, a top node set right after a
  // fill would be clamped to the old, shorter range.
  executeDelayedItemsLayout();
  verticalScrollBar()->setValue(std::max(0, ANode));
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
  // The handler starts from the default text, so one that leaves the text alone shows the default.
  std::string text = FDefaultText;
  if (OnGetText) {
    try {
      OnGetText(ANode, AColumn, text);
    } catch (...) {
      // The handler may have changed the text before it threw, so the default is restored. The
      // exception stops here because this runs while Qt paints and measures cells.
      text = FDefaultText;
    }
  }
  return text;
}

// --- geometry ---------------------------------------------------------------------------------

int TqelVirtualTreeview::RowHeight() const {
  // Zero means not measured yet; changeEvent sets it back to zero when the font or style changes.
  if (FRowHeight > 0) return FRowHeight;
  // The height the delegate gives a one-line text: every row has it, whatever its texts.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.text = QStringLiteral("Mg");
  option.features |= QStyleOptionViewItem::HasDisplay;
  const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
  // At least 1, because the row height is a divisor in PageRows, indexAt, setSelection and
  // paintEvent.
  FRowHeight = std::max(1, size.height());
  return FRowHeight;
}

int TqelVirtualTreeview::TopRow() const {
  return verticalScrollBar()->value();
}

int TqelVirtualTreeview::PageRows() const {
  // Counts only the rows that fit whole: a viewport of 110 pixels with rows of 20 gives 5,
  // although part of a sixth row shows. It is at least 1, so paging moves even in a very low
  // viewport.
  return std::max(1, viewport()->height() / RowHeight());
}

QRect TqelVirtualTreeview::RowRect(int ARow) const {
  return QRect(0, (ARow - TopRow()) * RowHeight(), viewport()->width(), RowHeight());
}

QRect TqelVirtualTreeview::visualRect(const QModelIndex& AIndex) const {
  if (!AIndex.isValid() || AIndex.model() != FModel || AIndex.row() >= NodeCount() ||
      AIndex.column() >= ColumnCount() || FHeader->isSectionHidden(AIndex.column()))
    return {};
  // The result is in viewport coordinates and may lie outside the viewport. With top row 10 and
  // rows of 20 pixels, row 12 starts at y = 40 and row 9 at y = -20.
  return QRect(FHeader->sectionViewportPosition(AIndex.column()),
               (AIndex.row() - TopRow()) * RowHeight(), FHeader->sectionSize(AIndex.column()),
               RowHeight());
}

QModelIndex TqelVirtualTreeview::indexAt(const QPoint& APoint) const {
  // Integer division rounds towards zero, so without this check y = -5 would count as a hit on the
  // top row.
  if (APoint.y() < 0) return {};
  const int row = TopRow() + APoint.y() / RowHeight();
  // The header answers -1 for a point beyond its last section, which counts as no cell.
  const int column = FHeader->logicalIndexAt(APoint.x());
  if (row >= NodeCount() || column < 0) return {};
  return FModel->index(row, column);
}

void TqelVirtualTreeview::scrollTo(const QModelIndex& AIndex, ScrollHint AHint) {
  if (!AIndex.isValid() || AIndex.row() >= NodeCount()) return;
  // Rows filled since the last layout are not in the scroll range yet.
  executeDelayedItemsLayout();
  const int row = AIndex.row();
  const int page = PageRows();
  int top = TopRow();
  // With top row 10 and a page of 5, rows 10 to 14 are in view. EnsureVisible leaves the view
  // alone for row 12 and makes 13 the top for row 17; PositionAtCenter makes 18 the top for row
  // 20, with two rows on either side.
  switch (AHint) {
    case EnsureVisible:
      if (row < top)
        top = row;
      else if (row >= top + page)
        top = row - page + 1;
      break;
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      top = row - page + 1;
      break;
    case PositionAtCenter:
      top = row - (page - 1) / 2;
      break;
  }
  verticalScrollBar()->setValue(top);  // the range clamps it
  // Horizontally the cell's column comes into view, as in Qt's own views.
  const int column = AIndex.column();
  if (column >= ColumnCount() || FHeader->isSectionHidden(column)) return;
  // Outside centring, the view moves only as far as needed, and a column wider than the viewport
  // shows its left edge. With a viewport of 300 pixels scrolled to 100, a column at 350 of width
  // 80 ends at 430, beyond 400, so the bar goes to 130.
  const int width = viewport()->width();
  const int position = FHeader->sectionPosition(column);
  const int size = FHeader->sectionSize(column);
  QScrollBar* bar = horizontalScrollBar();
  if (AHint == PositionAtCenter)
    bar->setValue(position - (width - size) / 2);
  else if (position < bar->value() || size > width)
    bar->setValue(position);
  else if (position + size > bar->value() + width)
    bar->setValue(position + size - width);
}

int TqelVirtualTreeview::sizeHintForRow(int) const {
  return RowHeight();
}

int TqelVirtualTreeview::sizeHintForColumn(int AColumn) const {
  if (AColumn < 0 || AColumn >= ColumnCount()) return -1;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // Only the rows in view are measured, plus one that may be cut off at the bottom, so the cost
  // does not grow with the list. A wider text outside the view does not count.
  const int last = std::min(NodeCount(), TopRow() + PageRows() + 1);
  int widest = -1;
  for (int row = TopRow(); row < last; ++row) {
    const QModelIndex index = FModel->index(row, AColumn);
    widest = std::max(widest, itemDelegateForIndex(index)->sizeHint(option, index).width());
  }
  // The first column also needs room for the indent that paintEvent puts before its text. Without
  // rows the result stays -1, meaning no hint.
  return widest < 0 ? -1 : widest + (AColumn == 0 ? FTreeIndent : 0);
}

void TqelVirtualTreeview::ResizeColumnToContents(int AColumn) {
  if (AColumn < 0 || AColumn >= ColumnCount()) return;
  const int contents = sizeHintForColumn(AColumn);
  const int caption = FHeader->isHidden() ? 0 : FHeader->sectionSizeHint(AColumn);
  // With no rows the contents give -1, so the caption alone decides. The resize makes the header
  // emit sectionResized, which updates the scroll range and repaints.
  FHeader->resizeSection(AColumn, std::max(contents, caption));
}

int TqelVirtualTreeview::horizontalOffset() const {
  return FHeader->offset();
}

int TqelVirtualTreeview::verticalOffset() const {
  return TopRow() * RowHeight();
}

bool TqelVirtualTreeview::isIndexHidden(const QModelIndex& AIndex) const {
  return AIndex.isValid() && FHeader->isSectionHidden(AIndex.column());
}

void TqelVirtualTreeview::updateGeometries() {
  // The margins, header geometry and header signals changed below can lead back into this method;
  // the flag ends such a nested call at once.
  if (FInGeometries) return;
  FInGeometries = true;
  const int headerHeight = FHeader->isHidden() ? 0 : FHeader->sizeHint().height();
  // The margin is set first because it changes the viewport's geometry, from which the header's
  // place and the page size are then taken.
  setViewportMargins(0, headerHeight, 0, 0);
  const QRect area = viewport()->geometry();
  FHeader->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
  QScrollBar* vertical = verticalScrollBar();
  const int page = PageRows();
  // A focused row that was in view stays in view when the view gets shorter (a horizontal
  // scroll bar that appears as wider rows arrive would hide the last rows).
  const int focused = FocusedNode();
  // Read before setRange, which may clamp the scroll bar to a smaller value.
  const int top = TopRow();
  // FPageRows still holds the page size of the previous pass here. If the page shrinks from 10 to
  // 8 with top row 0 and row 9 focused, the bar moves to 2 and rows 2 to 9 show. A focused row
  // that was already out of view is not brought back.
  const bool focusedInView = focused >= top && focused < top + FPageRows;
  vertical->setRange(0, std::max(0, NodeCount() - page));
  vertical->setPageStep(page);
  vertical->setSingleStep(1);
  if (focusedInView && focused >= TopRow() + page) vertical->setValue(focused - page + 1);
  FPageRows = page;
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setRange(0, std::max(0, FHeader->length() - area.width()));
  horizontal->setPageStep(area.width());
  horizontal->setSingleStep(std::max(1, RowHeight()));
  // The new range may have clamped the bar, so the header takes its offset from the bar's value
  // now.
  FHeader->setOffset(horizontal->value());
  FInGeometries = false;
  QAbstractItemView::updateGeometries();
}

void TqelVirtualTreeview::scrollContentsBy(int ADx, int ADy) {
  // The header is a separate widget and has to follow the horizontal bar itself. ADy counts rows,
  // as the vertical bar does: going from row 10 to 13 gives -3, which moves the picture up by 60
  // pixels with rows of 20.
  FHeader->setOffset(horizontalScrollBar()->value());
  // Rows that stay in view are moved rather than painted again.
  if (std::abs(ADy) < PageRows())
    viewport()->scroll(ADx, ADy * RowHeight());
  else
    viewport()->update();
}

void TqelVirtualTreeview::rowsInserted(const QModelIndex& AParent, int AStart, int AEnd) {
  const int top = TopRow();
  QAbstractItemView::rowsInserted(AParent, AStart, AEnd);
  // The range has to include the new rows before the scroll value below is set, or the value would
  // be clamped.
  updateGeometries();
  // Rows put in above the top row (not appended) push it down: the view follows, so the rows
  // in view stay.
  const int count = AEnd - AStart + 1;
  // Three rows inserted at 5 with top row 10 move the top to 13. NodeCount() already includes the
  // new rows, so NodeCount() - count is the old count, which is where appended rows start; these
  // leave the view alone, as does the first fill of an empty grid.
  if (AStart <= top && AStart < NodeCount() - count) verticalScrollBar()->setValue(top + count);
  if (AStart <= TopRow() + PageRows()) viewport()->update();
}

void TqelVirtualTreeview::rowsAboutToBeRemoved(const QModelIndex& AParent, int AStart, int AEnd) {
  QAbstractItemView::rowsAboutToBeRemoved(AParent, AStart, AEnd);
  // Read after the base call, which can move the current index off a removed row and scroll while
  // doing so.
  const int top = TopRow();
  // Keeps the same rows in view. With top row 10, removing rows 3 to 5 gives 7; removing rows 8 to
  // 14 takes the top row as well and gives 8, where the first row after the gap lands. The value
  // is only stored, because the rows still exist at this point.
  if (AStart < top) FTopAfterRemoval = std::max(AStart, top - (AEnd - AStart + 1));
}

void TqelVirtualTreeview::changeEvent(QEvent* AEvent) {
  if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange) {
    // The cached height is dropped first, since updateGeometries computes the page size from it.
    FRowHeight = 0;
    updateGeometries();
  }
  QAbstractItemView::changeEvent(AEvent);
}

// --- navigation and selection -----------------------------------------------------------------

QModelIndex TqelVirtualTreeview::moveCursor(CursorAction AAction, Qt::KeyboardModifiers) {
  const int count = NodeCount();
  if (count == 0 || ColumnCount() == 0) return {};
  const QModelIndex current = currentIndex();
  // Without a current cell, whichever key is pressed goes to the first cell.
  if (!current.isValid()) return FModel->index(0, 0);
  int row = current.row();
  switch (AAction) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= PageRows();
      break;
    case MovePageDown:
      row += PageRows();
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = count - 1;
      break;
    case MoveLeft:
    case MoveRight: {
      // Whole rows are selected: left and right move the view, not the cursor.
      QScrollBar* bar = horizontalScrollBar();
      bar->setValue(bar->value() + (AAction == MoveLeft ? -1 : 1) * bar->singleStep());
      return current;
    }
  }
  // Steps past either end stop at the first or last row, and the column is kept.
  return FModel->index(std::clamp(row, 0, count - 1), current.column());
}

void TqelVirtualTreeview::setSelection(const QRect& ARect,
                                       QItemSelectionModel::SelectionFlags AFlags) {
  const QRect rect = ARect.normalized();
  const int count = NodeCount();
  // The rectangle is in viewport pixels and selects each row it touches. With top row 10 and rows
  // of 20 pixels, y from 30 to 70 gives rows 11 to 13.
  const int first = std::max(0, TopRow() + rect.top() / RowHeight());
  const int last = std::min(count - 1, TopRow() + rect.bottom() / RowHeight());
  QItemSelection selection;
  if (rect.bottom() >= 0 && first <= last && ColumnCount() > 0)
    selection.select(FModel->index(first, 0), FModel->index(last, ColumnCount() - 1));
  // An empty selection is passed on too, so flags that include Clear still remove the old
  // selection when the rectangle touches no row.
  selectionModel()->select(selection, AFlags);
}

QRegion TqelVirtualTreeview::visualRegionForSelection(const QItemSelection& ASelection) const {
  // Only the rows in view can need painting.
  const int top = TopRow();
  // PageRows counts whole rows, so this also takes in the row that may be cut off at the bottom
  // edge.
  const int bottom = std::min(NodeCount() - 1, top + PageRows());
  QRegion region;
  for (const QItemSelectionRange& range : ASelection) {
    const int first = std::max(range.top(), top);
    const int last = std::min(range.bottom(), bottom);
    if (first <= last)
      region += QRect(0, (first - top) * RowHeight(), viewport()->width(),
                      (last - first + 1) * RowHeight());
  }
  return region;
}

void TqelVirtualTreeview::currentChanged(const QModelIndex& ACurrent,
                                         const QModelIndex& APrevious) {
  QAbstractItemView::currentChanged(ACurrent, APrevious);
  // The focus frame and the selection span the row, so the whole old and new rows are repainted,
  // not just the two cells.
  if (APrevious.isValid()) viewport()->update(RowRect(APrevious.row()));
  if (ACurrent.isValid()) viewport()->update(RowRect(ACurrent.row()));
}

// --- painting ---------------------------------------------------------------------------------

void TqelVirtualTreeview::paintEvent(QPaintEvent* AEvent) {
  QPainter painter(viewport());
  if (NodeCount() == 0) {
    if (FEmptyListMessage.empty()) return;
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const int margin = fontMetrics().averageCharWidth();
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromStdString(FEmptyListMessage));
    return;
  }
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  const QRect area = AEvent->rect();
  const int height = RowHeight();
  const int top = TopRow();
  // Only rows that touch the damaged area are painted. With top row 10 and rows of 20 pixels, an
  // area from y = 25 to 64 gives rows 11 to 13.
  const int first = top + std::max(0, area.top()) / height;
  const int last = std::min(NodeCount() - 1, top + area.bottom() / height);
  const QModelIndex current = currentIndex();
  const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  // The columns in the painted area, in display order.
  std::vector<int> columns;
  for (int visual = 0; visual < FHeader->count(); ++visual) {
    const int column = FHeader->logicalIndex(visual);
    if (FHeader->isSectionHidden(column)) continue;
    const int x = FHeader->sectionViewportPosition(column);
    if (x + FHeader->sectionSize(column) > area.left() && x <= area.right())
      columns.push_back(column);
  }
  for (int row = first; row <= last; ++row) {
    const QRect rowRect(0, (row - top) * height, viewport()->width(), height);
    const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
    for (size_t i = 0; i < columns.size(); ++i) {
      const int column = columns[i];
      // Each cell starts from a fresh copy, so the selected state and the shifted rectangle of one
      // cell do not carry over to the next.
      QStyleOptionViewItem option = base;
      option.rect = QRect(FHeader->sectionViewportPosition(column), rowRect.top(),
                          FHeader->sectionSize(column), height);
      if (selected) option.state |= QStyle::State_Selected;
      // The position lets the style join the cells of a selected row into one bar and draw its
      // ends only at the outer cells. It counts the columns being painted, not those of the whole
      // grid.
      option.viewItemPosition = columns.size() == 1       ? QStyleOptionViewItem::OnlyOne
                                : i == 0                  ? QStyleOptionViewItem::Beginning
                                : i + 1 == columns.size() ? QStyleOptionViewItem::End
                                                          : QStyleOptionViewItem::Middle;
      if (column == 0 && FTreeIndent > 0) {
        // The tree's indent before the first column's text, with its branch lines.
        QStyleOption branch;
        branch.initFrom(this);
        branch.rect = QRect(option.rect.left(), rowRect.top(), FTreeIndent, height);
        branch.state = QStyle::State_Item;
        // A following sibling makes the style carry the branch line on down to the next row; at
        // the last row the line ends.
        if (row + 1 < NodeCount()) branch.state |= QStyle::State_Sibling;
        if (FTreeLines) style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
        // The delegate gets only the space right of the indent, even when the lines themselves are
        // switched off.
        option.rect.setLeft(option.rect.left() + FTreeIndent);
      }
      const QModelIndex index = FModel->index(row, column);
      itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    // The frame comes after the row's cells, whose backgrounds would otherwise cover it.
    if (focused && row == current.row()) {
      // Whole rows are selected, so the focus frame goes round the row.
      QStyleOptionFocusRect frame;
      frame.initFrom(this);
      frame.rect = rowRect;
      // Some styles leave the focus frame out unless the state says that focus changed by
      // keyboard, so the flag is set regardless of how focus arrived.
      frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
      frame.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
    DrawGridLines(painter, rowRect);
  }
}

void TqelVirtualTreeview::DrawGridLines(QPainter& APainter, const QRect& ARect) const {
  if (!FHorzLines && !FVertLines) return;
  // The pen is restored afterwards, because the same painter goes on to paint the next row's
  // cells.
  APainter.save();
  APainter.setPen(palette().color(QPalette::Midlight));
  if (FHorzLines) APainter.drawLine(ARect.left(), ARect.bottom(), ARect.right(), ARect.bottom());
  if (FVertLines) {
    for (int i = 0; i < ColumnCount(); ++i) {
      if (FHeader->isSectionHidden(i)) continue;
      // The line lies on the column's last pixel, inside its own section: a column at x = 100 of
      // width 80 has it at 179.
      const int x = FHeader->sectionViewportPosition(i) + FHeader->sectionSize(i) - 1;
      APainter.drawLine(x, ARect.top(), x, ARect.bottom());
    }
  }
  APainter.restore();
}
