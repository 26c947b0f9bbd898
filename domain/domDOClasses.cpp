/*
 * Enters the domain's data-object classes in the registry, from a static initializer or by a
 * direct call.
 */
#include "domain/domDOClasses.h"

#include "dataobject/qelDataObjectRegistry.h"
#include "domain/calDOSDay.h"
#include "domain/invDOKVAT.h"
#include "domain/invDOVATType.h"
#include "domain/objDOBase.h"
#include "domain/objDOInventory.h"
#include "domain/objDOType.h"

extern "C" void qelDomainRegisterClasses() {
  RegisterDataObjectClass(*TobjDOBase::StaticClassInfo());
  RegisterDataObjectClass(*TobjDOInventory::StaticClassInfo());
  RegisterDataObjectClass(*TinvDOKVAT::StaticClassInfo());
  RegisterDataObjectClass(*TcalDOSDay::StaticClassInfo());
  RegisterDataObjectClass(*TobjDOType::StaticClassInfo());
  RegisterDataObjectClass(*TinvDOVATType::StaticClassInfo());
}

namespace {

// The comma operator discards the void call and yields true, so initializing this constant
// performs the registration.
const bool Registered = (qelDomainRegisterClasses(), true);

}  // namespace
