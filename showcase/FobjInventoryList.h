#pragma once
// The inventory objects: the object and its serial number.

#include "forms/qelFCommonDOList.h"

class TfrmInventoryList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmInventoryList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  // The inherited creation, then the data object TobjDOInventory.
  void FormCreate() override;
  // Rows are edited in TfrmInventoryEdit through the library's edit host.
  const TfrmCommonClass* GetEditHostClass() override;
  const TfrmCommonClass* GetEditFormClass() override;
};
