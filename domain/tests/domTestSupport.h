#pragma once
// The fixture of the domain tests: the data objects' fixture (a fresh copy of the sample
// database, an open connection, a registered provider whose configuration folder holds the
// sample definitions), with the domain classes of this folder.

#include <string>

#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/tests/qelDOTestDatabase.h"

namespace dom_test {

using qel_do_test::ExpectRaises;

class DomainTest : public qel_do_test::DataObjectTest {
 protected:
  // A data object of the domain class T on the test's connection.
  template <class T>
  std::unique_ptr<T> Make() {
    return TqelDataObject::Create<T>(*Connection);
  }
  // The number of rows a count statement finds.
  int Count(const std::string& ASQL) { return Value(ASQL).AsInteger(); }
};

}  // namespace dom_test
