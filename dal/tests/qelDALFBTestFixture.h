#pragma once
// Fixtures of the Firebird back-end's tests: a fresh temporary folder and a Firebird-IB
// connection on a database created in it; both are removed afterwards. The database is
// embedded, unless QEL_FB_TEST_SERVER names the file of a private server that ctest started
// (scripts/fb-test-server, fixture qelFBServer): then the same tests reach it over TCP. Header
// only, so that only the tests that include it link the back-end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dal/qelDALConnectionFB.h"
#include "dal/tests/qelDALTestSQL.h"
#include "platform/db/DataSet.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/tests/TestFolder.h"

// The private server the tests run on, when QEL_FB_TEST_SERVER asks for one.
struct TFBTestServer {
  bool Active = false;     // the tests reach their databases through this server
  std::string Host;        // "127.0.0.1/<port>", the prefix of a database name
  std::string SkipReason;  // set when a server was asked for but there is none
};

// Reads the server's file once. Its login goes into this process's environment (ISC_USER,
// ISC_PASSWORD), where the client library takes it from when a connection names no
// password: so the password never enters a connection's parameters nor any message.
inline const TFBTestServer& FBTestServer() {
  static const TFBTestServer server = [] {
    TFBTestServer result;
    const char* file = std::getenv("QEL_FB_TEST_SERVER");
    if (!file || !*file) return result;
    TStringList lines;
    try {
      lines.SetText(LoadFileToString(file));
    } catch (const std::exception&) {
      result.SkipReason = std::string("no private Firebird server: ") + file +
                          " is missing (run the tests through ctest, which starts the server)";
      return result;
    }
    const std::string first = lines.Count() > 0 ? Trim(lines.Strings(0)) : std::string();
    if (first.starts_with("skip:")) {
      result.SkipReason = Trim(first.substr(5));
      return result;
    }
    result.Host = lines.Values("HOST");
    if (result.Host.empty() || lines.Values("ISC_PASSWORD").empty()) {
      result.SkipReason =
          std::string("no private Firebird server: ") + file + " names no host and login";
      return result;
    }
    setenv("ISC_USER", lines.Values("ISC_USER").c_str(), 1);
    setenv("ISC_PASSWORD", lines.Values("ISC_PASSWORD").c_str(), 1);
    result.Active = true;
    return result;
  }();
  return server;
}

// The name under which the tests reach the database file AFile: the file itself, or the
// file on the private server.
inline std::string FBTestDatabase(const std::string& AFile) {
  const TFBTestServer& server = FBTestServer();
  return server.Active ? server.Host + ":" + AFile : AFile;
}

// A set-up Firebird-IB connection on AFileName (not created, not attached), with the parameter
// LockTimeout when ALockTimeout is not empty.
inline std::unique_ptr<TqelDALConnectionFB_IB> NewFBConnection(
    const std::string& AFileName, const std::string& ALockTimeout = std::string()) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  connection->Parameters().SetValues("User_Name", "SYSDBA");
  connection->Parameters().SetValues("Database", AFileName);
  connection->Parameters().SetValues("SQLDialect", "3");
  if (!ALockTimeout.empty()) connection->Parameters().SetValues("LockTimeout", ALockTimeout);
  connection->Setup();
  return connection;
}

// A connection on a new database "test.fdb" in a fresh folder, attached.
class FBConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!FBTestServer().SkipReason.empty()) GTEST_SKIP() << FBTestServer().SkipReason;
    Connection = NewFBConnection(Database("test.fdb"));
    Connection->DatabaseCreate(Connection->InitialDatabase());
  }
  ~FBConnectionTest() override {
    try {
      if (Connection) Connection->Close();
    } catch (...) {
    }
  }
  // The name of the database file AName in the test folder, as the connection reaches it.
  std::string Database(const std::string& AName) { return FBTestDatabase(Folder.File(AName)); }
  // Runs statements (a script) on a query of the connection.
  void Exec(const std::string& ASQL) { ExecSQL(*Connection, ASQL); }
  // The first value of the first row of a select.
  Variant Value(const std::string& ASQL) { return SelectValue(*Connection, ASQL); }

  TqelTestFolder Folder;
  std::unique_ptr<TqelDALConnectionFB_IB> Connection;
};
