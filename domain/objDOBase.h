#pragma once
/// \file
/// Objects (articles, services, material, licences, inventory items) with their object type and
/// VAT type; the database assigns the key.

#include "dataobject/qelDataObject.h"

/// Objects (definition objDOBase.dod); the database assigns the key.
class TobjDOBase : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  /// A data object on AConnection (borrowed; it must outlive the object); Create() then loads the
  /// definition file of the class, whose faults raise EqelDataObjectDefinition.
  TobjDOBase(TCreateKey AKey, TqelDALConnection& AConnection) : TqelDataObject(AKey, AConnection) {}
};
