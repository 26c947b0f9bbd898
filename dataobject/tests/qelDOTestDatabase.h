#pragma once
// Fixtures of the data-object tests: the sample configuration (definition files and database
// scripts) copied into a temporary folder of the test process, the sample database created
// there once from the scripts, and per test a fresh copy of that database with an open
// Firebird connection and a registered service provider whose configuration folder is the
// copied one. The database is embedded, or on the private server when QEL_FB_TEST_SERVER names
// one (see dal/tests/qelDALFBTestFixture.h). Header only, so that only the tests that include
// it link the back-end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/qelAppServiceProvider.h"
#include "dal/qelSQLScript.h"
#include "dal/tests/qelDALFBTestFixture.h"
#include "dataobject/qelDataObject.h"

namespace qel_do_test {

namespace fs = std::filesystem;

// A service provider with settable trace settings, standing in for the database provider.
class TTestServiceProvider : public TqelAppServiceProvider {
 public:
  bool DOTraceEnabled() const override { return FDOTraceEnabled; }
  std::string DOTraceFileName() const override { return FDOTraceFileName; }
  void SetDOTraceEnabled(bool AValue) { FDOTraceEnabled = AValue; }
  void SetDOTraceFileName(const std::string& AValue) { FDOTraceFileName = AValue; }

 private:
  bool FDOTraceEnabled = false;
  std::string FDOTraceFileName;
};

// The configuration copy and the sample database, made once per test process.
class TSampleDatabase {
 public:
  static const TSampleDatabase& Instance() {
    static const TSampleDatabase instance;
    return instance;
  }
  // The configuration folder of the copy (holds DOD/ and DBScript/), no trailing "/".
  std::string CfgPath() const { return FFolder.Path() + "Config"; }
  // The created sample database (attach to a copy only).
  std::string TemplateFile() const { return FFolder.File("sample.fdb"); }

 private:
  TSampleDatabase() {
    const char* root = std::getenv("QEL_SOURCE_DIR");
    const fs::path source = fs::path(root ? root : ".") / "config";
    fs::create_directories(CfgPath());
    fs::copy(source / "DOD", CfgPath() + "/DOD", fs::copy_options::recursive);
    fs::copy(source / "DBScript", CfgPath() + "/DBScript", fs::copy_options::recursive);
    auto connection = NewFBConnection(FBTestDatabase(TemplateFile()));
    connection->DatabaseCreate(connection->InitialDatabase());
    for (const char* script :
         {"Create qelV2Dev Database DDL (Firebird).sql", "Create qelV2Dev Database DML.sql",
          "Create qelV2Dev Database DML (Firebird).sql"}) {
      TqelSQLScript runner(*connection);
      runner.SetFileName(CfgPath() + "/DBScript/" + script);
      runner.Execute();
    }
    connection->Close();
  }
  TqelTestFolder FFolder;
};

// A fresh copy of the sample database, attached, and the test provider registered.
class DataObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!FBTestServer().SkipReason.empty()) GTEST_SKIP() << FBTestServer().SkipReason;
    const TSampleDatabase& sample = TSampleDatabase::Instance();
    DatabaseFile = Folder.File("sample.fdb");
    fs::copy_file(sample.TemplateFile(), DatabaseFile);
    auto provider = std::make_unique<TTestServiceProvider>();
    provider->SetCfgPath(sample.CfgPath());
    Provider = provider.get();
    RegisterAppServiceProvider(std::move(provider));
    Connection = NewFBConnection(DatabaseName());
    Connection->Open();
  }
  void TearDown() override {
    try {
      if (Connection) Connection->Close();
    } catch (...) {
    }
    RegisterAppServiceProvider(nullptr);
  }

  // A second connection on the same database, attached.
  std::unique_ptr<TqelDALConnectionFB_IB> OtherConnection() const {
    auto connection = NewFBConnection(DatabaseName());
    connection->Open();
    return connection;
  }
  // The name under which connections reach the test's database.
  std::string DatabaseName() const { return FBTestDatabase(DatabaseFile); }
  // Runs statements on a query of AConnection (the test's connection by default).
  void Exec(const std::string& ASQL, TqelDALConnection* AConnection = nullptr) {
    std::unique_ptr<TqelDALQuery> q =
        (AConnection ? AConnection : Connection.get())->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
  }
  // The first value of the first row of a select on AConnection (the test's by default).
  Variant Value(const std::string& ASQL, TqelDALConnection* AConnection = nullptr) {
    std::unique_ptr<TqelDALQuery> q =
        (AConnection ? AConnection : Connection.get())->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }

  TqelTestFolder Folder;
  std::string DatabaseFile;
  TTestServiceProvider* Provider = nullptr;
  std::unique_ptr<TqelDALConnectionFB_IB> Connection;
};

}  // namespace qel_do_test

namespace qel_do_test {

// The sample classes as the tests need them: each reads the definition file named after it.
#define QEL_TEST_DATA_OBJECT_CLASS(Cls, Parent)                                         \
  class Cls : public Parent {                                                           \
   public:                                                                              \
    QEL_DECLARE_CLASS(TqelDataObjectClass)                                              \
    Cls(TCreateKey AKey, TqelDALConnection& AConnection) : Parent(AKey, AConnection) {} \
  };                                                                                    \
  QEL_DEFINE_CLASS(Cls, Parent, TqelDataObjectClass, TqelDataObject::Make<Cls>)

// Objects with type and VAT type (joined view, key assigned by the database).
QEL_TEST_DATA_OBJECT_CLASS(TobjDOBase, TqelDataObject)
// VAT rates (key assigned by the database; a second, aggregated view).
QEL_TEST_DATA_OBJECT_CLASS(TinvDOKVAT, TqelDataObject)
// Calendar days (key supplied by the caller; a date stored as integer).
QEL_TEST_DATA_OBJECT_CLASS(TcalDOSDay, TqelDataObject)
// A class without a definition file of its own: it uses its parent's.
QEL_TEST_DATA_OBJECT_CLASS(TobjDOBaseSpecial, TobjDOBase)
// A class without a definition file anywhere along its chain.
QEL_TEST_DATA_OBJECT_CLASS(TtstDONoFile, TqelDataObject)

// Runs ACall and checks that it raises E with exactly AMessage.
template <class E, class F>
void ExpectRaises(F&& ACall, const std::string& AMessage) {
  try {
    ACall();
    ADD_FAILURE() << "no exception, expected: " << AMessage;
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), AMessage);
  }
}

}  // namespace qel_do_test
