#pragma once
// Objects (articles, services, material, licences, inventory items) with their object type and
// VAT type; the database assigns the key.

#include "dataobject/qelDataObject.h"

class TobjDOBase : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TobjDOBase(TCreateKey AKey, TqelDALConnection& AConnection) : TqelDataObject(AKey, AConnection) {}
};
