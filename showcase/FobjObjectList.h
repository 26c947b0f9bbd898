#pragma once
/// \file
/// The objects with their type and VAT type.

#include "forms/qelFCommonDOList.h"

/// The list of objects.
class TfrmObjectList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmObjectList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  /// The inherited creation, then the data object TobjDOBase.
  void FormCreate() override;
  /// Rows are edited in TfrmObjectEdit through the library's edit host.
  const TfrmCommonClass* GetEditHostClass() override;
  const TfrmCommonClass* GetEditFormClass() override;
};
