/*
 * Checks that the domain classes can be looked up by name in the class registry and created from
 * the class found. The manager receives only the class reference, so creation does not depend on
 * the static type.
 */
#include "domain/domDOClasses.h"

#include <string>

#include "dataobject/qelDataObjectManager.h"
#include "dataobject/qelDataObjectRegistry.h"
#include "domain/tests/domTestSupport.h"

namespace {

using dom_test::DomainTest;

class domDOClasses : public DomainTest {};

TEST_F(domDOClasses, EveryDomainClassIsFoundByNameAndCreatedByTheManager) {
  const TqelDataObjectManager manager;
  for (const char* name : {"TobjDOBase", "TobjDOInventory", "TinvDOKVAT", "TcalDOSDay",
                           "TobjDOType", "TinvDOVATType"}) {
    SCOPED_TRACE(name);
    const TqelDataObjectClass* cls = FindDataObjectClass(name);
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TqelDataObject> object = manager.CreateInstance(*Connection, *cls);
    EXPECT_EQ(object->ClassName(), name);
    // The data object name is the class name without its first letter: "TobjDOBase" gives
    // "objDOBase".
    EXPECT_EQ(object->DOClassName(), std::string(name).substr(1));
    EXPECT_EQ(object->State(), dosNone);
  }
}

TEST_F(domDOClasses, LookupIgnoresLetterCaseAndKnowsNoOtherName) {
  EXPECT_EQ(FindDataObjectClass("tinvdokvat"), FindDataObjectClass("TinvDOKVAT"));
  // The common base class is not registered, so looking it up yields null, as an empty name does.
  EXPECT_EQ(FindDataObjectClass("TqelDataObject"), nullptr);
  EXPECT_EQ(FindDataObjectClass(""), nullptr);
  // Registering again changes nothing.
  const size_t count = RegisteredDataObjectClasses().size();
  qelDomainRegisterClasses();
  EXPECT_EQ(RegisteredDataObjectClasses().size(), count);
}

}  // namespace
