#pragma once
// Regions, the lookup of customers (definition Config/DOD/crmDORegion.dod).

#include "dataobject/qelDataObject.h"

class TcrmDORegion : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TcrmDORegion(TCreateKey AKey, TqelDALConnection& AConnection)
      : TqelDataObject(AKey, AConnection) {}

  // Only the regions in which the company sells; takes effect at the next Refresh.
  void FilterAddActive();
};
