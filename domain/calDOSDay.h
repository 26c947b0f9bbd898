#pragma once
/// \file
/// Calendar days, keyed by the date as the integer yyyymmdd, which the caller supplies.

#include "dataobject/qelDataObject.h"

/// Calendar days (definition calDOSDay.dod); the caller supplies the key.
class TcalDOSDay : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  /// A data object on AConnection (borrowed; it must outlive the object); Create() then loads the
  /// definition file of the class, whose faults raise EqelDataObjectDefinition.
  TcalDOSDay(TCreateKey AKey, TqelDALConnection& AConnection) : TqelDataObject(AKey, AConnection) {}

 protected:
  /// A new day is no work day, weekend, bridge day or holiday until said otherwise; the four
  /// flags are written with every new day.
  void DoAfterInsert() override;
};
