#include <gtest/gtest.h>

#include "dal/tests/ado/qelDALADOTestSupport.h"

TEST(ADOPlaceholder, Builds) {
  QEL_REQUIRE_SQLITE_ODBC();
}
