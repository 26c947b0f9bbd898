#pragma once
// Object types: the lookup table an object's type is chosen from.

#include "dataobject/qelDataObject.h"

class TobjDOType : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TobjDOType(TCreateKey AKey, TqelDALConnection& AConnection) : TqelDataObject(AKey, AConnection) {}
};
