#pragma once
// The active regions, by name. Read only: the list offers no edit form.

#include "forms/qelFCommonDOList.h"

class TfrmCrmRegionList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmCrmRegionList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  // The inherited creation, then the data object TcrmDORegion.
  void FormCreate() override;
  // Runs before every refresh, after the previous filters were cleared.
  void ApplyFilter() override;
};
