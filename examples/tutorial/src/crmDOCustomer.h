#pragma once
// Customers with the name of their region (definition Config/DOD/crmDOCustomer.dod).

#include "dataobject/qelDataObject.h"

class TcrmDOCustomer : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TcrmDOCustomer(TCreateKey AKey, TqelDALConnection& AConnection)
      : TqelDataObject(AKey, AConnection) {}
};
