#pragma once
// Fixtures of the Firebird back-end's tests: a fresh temporary folder and a Firebird-IB
// connection on an embedded database created in it; both are removed afterwards. Header only,
// so that only the tests that include it link the back-end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dal/qelDALConnectionFB.h"
#include "platform/db/DataSet.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/tests/TestFolder.h"

// A set-up Firebird-IB connection on AFileName (not created, not attached).
inline std::unique_ptr<TqelDALConnectionFB_IB> NewFBConnection(const std::string& AFileName) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  connection->Parameters().SetValues("User_Name", "SYSDBA");
  connection->Parameters().SetValues("Database", AFileName);
  connection->Parameters().SetValues("SQLDialect", "3");
  connection->Setup();
  return connection;
}

// A connection on a new database "test.fdb" in a fresh folder, attached.
class FBConnectionTest : public testing::Test {
 protected:
  FBConnectionTest() : Connection(NewFBConnection(Folder.File("test.fdb"))) {
    Connection->DatabaseCreate(Connection->InitialDatabase());
  }
  ~FBConnectionTest() override {
    try {
      Connection->Close();
    } catch (...) {
    }
  }
  // Runs statements (a script) on a query of the connection.
  void Exec(const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
  }
  // The first value of the first row of a select.
  Variant Value(const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }

  TqelTestFolder Folder;
  std::unique_ptr<TqelDALConnectionFB_IB> Connection;
};
