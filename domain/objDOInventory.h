#pragma once
/// \file
/// Inventory objects: each is an object row (written through a TobjDOBase) and an inventory row
/// with the same key, written together in the inventory's transaction.

#include "dataobject/qelDataObject.h"

/// Inventory objects (definition objDOInventory.dod): the before-post hook writes the object row
/// through a TobjDOBase in the same transaction.
class TobjDOInventory : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  /// A data object on AConnection (borrowed; it must outlive the object); Create() then loads the
  /// definition file of the class, whose faults raise EqelDataObjectDefinition.
  TobjDOInventory(TCreateKey AKey, TqelDALConnection& AConnection)
      : TqelDataObject(AKey, AConnection) {}

 protected:
  /// A new inventory object has the object type "INV".
  void DoAfterInsert() override;
  /// Writes the object row (inserted, or fetched by the key the inventory row was loaded with
  /// and edited) with the object fields of this one; a new row's key becomes the inventory's
  /// key. True when the object row was written, which makes the post of a new inventory object
  /// insert its inventory row as well, serial number or not. Raises EqelDataObject, writing
  /// nothing, when the inventory is neither inserting nor editing, and what the object row's
  /// operations raise.
  bool DoBeforePost() override;
  /// Deletes the object row after the inventory row.
  void DoAfterDelete(const Variant& APKValue) override;
};
