// The staged check program on PostgreSQL: with a [PostgreSQL] section pointing at the private
// test server, it creates the sample database from the PostgreSQL scripts, every check passes, and
// the definition files are checked against the server's catalogue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dal/tests/pg/qelDALPGTestServer.h"
#include "platform/rtl/OS.h"
#include "verifier/tests/vrfStagedTree.h"

namespace {

// Two databases are in play: the test's own, which the check program creates and the tests then
// read or alter, and the server's "postgres" one, from which TearDown drops it. An empty FFolder
// marks a skipped test from SetUp through to TearDown.
class vrfPostgreSQL : public vrfStagedTreeTest {
 protected:
  void SetUp() override {
    std::string reason;
    // Without a server the folder comes back empty and the reason is used as the skip message.
    // This stands before the base SetUp, so a skipped test stages nothing.
    FFolder = PGTestServerFolder(reason);
    if (FFolder.empty()) GTEST_SKIP() << reason;
    vrfStagedTreeTest::SetUp();
    // The process id keeps test programs that run at the same time on one server apart. Tests
    // within one process share the name, so each has to drop its database before the next one
    // creates it again.
    FDatabase = "qelv2dev_vrf_" + std::to_string(getpid());
    // The text already in the ini file is read back and kept; the leading line break keeps the
    // section header off an unterminated last line. Database and TestDatabaseName hold the same
    // name, which is also the one TearDown drops.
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
  // GoogleTest calls TearDown even after a skip in SetUp. The early return then leaves out the
  // base TearDown, because the base SetUp did not run either.
  void TearDown() override {
    if (FFolder.empty()) return;
    // An exception from the drop becomes a recorded failure instead of leaving the function, so
    // the base TearDown still runs.
    try {
      // PostgreSQL refuses to drop the database a session is connected to, so the drop goes
      // through "postgres".
      NewPGConnection(FFolder, "postgres")->DatabaseDrop(FDatabase);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "dropping the database: " << e.what();
    }
    vrfStagedTreeTest::TearDown();
  }

  // ASSERT_EQ needs a function that returns void, and its failure returns from this helper only,
  // not from the calling test.
  void CreateSampleDatabase() {
    ASSERT_EQ(RunVerifier("--connection PostgreSQL --create-database"), 0) << FOut << FErr;
  }

  // Runs the statements on the test database, each on its own.
  void Alter(const std::vector<std::string>& AStatements) {
    auto connection = NewPGConnection(FFolder, FDatabase);
    connection->Open();
    for (const std::string& sql : AStatements) {
      std::unique_ptr<TqelDALQuery> query = connection->DAOQueryCreate();
      query->SetSQL(sql);
      query->Execute();
    }
  }

  // Empty when no test server is available; otherwise the section's Host value and the first
  // argument of NewPGConnection.
  std::string FFolder;
  std::string FDatabase;
};

TEST_F(vrfPostgreSQL, SampleDatabasePassesEveryCheck) {
  // Without a job option the program creates the database itself before its checks, so
  // CreateSampleDatabase is not called here.
  EXPECT_EQ(RunVerifier("--connection PostgreSQL"), 0) << FOut << FErr;
  // The number of passed checks is left open. The comma and blank before the 0 matter: ", 0
  // failed" does not match a summary ending in ", 10 failed".
  EXPECT_NE(FOut.find(" passed, 0 failed\n"), std::string::npos) << FOut;
  EXPECT_EQ(FOut.find("FAILED"), std::string::npos) << FOut;
  // The database is the PostgreSQL one: the calendar the procedure filled is there.
  auto connection = NewPGConnection(FFolder, FDatabase);
  // Connection and query are locals of the test body and are destroyed before TearDown, where
  // PostgreSQL would refuse to drop a database that other sessions still use.
  connection->Open();
  std::unique_ptr<TqelDALQuery> q = connection->DAOQueryCreate();
  // Calendar ids are days written as yyyymmdd numbers. The range covers four whole years, one of
  // them a leap year: 366 + 3 * 365 = 1461 rows.
  q->SetSQL("select count(*) from CAL_DAY where ID between 20240101 and 20271231");
  q->Open();
  EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), 1461);
}

TEST_F(vrfPostgreSQL, SampleDefinitionsMatchTheSampleDatabase) {
  CreateSampleDatabase();
  EXPECT_EQ(RunVerifier("--connection PostgreSQL --check-definitions"), 0) << FOut << FErr;
  EXPECT_EQ(FErr, "");
  EXPECT_EQ(Findings(), std::vector<std::string>{}) << FOut;
  EXPECT_NE(FOut.find("6 Definitionsdateien, 7 Sichten, 48 Tabellenfelder geprüft: "
                      "0 Abweichungen\n"),
            std::string::npos)
      << FOut;
}

// Wrong types, missing columns and missing tables are reported in PostgreSQL's own type names;
// unquoted names are folded to lower case as the server folds them, and names from a file never
// change the catalogue query.
TEST_F(vrfPostgreSQL, CheckDefinitionsReportsEveryMismatch) {
  // The sample tables have to exist before they can be altered. The changes stay within this test,
  // since TearDown drops the whole database.
  CreateSampleDatabase();
  // The dropped column is reported twice for objDOInventory.dod, once by the view that no longer
  // prepares and once by the field. The date column is reported for the field in both files that
  // use it. "using null" gives up the old texts, which have no automatic conversion to date.
  Alter({"alter table OBJ_INVENTORY drop column NUMBER_SERIAL",
         "alter table OBJ_OBJECT alter column DESCRIPTION type date using null"});
  // The view selects only columns that exist, so it prepares and the file yields field findings
  // alone; fields outside the view, such as No_Such, are checked all the same. ID, IsWorkDay and
  // Holyday_Name fit their columns. Twice is an expression without a column of its own and is
  // neither compared nor counted.
  WriteDefinition("tstMismatch.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="d" MainTablePKName="Day_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="CAL_DAY" Alias="d" FieldPrefix="Day"/>
    <Table Name="inv_vat" Alias="v" FieldPrefix="Vat" JoinType="left join" JoinCondition="v.ID = d.ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="d" Name="ID" DataType="Int"/>
    <Field TblAlias="d" Name="IsWorkDay" DataType="Boolean"/>
    <Field TblAlias="v" Name="Valid_Beg" DataType="DateTime"/>
    <Field TblAlias="d" Name="WeekToken" DataType="Int"/>
    <Field TblAlias="d" Name="WeekNo" DataType="IntDate"/>
    <Field TblAlias="v" Name="Valid_End" DataType="IntDate"/>
    <Field TblAlias="d" Name="Date_" DataType="Date"/>
    <Field TblAlias="v" Name="Value_" DataType="Int"/>
    <Field TblAlias="v" Name="ID_VatType" DataType="Money"/>
    <Field TblAlias="d" Name="Holyday_Name" DataType="String"/>
    <Field TblAlias="d" Name="No_Such" DataType="String"/>
    <Field TblAlias="d" Name="Twice" Expression="d.ID * 2" DataType="Int"/>
  </Fields>
  <Views>
    <View Name="Main">
      <Fields>
        <Field TblFieldAlias="Day_ID"/>
        <Field TblFieldAlias="Vat_Valid_Beg"/>
        <Field TblFieldAlias="Day_Twice"/>
      </Fields>
    </View>
  </Views>
</DataObject>
)");
  // The quoted "CAL_DAY" keeps its capitals and so misses the table, which the server stores as
  // cal_day. The names with quotes and a backslash must be looked up literally and be reported as
  // missing; if their "or" part became a condition, it would hold for every row and the table
  // would seem to exist.
  WriteDefinition("tstMissingTable.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="g" MainTablePKName="Gone_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="NO_SUCH_TABLE" Alias="g" FieldPrefix="Gone"/>
    <Table Name="&quot;CAL_DAY&quot;" Alias="u" FieldPrefix="Upper" JoinType="left join" JoinCondition="u.ID = g.ID"/>
    <Table Name="CAL_DAY' or '1'='1" Alias="s" FieldPrefix="Sneak" JoinType="left join"
           JoinCondition="s.ID = g.ID"/>
    <Table Name="CAL_DAY\' or 1=1 --" Alias="b" FieldPrefix="Slash" JoinType="left join"
           JoinCondition="b.ID = g.ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="g" Name="ID" DataType="Int"/>
    <Field TblAlias="u" Name="ID" DataType="Int"/>
    <Field TblAlias="s" Name="ID" DataType="Int"/>
    <Field TblAlias="b" Name="ID" DataType="Int"/>
  </Fields>
  <Views>
    <View Name="Main"><Fields><Field TblFieldAlias="Gone_ID"/></Fields></View>
  </Views>
</DataObject>
)");

  // Deviations give exit code 1 but are ordinary output, so the error stream stays empty.
  EXPECT_EQ(RunVerifier("--connection PostgreSQL --check-definitions"), 1) << FOut << FErr;
  EXPECT_EQ(FErr, "");
  const std::string integers = " (passend: smallint, integer, bigint)";
  // IntDate leaves out smallint, which ends at 32767 and cannot hold a day number such as
  // 20240101.
  const std::string wideIntegers = " (passend: integer, bigint)";
  // Each entry is the beginning of a finding, in the order reported: files by name, within a file
  // the view before the fields, and the fields as the definition lists them. Entries ending in
  // "EPQError: " stop where the server's own text starts.
  const std::vector<std::string> expected = {
      "objDOBase.dod: Obj_Description: die Spalte OBJ_OBJECT.Description ist date und kann den "
      "Datentyp String nicht aufnehmen (passend: character, character varying, text)",
      "objDOInventory.dod: Sicht \"Main\": die Abfrage lässt sich nicht vorbereiten: EPQError: ",
      "objDOInventory.dod: Inv_Number_Serial: die Spalte OBJ_INVENTORY.Number_Serial fehlt in der "
      "Datenbank",
      "objDOInventory.dod: Obj_Description: die Spalte OBJ_OBJECT.Description ist date und kann "
      "den Datentyp String nicht aufnehmen",
      "tstMismatch.dod: Vat_Valid_Beg: die Spalte inv_vat.Valid_Beg ist date und kann den "
      "Datentyp DateTime nicht aufnehmen (passend: timestamp)",
      "tstMismatch.dod: Day_WeekToken: die Spalte CAL_DAY.WeekToken ist character varying(10) "
      "und kann den Datentyp Int nicht aufnehmen" +
          integers,
      "tstMismatch.dod: Day_WeekNo: die Spalte CAL_DAY.WeekNo ist smallint und kann den Datentyp "
      "IntDate nicht aufnehmen" +
          wideIntegers,
      "tstMismatch.dod: Vat_Valid_End: die Spalte inv_vat.Valid_End ist date und kann den "
      "Datentyp IntDate nicht aufnehmen" +
          wideIntegers,
      "tstMismatch.dod: Day_Date_: die Spalte CAL_DAY.Date_ ist integer und kann den Datentyp "
      "Date nicht aufnehmen (passend: date, timestamp)",
      "tstMismatch.dod: Vat_Value_: die Spalte inv_vat.Value_ ist numeric(5,2) und kann den "
      "Datentyp Int nicht aufnehmen" +
          integers,
      "tstMismatch.dod: Vat_ID_VatType: die Spalte inv_vat.ID_VatType ist character varying(10) "
      "und kann den Datentyp Money nicht aufnehmen (passend: numeric/decimal mit "
      "Nachkommastellen, real, double precision)",
      "tstMismatch.dod: Day_No_Such: die Spalte CAL_DAY.No_Such fehlt in der Datenbank",
      "tstMissingTable.dod: Sicht \"Main\": die Abfrage lässt sich nicht vorbereiten: EPQError: ",
      "tstMissingTable.dod: Gone_ID: die Tabelle NO_SUCH_TABLE fehlt in der Datenbank",
      "tstMissingTable.dod: Upper_ID: die Tabelle \"CAL_DAY\" fehlt in der Datenbank",
      "tstMissingTable.dod: Sneak_ID: die Tabelle CAL_DAY' or '1'='1 fehlt in der Datenbank",
      "tstMissingTable.dod: Slash_ID: die Tabelle CAL_DAY\\' or 1=1 -- fehlt in der Datenbank",
  };
  const std::vector<std::string> findings = Findings();
  // Fatal on purpose: the loop and the check after it index findings by position, which would run
  // past the end of a shorter list.
  ASSERT_EQ(findings.size(), expected.size()) << FOut;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(findings[i].substr(0, expected[i].size()), expected[i]) << findings[i];
  // The server's message names what it could not find. (The quote in a table name breaks the
  // view's statement, which is only prepared, never run.)
  EXPECT_NE(findings[1].find("number_serial"), std::string::npos) << findings[1];
  // The two added files raise the sample's totals: 6 + 2 files, 7 + 2 views and 48 + 11 + 4 table
  // fields, Twice not counted. The 17 deviations are 1 + 3 + 8 + 5 over the four files.
  EXPECT_NE(FOut.find("8 Definitionsdateien, 9 Sichten, 63 Tabellenfelder geprüft: "
                      "17 Abweichungen\n"),
            std::string::npos)
      << FOut;
}

}  // namespace
