/*
 * Creation goes through the class reference's own factory, and ownership passes straight to the
 * caller.
 */
#include "dataobject/qelDataObjectManager.h"

std::unique_ptr<TqelDataObject> TqelDataObjectManager::CreateInstance(
    TqelDALConnection& AConnection, const TqelDataObjectClass& ADOClass) const {
  return ADOClass.Create(AConnection);
}
