#include "dataobject/qelDataObjectField.h"

#include "dataobject/qelDataObjectInternalField.h"
#include "foundation/qelExceptions.h"

TqelDataObjectInternalField& TqelDataObjectField::Internal() const {
  // A failed lookup leaves the shared field pointing at nothing; using it then is a caller
  // error that must not reach a field of the previous lookup.
  if (!FInternalField) throw EqelDataObject("DataObject-Feld: es ist kein Feld zugeordnet");
  return *FInternalField;
}

const std::string& TqelDataObjectField::FieldName() const {
  return Internal().FieldName();
}

Variant TqelDataObjectField::Value() const {
  return Internal().Value();
}

void TqelDataObjectField::SetValue(const Variant& AValue) {
  Internal().SetValue(AValue);
}

Variant TqelDataObjectField::ConvertToTableFieldValue(const Variant& AValue) const {
  return Internal().ConvertToTableFieldValue(AValue);
}

Variant TqelDataObjectField::ConvertFromTableFieldValue(const Variant& AValue) const {
  return Internal().ConvertFromTableFieldValue(AValue);
}
