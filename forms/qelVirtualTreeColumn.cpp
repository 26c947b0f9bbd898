/*
 * Caption and alignment are stored here, the width in the header section at the column's position.
 * Setters store first and then notify, so views read the new value.
 */
#include "forms/qelVirtualTreeColumn.h"

#include <QHeaderView>

#include "forms/qelVirtualTreeModel.h"
#include "forms/qelVirtualTreeview.h"

TqelVirtualTreeColumn::~TqelVirtualTreeColumn() = default;

void TqelVirtualTreeColumn::SetText(const std::string& AValue) {
  FText = AValue;
  // Negative until AddColumn has listed the column; no view shows it yet.
  const int index = Index();
  if (index >= 0) FTree->Model().ColumnChanged(index);
}

int TqelVirtualTreeColumn::Width() const {
  return FTree->header()->sectionSize(Index());
}

void TqelVirtualTreeColumn::SetWidth(int AValue) {
  FTree->header()->resizeSection(Index(), AValue);
}

void TqelVirtualTreeColumn::SetAlignment(Qt::Alignment AValue) {
  FAlignment = AValue;
  const int index = Index();
  if (index >= 0) FTree->Model().ColumnChanged(index);
}

int TqelVirtualTreeColumn::Index() const {
  return FTree->ColumnIndex(this);
}
