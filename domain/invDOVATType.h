#pragma once
// VAT types: the lookup table an object's VAT type is chosen from.

#include "dataobject/qelDataObject.h"

class TinvDOVATType : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TinvDOVATType(TCreateKey AKey, TqelDALConnection& AConnection)
      : TqelDataObject(AKey, AConnection) {}
};
