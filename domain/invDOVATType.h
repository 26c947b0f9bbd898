#pragma once
/// \file
/// VAT types: the lookup table an object's VAT type is chosen from.

#include "dataobject/qelDataObject.h"

/// VAT types (definition invDOVATType.dod).
class TinvDOVATType : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  /// A data object on AConnection (borrowed; it must outlive the object); Create() then loads the
  /// definition file of the class, whose faults raise EqelDataObjectDefinition.
  TinvDOVATType(TCreateKey AKey, TqelDALConnection& AConnection)
      : TqelDataObject(AKey, AConnection) {}
};
