// Two users on one row, on every back-end a test reaches: the other user ("theirs", a data
// object on a second connection) changes or deletes the row after this user ("mine") loaded
// it. A deleted row is always told; with the update check a change to the columns this user
// writes is told too, and nothing is written. After the conflict the edit goes on as typed, and
// loading again keeps what was typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/qelAppServiceProvider.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/tests/qelDOBackEndTest.h"
#include "dataobject/tests/qelDOTraceReader.h"
#include "foundation/qelVariant.h"

using namespace qel_do_test;

namespace {

QEL_TEST_DATA_OBJECT_CLASS(TtstDOConflict, TqelDataObject)

const char* const kDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="t" MainTablePKName="Tst_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="TST_ROW" Alias="t" FieldPrefix="Tst"/>
  </Tables>
  <Fields>
    <Field TblAlias="t" Name="ID" DataType="Int" Caption="ID"/>
    <Field TblAlias="t" Name="Name" DataType="String" Width="100" Caption="Name"/>
    <Field TblAlias="t" Name="Amount" DataType="Int" Caption="Menge"/>
    <Field TblAlias="t" Name="Note" DataType="String" Width="100" Caption="Notiz"/>
  </Fields>
  <Views>
    <View Name="Main">
      <Fields>
        <Field TblFieldAlias="Tst_ID"/>
        <Field TblFieldAlias="Tst_Name"/>
        <Field TblFieldAlias="Tst_Amount"/>
        <Field TblFieldAlias="Tst_Note"/>
      </Fields>
    </View>
  </Views>
</DataObject>
)";

const std::string kChanged =
    "DataObject \"tstDOConflict\": " + std::string(EqelDOUpdateConflict::kChangedText);
const std::string kDeleted =
    "DataObject \"tstDOConflict\": " + std::string(EqelDOUpdateConflict::kDeletedText);

// A text a literal must quote and keep: quotes of both kinds and line breaks.
const char* const kAwkwardText = "it's \"quoted\"\r\nline 2\nend";

// The row's values by field name; a missing row is an empty map.
using TRow = std::map<std::string, Variant>;

enum class TAct { None, Name, Amount, Note, Delete };

// What a user does to the row: the field it sets (to AValue) or the delete.
struct TDeed {
  TAct Act;
  const char* Value;
};

std::string FieldOf(TAct AAct) {
  switch (AAct) {
    case TAct::Name:
      return "Tst_Name";
    case TAct::Amount:
      return "Tst_Amount";
    case TAct::Note:
      return "Tst_Note";
    default:
      return "";
  }
}

// The row after ADeed.
TRow Applied(TRow ARow, const TDeed& ADeed) {
  if (ADeed.Act == TAct::Delete) return {};
  if (ADeed.Act != TAct::None) ARow[FieldOf(ADeed.Act)] = Variant(ADeed.Value);
  return ARow;
}

enum class TOutcome { Written, Changed, Deleted };

struct TConflictCase {
  const char* Name;
  bool Check;
  const char* LoadedName;  // the row's NAME when both users loaded it (NOTE is null)
  TDeed Theirs;
  TDeed Mine;  // a field set and posted, or the delete
  TOutcome Outcome;
  std::vector<std::string> ConflictFields;
};

class qelDataObjectConflictTest : public TqelDOBackEndTest {
 protected:
  void SetUp() override {
    OpenDatabase("conflict", {{"tstDOConflict.dod", kDefinition}});
    if (IsSkipped()) return;
    Exec(
        "create table TST_ROW (ID integer not null primary key, NAME varchar(100), "
        "AMOUNT integer, NOTE varchar(100))");
  }

  // Row 1 as both users load it.
  TRow InsertRow(const char* AName) {
    auto object = New(*Connection, false);
    object->Insert();
    const TRow row{{"Tst_ID", Variant(1)},
                   {"Tst_Name", Variant(AName)},
                   {"Tst_Amount", Variant(1)},
                   {"Tst_Note", Variant::Null()}};
    for (const auto& [name, value] : row) object->FieldByName(name).SetValue(value);
    EXPECT_TRUE(object->Post());
    return row;
  }

  std::unique_ptr<TtstDOConflict> New(TqelDALConnection& AConnection, bool ACheck) {
    auto object = TqelDataObject::Create<TtstDOConflict>(AConnection);
    object->SetUpdateCheck(ACheck);
    return object;
  }

  // Row 1 as a plain query on this user's connection reads it.
  TRow Stored() {
    if (Value("select count(*) from TST_ROW").AsInteger() == 0) return {};
    return {{"Tst_ID", Variant(1)},
            {"Tst_Name", Value("select NAME from TST_ROW where ID = 1")},
            {"Tst_Amount", Value("select AMOUNT from TST_ROW where ID = 1")},
            {"Tst_Note", Value("select NOTE from TST_ROW where ID = 1")}};
  }

  // A user's deed on an object that loaded row 1.
  static void Do(TqelDataObject& AObject, const TDeed& ADeed) {
    if (ADeed.Act == TAct::Delete) return AObject.Delete(Variant(1));
    if (ADeed.Act == TAct::None) return;
    AObject.Edit();
    AObject.FieldByName(FieldOf(ADeed.Act)).SetValue(Variant(ADeed.Value));
    AObject.Post();
  }

  static void ExpectRow(const TRow& AExpected, const TRow& AActual, const std::string& AWhat) {
    ASSERT_EQ(AExpected.size(), AActual.size()) << AWhat;
    for (const auto& [name, value] : AExpected) {
      const Variant& actual = AActual.at(name);
      EXPECT_TRUE(value.IsNull() ? actual.IsNull() : VarEquals(value, actual))
          << AWhat << ": " << name << " is " << (actual.IsNull() ? "null" : actual.AsString());
    }
  }
};

}  // namespace

namespace {

// Run in order on one database per back-end, each on a fresh row 1.
const TConflictCase kCases[] = {
    {"LostUpdateRefused",
     true,
     "eins",
     {TAct::Name, "A"},
     {TAct::Name, "B"},
     TOutcome::Changed,
     {"Tst_Name"}},
    {"LostUpdateUncheckedAsBefore",
     false,
     "eins",
     {TAct::Name, "A"},
     {TAct::Name, "B"},
     TOutcome::Written,
     {}},
    {"OtherColumnIsNoConflict",
     true,
     "eins",
     {TAct::Amount, "2"},
     {TAct::Name, "B"},
     TOutcome::Written,
     {}},
    {"NullLoadedTheyWrote",
     true,
     "eins",
     {TAct::Note, "A"},
     {TAct::Note, "B"},
     TOutcome::Changed,
     {"Tst_Note"}},
    {"NullLoadedStillNull",
     true,
     "eins",
     {TAct::Amount, "2"},
     {TAct::Note, "B"},
     TOutcome::Written,
     {}},
    {"AwkwardTextLoadedUnchanged",
     true,
     kAwkwardText,
     {TAct::Amount, "2"},
     {TAct::Name, "B"},
     TOutcome::Written,
     {}},
    {"AwkwardTextLoadedTheyWrote",
     true,
     kAwkwardText,
     {TAct::Name, "A"},
     {TAct::Name, "B"},
     TOutcome::Changed,
     {"Tst_Name"}},
    {"PostDeletedChecked",
     true,
     "eins",
     {TAct::Delete, ""},
     {TAct::Name, "B"},
     TOutcome::Deleted,
     {}},
    {"PostDeletedUnchecked",
     false,
     "eins",
     {TAct::Delete, ""},
     {TAct::Name, "B"},
     TOutcome::Deleted,
     {}},
    {"DeleteDeletedChecked",
     true,
     "eins",
     {TAct::Delete, ""},
     {TAct::Delete, ""},
     TOutcome::Deleted,
     {}},
    {"DeleteDeletedUnchecked",
     false,
     "eins",
     {TAct::Delete, ""},
     {TAct::Delete, ""},
     TOutcome::Deleted,
     {}},
    {"DeleteChangedChecked",
     true,
     "eins",
     {TAct::Amount, "2"},
     {TAct::Delete, ""},
     TOutcome::Changed,
     {"Tst_Amount"}},
    {"DeleteChangedUnchecked",
     false,
     "eins",
     {TAct::Amount, "2"},
     {TAct::Delete, ""},
     TOutcome::Written,
     {}},
    {"DeleteUnchangedAwkwardChecked",
     true,
     kAwkwardText,
     {TAct::None, ""},
     {TAct::Delete, ""},
     TOutcome::Written,
     {}},
};

}  // namespace

TEST_P(qelDataObjectConflictTest, TwoUsersOnOneRow) {
  TqelDALConnection& theirConnection = OtherConnection();
  for (const TConflictCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    Exec("delete from TST_ROW");
    const TRow loaded = InsertRow(c.LoadedName);
    auto mine = New(*Connection, c.Check);
    auto theirs = New(theirConnection, c.Check);
    ASSERT_TRUE(mine->Fetch(Variant(1), false));
    ASSERT_TRUE(theirs->Fetch(Variant(1), false));
    const bool posting = c.Mine.Act != TAct::Delete;
    if (posting) {
      mine->Edit();
      mine->FieldByName(FieldOf(c.Mine.Act)).SetValue(Variant(c.Mine.Value));
    }
    Do(*theirs, c.Theirs);
    const TRow theirRow = Applied(loaded, c.Theirs);

    auto act = [&] { posting ? (void)mine->Post() : mine->Delete(Variant(1)); };
    if (c.Outcome == TOutcome::Written) {
      act();
      ExpectRow(Applied(theirRow, c.Mine), Stored(), "written");
      continue;
    }
    try {
      act();
      ADD_FAILURE() << "no conflict";
    } catch (const EqelDOUpdateConflict& e) {
      EXPECT_EQ(e.Message(), c.Outcome == TOutcome::Deleted ? kDeleted : kChanged);
      EXPECT_EQ(e.Deleted(), c.Outcome == TOutcome::Deleted);
      std::vector<std::string> names;
      for (const TqelDOConflictField& f : e.Fields()) {
        names.push_back(f.FieldName);
        EXPECT_TRUE(VarEquals(f.Loaded, loaded.at(f.FieldName)) ||
                    (f.Loaded.IsNull() && loaded.at(f.FieldName).IsNull()))
            << f.FieldName;
        EXPECT_TRUE(VarEquals(f.Theirs, theirRow.at(f.FieldName))) << f.FieldName;
        const Variant mineValue = posting && FieldOf(c.Mine.Act) == f.FieldName
                                      ? Variant(c.Mine.Value)
                                      : loaded.at(f.FieldName);
        EXPECT_TRUE(VarEquals(f.Mine, mineValue) || (f.Mine.IsNull() && mineValue.IsNull()))
            << f.FieldName;
      }
      EXPECT_EQ(names, c.ConflictFields);
    }
    // Nothing of mine was written, and no transaction is left open.
    ExpectRow(theirRow, Stored(), "after the conflict");
    EXPECT_EQ(Connection->TranStartCount(), 0);
    if (!posting) continue;
    // Still editing as typed (Modified), against the row as loaded: the same conflict again.
    EXPECT_EQ(mine->State(), dosEdit);
    TqelDataObjectField& typed = mine->FieldByName(FieldOf(c.Mine.Act));
    EXPECT_EQ(typed.Value().AsString(), c.Mine.Value);
    ExpectRaises<EqelDOUpdateConflict>([&] { mine->Post(); },
                                       c.Outcome == TOutcome::Deleted ? kDeleted : kChanged);
    if (c.Outcome == TOutcome::Deleted) {
      ExpectRaises<EqelDOUpdateConflict>([&] { mine->EditReload(); }, kDeleted);
      EXPECT_EQ(mine->State(), dosEdit);
      continue;
    }
    // Loading again keeps what was typed on top of their row, with a further change of theirs
    // to another column; then the post goes through and keeps that column.
    const TDeed further{TAct::Amount, "7"};
    Do(*theirs, further);
    mine->EditReload();
    EXPECT_EQ(mine->State(), dosEdit);
    EXPECT_EQ(mine->FieldByName(FieldOf(c.Mine.Act)).Value().AsString(), c.Mine.Value);
    EXPECT_TRUE(mine->Post());
    ExpectRow(Applied(Applied(theirRow, further), c.Mine), Stored(), "after loading again");
  }
}

// A change the column's own comparison cannot see (a case-insensitive collation, blanks that
// the comparison pads) is still another user's change: the check compares what is stored.
TEST_P(qelDataObjectConflictTest, ChangesTheColumnsCollationHidesAreConflicts) {
  struct TCase {
    const char* Column;  // NAME's type
    const char* Loaded;
    const char* Theirs;
  };
  std::vector<TCase> cases;
  switch (GetParam()) {
    case TBackEnd::Firebird:
      cases = {{"varchar(100) character set utf8 collate unicode_ci", "abc", "ABC"},
               {"varchar(100)", "abc  ", "abc"}};
      break;
    case TBackEnd::PostgreSQL:
      Exec(
          "create collation QEL_CI (provider = icu, locale = 'und-u-ks-level2', "
          "deterministic = false)");
      cases = {{"varchar(100) collate QEL_CI", "abc", "ABC"}, {"varchar(100)", "abc  ", "abc"}};
      break;
    case TBackEnd::SQLiteODBC:
      cases = {{"varchar(100) collate nocase", "abc", "ABC"},
               {"varchar(100) collate rtrim", "abc  ", "abc"}};
      break;
  }
  TqelDALConnection& theirConnection = OtherConnection();
  for (const TCase& c : cases)
    for (bool deleting : {false, true}) {
      SCOPED_TRACE(std::string(c.Column) + " '" + c.Loaded + "' -> '" + c.Theirs + "'" +
                   (deleting ? ", delete" : ", post"));
      Exec("drop table TST_ROW");
      Exec(std::string("create table TST_ROW (ID integer not null primary key, NAME ") + c.Column +
           ", AMOUNT integer, NOTE varchar(100))");
      InsertRow(c.Loaded);
      auto mine = New(*Connection, true);
      auto theirs = New(theirConnection, false);
      ASSERT_TRUE(mine->Fetch(Variant(1), false));
      ASSERT_TRUE(theirs->Fetch(Variant(1), false));
      Do(*theirs, {TAct::Name, c.Theirs});
      if (deleting) {
        ExpectRaises<EqelDOUpdateConflict>([&] { mine->Delete(Variant(1)); }, kChanged);
      } else {
        mine->Edit();
        mine->FieldByName("Tst_Name").SetValue(Variant("mine"));
        try {
          mine->Post();
          ADD_FAILURE() << "no conflict";
        } catch (const EqelDOUpdateConflict& e) {
          EXPECT_EQ(e.Message(), kChanged);
          ASSERT_EQ(e.Fields().size(), 1u);
          EXPECT_EQ(e.Fields()[0].FieldName, "Tst_Name");
          EXPECT_EQ(e.Fields()[0].Theirs.AsString(),
                    Value("select NAME from TST_ROW where ID = 1").AsString());
        }
      }
      EXPECT_EQ(Value("select count(*) from TST_ROW").AsInteger(), 1);
      EXPECT_EQ(Value("select NAME from TST_ROW where ID = 1").AsString(), c.Theirs);
    }
}

// A key that loads no row is a fetch-count mismatch, as it always was, and a deleted row's
// conflict: callers catching either class catch it, with the message that tells the user most.
TEST_P(qelDataObjectConflictTest, AMissingRowIsAFetchCountMismatch) {
  InsertRow("eins");
  auto mine = New(*Connection, false);
  ExpectRaises<EqelDOFetchCountMismatch>([&] { mine->Delete(Variant(99)); }, kDeleted);
  ASSERT_TRUE(mine->Fetch(Variant(1), false));
  mine->Edit();
  mine->FieldByName("Tst_Name").SetValue(Variant("B"));
  Do(*New(OtherConnection(), false), {TAct::Delete, ""});
  ExpectRaises<EqelDOFetchCountMismatch>([&] { mine->Post(); }, kDeleted);
}

// A row another user's open transaction holds: the post gives up after the lock timeout,
// writes nothing and goes on editing as typed, so the same post succeeds once the row is free.
TEST_P(qelDataObjectConflictTest, ALockedRowKeepsTheEditAsTyped) {
  if (GetParam() == TBackEnd::SQLiteODBC)
    GTEST_SKIP() << "SQLite locks the whole database file, not a row";
  InsertRow("eins");
  for (bool check : {false, true}) {
    SCOPED_TRACE(check ? "check on" : "check off");
    auto mine = New(OtherConnection("1"), check);
    ASSERT_TRUE(mine->Fetch(Variant(1), false));
    mine->Edit();
    mine->FieldByName("Tst_Note").SetValue(Variant("mine"));
    Connection->TranStart();
    Exec("update TST_ROW set AMOUNT = 5 where ID = 1");
    EXPECT_THROW(mine->Post(), EqelDALLockConflict);
    EXPECT_EQ(mine->State(), dosEdit);
    EXPECT_EQ(mine->FieldByName("Tst_Note").Value().AsString(), "mine");
    Connection->TranRollback(nullptr);
    EXPECT_TRUE(Value("select NOTE from TST_ROW where ID = 1").IsNull());
    EXPECT_TRUE(mine->Post());
    EXPECT_EQ(Value("select NOTE from TST_ROW where ID = 1").AsString(), "mine");
    Connection->TranStart();
    Exec("update TST_ROW set NOTE = null where ID = 1");
    Connection->TranCommit();
  }
}

// The update addresses the row by its key alone; with the check, the written columns are read
// locked before it and compared in the client.
TEST_P(qelDataObjectConflictTest, TheCheckReadsTheWrittenColumnsLockedBeforeTheUpdate) {
  auto* provider = dynamic_cast<TTestServiceProvider*>(AppServiceProvider());
  ASSERT_NE(provider, nullptr);
  provider->SetDOTraceFileName(Folder.File("trace.log"));
  provider->SetDOTraceEnabled(true);
  const std::string update = "update TST_ROW set\r\n  Name = 'B'\r\nwhere (ID = 1)";
  const std::string locked = Connection->SQLSelectForUpdate("Name", "TST_ROW", "ID = 1");
  for (bool check : {false, true}) {
    Exec("delete from TST_ROW");
    InsertRow("it's");
    std::remove(Folder.File("trace.log").c_str());
    auto object = New(*Connection, check);
    ASSERT_TRUE(object->Fetch(Variant(1), false));
    object->Edit();
    object->FieldByName("Tst_Name").SetValue("B");
    ASSERT_TRUE(object->Post());
    std::vector<std::string> written;
    for (const TTraceEntry& entry : ReadTrace(Folder.File("trace.log")))
      if (entry.SQL == locked || entry.SQL.rfind("update", 0) == 0) written.push_back(entry.SQL);
    const std::vector<std::string> expected =
        check ? std::vector<std::string>{locked, update} : std::vector<std::string>{update};
    EXPECT_EQ(written, expected) << "check " << check;
  }
}

TEST_P(qelDataObjectConflictTest, CheckStartsFromTheConnection) {
  for (bool check : {false, true}) {
    Connection->SetUpdateCheck(check);
    EXPECT_EQ(TqelDataObject::Create<TtstDOConflict>(*Connection)->UpdateCheck(), check);
  }
}

TEST_P(qelDataObjectConflictTest, QueryCountsTheRowsAStatementChanged) {
  struct TCase {
    const char* SQL;
    int Rows;
  };
  std::unique_ptr<TqelDALQuery> query = Connection->DAOQueryCreate();
  for (const TCase& c : {TCase{"insert into TST_ROW (ID, AMOUNT) values (1, 1)", 1},
                         TCase{"insert into TST_ROW (ID, AMOUNT) values (2, 1)", 1},
                         TCase{"update TST_ROW set AMOUNT = 2", 2},
                         TCase{"update TST_ROW set AMOUNT = 3 where ID = 9", 0},
                         TCase{"delete from TST_ROW where ID = 1", 1}}) {
    query->SetSQL(c.SQL);
    query->Execute();
    EXPECT_EQ(query->RowsAffected(), c.Rows) << c.SQL;
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, qelDataObjectConflictTest,
                         testing::Values(TBackEnd::Firebird, TBackEnd::PostgreSQL,
                                         TBackEnd::SQLiteODBC),
                         BackEndTestName);
