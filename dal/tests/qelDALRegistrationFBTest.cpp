// A program that names no Firebird class: the back-end must be registered all the same, as in
// a program that builds its connections from the configuration only.

#include <gtest/gtest.h>

#include "dal/qelDALConnection.h"

namespace {

TEST(FBRegistration, IsPresentWithoutReferenceToTheBackEnd) {
  std::unique_ptr<TqelDALConnection> connection =
      TqelDALConnectionFactory::CreateInstance(nullptr, "Firebird-IB");
  EXPECT_EQ(connection->ClassName(), "TqelDALConnectionFB_IB");
  EXPECT_EQ(connection->DAOClass()->ClassName(), "TqelDALQueryFB_IB");
}

}  // namespace
