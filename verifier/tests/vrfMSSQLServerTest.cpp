// The check program on SQL Server: the sample database is created from the SQL Server scripts and
// every check runs on it, through a connection section of its own ("--connection"). Runs only
// when the environment names a server:
//   QEL_MSSQL_TEST_SERVER  the section's connection keys as "Key=Value" parts separated by ";",
//                          for example "Data Source=localhost,1433;User ID=sa"
//   QEL_MSSQL_PASSWORD     the login's password, when the login needs one

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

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

// The definitions against the server's catalogue (information_schema): the sample ones fit, and
// a wrong type, a missing column and a missing table are reported in SQL Server's type names.
TEST_F(vrfMSSQLServer, CheckDefinitionsReadTheServersCatalogue) {
  ASSERT_EQ(RunVerifier("--connection MSSQL-Test --create-database"), 0) << FOut << FErr;
  EXPECT_EQ(RunVerifier("--connection MSSQL-Test --check-definitions"), 0) << FOut << FErr;
  EXPECT_EQ(Findings(), std::vector<std::string>{}) << FOut;
  EXPECT_NE(FOut.find("6 Definitionsdateien, 7 Sichten, 48 Tabellenfelder geprüft: "
                      "0 Abweichungen\n"),
            std::string::npos)
      << FOut;

  WriteDefinition("tstMismatch.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="d" MainTablePKName="Day_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="cal_day" Alias="d" FieldPrefix="Day"/>
    <Table Name="NO_SUCH_TABLE" Alias="g" FieldPrefix="Gone" JoinType="left join" JoinCondition="g.ID = d.ID"/>
    <Table Name="CAL_DAY' or '1'='1" Alias="s" FieldPrefix="Sneak" JoinType="left join"
           JoinCondition="s.ID = d.ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="d" Name="ID" DataType="Int"/>
    <Field TblAlias="d" Name="IsWorkDay" DataType="Boolean"/>
    <Field TblAlias="d" Name="WeekToken" DataType="Int"/>
    <Field TblAlias="d" Name="WeekNo" DataType="IntDate"/>
    <Field TblAlias="d" Name="No_Such" DataType="String"/>
    <Field TblAlias="g" Name="ID" DataType="Int"/>
    <Field TblAlias="s" Name="ID" DataType="Int"/>
  </Fields>
  <Views>
    <View Name="Main"><Fields><Field TblFieldAlias="Day_ID"/></Fields></View>
  </Views>
</DataObject>
)");
  EXPECT_EQ(RunVerifier("--connection MSSQL-Test --check-definitions"), 1) << FOut << FErr;
  // Whether the driver prepares the view's statement on the server (and so reports the missing
  // tables there too) is the driver's choice; the table fields are reported either way.
  const std::vector<std::string> findings = Findings();
  for (const std::string line : {
           "tstMismatch.dod: Day_WeekToken: die Spalte cal_day.WeekToken ist nvarchar(10) und "
           "kann den Datentyp Int nicht aufnehmen (passend: tinyint, smallint, int, bigint)",
           "tstMismatch.dod: Day_WeekNo: die Spalte cal_day.WeekNo ist smallint und kann den "
           "Datentyp IntDate nicht aufnehmen (passend: int, bigint)",
           "tstMismatch.dod: Day_No_Such: die Spalte cal_day.No_Such fehlt in der Datenbank",
           "tstMismatch.dod: Gone_ID: die Tabelle NO_SUCH_TABLE fehlt in der Datenbank",
           "tstMismatch.dod: Sneak_ID: die Tabelle CAL_DAY' or '1'='1 fehlt in der Datenbank",
       })
    EXPECT_NE(std::find(findings.begin(), findings.end(), line), findings.end()) << line << FOut;
}

}  // namespace
