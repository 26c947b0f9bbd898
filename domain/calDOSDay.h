#pragma once
// Calendar days, keyed by the date as the integer yyyymmdd, which the caller supplies.

#include "dataobject/qelDataObject.h"

class TcalDOSDay : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TcalDOSDay(TCreateKey AKey, TqelDALConnection& AConnection) : TqelDataObject(AKey, AConnection) {}

 protected:
  // A new day is no work day, weekend, bridge day or holiday until said otherwise; the four
  // flags are written with every new day.
  void DoAfterInsert() override;
};
