// The check program on SQL Server: the sample database is created from the SQL Server scripts and
// every check runs on it, through a connection section of its own ("--connection"). Runs only
// when the environment names a server:
//   QEL_MSSQL_TEST_SERVER  the section's connection keys as "Key=Value" parts separated by ";",
//                          for example "Data Source=localhost,1433;User ID=sa"
//   QEL_MSSQL_PASSWORD     the login's password, when the login needs one

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "verifier/tests/vrfStagedTree.h"

namespace {

class vrfMSSQLServer : public vrfStagedTreeTest {
 protected:
  void SetUp() override {
    const char* server = std::getenv("QEL_MSSQL_TEST_SERVER");
    if (!server || !*server)
      GTEST_SKIP() << "no SQL Server named: set QEL_MSSQL_TEST_SERVER to the connection's "
                      "parameters, e.g. \"Data Source=localhost,1433;User ID=sa\", and "
                      "QEL_MSSQL_PASSWORD to the login's password";
    vrfStagedTreeTest::SetUp();
    FDatabase = "qel_vrf_" + std::to_string(getpid());
    std::string section =
        "\n[MSSQL-Test]\nConnectionType=ADO-MSSQL\nDBMS=MSSQL\n"
        "KeepConntion=True\nSQLTrace=False\n";
    const std::string parts = server;
    for (size_t begin = 0; begin < parts.size();) {
      size_t end = parts.find(';', begin);
      if (end == std::string::npos) end = parts.size();
      if (end > begin) section += parts.substr(begin, end - begin) + "\n";
      begin = end + 1;
    }
    section += "Initial Catalog=" + FDatabase + "\nTestDatabaseName=" + FDatabase + "\n";
    SaveStringToFile(IniFileName(), LoadFileToString(IniFileName()) + section);
  }
  void TearDown() override {
    if (!FDatabase.empty()) {
      TqelDALConnectionManager manager;
      manager.SetCfgFileName(IniFileName());
      std::unique_ptr<TqelDALConnection> connection =
          manager.RetriveConnection(nullptr, "MSSQL-Test");
      connection->SetActiveDatabase("master");
      connection->DatabaseDrop(FDatabase);
    }
    vrfStagedTreeTest::TearDown();
  }

  std::string FDatabase;
};

TEST_F(vrfMSSQLServer, SampleDatabasePassesEveryCheck) {
  EXPECT_EQ(RunVerifier("--connection MSSQL-Test"), 0) << FOut << FErr;
  EXPECT_NE(FOut.find(" passed, 0 failed\n"), std::string::npos) << FOut;
  EXPECT_EQ(FOut.find("FAILED"), std::string::npos) << FOut;
}

}  // namespace
