#pragma once
// Fixtures of the PostgreSQL back-end's tests. ctest starts a private server before them
// (scripts/pg-test-server, fixture qelPGServer) and writes its socket folder to the file
// QEL_PG_SERVER_FILE names; without it the tests skip and say why. Each test gets a database
// of its own on that server, dropped afterwards. Header only, so that only the tests that
// include it link the back-end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "dal/qelDALConnectionPG.h"
#include "platform/db/DataSet.h"
#include "platform/pq/PQConnection.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"

// The socket folder of the private server; empty with AReason set when there is none.
inline std::string PGTestServerFolder(std::string& AReason) {
  std::string text;
  try {
    text = Trim(LoadFileToString(QEL_PG_SERVER_FILE));
  } catch (const std::exception&) {
    AReason = std::string("no private PostgreSQL server: ") + QEL_PG_SERVER_FILE +
              " is missing (run the tests through ctest, which starts the server)";
    return std::string();
  }
  if (text.starts_with("skip:")) {
    AReason = Trim(text.substr(5));
    return std::string();
  }
  return text;
}

// A set-up PostgreSQL connection on the private server's database ADatabase (not opened), with
// the parameter LockTimeout when ALockTimeout is not empty.
inline std::unique_ptr<TqelDALConnectionPG> NewPGConnection(
    const std::string& AFolder, const std::string& ADatabase,
    const std::string& ALockTimeout = std::string()) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionPG>(nullptr);
  connection->Parameters().SetValues("Host", AFolder);
  connection->Parameters().SetValues("User_Name", "postgres");
  connection->Parameters().SetValues("Database", ADatabase);
  if (!ALockTimeout.empty()) connection->Parameters().SetValues("LockTimeout", ALockTimeout);
  connection->Setup();
  return connection;
}

// A database of its own on the private server and an open connection to it.
class PGConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    Folder = PGTestServerFolder(reason);
    if (Folder.empty()) GTEST_SKIP() << reason;
    static std::atomic<int> counter{0};
    DatabaseName = "qeltest_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    Connection = NewPGConnection(Folder, DatabaseName);
    Connection->DatabaseCreate(DatabaseName);
    Connection->Open();
  }
  void TearDown() override {
    if (!Connection) return;
    try {
      Connection->DatabaseDrop(DatabaseName);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "dropping the test database: " << e.what();
    }
  }
  // A second connection to the test database, open.
  std::unique_ptr<TqelDALConnectionPG> SecondConnection(
      const std::string& ALockTimeout = std::string()) {
    auto connection = NewPGConnection(Folder, DatabaseName, ALockTimeout);
    connection->Open();
    return connection;
  }
  // Runs statements on a query of the connection.
  static void Exec(TqelDALConnection& AConnection, const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
  }
  void Exec(const std::string& ASQL) { Exec(*Connection, ASQL); }
  // The first value of the first row of a select.
  static Variant Value(TqelDALConnection& AConnection, const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }
  Variant Value(const std::string& ASQL) { return Value(*Connection, ASQL); }

  std::string Folder;
  std::string DatabaseName;
  std::unique_ptr<TqelDALConnectionPG> Connection;
};
