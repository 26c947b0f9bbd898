// The staged check program on PostgreSQL: with a [PostgreSQL] section pointing at the private
// test server, it creates the sample database from the PostgreSQL scripts and every check passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "dal/tests/pg/qelDALPGTestServer.h"
#include "platform/rtl/OS.h"
#include "verifier/tests/vrfStagedTree.h"

namespace {

class vrfPostgreSQL : public vrfStagedTreeTest {
 protected:
  void SetUp() override {
    std::string reason;
    FFolder = PGTestServerFolder(reason);
    if (FFolder.empty()) GTEST_SKIP() << reason;
    vrfStagedTreeTest::SetUp();
    FDatabase = "qelv2dev_vrf_" + std::to_string(getpid());
    SaveStringToFile(IniFileName(), LoadFileToString(IniFileName()) +
                                        "\n[PostgreSQL]\n"
                                        "ConnectionType=PostgreSQL\n"
                                        "DBMS=PostgreSQL\n"
                                        "KeepConntion=True\n"
                                        "Host=" +
                                        FFolder +
                                        "\n"
                                        "User_Name=postgres\n"
                                        "Database=" +
                                        FDatabase + "\nTestDatabaseName=" + FDatabase + "\n");
  }
  void TearDown() override {
    if (FFolder.empty()) return;
    try {
      NewPGConnection(FFolder, "postgres")->DatabaseDrop(FDatabase);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "dropping the database: " << e.what();
    }
    vrfStagedTreeTest::TearDown();
  }

  std::string FFolder;
  std::string FDatabase;
};

TEST_F(vrfPostgreSQL, SampleDatabasePassesEveryCheck) {
  EXPECT_EQ(RunVerifier("--connection PostgreSQL"), 0) << FOut << FErr;
  EXPECT_NE(FOut.find(" passed, 0 failed\n"), std::string::npos) << FOut;
  EXPECT_EQ(FOut.find("FAILED"), std::string::npos) << FOut;
  // The database is the PostgreSQL one: the calendar the procedure filled is there.
  auto connection = NewPGConnection(FFolder, FDatabase);
  connection->Open();
  std::unique_ptr<TqelDALQuery> q = connection->DAOQueryCreate();
  q->SetSQL("select count(*) from CAL_DAY where ID between 20240101 and 20271231");
  q->Open();
  EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), 1461);
}

}  // namespace
