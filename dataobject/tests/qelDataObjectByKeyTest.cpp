// The statements a data object runs for one row, on every back-end a test reaches, read back
// from the trace entry by entry: a new row reads no row of the view, and every read by key
// leaves out the view's order by while the ordinary select keeps it. The values appear in the
// trace as the literals of the back-end's dialect, whether they were bound or not.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/qelAppServiceProvider.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/tests/qelDOBackEndTest.h"
#include "dataobject/tests/qelDOTraceReader.h"

using namespace qel_do_test;

namespace {

QEL_TEST_DATA_OBJECT_CLASS(TtstDOByKey, TqelDataObject)

const char* const kDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="t" MainTablePKName="Tst_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="TST_ITEM" Alias="t" FieldPrefix="Tst"/>
  </Tables>
  <Fields>
    <Field TblAlias="t" Name="ID" DataType="Int" Caption="ID"/>
    <Field TblAlias="t" Name="Name" DataType="String" Width="100" Caption="Name"/>
    <Field TblAlias="t" Name="Amount" DataType="Int" Caption="Menge"/>
  </Fields>
  <Views>
    <View Name="Main">
      <Fields>
        <Field TblFieldAlias="Tst_ID"/>
        <Field TblFieldAlias="Tst_Name"/>
        <Field TblFieldAlias="Tst_Amount"/>
      </Fields>
      <OrderBy>
        <Field TblFieldAlias="Tst_Name" Direction="DESC"/>
      </OrderBy>
    </View>
  </Views>
</DataObject>
)";

constexpr int kRows = 300;

const std::string kColumns =
    "select t.ID as Tst_ID,\r\n  t.Name as Tst_Name,\r\n  t.Amount as Tst_Amount\r\n"
    "from TST_ITEM t";
const std::string kOrder = "\r\norder by t.Name desc";

// The select of one row by its key, as it runs: without the order.
std::string ByKey(int AKey) {
  return kColumns + "\r\nwhere (t.ID = " + std::to_string(AKey) + ")";
}

struct TByKeyCase {
  const char* Name;
  std::function<void(TqelDataObject&)> Act;
  // The trace entries the act writes; "locked:<columns>" stands for the update check's locked
  // select of these columns of row 5, which each back-end words its own way.
  std::vector<std::string> Entries;
  friend void PrintTo(const TByKeyCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

void EditName(TqelDataObject& AObject, const char* AName) {
  ASSERT_TRUE(AObject.Fetch(Variant(5), false));
  AObject.Edit();
  AObject.FieldByName("Tst_Name").SetValue(Variant(AName));
}

const std::vector<TByKeyCase>& Cases() {
  static const std::vector<TByKeyCase> cases{
      {"Fetch",
       [](TqelDataObject& AObject) {
         ASSERT_TRUE(AObject.Fetch(Variant(5), false));
         EXPECT_EQ(AObject.FieldByName("Tst_Name").Value().AsString(), "Zeile 5");
         // The fetch's condition stays, as text, for the ordinary select, order and all.
         AObject.Refresh();
         EXPECT_EQ(AObject.RecordCount(), 1);
       },
       {ByKey(5), ByKey(5) + kOrder}},
      {"FetchOfAMissingKey",
       [](TqelDataObject& AObject) { EXPECT_FALSE(AObject.Fetch(Variant(kRows + 1), true)); },
       {ByKey(kRows + 1)}},
      {"Update",
       [](TqelDataObject& AObject) {
         EditName(AObject, "it's new");
         ASSERT_TRUE(AObject.Post());
         EXPECT_EQ(AObject.FieldByName("Tst_Name").Value().AsString(), "it's new");
       },
       {ByKey(5), "update TST_ITEM set\r\n  Name = 'it''s new'\r\nwhere (ID = 5)", ByKey(5)}},
      {"UpdateChecked",
       [](TqelDataObject& AObject) {
         AObject.SetUpdateCheck(true);
         EditName(AObject, "geprüft");
         ASSERT_TRUE(AObject.Post());
       },
       {ByKey(5), "locked:Name", "update TST_ITEM set\r\n  Name = 'geprüft'\r\nwhere (ID = 5)",
        ByKey(5)}},
      {"EditReload",
       [](TqelDataObject& AObject) {
         EditName(AObject, "getippt");
         AObject.EditReload();
         EXPECT_EQ(AObject.FieldByName("Tst_Name").Value().AsString(), "getippt");
       },
       {ByKey(5), ByKey(5)}},
      {"Delete",
       [](TqelDataObject& AObject) { AObject.Delete(Variant(5)); },
       {ByKey(5), "delete from TST_ITEM where (ID = 5)"}},
      {"DeleteChecked",
       [](TqelDataObject& AObject) {
         AObject.SetUpdateCheck(true);
         ASSERT_TRUE(AObject.Fetch(Variant(5), false));
         AObject.Delete(Variant(5));
       },
       {ByKey(5), ByKey(5), "locked:Name, Amount", "delete from TST_ITEM where (ID = 5)"}},
  };
  return cases;
}

// A table of many rows, so that reading the view would be noticed.
class qelDataObjectByKeyTest : public TqelDOBackEndTest {
 protected:
  void SetUp() override {
    OpenDatabase("bykey", {{"tstDOByKey.dod", kDefinition}});
    if (IsSkipped()) return;
    Exec(
        "create table TST_ITEM (ID integer not null primary key, NAME varchar(100), AMOUNT "
        "integer)");
    Connection->TranStart();
    for (int i = 1; i <= kRows; ++i)
      Exec("insert into TST_ITEM (ID, NAME, AMOUNT) values (" + std::to_string(i) + ", 'Zeile " +
           std::to_string(i) + "', " + std::to_string(i) + ")");
    Connection->TranCommit();
    auto* provider = dynamic_cast<TTestServiceProvider*>(AppServiceProvider());
    ASSERT_NE(provider, nullptr);
    provider->SetDOTraceFileName(TraceFile());
    provider->SetDOTraceEnabled(true);
  }

  std::string TraceFile() const { return Folder.File("trace.log"); }

  // The trace entries of the statements after the first AFrom.
  std::vector<std::string> Entries(size_t AFrom) const {
    std::vector<std::string> texts;
    const std::vector<TTraceEntry> trace = ReadTrace(TraceFile());
    for (size_t i = AFrom; i < trace.size(); ++i) texts.push_back(trace[i].SQL);
    return texts;
  }
};

TEST_P(qelDataObjectByKeyTest, ReadsByKeyLeaveOutTheOrder) {
  for (const TByKeyCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    auto object = TqelDataObject::Create<TtstDOByKey>(*Connection);
    // The ordinary select, traced when the object is made, keeps the view's order.
    const size_t from = ReadTrace(TraceFile()).size();
    ASSERT_GE(from, 1u);
    EXPECT_EQ(ReadTrace(TraceFile()).back().SQL, kColumns + kOrder);
    c.Act(*object);
    std::vector<std::string> expected = c.Entries;
    for (std::string& entry : expected)
      if (entry.starts_with("locked:"))
        entry = Connection->SQLSelectForUpdate(entry.substr(7), "TST_ITEM", "ID = 5");
    EXPECT_EQ(Entries(from), expected);
    EXPECT_EQ(Connection->TranStartCount(), 0);
    // Each case on the rows as they were.
    Exec("delete from TST_ITEM where ID = 5");
    Exec("insert into TST_ITEM (ID, NAME, AMOUNT) values (5, 'Zeile 5', 5)");
  }
}

// A new row of a data object that fetched nothing reads no row of the view: its post runs the
// insert and the fetch of the new row by its key, nothing else.
TEST_P(qelDataObjectByKeyTest, ANewRowReadsNoRowOfTheView) {
  auto object = TqelDataObject::Create<TtstDOByKey>(*Connection);
  const size_t from = ReadTrace(TraceFile()).size();
  object->Insert();
  EXPECT_EQ(object->State(), dosInsert);
  EXPECT_EQ(object->RecordCount(), 0);
  object->FieldByName("Tst_ID").SetValue(Variant(kRows + 1));
  object->FieldByName("Tst_Name").SetValue(Variant("neu"));
  object->FieldByName("Tst_Amount").SetValue(Variant(-3));
  EXPECT_TRUE(object->Post());
  const std::vector<std::string> expected{
      "insert into TST_ITEM (Name, Amount, ID)\r\nvalues ('neu', -3, " + std::to_string(kRows + 1) +
          ")",
      ByKey(kRows + 1)};
  EXPECT_EQ(Entries(from), expected);
  EXPECT_EQ(object->RecordCount(), 1);
  EXPECT_EQ(object->FieldByName("Tst_Name").Value().AsString(), "neu");
  EXPECT_EQ(
      Value("select AMOUNT from TST_ITEM where ID = " + std::to_string(kRows + 1)).AsInteger(), -3);
  // The next new row of the same object keeps the one row fetched, and reads nothing either.
  const size_t next = ReadTrace(TraceFile()).size();
  object->Insert();
  object->FieldByName("Tst_ID").SetValue(Variant(kRows + 2));
  object->FieldByName("Tst_Name").SetValue(Variant("noch einer"));
  EXPECT_TRUE(object->Post());
  EXPECT_EQ(Entries(next),
            (std::vector<std::string>{"insert into TST_ITEM (Name, ID)\r\nvalues ('noch einer', " +
                                          std::to_string(kRows + 2) + ")",
                                      ByKey(kRows + 2)}));
  EXPECT_EQ(Value("select count(*) from TST_ITEM").AsInteger(), kRows + 2);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, qelDataObjectByKeyTest,
                         testing::Values(TBackEnd::Firebird, TBackEnd::PostgreSQL,
                                         TBackEnd::SQLiteODBC),
                         BackEndTestName);

}  // namespace
