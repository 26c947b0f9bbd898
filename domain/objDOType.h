#pragma once
/// \file
/// Object types: the lookup table an object's type is chosen from.

#include "dataobject/qelDataObject.h"

/// Object types (definition objDOType.dod).
class TobjDOType : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  /// A data object on AConnection (borrowed; it must outlive the object); Create() then loads the
  /// definition file of the class, whose faults raise EqelDataObjectDefinition.
  TobjDOType(TCreateKey AKey, TqelDALConnection& AConnection) : TqelDataObject(AKey, AConnection) {}
};
