#pragma once
/// \file
/// The calendar days, one column per day attribute.

#include "forms/qelFCommonDOList.h"

/// The list of calendar days.
class TfrmCalDayList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmCalDayList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  /// The inherited creation, then the data object TcalDOSDay.
  void FormCreate() override;
};
