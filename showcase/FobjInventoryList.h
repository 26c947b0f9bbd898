#pragma once
/// \file
/// The inventory objects: the object and its serial number.

#include "forms/qelFCommonDOList.h"

/// The list of inventory objects.
class TfrmInventoryList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmInventoryList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  /// The inherited creation, then the data object TobjDOInventory.
  void FormCreate() override;
  /// Rows are edited in TfrmInventoryEdit through the library's edit host.
  const TfrmCommonClass* GetEditHostClass() override;
  const TfrmCommonClass* GetEditFormClass() override;
};
