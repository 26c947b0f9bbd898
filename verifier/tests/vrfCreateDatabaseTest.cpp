// Runs the staged qelVerifier --create-database on a private copy of the staged tree and reads
// the created database back through the connection layer.
#include "dal/qelCreateDatabase.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionManager.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/Variant.h"
#include "verifier/tests/vrfStagedTree.h"

namespace fs = std::filesystem;

namespace {

std::string Replaced(std::string AText, const std::string& AOld, const std::string& ANew) {
  for (std::size_t pos = AText.find(AOld); pos != std::string::npos;
       pos = AText.find(AOld, pos + ANew.size()))
    AText.replace(pos, AOld.size(), ANew);
  return AText;
}

// The staged tree's copy, with the database that --create-database makes below its Data/.
class vrfCreateDatabaseTest : public vrfStagedTreeTest {
 protected:
  void SetUp() override {
    vrfStagedTreeTest::SetUp();
    if (IsSkipped()) return;
    // Logs of earlier runs in the stage are not part of the tree.
    for (const auto& entry : fs::directory_iterator(FRoot / "Config" / "DBScript"))
      if (entry.path().filename().string().find("-parsed") != std::string::npos)
        fs::remove(entry.path());
    FDatabaseFile = (FRoot / "Data" / "qelV2Dev.fdb").string();
    FDatabase = FBTestDatabase(FDatabaseFile);
  }

  std::string ScriptFileName(const std::string& AName) const {
    return (FRoot / "Config" / "DBScript" / AName).string();
  }

  int RunVerifier() { return vrfStagedTreeTest::RunVerifier("--create-database"); }

  // The first column of the first row of ASQL.
  static Variant SelectValue(TqelDALConnection& AConnection, const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> query = AConnection.DAOQueryCreate();
    query->SetSQL(ASQL);
    query->Open();
    Variant value = query->DataSet().FieldByName("V")->Value();
    query->Close();
    return value;
  }

  std::string FDatabaseFile;  // the file
  std::string FDatabase;      // its name in the INI: the file, or the file on the test server
};

TEST_F(vrfCreateDatabaseTest, CreatesAndFillsTheSampleDatabase) {
  ASSERT_EQ(RunVerifier(), 0) << FOut << FErr;
  EXPECT_EQ(FErr, "");
  EXPECT_TRUE(FileExists(FDatabaseFile));
  EXPECT_NE(FOut.find("Datenbank \"" + FDatabase + "\" wird angelegt"), std::string::npos) << FOut;
  EXPECT_NE(FOut.find("Create qelV2Dev Database DDL (Firebird).sql"), std::string::npos);
  EXPECT_NE(FOut.find("  #1 (Zeile 1): create table OBJ_TYPE ("), std::string::npos) << FOut;
  EXPECT_NE(FOut.find("Datenbank \"" + FDatabase + "\" ist erstellt"), std::string::npos);
  // The runner's logs lie beside the scripts.
  EXPECT_TRUE(FileExists(ScriptFileName("Create qelV2Dev Database DML-parsed.sql")));

  std::unique_ptr<TqelDALConnection> db = OpenDatabase();
  struct {
    const char* Table;
    int Rows;
  } const tables[] = {
      {"OBJ_TYPE", 5},    {"INV_VATTYPE", 4},    {"INV_VAT", 19},
      {"OBJ_OBJECT", 40}, {"OBJ_INVENTORY", 15}, {"CAL_WEEKDAY", 7},
      {"CAL_MONTH", 12},  {"CAL_HOLYDAY", 10},   {"CAL_DAY", 4 * 365 + 1},
  };
  for (const auto& t : tables)
    EXPECT_EQ(SelectValue(*db, std::string("select count(*) as V from ") + t.Table).AsInteger(),
              t.Rows)
        << t.Table;

  struct {
    const char* SQL;
    const char* Expected;
  } const facts[] = {
      // the database assigned the object keys through the generator
      {"select gen_id(GEN_OBJ_OBJECT_ID, 0) as V from RDB$DATABASE", "40"},
      {"select count(*) as V from OBJ_OBJECT o join OBJ_INVENTORY i on i.ID = o.ID "
       "where o.ID_TYPE = 'INV'",
       "15"},
      // texts arrive as UTF-8
      {"select NAME as V from CAL_MONTH where ID = 3", "März"},
      {"select TOKEN as V from INV_VATTYPE where ID = 'ERM'", "Ermäßigt"},
      // VAT rates valid on a day, open-ended current rates
      {"select VALUE_ as V from INV_VAT where ID_VATTYPE = 'REG' and VALID_BEG <= '2020-09-01' "
       "and (VALID_END >= '2020-09-01' or VALID_END is null)",
       "16"},
      {"select VALUE_ as V from INV_VAT where ID_VATTYPE = 'ERM' and VALID_END is null", "7"},
      // calendar: Easter-dependent holidays, bridge days, ISO weeks, German names
      {"select HOLYDAY_NAME as V from CAL_DAY where ID = 20250529", "Christi Himmelfahrt"},
      {"select HOLYDAY_NAME as V from CAL_DAY where ID = 20260403", "Karfreitag"},
      {"select ISBRIDGDAY as V from CAL_DAY where ID = 20250530", "1"},
      {"select count(*) as V from CAL_DAY where ISHOLYDAY = 1 and YEARNO = 2026", "9"},
      {"select WEEKTOKEN as V from CAL_DAY where ID = 20270101", "2026-KW53"},
      {"select w.NAME || ', ' || d.DAYINMONTH || '. ' || m.NAME as V from CAL_DAY d "
       "join CAL_WEEKDAY w on w.ID = d.WEEKDAYNO join CAL_MONTH m on m.ID = d.MONTHNO "
       "where d.ID = 20241003",
       "Donnerstag, 3. Oktober"},
  };
  for (const auto& f : facts) EXPECT_EQ(SelectValue(*db, f.SQL).AsString(), f.Expected) << f.SQL;
}

TEST_F(vrfCreateDatabaseTest, RunAgainReplacesTheDatabase) {
  ASSERT_EQ(RunVerifier(), 0) << FOut << FErr;
  {
    std::unique_ptr<TqelDALConnection> db = OpenDatabase();
    std::unique_ptr<TqelDALQuery> query = db->DAOQueryCreate();
    ASSERT_TRUE(db->TranStart());
    query->SetSQL("delete from CAL_DAY");
    query->Execute();
    ASSERT_TRUE(db->TranCommit());
  }
  ASSERT_EQ(RunVerifier(), 0) << FOut << FErr;
  EXPECT_NE(FOut.find("Datenbank \"" + FDatabase + "\" wird gelöscht"), std::string::npos) << FOut;
  std::unique_ptr<TqelDALConnection> db = OpenDatabase();
  EXPECT_EQ(SelectValue(*db, "select count(*) as V from CAL_DAY").AsInteger(), 4 * 365 + 1);
}

TEST_F(vrfCreateDatabaseTest, FailingStatementStopsWithItsScriptLineAndMessage) {
  const std::string dml = ScriptFileName("Create qelV2Dev Database DML.sql");
  SaveStringToFile(dml,
                   "insert into OBJ_TYPE (ID, NAME) values ('X', 'Versuch');\n\n"
                   "insert into NO_SUCH_TABLE (ID)\nvalues (1);\n" +
                       LoadFileToString(dml));
  EXPECT_EQ(RunVerifier(), 1) << FOut;
  EXPECT_NE(FErr.find("qelVerifier: EqelCreateDatabase: Skript \"" + dml +
                      "\": Anweisung #2 (Zeile 3, \"insert into NO_SUCH_TABLE (ID)\") ist "
                      "fehlgeschlagen: "),
            std::string::npos)
      << FErr;
  EXPECT_NE(FErr.find("NO_SUCH_TABLE"), std::string::npos) << FErr;
  EXPECT_EQ(FOut.find("ist erstellt"), std::string::npos) << FOut;
  // The DML script runs in one transaction: the insert before the failure is rolled back.
  std::unique_ptr<TqelDALConnection> db = OpenDatabase();
  EXPECT_EQ(SelectValue(*db, "select count(*) as V from OBJ_TYPE").AsInteger(), 0);
}

TEST_F(vrfCreateDatabaseTest, MissingScriptForTheDBMSFailsClearly) {
  SaveStringToFile(IniFileName(),
                   Replaced(LoadFileToString(IniFileName()), "DBMS=Firebird", "DBMS=Oracle"));
  EXPECT_EQ(RunVerifier(), 1) << FOut;
  EXPECT_NE(FErr.find("Skript \"" + ScriptFileName("Create qelV2Dev Database DDL (Oracle).sql") +
                      "\" kann nicht ausgeführt werden: EFOpenError: "),
            std::string::npos)
      << FErr;
}

// A run that cannot finish, as far as can be told before it starts, leaves the old database
// as it was: each case breaks one script file and the run must stop before the drop.
struct TUnfinishableRun {
  const char* Name;
  const char* Script;  // the script named in the message, in Config/DBScript/
  const char* Error;   // the class of the failure, in the message
  std::function<void(const fs::path& AScripts)> Break;
};

void PrintTo(const TUnfinishableRun& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// The log path an existing folder: opening it for writing fails, also for root (for whom a
// read-only folder would not stop the write).
std::function<void(const fs::path&)> LogIsAFolder(const char* ALog) {
  return [ALog](const fs::path& AScripts) { fs::create_directory(AScripts / ALog); };
}

const TUnfinishableRun UnfinishableRuns[] = {
    {"DDLLogIsAFolder", "Create qelV2Dev Database DDL (Firebird).sql", "EFCreateError",
     LogIsAFolder("Create qelV2Dev Database DDL (Firebird)-parsed.sql")},
    {"DMLLogIsAFolder", "Create qelV2Dev Database DML.sql", "EFCreateError",
     LogIsAFolder("Create qelV2Dev Database DML-parsed.sql")},
    {"DBMSDMLLogIsAFolder", "Create qelV2Dev Database DML (Firebird).sql", "EFCreateError",
     LogIsAFolder("Create qelV2Dev Database DML (Firebird)-parsed.sql")},
    {"DMLScriptMissing", "Create qelV2Dev Database DML.sql", "EFOpenError",
     [](const fs::path& AScripts) { fs::remove(AScripts / "Create qelV2Dev Database DML.sql"); }},
    {"IncludedFileMissing", "Create qelV2Dev Database DDL (Firebird).sql", "EFOpenError",
     [](const fs::path& AScripts) {
       fs::remove(AScripts / "Create qelV2Dev Database PSQL (Firebird).sql");
     }},
    {"RefusedStatement", "Create qelV2Dev Database DML.sql", "Exception",
     [](const fs::path& AScripts) {
       const std::string dml = (AScripts / "Create qelV2Dev Database DML.sql").string();
       SaveStringToFile(dml, LoadFileToString(dml) + "\nconnect 'andere.fdb';\n");
     }},
};

class vrfUnfinishableRunTest : public vrfCreateDatabaseTest,
                               public testing::WithParamInterface<TUnfinishableRun> {
 protected:
  // The database to be replaced: a small one holding a marker row.
  void CreateMarkedDatabase() {
    TqelDALConnectionManager manager;
    manager.SetCfgFileName(IniFileName());
    std::unique_ptr<TqelDALConnection> db = manager.RetriveConnection(nullptr, "Firebird-IB");
    db->DatabaseCreate(FDatabase);
    std::unique_ptr<TqelDALQuery> query = db->DAOQueryCreate();
    for (const char* sql :
         {"create table MARKER (NOTE varchar(20))", "insert into MARKER values ('alt')"}) {
      ASSERT_TRUE(db->TranStart());
      query->SetSQL(sql);
      query->Execute();
      ASSERT_TRUE(db->TranCommit());
    }
    db->Close();
  }
};

TEST_P(vrfUnfinishableRunTest, StopsBeforeDroppingTheOldDatabase) {
  const TUnfinishableRun& c = GetParam();
  CreateMarkedDatabase();
  c.Break(FRoot / "Config" / "DBScript");
  EXPECT_EQ(RunVerifier(), 1) << FOut;
  EXPECT_NE(FErr.find("EqelCreateDatabase: Datenbank \"" + FDatabase +
                      "\" bleibt unverändert: Skript \"" + ScriptFileName(c.Script) +
                      "\" kann nicht ausgeführt werden: " + c.Error + ": "),
            std::string::npos)
      << FErr;
  EXPECT_EQ(FOut.find("wird gelöscht"), std::string::npos) << FOut;
  std::unique_ptr<TqelDALConnection> db = OpenDatabase();
  EXPECT_EQ(SelectValue(*db, "select NOTE as V from MARKER").AsString(), "alt");
}

INSTANTIATE_TEST_SUITE_P(vrfCreateDatabaseTest, vrfUnfinishableRunTest,
                         testing::ValuesIn(UnfinishableRuns),
                         [](const testing::TestParamInfo<TUnfinishableRun>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

TEST_F(vrfCreateDatabaseTest, ConnectionWithoutTestDatabaseNameFails) {
  std::string ini = LoadFileToString(IniFileName());
  const std::size_t begin = ini.find("TestDatabaseName=");
  ASSERT_NE(begin, std::string::npos);
  ini.erase(begin, ini.find('\n', begin) + 1 - begin);
  SaveStringToFile(IniFileName(), ini);
  EXPECT_EQ(RunVerifier(), 1) << FOut;
  EXPECT_NE(FErr.find("Die Verbindung nennt keine Testdatenbank: der Schlüssel "
                      "\"TestDatabaseName\" fehlt oder ist leer"),
            std::string::npos)
      << FErr;
  EXPECT_FALSE(FileExists(FDatabaseFile));
}

// What the sample definitions over the created database offer: the key, key mode and the view
// columns that the domain objects and the demo lists use; every view selects rows.
struct TSampleDefinition {
  const char* File;
  const char* PKName;
  TqelDOPKValueMode PKMode;
  std::vector<std::string> MainFields;    // view "Main", from the main table
  std::vector<std::string> JoinedFields;  // view "Main", from joined tables
  std::vector<std::string> OtherViews;    // further views that must exist
};

// A sample is named by its file.
void PrintTo(const TSampleDefinition& ASample, std::ostream* AOut) {
  *AOut << ASample.File;
}

const TSampleDefinition SampleDefinitions[] = {
    {"objDOBase.dod",
     "Obj_ID",
     pkmSerial,
     {"Obj_ID", "Obj_Number", "Obj_Name", "Obj_Description", "Obj_ID_Type", "Obj_ID_VATType"},
     {"ObjType_Name", "Vat_Token"},
     {}},
    {"objDOInventory.dod",
     "Inv_ID",
     pkmCustom,
     {"Inv_ID", "Inv_Number_Serial"},
     {"ObjType_Name", "Obj_Number", "Obj_Name", "Obj_Description", "Obj_ID_Type", "Obj_ID_VATType"},
     {}},
    {"invDOKVAT.dod",
     "Vat_ID",
     pkmSerial,
     {"Vat_ID", "Vat_ID_VATType", "Vat_Valid_Beg", "Vat_Valid_End", "Vat_Value_"},
     {"VatType_Token"},
     {"GroupByVatType"}},
    {"calDOSDay.dod",
     "Day_ID",
     pkmCustom,
     {"Day_ID", "Day_Date_", "Day_WeekdayNo", "Day_WeekNo", "Day_WeekYearNo", "Day_WeekToken",
      "Day_DayNo", "Day_DayInMonth", "Day_MonthNo", "Day_QuaterNo", "Day_YearNo", "Day_IsWorkDay",
      "Day_IsWeekend", "Day_IsBridgDay", "Day_IsHolyday"},
     {"WD_Token", "WD_Name", "Month_Token", "Month_Name"},
     {}},
};

// Opens the active view's select statement and returns its row count.
int OpenActiveView(TqelDALConnection& AConnection, const TqelDataObjectDefinition& ADef,
                   const std::string& AContext, std::vector<std::string>* AColumns = nullptr) {
  std::unique_ptr<TqelDALQuery> query = AConnection.DAOQueryCreate();
  query->SetSQL(ADef.SQLSelect());
  try {
    query->Open();
  } catch (const Exception& E) {
    ADD_FAILURE() << AContext << ": " << E.ClassName() << ": " << E.Message() << "\n"
                  << ADef.SQLSelect();
    return 0;
  }
  if (AColumns) {
    for (const std::string& name : *AColumns)
      EXPECT_NE(query->DataSet().FindField(name), nullptr) << AContext << ": column " << name;
  }
  return query->RecordCount();
}

// The class of the result column that Firebird delivers for a view field: the definition's class,
// except where the engine fixes the type: count(*) is a BIGINT, and Booleans are stored as
// SMALLINT 0/1 because the dialect writes Boolean literals as 1 and 0, which a BOOLEAN column
// rejects.
std::string EngineClassName(const TqelDODefViewField& AColumn) {
  if (AColumn.AggFunc() == doafCount) return "TLargeintField";
  const std::string& name = AColumn.TblFieldClass()->ClassName();
  return name == "TBooleanField" ? "TIntegerField" : name;
}

class vrfSampleDefinitionTest : public vrfCreateDatabaseTest,
                                public testing::WithParamInterface<TSampleDefinition> {};

// Every view of the definition selects rows, and each result column has the class that the
// definition gives its table field.
TEST_P(vrfSampleDefinitionTest, OffersItsFieldsAndEveryViewSelects) {
  const TSampleDefinition& sample = GetParam();
  ASSERT_EQ(RunVerifier(), 0) << FOut << FErr;
  std::unique_ptr<TqelDALConnection> db = OpenDatabase();
  std::string name = sample.File;
  name.erase(name.find('.'));
  TqelDataObjectDefinition def;
  def.InitDefinition(name, (FRoot / "Config" / "DOD" / sample.File).string());
  EXPECT_EQ(def.MainTablePKName(), sample.PKName);
  EXPECT_EQ(def.MainTableKKValueMode(), sample.PKMode);
  if (sample.PKMode == pkmSerial) {
    EXPECT_NE(def.MainTablePKSequenceName(), "");
  }

  TqelDODefView* main = def.ActiveView();
  ASSERT_NE(main, nullptr);
  for (const auto& [fields, fromMainTable] :
       {std::pair{&sample.MainFields, true}, std::pair{&sample.JoinedFields, false}})
    for (const std::string& field : *fields) {
      TqelDODefViewField* column = main->FieldByName(field);
      ASSERT_NE(column, nullptr) << field;
      EXPECT_EQ(column->TblAlias() == def.MainTableAlias(), fromMainTable) << field;
    }
  for (const std::string& view : sample.OtherViews)
    EXPECT_NE(def.ViewList().GetByName(view), nullptr) << view;

  for (int i = 0; i < def.ViewCount(); ++i) {
    TqelDODefView* view = def.ViewList().Items(i);
    def.SelectActiveView(view->Name());
    SCOPED_TRACE(name + " view " + view->Name());
    std::unique_ptr<TqelDALQuery> query = db->DAOQueryCreate();
    query->SetSQL(def.SQLSelect());
    ASSERT_NO_THROW(query->Open()) << def.SQLSelect();
    EXPECT_GT(query->RecordCount(), 0);
    for (int f = 0; f < view->FieldCount(); ++f) {
      const TqelDODefViewField* column = view->Fields(f);
      TField* field = query->DataSet().FindField(column->FieldName());
      ASSERT_NE(field, nullptr) << column->FieldName();
      EXPECT_EQ(field->ClassName(), EngineClassName(*column)) << column->FieldName();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SampleDefinitions, vrfSampleDefinitionTest,
                         testing::ValuesIn(SampleDefinitions),
                         [](const testing::TestParamInfo<TSampleDefinition>& AInfo) {
                           std::string file = AInfo.param.File;
                           return file.substr(0, file.find('.'));
                         });

// The VAT rates aggregated per VAT type in a view added at run time, as the grouped VAT list
// builds it: one row per VAT type.
TEST_F(vrfCreateDatabaseTest, RunTimeGroupedViewOverTheVatRatesSelects) {
  ASSERT_EQ(RunVerifier(), 0) << FOut << FErr;
  std::unique_ptr<TqelDALConnection> db = OpenDatabase();
  TqelDataObjectDefinition def;
  def.InitDefinition("invDOKVAT", (FRoot / "Config" / "DOD" / "invDOKVAT.dod").string());
  def.AddView("Dynamisch", true);
  def.AddViewField("VatType_Token", "", doafNone);
  def.AddViewField("VatType_Token", "", doafCount);
  for (TqelDODefAggFunc f : {doafMin, doafMax, doafSum, doafAvg})
    def.AddViewField("Vat_Value_", "", f);
  def.AddViewGroupByField("VatType_Token");
  std::vector<std::string> columns = {"VatType_Token",  "VatType_Token_Count", "Vat_Value__Min",
                                      "Vat_Value__Max", "Vat_Value__Sum",      "Vat_Value__Avg"};
  EXPECT_EQ(OpenActiveView(*db, def, "Dynamisch", &columns), 4);
}

}  // namespace
