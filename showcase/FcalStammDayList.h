#pragma once
// The calendar days, one column per day attribute.

#include "forms/qelFCommonDOList.h"

class TfrmCalDayList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmCalDayList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  // The inherited creation, then the data object TcalDOSDay.
  void FormCreate() override;
};
