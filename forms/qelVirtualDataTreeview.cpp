/*
 * Binds a whole grid to a dataset, column by column. CreateColumn makes the data columns that the
 * cast in DataColumn relies on.
 */
#include "forms/qelVirtualDataTreeview.h"

#include "platform/db/DataSet.h"

QEL_DEFINE_CLASS(TqelVirtualDataTreeview, TqelVirtualTreeview, TqelVirtualTreeviewClass,
                 &TqelVirtualTreeviewClass::Make<TqelVirtualDataTreeview>)

TqelVirtualDataColumn* TqelVirtualDataTreeview::DataColumn(int AIndex) const {
  return static_cast<TqelVirtualDataColumn*>(Column(AIndex));
}

void TqelVirtualDataTreeview::BindDataset(const TDataSet* ADataset) {
  const TFields* fields = ADataset ? &ADataset->Fields() : nullptr;
  try {
    for (int i = 0; i < ColumnCount(); ++i) DataColumn(i)->BindDBField(fields);
  } catch (...) {
    // The columns after the failing one were not reached and may still point to an earlier
    // dataset's fields, so they are checked before the exception goes on.
    DropStaleBindings(ADataset);
    throw;
  }
  viewport()->update();
}

void TqelVirtualDataTreeview::DropStaleBindings(const TDataSet* ADataset) {
  const TFields* fields = ADataset ? &ADataset->Fields() : nullptr;
  for (int i = 0; i < ColumnCount(); ++i) DataColumn(i)->DropStaleBinding(fields);
  viewport()->update();
}

std::unique_ptr<TqelVirtualTreeColumn> TqelVirtualDataTreeview::CreateColumn() {
  return std::make_unique<TqelVirtualDataColumn>(*this);
}
