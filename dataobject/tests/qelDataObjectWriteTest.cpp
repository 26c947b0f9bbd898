// Inserting, editing, posting and deleting through data objects on a fresh copy of the sample
// database: key modes, transactions of the caller, failures that must leave nothing behind,
// values that must come back byte for byte, and the SQL trace read back entry by entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "dal/qelDALConnectionFB.h"
#include "dal/qelDALQueryFB.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/qelDataObjectManager.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "dataobject/tests/qelDOTraceReader.h"
#include "platform/rtl/DateTime.h"

using namespace qel_do_test;

namespace {

// Objects whose hooks record what they were called with, and set defaults.
class TobjDOBaseHooked : public TobjDOBase {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  using TobjDOBase::TobjDOBase;
  // Entries stand in call order, and the test compares the whole vector, so a hook that runs
  // twice, too early or not at all fails it. It is public so that a test can empty it between two
  // phases.
  std::vector<std::string> Calls;
  // What DoBeforePost returns. With false a post reports just what the fields changed; true makes
  // Post() return true even when no field was touched.
  bool BeforePostResult = false;

 protected:
  // The call is logged before the default is set. Setting a field fires DoFieldValueChanged, so
  // the log reads "AfterInsert" and then "Changed Obj_ID_Type=ART"; swapping the two lines would
  // reverse these entries.
  void DoAfterInsert() override {
    TobjDOBase::DoAfterInsert();
    Calls.push_back("AfterInsert");
    FieldByName("Obj_ID_Type").SetValue("ART");
  }
  // Runs for defaults set by a hook as well as for values set by a test. The entry joins name and
  // text, such as "Changed Obj_Number=H-1".
  void DoFieldValueChanged(const std::string& AFieldName, const Variant& AValue) override {
    TobjDOBase::DoFieldValueChanged(AFieldName, AValue);
    Calls.push_back("Changed " + AFieldName + "=" + AValue.AsString());
  }
  // The base's own result is dropped, so the outcome depends on BeforePostResult alone.
  bool DoBeforePost() override {
    TobjDOBase::DoBeforePost();
    Calls.push_back("BeforePost");
    return BeforePostResult;
  }
  // Logged ahead of the base call, unlike in the other hooks, because the base's result is handed
  // on as the return value.
  bool DoAfterPost() override {
    Calls.push_back("AfterPost");
    return TobjDOBase::DoAfterPost();
  }
  // The key is kept as text, so a test can build the expected entry from PKValue().AsString()
  // taken before the delete.
  void DoBeforeDelete(const Variant& APKValue) override {
    TobjDOBase::DoBeforeDelete(APKValue);
    Calls.push_back("BeforeDelete " + APKValue.AsString());
  }
  void DoAfterDelete(const Variant& APKValue) override {
    TobjDOBase::DoAfterDelete(APKValue);
    Calls.push_back("AfterDelete " + APKValue.AsString());
  }
};
QEL_DEFINE_CLASS(TobjDOBaseHooked, TobjDOBase, TqelDataObjectClass,
                 TqelDataObject::Make<TobjDOBaseHooked>)

// A Firebird query that keeps every statement text it is given, with the number of values
// bound to it, and a connection whose queries are such queries.
class TRecordingQuery : public TqelDALQueryFB_IB {
 public:
  QEL_DECLARE_CLASS(TqelDALQueryClass)
  using TqelDALQueryFB_IB::TqelDALQueryFB_IB;
  // Opens a new entry per statement. It is added before the base sees the text, so a statement the
  // base refuses is still on record.
  void SetSQL(const std::string& AValue) override {
    Texts().push_back(AValue);
    TqelDALQueryFB_IB::SetSQL(AValue);
  }
  // Adds the number of values to the newest entry: an insert bound with three values ends in "
  // [3]". SetSQL must have run since the list was last cleared, because back() on an empty vector
  // is undefined. The size is read before the values are moved on to the base.
  void SetParams(std::vector<Variant> AValues) override {
    Texts().back() += " [" + std::to_string(AValues.size()) + "]";
    TqelDALQueryFB_IB::SetParams(std::move(AValues));
  }
  // One list for all queries of this class: the data object's queries are made out of the test's
  // sight, so there is no instance to ask. It outlives queries and connections, so whoever reads
  // it has to clear it first.
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
};
QEL_DEFINE_CLASS(TRecordingQuery, TqelDALQueryFB_IB, TqelDALQueryClass,
                 TqelDALQuery::Make<TRecordingQuery>)

class TRecordingConnection : public TqelDALConnectionFB_IB {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  using TqelDALConnectionFB_IB::TqelDALConnectionFB_IB;
  // Queries of the fixture's own connection stay plain, so the checks a test makes through Value()
  // or Count() do not get into the recorded texts.
  const TqelDALQueryClass* DAOClass() const override { return TRecordingQuery::StaticClassInfo(); }
};
QEL_DEFINE_CLASS(TRecordingConnection, TqelDALConnectionFB_IB, TqelDALConnectionClass,
                 TqelDALConnection::Make<TRecordingConnection>)

class qelDataObjectWriteTest : public DataObjectTest {
 protected:
  // The object works on the fixture's connection unless another is passed. The caller owns the
  // object and has to keep the connection alive as long as it.
  template <class T>
  std::unique_ptr<T> New(TqelDALConnection* AConnection = nullptr) {
    return TqelDataObject::Create<T>(AConnection ? *AConnection : *Connection);
  }
  // The key as a plain query sees it, independent of any data object. ANumber goes into the
  // literal as it is, so it must not contain a quote. Pass the connection that wrote the row while
  // its transaction is open, since other connections cannot see the row yet.
  Variant ObjectKey(const std::string& ANumber, TqelDALConnection* AConnection = nullptr) {
    return Value("select ID from OBJ_OBJECT where NUMBER = '" + ANumber + "'", AConnection);
  }
  // ASQL is what follows "from": a table name, with a where clause if wanted.
  int Count(const std::string& ASQL) { return Value("select count(*) from " + ASQL).AsInteger(); }
  // Starts a new object row with the required columns.
  static void InsertObject(TqelDataObject& AObject, const std::string& ANumber,
                           const std::string& AName) {
    // Leaves the object in dosInsert with nothing sent; the caller posts. The order of these calls
    // does not decide the column order of the statement: the type is set first, yet the insert
    // lists Number, Name, ID_Type.
    AObject.Insert();
    AObject.FieldByName("Obj_ID_Type").SetValue("ART");
    AObject.FieldByName("Obj_Number").SetValue(ANumber);
    AObject.FieldByName("Obj_Name").SetValue(AName);
  }
  std::string TraceFile() const { return Folder.File("trace.sql"); }
  // Switches tracing on for data objects in general, not for one object. Tests call it before they
  // create the objects whose statements they want to find.
  void TraceOn() {
    Provider->SetDOTraceFileName(TraceFile());
    Provider->SetDOTraceEnabled(true);
  }
};

// ---- editing -------------------------------------------------------------------------------

TEST_F(qelDataObjectWriteTest, PostWithoutChangesWritesNothing) {
  // With the trace on, an unchanged number of entries proves that no statement ran, which the
  // return value alone would not show.
  TraceOn();
  auto object = New<TobjDOBase>();
  ASSERT_TRUE(object->Fetch(ObjectKey("A-10001"), false));
  object->Edit();
  EXPECT_EQ(object->State(), dosEdit);
  // Setting a field to the value it has is no change.
  object->FieldByName("Obj_Name").SetValue(object->FieldByName("Obj_Name").Value());
  // Counted after the fetch, so the statements that loaded the row are not held against the post.
  const size_t entries = ReadTrace(TraceFile()).size();
  // False means there was nothing to write. The object stays in dosEdit, so the caller can go on
  // editing, and no transaction is left open.
  EXPECT_FALSE(object->Post());
  EXPECT_EQ(object->State(), dosEdit);
  EXPECT_EQ(ReadTrace(TraceFile()).size(), entries);
  EXPECT_EQ(Connection->TranStartCount(), 0);
}

TEST_F(qelDataObjectWriteTest, PostOfAnEditedRowWritesItAndShowsItAgain) {
  const Variant key = ObjectKey("A-10001");
  auto object = New<TobjDOBase>();
  ASSERT_TRUE(object->Fetch(key, false));
  object->Edit();
  object->FieldByName("Obj_Name").SetValue("Neuer Name");
  // Null has to arrive in the database as null and not as an empty text, hence the IsNull checks
  // on both readings below.
  object->FieldByName("Obj_Description").SetValue(Variant::Null());
  EXPECT_TRUE(object->Post());
  // The edit is over, but the row is still there: the post has loaded it again, so one record can
  // be read at once.
  EXPECT_EQ(object->State(), dosNone);
  EXPECT_EQ(object->RecordCount(), 1);
  EXPECT_EQ(object->FieldByName("Obj_Name").Value().AsString(), "Neuer Name");
  EXPECT_TRUE(object->FieldByName("Obj_Description").Value().IsNull());
  // The type's name is not a column of OBJ_OBJECT; seeing it here shows that the row came back
  // through the joined view and not from the values just written.
  EXPECT_EQ(object->FieldByName("ObjType_Name").Value().AsString(), "Artikel");
  // Read past the object, so that a value merely held in its fields cannot pass for a stored one.
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + key.AsString()).AsString(),
            "Neuer Name");
  EXPECT_TRUE(Value("select DESCRIPTION from OBJ_OBJECT where ID = " + key.AsString()).IsNull());
  EXPECT_EQ(Connection->TranStartCount(), 0);
}

// The row is addressed by the key it was loaded with; the key column is never written.
TEST_F(qelDataObjectWriteTest, KeyChangedDuringEditStillUpdatesTheLoadedRow) {
  const Variant key = ObjectKey("A-10002");
  // The key of a real row, so an update that took the changed field as its address would hit that
  // row and be noticed below.
  const Variant other = ObjectKey("A-10003");
  auto object = New<TobjDOBase>();
  ASSERT_TRUE(object->Fetch(key, false));
  object->Edit();
  object->FieldByName("Obj_ID").SetValue(other);
  object->FieldByName("Obj_Name").SetValue("Geändert");
  EXPECT_TRUE(object->Post());
  // After the post the object is back on the key it was loaded with; the value put into the key
  // field is gone.
  EXPECT_TRUE(object->PKValue() == key);
  EXPECT_EQ(object->FieldByName("Obj_Name").Value().AsString(), "Geändert");
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + key.AsString()).AsString(),
            "Geändert");
  EXPECT_NE(Value("select NAME from OBJ_OBJECT where ID = " + other.AsString()).AsString(),
            "Geändert");
}

TEST_F(qelDataObjectWriteTest, EditNeedsTheRowAmongTheFetchedRows) {
  auto object = New<TobjDOBase>();
  // No row has this number, so the refresh succeeds with an empty result and there is no row for
  // Edit to work on.
  object->FilterAdd("Obj_Number", "nobody");
  object->Refresh();
  ExpectRaises<EqelDataObjectDefinition>(
      [&] { object->Edit(); },
      "DataObject \"objDOBase\": Edit nict möglich, der Datensatz ist nicht geladen");
  // The refused Edit leaves the state as the refresh set it, so the object can go on browsing.
  EXPECT_EQ(object->State(), dosBrowse);
}

// ---- key modes -----------------------------------------------------------------------------

TEST_F(qelDataObjectWriteTest, SerialKeyComesFromTheDatabase) {
  TraceOn();
  auto object = New<TobjDOBase>();
  InsertObject(*object, "N-1", "Neu");
  EXPECT_EQ(object->State(), dosInsert);
  // Until the post there is no key to read: it is drawn during the insert.
  EXPECT_TRUE(object->PKValue().IsNull());
  EXPECT_TRUE(object->Post());
  EXPECT_EQ(object->State(), dosNone);
  EXPECT_TRUE(object->PKValue() == ObjectKey("N-1"));
  EXPECT_EQ(object->FieldByName("Obj_Number").Value().AsString(), "N-1");
  // The insert returns the key itself.
  const std::vector<TTraceEntry> trace = ReadTrace(TraceFile());
  // Stops the test before the index below, where size() - 2 would wrap around on a shorter trace.
  ASSERT_GE(trace.size(), 2u);
  // The last entry is the select that shows the new row, so the insert is the one before it. The
  // plain query of ObjectKey above leaves no entry.
  const std::string& insert = trace[trace.size() - 2].SQL;
  // rfind with position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(insert.rfind("insert into OBJ_OBJECT", 0), 0u) << insert;
  EXPECT_NE(insert.find("\r\nreturning ID"), std::string::npos) << insert;
}

// An audit trigger that draws the key generator once more after the insert moves the
// generator past the new row's key; the post still shows its own row, and a later edit writes
// to it.
TEST_F(qelDataObjectWriteTest, SerialKeySurvivesATriggerDrawingTheGeneratorAgain) {
  // The trigger body contains semicolons, so the script changes its terminator to ^ around it and
  // back again afterwards.
  Exec(
      "create table OBJ_AUDIT (ID integer not null, OBJ_ID integer);\n"
      "set term ^ ;\n"
      "create trigger OBJ_OBJECT_AI for OBJ_OBJECT active after insert position 0 as\n"
      "begin insert into OBJ_AUDIT values (next value for GEN_OBJ_OBJECT_ID, new.ID); end^\n"
      "set term ; ^");
  auto object = New<TobjDOBase>();
  // The second round inserts with an object that has already posted a row, and with a generator
  // the trigger has already moved once more.
  for (const char* number : {"T-1", "T-2"}) {
    InsertObject(*object, number, number);
    ASSERT_TRUE(object->Post());
    EXPECT_EQ(object->FieldByName("Obj_Number").Value().AsString(), number);
    EXPECT_TRUE(object->PKValue() == ObjectKey(number));
    // Guards the test itself: the generator must really have moved on. With a step of one, a row
    // with key 50 leaves it at 51, which the audit row took; a post that read the generator back
    // would look for row 51.
    EXPECT_FALSE(Connection->RetrieveIdentityValueAfterInsert("GEN_OBJ_OBJECT_ID") ==
                 object->PKValue());
  }
  object->Edit();
  object->FieldByName("Obj_Name").SetValue("zweiter");
  ASSERT_TRUE(object->Post());
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where NUMBER = 'T-2'").AsString(), "zweiter");
  // One row and no more carries the new name, so the edit did not reach T-1 as well.
  EXPECT_EQ(Count("OBJ_OBJECT where NAME = 'zweiter'"), 1);
}

// Two connections insert in turn, each inside its own open transaction: every post shows its
// own row, although the generator's current value belongs to the other connection's row.
TEST_F(qelDataObjectWriteTest, SerialKeysOfTwoConnectionsInsertingInTurn) {
  auto second = OtherConnection();
  auto a = New<TobjDOBase>();
  auto b = New<TobjDOBase>(second.get());
  // Both transactions stay open through all rounds. Generators in Firebird stand outside
  // transactions, so each connection sees the other's draws at once, though not the other's rows.
  ASSERT_TRUE(Connection->TranStart());
  ASSERT_TRUE(second->TranStart());
  std::vector<Variant> keys;
  for (int round = 1; round <= 2; ++round) {
    // The pointers are borrowed; a, b, Connection and second stay the owners. The order matters: B
    // inserts last in each round, so the checks after the inner loop can take keys.back() as B's
    // key.
    const std::pair<TqelDataObject*, TqelDALConnection*> turns[] = {{a.get(), Connection.get()},
                                                                    {b.get(), second.get()}};
    for (auto [object, connection] : turns) {
      const std::string number =
          (object == a.get() ? "A" : "B") + std::string("-") + std::to_string(round);
      InsertObject(*object, number, number);
      ASSERT_TRUE(object->Post());
      EXPECT_EQ(object->FieldByName("Obj_Number").Value().AsString(), number);
      // Asked on the connection that inserted the row, because the row is not committed yet and
      // the other one would get no result.
      EXPECT_TRUE(object->PKValue() == ObjectKey(number, connection));
      // Filled in the order A-1, B-1, A-2, B-2.
      keys.push_back(object->PKValue());
    }
    // What a read-back of the generator would give the first connection now: the other's key.
    EXPECT_TRUE(Connection->RetrieveIdentityValueAfterInsert("GEN_OBJ_OBJECT_ID") == keys.back());
    // The first object must not have drifted to the other connection's row, though the generator
    // now holds that row's key.
    EXPECT_FALSE(a->PKValue() == keys.back());
    // An edit right after writes to the first connection's own row.
    a->Edit();
    a->FieldByName("Obj_Name").SetValue("A bearbeitet");
    ASSERT_TRUE(a->Post());
  }
  // Both commits have to come before the counts, which run on the first connection and could not
  // see B's rows otherwise.
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_TRUE(second->TranCommit());
  // Compares each pair once, six pairs for four keys, so no key was given out twice.
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_FALSE(keys[i] == keys[j]);
  EXPECT_EQ(Count("OBJ_OBJECT where NUMBER in ('A-1', 'B-1', 'A-2', 'B-2')"), 4);
  // Each round edited the A row it had just inserted, so both carry the name. An edit that went to
  // B's row would lower this count and the next one.
  EXPECT_EQ(Count("OBJ_OBJECT where NAME = 'A bearbeitet' and NUMBER in ('A-1', 'A-2')"), 2);
  // The B rows were inserted with the name equal to the number and never edited, so they must
  // still match.
  EXPECT_EQ(Count("OBJ_OBJECT where NAME = NUMBER and NUMBER in ('B-1', 'B-2')"), 2);
  second->Close();
}

TEST_F(qelDataObjectWriteTest, CustomKeyIsInsertedWithTheRow) {
  auto day = New<TcalDOSDay>();
  day->Insert();
  day->FieldByName("Day_ID").SetValue(20300222);
  // Half a day is added, so the value is noon. The field keeps whole days: after the post it is
  // midnight of the same date.
  day->FieldByName("Day_Date_").SetValue(Variant::FromDateTime(EncodeDate(2030, 2, 22) + 0.5));
  EXPECT_TRUE(day->Post());
  EXPECT_TRUE(day->PKValue() == Variant(20300222));
  EXPECT_EQ(day->FieldByName("Day_Date_").Value().AsDateTime(), EncodeDate(2030, 2, 22));
  // The test never sets the year; it is there once the post has loaded the row again.
  EXPECT_EQ(day->FieldByName("Day_YearNo").Value().AsInteger(), 2030);
  // The column holds the day as an integer: 2030 * 10000 + 2 * 100 + 22 = 20300222.
  EXPECT_EQ(Value("select DATE_ from CAL_DAY where ID = 20300222").AsInteger(), 20300222);
}

TEST_F(qelDataObjectWriteTest, CustomKeyMissing) {
  auto day = New<TcalDOSDay>();
  day->Insert();
  day->FieldByName("Day_Date_").SetValue(Variant::FromDateTime(EncodeDate(2030, 3, 1)));
  // The missing key is found before anything is written. The object stays in dosInsert with no
  // transaction open, so the caller could still supply the key.
  ExpectRaises<EqelDataObject>(
      [&] { day->Post(); },
      "Datenobjekt calDOSDay.Insert(): für das PK-Feld Day_ID ist kein Wert angegeben");
  EXPECT_EQ(day->State(), dosInsert);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  EXPECT_EQ(Count("CAL_DAY where ID = 20300301"), 0);
  // Without any changed main-table field nothing is posted, whatever the key.
  auto other = New<TcalDOSDay>();
  other->Insert();
  other->FieldByName("Day_ID").SetValue(20300302);
  // The key alone does not count as a change: Post() returns false without an error, and the
  // insert stays pending.
  EXPECT_FALSE(other->Post());
  EXPECT_EQ(other->State(), dosInsert);
  EXPECT_EQ(Count("CAL_DAY where ID = 20300302"), 0);
}

// ---- hooks ---------------------------------------------------------------------------------

TEST_F(qelDataObjectWriteTest, HooksRunInTheirPlaces) {
  auto object = New<TobjDOBaseHooked>();
  object->Insert();
  object->FieldByName("Obj_Number").SetValue("H-1");
  object->FieldByName("Obj_Name").SetValue("Haken");
  ASSERT_TRUE(object->Post());
  // Taken before the delete, because the expected log entries and the check of the stored type
  // both need it.
  const std::string key = object->PKValue().AsString();
  // The type was set by the hook and not by the test, so a default given in DoAfterInsert reaches
  // the database.
  EXPECT_EQ(Value("select ID_TYPE from OBJ_OBJECT where ID = " + key).AsString(), "ART");
  object->Delete();
  // Obj_ID_Type shows up before the test's own fields because the default is set within Insert().
  EXPECT_EQ(
      (std::vector<std::string>{"AfterInsert", "Changed Obj_ID_Type=ART", "Changed Obj_Number=H-1",
                                "Changed Obj_Name=Haken", "BeforePost", "AfterPost",
                                "BeforeDelete " + key, "AfterDelete " + key}),
      object->Calls);
  // A before-post hook that wrote something makes the post report it.
  object->Calls.clear();
  object->BeforePostResult = true;
  ASSERT_TRUE(object->Fetch(ObjectKey("A-10001"), false));
  object->Edit();
  // No field was set, so the true comes from the hook. Both post hooks run although there is no
  // change to write.
  EXPECT_TRUE(object->Post());
  EXPECT_EQ((std::vector<std::string>{"BeforePost", "AfterPost"}), object->Calls);
}

// ---- failures leave nothing behind -----------------------------------------------------------

struct TFailingPost {
  // Becomes part of the test's name, so it may hold letters, digits and underscores only, and must
  // be unique in the list.
  const char* Name;
  const char* Number;
  std::string Text;
  // GoogleTest finds this by argument-dependent lookup and prints the short name in place of the
  // struct's content.
  friend void PrintTo(const TFailingPost& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class FailingInsert : public qelDataObjectWriteTest,
                      public testing::WithParamInterface<TFailingPost> {};

TEST_P(FailingInsert, LeavesNoRowAndAUsableObject) {
  // Failing posts are measured against this count; it must be taken before the first attempt.
  const int before = Count("OBJ_OBJECT");
  auto object = New<TobjDOBase>();
  InsertObject(*object, GetParam().Number, GetParam().Text);
  EXPECT_THROW(object->Post(), Exception);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  EXPECT_EQ(Count("OBJ_OBJECT"), before);
  // A post the database refused ends the insert, unlike a missing key or a NUL, which are caught
  // earlier and leave the object in dosInsert.
  EXPECT_EQ(object->State(), dosNone);
  // The fields still hold their changes, but no statement prepared for them may run again.
  ExpectRaises<EqelDataObject>([&] { object->Post(); },
                               "DataObject \"objDOBase\": Post() ist im Zustand dosNone nicht "
                               "möglich, es wird kein Datensatz eingefügt oder bearbeitet");
  EXPECT_EQ(Count("OBJ_OBJECT"), before);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  // The same object must be able to start over; the count then grows by exactly one, so nothing of
  // the failed row came along.
  InsertObject(*object, "OK-1", "gut");
  EXPECT_TRUE(object->Post());
  EXPECT_EQ(Count("OBJ_OBJECT"), before + 1);
}

INSTANTIATE_TEST_SUITE_P(qelDataObjectWriteTest, FailingInsert,
                         testing::Values(TFailingPost{"DuplicateNumber", "A-10001", "doppelt"},
                                         TFailingPost{"NameTooLong", "L-1", std::string(101, 'x')},
                                         TFailingPost{"NameTooLongInCharacters", "L-2",
                                                      [] {
                                                        std::string s;
                                                        // The column's limit counts characters, not bytes.
                                                        // This text has 101 characters in 202 bytes and is
                                                        // refused, while LongestNonASCII below also has 202
                                                        // bytes (99 * 2 + 4) but just 100 characters and is
                                                        // stored.
                                                        for (int i = 0; i < 101; ++i) s += "ü";
                                                        return s;
                                                      }()}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(qelDataObjectWriteTest, NulInATextIsRefusedBeforeAnyStatement) {
  TraceOn();
  auto object = New<TobjDOBase>();
  // The length is given because the constructor from a plain literal would stop at the NUL and
  // yield "a".
  InsertObject(*object, "Z-1", std::string("a\0b", 3));
  const size_t entries = ReadTrace(TraceFile()).size();
  ExpectRaises<EqelDataObject>([&] { object->Post(); },
                               "Datenobjekt objDOBase: der Wert für Feld \"Obj_Name\" enthält ein "
                               "NUL-Zeichen und kann nicht übernommen werden");
  // The refusal comes before any statement, so the insert stays open: the caller can correct the
  // field and post again without starting over.
  EXPECT_EQ(object->State(), dosInsert);
  EXPECT_EQ(ReadTrace(TraceFile()).size(), entries);
  object->FieldByName("Obj_Name").SetValue("ab");
  EXPECT_TRUE(object->Post());
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where NUMBER = 'Z-1'").AsString(), "ab");
}

TEST_F(qelDataObjectWriteTest, FailedUpdateLeavesTheRowAndTheObjectUsable) {
  const Variant key = ObjectKey("A-10001");
  auto object = New<TobjDOBase>();
  ASSERT_TRUE(object->Fetch(key, false));
  object->Edit();
  object->FieldByName("Obj_Number").SetValue("A-10002");  // taken
  EXPECT_THROW(object->Post(), Exception);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  // As with a refused insert, the edit is over after the failure; the object needs a refresh
  // before it can be edited again.
  EXPECT_EQ(object->State(), dosNone);
  EXPECT_EQ(Value("select NUMBER from OBJ_OBJECT where ID = " + key.AsString()).AsString(),
            "A-10001");
  // The key condition is the fetch's again, so the joined view selects.
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), 1);
  // The same change with a free number goes through, so the failed statement left nothing that
  // disturbs the next one.
  object->Edit();
  object->FieldByName("Obj_Number").SetValue("A-19999");
  EXPECT_TRUE(object->Post());
  EXPECT_EQ(Value("select NUMBER from OBJ_OBJECT where ID = " + key.AsString()).AsString(),
            "A-19999");
}

// ---- values come back byte for byte ---------------------------------------------------------

struct TRoundTrip {
  const char* Name;
  // At most 100 characters, because the test stores it in the name column too.
  std::string Text;
  friend void PrintTo(const TRoundTrip& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class TextRoundTrip : public qelDataObjectWriteTest,
                      public testing::WithParamInterface<TRoundTrip> {};

// The text travels three ways: bound in an insert, as a filter value, and bound in an update.
// After each write it is read through the object and by a plain query, so an error that one way
// makes and the other undoes would still show.
TEST_P(TextRoundTrip, InsertedAndUpdatedUnchanged) {
  const std::string& text = GetParam().Text;
  auto object = New<TobjDOBase>();
  InsertObject(*object, "RT-1", text);
  ASSERT_TRUE(object->Post());
  EXPECT_EQ(object->FieldByName("Obj_Name").Value().AsString(), text);
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where NUMBER = 'RT-1'").AsString(), text);
  // As a filter value it finds the row.
  auto finder = New<TobjDOBase>();
  finder->FilterAdd("Obj_Name", text);
  finder->Refresh();
  EXPECT_EQ(finder->RecordCount(), 1);
  // So it does on the object that has just bound it for its post.
  object->FilterClear();
  object->FilterAdd("Obj_Name", text);
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), 1);
  object->Edit();
  object->FieldByName("Obj_Description").SetValue(text);
  // The name leaves its loaded value and returns to it within one edit; whatever the object makes
  // of that, the row must end with the text. The description gives the post a real change to
  // write.
  object->FieldByName("Obj_Name").SetValue("x");
  object->FieldByName("Obj_Name").SetValue(text);
  ASSERT_TRUE(object->Post());
  EXPECT_EQ(object->FieldByName("Obj_Description").Value().AsString(), text);
  EXPECT_EQ(Value("select DESCRIPTION from OBJ_OBJECT where NUMBER = 'RT-1'").AsString(), text);
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where NUMBER = 'RT-1'").AsString(), text);
}

// ACount counts pieces, not bytes: Repeated("ü", 99) is 198 bytes long. Zero or less gives an
// empty text.
std::string Repeated(const std::string& APiece, int ACount) {
  std::string s;
  for (int i = 0; i < ACount; ++i) s += APiece;
  return s;
}

// In ControlCharacters the literal is split after \x01 because a hex escape takes in all hex
// digits that follow: "\x010" would be one escape and not the byte 1 followed by the character 0.
INSTANTIATE_TEST_SUITE_P(
    qelDataObjectWriteTest, TextRoundTrip,
    testing::Values(TRoundTrip{"Quotes", "it's \"quoted\" ''twice''"},
                    TRoundTrip{"Backslashes", "C:\\Temp\\new\\table \\' \\\\"},
                    TRoundTrip{"CRLF", "erste Zeile\r\nzweite Zeile\r\n"},
                    TRoundTrip{"LoneCRAndLF", "\ra\nb\r\r\n\n"},
                    TRoundTrip{"NonASCII", "Grüße, Straße, Ærø, Œuvre, Ελλάδα, 日本, 😀"},
                    TRoundTrip{"ScriptSyntax", "a; b -- c /* d */ ^ set term ; commit;"},
                    TRoundTrip{"Blanks", "  leading and trailing  "},
                    TRoundTrip{"ControlCharacters",
                               "\x01"
                               "0\x01 \x01"
                               "1\x01\t\x02"},
                    TRoundTrip{"LongestASCII", std::string(100, 'z')},
                    TRoundTrip{"LongestNonASCII", Repeated("ü", 99) + "😀"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// ---- transactions of the caller ------------------------------------------------------------

TEST_F(qelDataObjectWriteTest, PostInsideTheCallersTransaction) {
  // With this off, the connection need not stay open between statements. An open transaction has
  // to override that, or it would be lost with the connection, so ActualKeepConnection() is true
  // while one runs and KeepConnection() still tells the caller's own setting.
  Connection->SetKeepConnection(false);
  auto object = New<TobjDOBase>();
  // The rollback comes first, so the committing round also shows that the object still works after
  // its posted row has vanished.
  for (bool commit : {false, true}) {
    ASSERT_TRUE(Connection->TranStart());
    EXPECT_TRUE(Connection->ActualKeepConnection());
    InsertObject(*object, commit ? "TX-C" : "TX-R", "Transaktion");
    ASSERT_TRUE(object->Post());
    // Kept outside the object, since the fetch by this key is repeated after the transaction has
    // ended.
    const Variant key = object->PKValue();
    // The post must leave the caller's transaction open: the count is back at the caller's one
    // level, neither committed nor one level deeper.
    EXPECT_EQ(Connection->TranStartCount(), 1);
    EXPECT_TRUE(Connection->ActualKeepConnection());
    EXPECT_FALSE(Connection->KeepConnection());
    // Inside the transaction the row can be found in both rounds; whether it lasts is decided
    // below.
    EXPECT_TRUE(object->Fetch(key, true));
    if (commit)
      EXPECT_TRUE(Connection->TranCommit());
    else
      EXPECT_TRUE(Connection->TranRollback(nullptr));
    EXPECT_FALSE(Connection->ActualKeepConnection());
    // After the rollback the fetch returns false with no record; after the commit it returns true
    // with one.
    EXPECT_EQ(object->Fetch(key, true), commit);
    EXPECT_EQ(object->RecordCount(), commit ? 1 : 0);
  }
}

// ---- deleting ------------------------------------------------------------------------------

TEST_F(qelDataObjectWriteTest, DeleteRemovesTheRowAndKeepsItsKeyCondition) {
  const int before = Count("OBJ_OBJECT");
  const Variant key = ObjectKey("A-10004");
  auto object = New<TobjDOBase>();
  // Deletes by key on an object that has not loaded anything.
  object->Delete(key);
  EXPECT_EQ(object->State(), dosBrowse);
  EXPECT_EQ(Count("OBJ_OBJECT"), before - 1);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  // The delete leaves its key condition as the single filter. That is why the refresh below finds
  // no rows until FilterClear() opens the view to the whole table again.
  ASSERT_EQ(object->DODef().FilterList().Count(), 1);
  EXPECT_EQ(object->DODef().FilterList().Items(0)->Filter(), "o.ID = " + key.AsString());
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), 0);
  object->FilterClear();
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), before - 1);
  // A key that is not there (any more) deletes nothing and says the row is gone.
  ExpectRaises<EqelDOUpdateConflict>(
      [&] { object->Delete(key); },
      "DataObject \"objDOBase\": Der Datensatz wurde inzwischen von einem anderen Benutzer "
      "gelöscht");
  EXPECT_EQ(Count("OBJ_OBJECT"), before - 1);
  EXPECT_EQ(Connection->TranStartCount(), 0);
}

TEST_F(qelDataObjectWriteTest, DeleteAllDeletesEveryFetchedRow) {
  TraceOn();
  auto day = New<TcalDOSDay>();
  // Two filters on one field both apply, so together they form the closed range 20250101 to
  // 20250105.
  day->FilterAdd("Day_ID", 20250101, ">=");
  day->FilterAdd("Day_ID", 20250105, "<=");
  day->Refresh();
  ASSERT_EQ(day->RecordCount(), 5);
  EXPECT_EQ(day->DeleteAll(), 5);
  EXPECT_EQ(Count("CAL_DAY where ID between 20250101 and 20250105"), 0);
  // The range takes in one day on either side, seven in all; two left means that the neighbours
  // were not touched.
  EXPECT_EQ(Count("CAL_DAY where ID between 20241231 and 20250106"), 2);
  EXPECT_EQ(day->State(), dosBrowse);
  // Nothing fetched: nothing deleted, no delete statement.
  day->FilterClear();
  // No day has a key below 1, so the result is empty but fetched.
  day->FilterAdd("Day_ID", 1, "<");
  day->Refresh();
  const size_t entries = ReadTrace(TraceFile()).size();
  EXPECT_EQ(day->DeleteAll(), 0);
  EXPECT_EQ(ReadTrace(TraceFile()).size(), entries);
  EXPECT_EQ(Connection->TranStartCount(), 0);
}

// Articles come first and can go; inventory objects are referenced and cannot: the failure
// half-way rolls back every delete before it.
TEST_F(qelDataObjectWriteTest, DeleteAllFailingHalfWayRestoresEveryRow) {
  const int before = Count("OBJ_OBJECT");
  auto object = New<TobjDOBase>();
  object->Refresh();
  // The test needs a row that can be deleted at the front: if the first delete failed already,
  // there would be nothing to roll back.
  ASSERT_EQ(object->FieldByName("Obj_ID_Type").Value().AsString(), "ART");
  EXPECT_THROW(object->DeleteAll(), Exception);
  EXPECT_EQ(Connection->TranStartCount(), 0);
  EXPECT_EQ(Count("OBJ_OBJECT"), before);
  // Articles are counted once by type and once by their number prefix; both must agree after the
  // rollback.
  EXPECT_EQ(Count("OBJ_OBJECT where ID_TYPE = 'ART'"),
            Value("select count(*) from OBJ_OBJECT where NUMBER like 'A-%'").AsInteger());
}

// ---- the trace ------------------------------------------------------------------------------

TEST_F(qelDataObjectWriteTest, TraceHoldsEveryStatementInItsEntry) {
  TraceOn();
  const Variant key = ObjectKey("A-10005");
  auto object = New<TobjDOBaseSpecial>();
  // Eight hex digits and the terminator fit easily. The leading zeros are needed because the trace
  // is compared as text.
  char id[16];
  std::snprintf(id, sizeof id, "%08X", object->TraceInstanceID());
  // Taken before the fetch, which changes the select by adding its key condition. The trace starts
  // with this text although the test itself calls nothing but Fetch.
  const std::string select = object->DODef().SQLSelect();
  ASSERT_TRUE(object->Fetch(key, false));
  // One row needs no order: the fetch by key runs without the view's.
  const std::string fetchSelect = object->DODef().SQLSelectWithoutOrder();
  EXPECT_EQ(object->DODef().SQLSelect(), fetchSelect + "\r\norder by o.Number asc");
  object->Edit();
  object->FieldByName("Obj_Name").SetValue("Spur");
  ASSERT_TRUE(object->Post());

  const std::vector<TTraceEntry> trace = ReadTrace(TraceFile());
  // Four entries: the object's own select, the fetch, the update and the select that shows the row
  // after the post. The plain query for the key is not among them.
  ASSERT_EQ(trace.size(), 4u);
  const std::vector<std::string> expected = {
      select, fetchSelect,
      "update OBJ_OBJECT set\r\n  Name = 'Spur'\r\nwhere (ID = " + key.AsString() + ")",
      fetchSelect};
  for (size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].ClassName, "objDOBaseSpecial");
    EXPECT_EQ(trace[i].InstanceID, id);
    EXPECT_EQ(trace[i].SQL, expected[i]) << i;
    // All time stamps have the same length; the order check after the loop compares them as text.
    EXPECT_EQ(trace[i].Time.size(), 23u);
  }
  EXPECT_LE(trace.front().Time, trace.back().Time);
}

// Every statement of a row written or read by key has one text for all rows, its values
// bound; the trace shows each with its literals.
TEST_F(qelDataObjectWriteTest, StatementsOfARowHaveOneTextForEveryRow) {
  TraceOn();
  // A connection of its own, on the fixture's database, because the recording depends on the
  // connection's class.
  auto connection = TqelDALConnection::Create<TRecordingConnection>(nullptr);
  connection->Parameters().SetValues("User_Name", "SYSDBA");
  connection->Parameters().SetValues("Database", DatabaseName());
  connection->Parameters().SetValues("SQLDialect", "3");
  connection->Setup();
  connection->Open();
  auto object = New<TobjDOBase>(connection.get());
  // With the check on, the row is read "with lock" before it is written. Those selects in the
  // expected list come from here; the trace test above runs without the check and has none.
  object->SetUpdateCheck(true);
  struct TRow {
    std::string Number, Name, Changed;
  };
  std::vector<std::vector<std::string>> texts, traces;
  // The first row reads the table's column types as well; the other two run the same texts.
  for (const TRow& row : {TRow{"B-0", "null'te", "eins"}, TRow{"B-1", "it's", "zwei"},
                          TRow{"B-2", "Ärger", "drei"}}) {
    SCOPED_TRACE(row.Number);
    // The list is shared and static, so without this each row would also show the statements of
    // the rows before it.
    TRecordingQuery::Texts().clear();
    // The trace file keeps growing, so the entries already there are counted now and cut off after
    // the row is done.
    const size_t from = ReadTrace(TraceFile()).size();
    InsertObject(*object, row.Number, row.Name);
    ASSERT_TRUE(object->Post());
    const std::string key = object->PKValue().AsString();
    object->Edit();
    object->FieldByName("Obj_Name").SetValue(row.Changed);
    ASSERT_TRUE(object->Post());
    object->Edit();
    // This change is never posted: EditReload reads the row again, and the expected list has no
    // update for the description.
    object->FieldByName("Obj_Description").SetValue(row.Name);
    object->EditReload();
    object->Delete();
    // Runs on the fixture's connection, so it is not recorded, and it proves that the delete is
    // visible to others.
    EXPECT_EQ(Count("OBJ_OBJECT where NUMBER = '" + row.Number + "'"), 0);
    texts.push_back(TRecordingQuery::Texts());
    std::vector<std::string> trace;
    for (const TTraceEntry& entry : ReadTrace(TraceFile())) trace.push_back(entry.SQL);
    trace.erase(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(from));
    traces.push_back(trace);
    // No value of the row is in a statement the engine got.
    for (const std::string& text : texts.back())
      for (const std::string& value : {row.Number, row.Name, row.Changed, key})
        EXPECT_EQ(text.find(value == key ? "= " + key : "'" + value), std::string::npos) << text;
  }
  // Still holds the last row's key as a literal, since a delete keeps its key condition.
  const std::string byKey = object->DODef().SQLSelectWithoutOrder();
  // Cuts at the last "o.ID = " and puts the placeholder there: a text ending in "o.ID = 42)"
  // becomes one ending in "o.ID = ?) [1]". The last match is taken because the key condition
  // stands at the end.
  const std::string keyed = byKey.substr(0, byKey.rfind("o.ID = ")) + "o.ID = ?) [1]";
  const std::vector<std::string> expected{
      "insert into OBJ_OBJECT (Number, Name, ID_Type)\r\nvalues (?, ?, ?)\r\nreturning ID [3]",
      keyed,
      "select Name from OBJ_OBJECT where ID = ? with lock [1]",
      "update OBJ_OBJECT set\r\n  Name = ?\r\nwhere (ID = ?) [2]",
      keyed,
      keyed,
      keyed,
      "select Number, Name, Description, ID_Type, ID_VATType from OBJ_OBJECT where ID = ? with "
      "lock [1]",
      "delete from OBJ_OBJECT where (ID = ?) [1]"};
  // Row 0 is left out because its list also holds the reading of the column types. The check
  // before the update locks just the changed column, the one before the delete all five.
  EXPECT_EQ(texts[1], expected);
  EXPECT_EQ(texts[2], expected);
  // The trace has the literals, so its texts differ from row to row.
  ASSERT_EQ(traces[2].size(), traces[1].size());
  EXPECT_NE(traces[1], traces[2]);
  // The insert is the row's first entry, once the entries of earlier rows are cut off.
  EXPECT_EQ(traces[2][0],
            "insert into OBJ_OBJECT (Number, Name, ID_Type)\r\nvalues ('B-2', 'Ärger', 'ART')\r\n"
            "returning ID");
  connection->Close();
}

TEST_F(qelDataObjectWriteTest, TraceSwitches) {
  // Naming the file does not start the trace; the first refresh must not even create it.
  Provider->SetDOTraceFileName(TraceFile());
  auto object = New<TobjDOBase>();
  object->Refresh();
  EXPECT_FALSE(FileExists(TraceFile()));
  // The object's own switch, without the process-wide one.
  object->SetTraceEnabled(true);
  object->Refresh();
  // Exactly one entry: the refresh before the switch was not written later.
  EXPECT_EQ(ReadTrace(TraceFile()).size(), 1u);
  // A trace folder that does not exist changes nothing.
  Provider->SetDOTraceFileName(Folder.File("missing/trace.sql"));
  Provider->SetDOTraceEnabled(true);
  InsertObject(*object, "S-1", "ohne Spur");
  // The trace cannot be written, yet the insert goes through, and the folder is not created on the
  // way.
  EXPECT_TRUE(object->Post());
  EXPECT_FALSE(DirectoryExists(Folder.File("missing")));
}

}  // namespace
