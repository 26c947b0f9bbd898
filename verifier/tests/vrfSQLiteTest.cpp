// --check-definitions over the ODBC back-end, with the SQLite ODBC driver standing in for a
// server: a connection section with DBMS=SQLite names a SQLite file the test creates, and the
// definitions are checked against SQLite's catalogue (pragma_table_info). The sample definitions
// of the calendar and the VAT rates are kept; their tables are created by a SQLite script below
// in SQLite's own spellings, names in mixed case.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dal/qelDALQuery.h"
#include "dal/tests/ado/qelDALADOTestSupport.h"
#include "platform/rtl/OS.h"
#include "verifier/tests/vrfStagedTree.h"

namespace {

// SQLite keeps a column's declared type as it was written, and the findings quote it: VALID_BEG is
// reported as "date", VALUE_ as "NUMERIC(5, 2)" with its blank. A changed spelling here therefore
// changes the expected texts below. CREATED and the columns from NOTE_ to ROWNO give
// tstMismatch.dod further declared types to compare.
const char* const kSQLiteTables[] = {
    "create table INV_VATTYPE (ID char(10) not null primary key, TOKEN varchar(20) not null,\n"
    "  NAME VARCHAR(60) not null, DESCRIPTION text)",
    "create table inv_vat (Id INTEGER not null primary key, ID_VATTYPE NVARCHAR(10) not null,\n"
    "  VALID_BEG date not null, VALID_END DATE, VALUE_ NUMERIC(5, 2) not null)",
    "create table \"CAL_WEEKDAY\" (ID smallint not null primary key, TOKEN CHAR(2) not null,\n"
    "  NAME varchar(20) not null)",
    "create table [Cal_Month] (ID SMALLINT not null primary key, TOKEN CHAR(3) not null,\n"
    "  NAME VARCHAR(20) not null)",
    "create table CAL_DAY (ID INTEGER not null primary key, DATE_ INT not null,\n"
    "  WEEKDAYNO SMALLINT not null, WEEKNO SMALLINT not null, WEEKYEARNO SMALLINT not null,\n"
    "  WeekToken VARCHAR(10) not null, DAYNO SMALLINT not null, DAYINMONTH SMALLINT not null,\n"
    "  MONTHNO SMALLINT not null, QUATERNO SMALLINT not null, YEARNO SMALLINT not null,\n"
    "  ISWORKDAY BOOLEAN not null, ISWEEKEND BOOLEAN not null, ISBRIDGDAY SMALLINT not null,\n"
    "  ISHOLYDAY BOOLEAN not null, HOLYDAY_NAME VARCHAR(60), CREATED TIMESTAMP,\n"
    "  NOTE_ TEXT, RATE DOUBLE, STAMP DATETIME, OPENS TIME, PICTURE BLOB, ROWNO BIGINT)",
};

// The database is a file inside the staged tree, so there is no server to ask and no database to
// drop. SetUp creates the tables over a connection of its own, and the check program then reaches
// the same file through the [SQLite] section.
class vrfSQLite : public vrfStagedTreeTest {
 protected:
  void SetUp() override {
    QEL_REQUIRE_SQLITE_ODBC();
    vrfStagedTreeTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function. Without this
    // test the code below would go on to work on a tree that may not be complete.
    if (IsSkipped() || HasFatalFailure()) return;
    // The object definitions need the sample's full schema; the calendar and the VAT rates are
    // enough to check every declared type of the script.
    for (const char* file : {"objDOBase.dod", "objDOInventory.dod", "objDOType.dod"})
      std::filesystem::remove(DefinitionFolder() / file);
    // A full file path rather than a database name. The ini section and the direct connection in
    // Run both use it, so the two meet in one file.
    FDatabase = (FRoot / "Data" / "qelVerifier.sqlite").string();
    // ConnectionType is the one the SQL Server section uses; DBMS=SQLite is what sets this section
    // apart, and Provider carries the name of the ODBC driver. The text staged before is read back
    // and kept in front of the new section.
    SaveStringToFile(IniFileName(), LoadFileToString(IniFileName()) +
                                        "\n[SQLite]\n"
                                        "ConnectionType=ADO-MSSQL\n"
                                        "DBMS=SQLite\n"
                                        "KeepConntion=True\n"
                                        "SQLTrace=False\n"
                                        "Provider=" +
                                        SQLiteODBCDriver() + "\nInitial Catalog=" + FDatabase +
                                        "\nTestDatabaseName=" + FDatabase + "\n");
    // The tests start with "--check-definitions" and never ask for "--create-database", so the
    // tables have to exist when SetUp ends.
    Run(std::vector<std::string>(std::begin(kSQLiteTables), std::end(kSQLiteTables)));
  }

  // Runs the statements on the SQLite file, each on its own.
  void Run(const std::vector<std::string>& AStatements) {
    auto connection = NewSQLiteConnection(FDatabase);
    connection->Open();
    for (const std::string& sql : AStatements) {
      // The query lives for one pass of the loop, so each one is gone before the connection is
      // closed.
      std::unique_ptr<TqelDALQuery> query = connection->DAOQueryCreate();
      query->SetSQL(sql);
      query->Execute();
    }
    // Closed explicitly, so that this helper no longer holds the file when the check program opens
    // it.
    connection->Close();
  }

  std::string FDatabase;
};

TEST_F(vrfSQLite, SampleDefinitionsMatchTheSQLiteDatabase) {
  // Also shows that names match across spellings: the tables were created as inv_vat,
  // "CAL_WEEKDAY" and [Cal_Month], and no definition may miss its table.
  EXPECT_EQ(RunVerifier("--connection SQLite --check-definitions"), 0) << FOut << FErr;
  EXPECT_EQ(FErr, "");
  EXPECT_EQ(Findings(), std::vector<std::string>{}) << FOut;
  // Three of the six sample files were removed in SetUp, which leaves 3 files with 4 views and 29
  // table fields.
  EXPECT_NE(FOut.find("3 Definitionsdateien, 4 Sichten, 29 Tabellenfelder geprüft: "
                      "0 Abweichungen\n"),
            std::string::npos)
      << FOut;
}

// Wrong types, missing columns and missing tables are reported in SQLite's declared spellings,
// while columns that can hold their field (TIMESTAMP, DATETIME, DOUBLE, TEXT, BIGINT) are not;
// names match without regard to case, quoted or not, and names from a file never change the
// catalogue query.
TEST_F(vrfSQLite, CheckDefinitionsReportsEveryMismatch) {
  // Removing the column gives three findings: the view in invDOKVAT.dod no longer prepares, its
  // field has no column, and tstMismatch.dod asks for the same column. The table was created as
  // inv_vat; SQLite finds it under the capital spelling too.
  Run({"alter table INV_VAT drop column VALID_END"});
  // The view uses only columns that exist, so it prepares and the file yields field findings
  // alone. Created, Stamp, Note_, Rate and RowNo fit their columns and must stay unreported; Stamp
  // shows that a DATETIME column may serve a Time field. The quoted "Inv_Vat" still finds inv_vat,
  // unlike a quoted name in PostgreSQL. Twice is an expression and is neither compared nor
  // counted.
  WriteDefinition("tstMismatch.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="d" MainTablePKName="Day_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="cal_day" Alias="d" FieldPrefix="Day"/>
    <Table Name="&quot;Inv_Vat&quot;" Alias="v" FieldPrefix="Vat" JoinType="left join" JoinCondition="v.ID = d.ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="d" Name="id" DataType="LargeInt"/>
    <Field TblAlias="d" Name="IsWorkDay" DataType="Int"/>
    <Field TblAlias="d" Name="WeekToken" DataType="Int"/>
    <Field TblAlias="d" Name="WeekNo" DataType="IntDate"/>
    <Field TblAlias="d" Name="Created" DataType="DateTime"/>
    <Field TblAlias="d" Name="Stamp" DataType="Time"/>
    <Field TblAlias="d" Name="Opens" DataType="Date"/>
    <Field TblAlias="d" Name="Note_" DataType="String"/>
    <Field TblAlias="d" Name="Rate" DataType="Money"/>
    <Field TblAlias="d" Name="Picture" DataType="String"/>
    <Field TblAlias="d" Name="RowNo" DataType="LargeInt"/>
    <Field TblAlias="v" Name="Valid_Beg" DataType="DateTime"/>
    <Field TblAlias="v" Name="Valid_End" DataType="Date"/>
    <Field TblAlias="v" Name="Value_" DataType="Int"/>
    <Field TblAlias="d" Name="No_Such" DataType="String"/>
    <Field TblAlias="d" Name="Twice" Expression="d.ID * 2" DataType="Int"/>
  </Fields>
  <Views>
    <View Name="Main">
      <Fields>
        <Field TblFieldAlias="Day_id"/>
        <Field TblFieldAlias="Vat_Valid_Beg"/>
        <Field TblFieldAlias="Day_Twice"/>
      </Fields>
    </View>
  </Views>
</DataObject>
)");
  // All three names have to be looked up literally and be reported as missing. Were the last one
  // to end the quoted text, its "union select" would add a row with a column ID of type INTEGER,
  // and the field would seem to fit.
  WriteDefinition("tstMissingTable.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="g" MainTablePKName="Gone_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="NO_SUCH_TABLE" Alias="g" FieldPrefix="Gone"/>
    <Table Name="CAL_DAY' or '1'='1" Alias="s" FieldPrefix="Sneak" JoinType="left join"
           JoinCondition="s.ID = g.ID"/>
    <Table Name="CAL_DAY') union select 'ID', 'INTEGER' --" Alias="u" FieldPrefix="Union"
           JoinType="left join" JoinCondition="u.ID = g.ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="g" Name="ID" DataType="Int"/>
    <Field TblAlias="s" Name="ID" DataType="Int"/>
    <Field TblAlias="u" Name="ID" DataType="Int"/>
  </Fields>
  <Views>
    <View Name="Main"><Fields><Field TblFieldAlias="Gone_ID"/></Fields></View>
  </Views>
</DataObject>
)");

  // Exit code 1 stands for deviations found. They belong to the output stream, so the error stream
  // stays empty.
  EXPECT_EQ(RunVerifier("--connection SQLite --check-definitions"), 1) << FOut << FErr;
  EXPECT_EQ(FErr, "");
  // The comparison goes by the declared type name, not by what SQLite could store: a LargeInt
  // field accepts BIGINT alone, so the INTEGER column id is reported, and an IntDate field does
  // not accept SMALLINT.
  const std::string integers = " (passend: SMALLINT, INTEGER, INT, BIGINT)";
  // The entries are beginnings of findings in the order reported: files by name, the view before
  // the fields, the fields as the definition lists them. The view entries stop at the colon
  // because the driver's own message follows. Table and column names appear as the definition
  // spells them, quotes included, while types appear as the table script spells them.
  const std::vector<std::string> expected = {
      "invDOKVAT.dod: Sicht \"Main\": die Abfrage lässt sich nicht vorbereiten: ",
      "invDOKVAT.dod: Vat_Valid_End: die Spalte INV_VAT.Valid_End fehlt in der Datenbank",
      "tstMismatch.dod: Day_id: die Spalte cal_day.id ist INTEGER und kann den Datentyp "
      "LargeInt nicht aufnehmen (passend: BIGINT)",
      "tstMismatch.dod: Day_IsWorkDay: die Spalte cal_day.IsWorkDay ist BOOLEAN und kann den "
      "Datentyp Int nicht aufnehmen" +
          integers,
      "tstMismatch.dod: Day_WeekToken: die Spalte cal_day.WeekToken ist VARCHAR(10) und kann "
      "den Datentyp Int nicht aufnehmen" +
          integers,
      "tstMismatch.dod: Day_WeekNo: die Spalte cal_day.WeekNo ist SMALLINT und kann den "
      "Datentyp IntDate nicht aufnehmen (passend: INTEGER, INT, BIGINT)",
      "tstMismatch.dod: Day_Opens: die Spalte cal_day.Opens ist TIME und kann den Datentyp Date "
      "nicht aufnehmen (passend: DATE, TIMESTAMP, DATETIME)",
      "tstMismatch.dod: Day_Picture: die Spalte cal_day.Picture ist BLOB und kann den Datentyp "
      "String nicht aufnehmen (passend: CHAR, VARCHAR, TEXT)",
      "tstMismatch.dod: Vat_Valid_Beg: die Spalte \"Inv_Vat\".Valid_Beg ist date und kann den "
      "Datentyp DateTime nicht aufnehmen (passend: TIMESTAMP, DATETIME)",
      "tstMismatch.dod: Vat_Valid_End: die Spalte \"Inv_Vat\".Valid_End fehlt in der Datenbank",
      "tstMismatch.dod: Vat_Value_: die Spalte \"Inv_Vat\".Value_ ist NUMERIC(5, 2) und kann den "
      "Datentyp Int nicht aufnehmen" +
          integers,
      "tstMismatch.dod: Day_No_Such: die Spalte cal_day.No_Such fehlt in der Datenbank",
      "tstMissingTable.dod: Sicht \"Main\": die Abfrage lässt sich nicht vorbereiten: ",
      "tstMissingTable.dod: Gone_ID: die Tabelle NO_SUCH_TABLE fehlt in der Datenbank",
      "tstMissingTable.dod: Sneak_ID: die Tabelle CAL_DAY' or '1'='1 fehlt in der Datenbank",
      "tstMissingTable.dod: Union_ID: die Tabelle CAL_DAY') union select 'ID', 'INTEGER' -- "
      "fehlt in der Datenbank",
  };
  const std::vector<std::string> findings = Findings();
  // Has to be fatal, because the loop and the check after it read findings by index.
  ASSERT_EQ(findings.size(), expected.size()) << FOut;
  // Only the length of the expected text is compared. A finding shorter than that is taken whole
  // by substr and simply fails to match.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(findings[i].substr(0, expected[i].size()), expected[i]) << findings[i];
  // SQLite's own message names what it could not find.
  EXPECT_NE(findings[0].find("Valid_End"), std::string::npos) << findings[0];
  // The sample's 3 files, 4 views and 29 fields grow by two files with one view each and by 15 + 3
  // table fields, which makes 5, 6 and 47. The 16 deviations are 2 in invDOKVAT.dod, 10 in
  // tstMismatch.dod and 4 in tstMissingTable.dod.
  EXPECT_NE(FOut.find("5 Definitionsdateien, 6 Sichten, 47 Tabellenfelder geprüft: "
                      "16 Abweichungen\n"),
            std::string::npos)
      << FOut;
}

}  // namespace
