// Runs the staged qelVerifier --check-definitions on a private copy of the staged tree, against
// the sample database made by --create-database, as it is and after the test changed the
// database and added definition files of its own.
#include "verifier/vrfCheckDefinitions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "platform/rtl/OS.h"
#include "verifier/tests/vrfStagedTree.h"
#include "verifier/vrfCatalogFB.h"

namespace fs = std::filesystem;

namespace {

// Runs the check program as a separate step on real files and a real Firebird database, apart from
// this first test, which calls the name folding directly. The other tests mostly create the sample
// database, change it through Alter, add definition files, and then run the program. They judge it
// by exit status, error output, the parsed findings and the totals line. The order matters: the
// database must exist before Alter opens it, and changes must be committed before the program
// looks.
TEST(vrfCatalogName, FoldsPlainNamesAndKeepsQuotedOnes) {
  const struct {
    const char* Name;
    const char* Catalog;
  } cases[] = {
      {"inv_Vat", "INV_VAT"},
      {" CAL_DAY ", "CAL_DAY"},
      {"\"Mixed Case\"", "Mixed Case"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"", "\""},
      {"X'Y", "X'Y"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CatalogName(c.Name), c.Catalog) << c.Name;
}

class vrfCheckDefinitionsTest : public vrfStagedTreeTest {
 protected:
  // A failing ASSERT leaves just this helper, not the calling test, so the test's later checks
  // still run and report.
  void CreateSampleDatabase() { ASSERT_EQ(RunVerifier("--create-database"), 0) << FOut << FErr; }

  // Runs the statements on the copy's database, each committed.
  void Alter(const std::vector<std::string>& AStatements) {
    // Closed when the function returns, so this connection is gone before the program opens the
    // same database.
    std::unique_ptr<TqelDALConnection> db = OpenDatabase();
    for (const std::string& sql : AStatements) {
      std::unique_ptr<TqelDALQuery> query = db->DAOQueryCreate();
      // Each statement gets its own transaction because Firebird carries out schema changes at
      // commit; dropping a column and adding it again under the same name needs the drop to be
      // finished first.
      ASSERT_TRUE(db->TranStart());
      query->SetSQL(sql);
      query->Execute();
      ASSERT_TRUE(db->TranCommit());
    }
  }
};

TEST_F(vrfCheckDefinitionsTest, SampleDefinitionsMatchTheSampleDatabase) {
  CreateSampleDatabase();
  EXPECT_EQ(RunVerifier("--check-definitions"), 0) << FOut << FErr;
  EXPECT_EQ(FErr, "");
  EXPECT_EQ(Findings(), std::vector<std::string>{}) << FOut;
  EXPECT_NE(FOut.find("Definitionsordner: " + DefinitionFolder().string() + "/\n"),
            std::string::npos)
      << FOut;
  // These totals are the base for the mismatch test below, which adds its own files to them; a
  // change to the sample definitions alters both.
  EXPECT_NE(FOut.find("6 Definitionsdateien, 7 Sichten, 48 Tabellenfelder geprüft: "
                      "0 Abweichungen\n"),
            std::string::npos)
      << FOut;
}

// Every kind of mismatch is reported with its file and field alias and what the database has;
// fields that fit are not reported, and names from a file never change the catalogue query.
TEST_F(vrfCheckDefinitionsTest, ReportsEveryMismatchAndFails) {
  CreateSampleDatabase();
  // A dropped column, and a text column that became a date.
  Alter({"drop index IX_OBJ_INVENTORY_SERIAL", "alter table OBJ_INVENTORY drop NUMBER_SERIAL",
         "alter table OBJ_OBJECT drop DESCRIPTION", "alter table OBJ_OBJECT add DESCRIPTION date"});
  // Four of the ten fields give no finding: ID, IsWorkDay, Valid_Beg and Twice, the last being an
  // expression without a column. View names compare without regard to case, so "main" hides
  // "Main", while "Broken" fails because its one field has no column.
  WriteDefinition("tstMismatch.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="d" MainTablePKName="Day_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="CAL_DAY" Alias="d" FieldPrefix="Day"/>
    <Table Name="inv_vat" Alias="v" FieldPrefix="Vat" JoinType="left join" JoinCondition="v.ID = d.ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="d" Name="ID" DataType="Int"/>
    <Field TblAlias="d" Name="IsWorkDay" DataType="Boolean"/>
    <Field TblAlias="v" Name="Valid_Beg" DataType="Date"/>
    <Field TblAlias="d" Name="WeekToken" DataType="Int"/>
    <Field TblAlias="d" Name="WeekNo" DataType="IntDate"/>
    <Field TblAlias="v" Name="Valid_End" DataType="IntDate"/>
    <Field TblAlias="d" Name="Date_" DataType="Date"/>
    <Field TblAlias="v" Name="Value_" DataType="Int"/>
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
    <View Name="Broken">
      <Fields><Field TblFieldAlias="Day_No_Such"/></Fields>
    </View>
    <View Name="main">
      <Fields><Field TblFieldAlias="Day_ID"/></Fields>
    </View>
  </Views>
</DataObject>
)");
  // The last two table names contain quotes. Pasted into a catalogue query as text, CAL_DAY' or
  // '1'='1 would make the condition true for every row and the table would seem to exist; it must
  // be reported missing under its full name instead.
  WriteDefinition("tstMissingTable.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="g" MainTablePKName="Gone_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="NO_SUCH_TABLE" Alias="g" FieldPrefix="Gone"/>
    <Table Name="X'Y" Alias="q" FieldPrefix="Quote" JoinType="left join" JoinCondition="q.ID = g.ID"/>
    <Table Name="CAL_DAY' or '1'='1" Alias="s" FieldPrefix="Sneak" JoinType="left join"
           JoinCondition="s.ID = g.ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="g" Name="ID" DataType="Int"/>
    <Field TblAlias="q" Name="ID" DataType="Int"/>
    <Field TblAlias="s" Name="ID" DataType="Int"/>
  </Fields>
  <Views>
    <View Name="Main"><Fields><Field TblFieldAlias="Gone_ID"/></Fields></View>
  </Views>
</DataObject>
)");
  // The XML stops with both elements open, so the file yields one finding for itself and adds no
  // views or fields to the totals.
  WriteDefinition("tstBroken.dod", "<DataObject><Tables>");

  // Mismatches are a regular result: they set the exit status to 1 but leave the error output
  // empty.
  EXPECT_EQ(RunVerifier("--check-definitions"), 1) << FOut << FErr;
  EXPECT_EQ(FErr, "");
  const char* const kIntegers = " (passend: SMALLINT, INTEGER, BIGINT)";
  // Each entry is the beginning of a finding, not all of it. Those ending in "EIBError: " leave
  // the engine's own wording open, and the second Obj_Description entry leaves out the list of
  // suitable types.
  const std::vector<std::string> expected = {
      "objDOBase.dod: Obj_Description: die Spalte OBJ_OBJECT.Description ist DATE und kann den "
      "Datentyp String nicht aufnehmen (passend: CHAR, VARCHAR, BLOB SUB_TYPE TEXT)",
      "objDOInventory.dod: Sicht \"Main\": die Abfrage lässt sich nicht vorbereiten: EIBError: ",
      "objDOInventory.dod: Inv_Number_Serial: die Spalte OBJ_INVENTORY.Number_Serial fehlt in der "
      "Datenbank",
      "objDOInventory.dod: Obj_Description: die Spalte OBJ_OBJECT.Description ist DATE und kann "
      "den Datentyp String nicht aufnehmen",
      "tstBroken.dod: Datei: lässt sich nicht laden: ",
      "tstMismatch.dod: Sicht \"Main\": eine spätere Sicht gleichen Namens verdeckt sie",
      "tstMismatch.dod: Sicht \"Broken\": die Abfrage lässt sich nicht vorbereiten: EIBError: ",
      std::string("tstMismatch.dod: Day_WeekToken: die Spalte CAL_DAY.WeekToken ist VARCHAR(10) "
                  "und kann den Datentyp Int nicht aufnehmen") +
          kIntegers,
      "tstMismatch.dod: Day_WeekNo: die Spalte CAL_DAY.WeekNo ist SMALLINT und kann den Datentyp "
      "IntDate nicht aufnehmen (passend: INTEGER, BIGINT)",
      "tstMismatch.dod: Vat_Valid_End: die Spalte inv_vat.Valid_End ist DATE und kann den "
      "Datentyp IntDate nicht aufnehmen (passend: INTEGER, BIGINT)",
      "tstMismatch.dod: Day_Date_: die Spalte CAL_DAY.Date_ ist INTEGER und kann den Datentyp "
      "Date nicht aufnehmen (passend: DATE, TIMESTAMP)",
      std::string("tstMismatch.dod: Vat_Value_: die Spalte inv_vat.Value_ ist NUMERIC(5,2) und "
                  "kann den Datentyp Int nicht aufnehmen") +
          kIntegers,
      "tstMismatch.dod: Day_No_Such: die Spalte CAL_DAY.No_Such fehlt in der Datenbank",
      "tstMissingTable.dod: Sicht \"Main\": die Abfrage lässt sich nicht vorbereiten: EIBError: ",
      "tstMissingTable.dod: Gone_ID: die Tabelle NO_SUCH_TABLE fehlt in der Datenbank",
      "tstMissingTable.dod: Quote_ID: die Tabelle X'Y fehlt in der Datenbank",
      "tstMissingTable.dod: Sneak_ID: die Tabelle CAL_DAY' or '1'='1 fehlt in der Datenbank",
  };
  const std::vector<std::string> findings = Findings();
  // Must stop the test on a difference, since the loop and the fixed indexes below would otherwise
  // read past the end of findings.
  ASSERT_EQ(findings.size(), expected.size()) << FOut;
  // In file order; within a file the views first, then the table fields in file order.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(findings[i].substr(0, expected[i].size()), expected[i]) << findings[i];
  // The engine's message names what it could not find. (The quote in a table name breaks the
  // view's statement, which is only prepared, never run.)
  EXPECT_NE(findings[1].find("NUMBER_SERIAL"), std::string::npos) << findings[1];
  EXPECT_NE(findings[6].find("NO_SUCH"), std::string::npos) << findings[6];
  // Files are 6 + 3, counting the broken one. Views are 7 + 3 + 1. Fields are 48 + 9 + 3, because
  // the expression field Twice is not counted.
  EXPECT_NE(FOut.find("9 Definitionsdateien, 11 Sichten, 60 Tabellenfelder geprüft: "
                      "17 Abweichungen\n"),
            std::string::npos)
      << FOut;
}

// A LargeInt field needs a column of 64 bits (BIGINT, NUMERIC(18,0)); an Int field still fits a
// BIGINT column.
TEST_F(vrfCheckDefinitionsTest, LargeIntFieldsNeedA64BitColumn) {
  CreateSampleDatabase();
  Alter(
      {"create table BIG_ROW (ID bigint not null primary key, AMOUNT numeric(18,0), "
       "SMALL integer, COUNTED bigint)"});
  WriteDefinition("tstLargeInt.dod", R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="b" MainTablePKName="Big_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="BIG_ROW" Alias="b" FieldPrefix="Big"/>
  </Tables>
  <Fields>
    <Field TblAlias="b" Name="ID" DataType="LargeInt"/>
    <Field TblAlias="b" Name="Amount" DataType="LargeInt"/>
    <Field TblAlias="b" Name="Small" DataType="LargeInt"/>
    <Field TblAlias="b" Name="Counted" DataType="Int"/>
  </Fields>
  <Views>
    <View Name="Main"><Fields><Field TblFieldAlias="Big_ID"/></Fields></View>
  </Views>
</DataObject>
)");
  EXPECT_EQ(RunVerifier("--check-definitions"), 1) << FOut << FErr;
  // Compared in full, so the other three fields must stay silent. NUMERIC(18,0) passes for Amount
  // although the message offers just BIGINT, and the column appears as the definition spells it,
  // Small, not SMALL.
  EXPECT_EQ(Findings(),
            std::vector<std::string>{
                "tstLargeInt.dod: Big_Small: die Spalte BIG_ROW.Small ist INTEGER und "
                "kann den Datentyp LargeInt nicht aufnehmen (passend: BIGINT)"})
      << FOut;
}

// No sample database is created here, as the missing definitions alone must end the run.
TEST_F(vrfCheckDefinitionsTest, FolderWithoutDefinitionFilesFails) {
  for (const fs::directory_entry& entry : fs::directory_iterator(DefinitionFolder()))
    fs::remove(entry.path());
  // Keeps the folder from being empty, which shows that files are chosen by their extension.
  WriteDefinition("readme.txt", "no definitions here");
  EXPECT_EQ(RunVerifier("--check-definitions"), 1) << FOut;
  // Exit status 1 also stands for mismatches, so the message on the error output is what tells
  // this failure apart.
  EXPECT_NE(FErr.find("qelVerifier: EvrfCheckDefinitions: Im Definitionsordner \"" +
                      DefinitionFolder().string() + "/\" liegt keine Definitionsdatei (*.dod)"),
            std::string::npos)
      << FErr;
}

}  // namespace
