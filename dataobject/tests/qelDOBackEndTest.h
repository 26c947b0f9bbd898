#pragma once
// A fixture for data-object tests that run on every back-end a test can reach: a Firebird
// database created in the test's folder (embedded, or on the private Firebird server when
// QEL_FB_TEST_SERVER names one), a database of its own on the private PostgreSQL server ctest
// starts, and a SQLite file over the ODBC driver. Backs that are missing (no server, no driver)
// skip with the reason. The definition files of the test go into a configuration folder of its
// own, registered with a test service provider.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dal/tests/ado/qelDALADOTestSupport.h"
#include "dal/tests/pg/qelDALPGTestServer.h"
#include "dal/tests/qelDALTestSQL.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/tests/qelDOTestDatabase.h"

namespace qel_do_test {

enum class TBackEnd { Firebird, PostgreSQL, SQLiteODBC };

inline const char* BackEndName(TBackEnd ABackEnd) {
  switch (ABackEnd) {
    case TBackEnd::Firebird:
      return "Firebird";
    case TBackEnd::PostgreSQL:
      return "PostgreSQL";
    case TBackEnd::SQLiteODBC:
      break;
  }
  return "SQLiteODBC";
}

inline void PrintTo(TBackEnd ABackEnd, std::ostream* AOut) {
  *AOut << BackEndName(ABackEnd);
}

// Test names end in the back-end's name.
inline std::string BackEndTestName(const testing::TestParamInfo<TBackEnd>& AInfo) {
  return BackEndName(AInfo.param);
}

// The SQLite stand-in for SQL Server with texts as plain literals: SQLite reads no N'...'.
class TSQLiteTextConnection : public TSQLiteConnection {
 public:
  using TSQLiteConnection::TSQLiteConnection;
  std::string CVToString(const Variant& a_vValue) override {
    if (a_vValue.IsString() && !a_vValue.IsArray()) return QuotedLiteral(a_vValue.AsString());
    return TSQLiteConnection::CVToString(a_vValue);
  }
};

inline std::unique_ptr<TqelDALConnection> NewSQLiteTextConnection(const std::string& AFileName) {
  auto connection = TqelDALConnection::Create<TSQLiteTextConnection>(nullptr);
  connection->Parameters().SetValues("Provider", SQLiteODBCDriver());
  connection->Parameters().SetValues("KeepConntion", "True");
  connection->Setup();
  connection->SetActiveDatabase(AFileName);
  return connection;
}

class TqelDOBackEndTest : public testing::TestWithParam<TBackEnd> {
 protected:
  // Opens a fresh database of the back-end (AName names its file or PostgreSQL database) and
  // writes the definition files (name, text) into the configuration folder. Call from SetUp and
  // return when IsSkipped() afterwards: a missing server or driver skips the test.
  void OpenDatabase(const std::string& AName,
                    const std::vector<std::pair<std::string, const char*>>& ADefinitions) {
    DatabaseFile = Folder.File(AName + (GetParam() == TBackEnd::Firebird ? ".fdb" : ".db"));
    if (GetParam() == TBackEnd::Firebird) {
      if (!FBTestServer().SkipReason.empty()) GTEST_SKIP() << FBTestServer().SkipReason;
      auto connection = NewFBConnection(FBTestDatabase(DatabaseFile));
      connection->DatabaseCreate(connection->InitialDatabase());
      Connection = std::move(connection);
    } else if (GetParam() == TBackEnd::PostgreSQL) {
      std::string reason;
      PGServer = PGTestServerFolder(reason);
      if (PGServer.empty()) GTEST_SKIP() << reason;
      static std::atomic<int> counter{0};
      PGDatabase = "qel" + AName + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
      auto connection = NewPGConnection(PGServer, PGDatabase);
      connection->DatabaseCreate(PGDatabase);
      connection->Open();
      Connection = std::move(connection);
    } else {
      QEL_REQUIRE_SQLITE_ODBC();
      Connection = NewSQLiteTextConnection(DatabaseFile);
    }
    std::filesystem::create_directories(Folder.File("Config/DOD"));
    for (const auto& [file, text] : ADefinitions)
      SaveStringToFile(Folder.File("Config/DOD/" + file), text);
    auto provider = std::make_unique<TTestServiceProvider>();
    provider->SetCfgPath(Folder.File("Config"));
    RegisterAppServiceProvider(std::move(provider));
  }

  // Another connection to the test's database, as a second user of it would have; open. With
  // ALockTimeout its parameter LockTimeout (Firebird and PostgreSQL).
  TqelDALConnection& OtherConnection(const std::string& ALockTimeout = std::string()) {
    std::unique_ptr<TqelDALConnection> connection;
    if (GetParam() == TBackEnd::Firebird)
      connection = NewFBConnection(FBTestDatabase(DatabaseFile), ALockTimeout);
    else if (GetParam() == TBackEnd::PostgreSQL)
      connection = NewPGConnection(PGServer, PGDatabase, ALockTimeout);
    else
      connection = NewSQLiteTextConnection(DatabaseFile);
    connection->Open();
    OtherConnections.push_back(std::move(connection));
    return *OtherConnections.back();
  }

  void TearDown() override {
    RegisterAppServiceProvider(nullptr);
    if (!Connection) return;
    try {
      for (auto& other : OtherConnections) other->Close();
      Connection->Close();
      if (!PGDatabase.empty()) Connection->DatabaseDrop(PGDatabase);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "closing the test database: " << e.what();
    }
  }

  void Exec(const std::string& ASQL) { ExecSQL(*Connection, ASQL); }

  // The first value of the first row of a select, as the database gives it.
  Variant Value(const std::string& ASQL) { return SelectValue(*Connection, ASQL); }

  TqelTestFolder Folder;
  std::string DatabaseFile;  // Firebird (a file the server may serve) and SQLite
  std::string PGServer;
  std::string PGDatabase;
  std::unique_ptr<TqelDALConnection> Connection;
  std::vector<std::unique_ptr<TqelDALConnection>> OtherConnections;
};

}  // namespace qel_do_test
