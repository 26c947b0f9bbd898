/*
 * Ties the day class to its factory and gives new rows their starting flags.
 */
#include "domain/calDOSDay.h"
#include "dataobject/qelDataObjectField.h"

QEL_DEFINE_CLASS(TcalDOSDay, TqelDataObject, TqelDataObjectClass, TqelDataObject::Make<TcalDOSDay>)

void TcalDOSDay::DoAfterInsert() {
  TqelDataObject::DoAfterInsert();
  // Runs after the base step, so false overrides anything set there.
  for (const char* flag : {"Day_IsWorkDay", "Day_IsWeekend", "Day_IsBridgDay", "Day_IsHolyday"})
    FieldByName(flag).SetValue(Variant(false));
}
