// Internal fields, their list and the public field, over the calendar-day definition and
// memory tables.
#include "dataobject/qelDataObjectField.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectInternalField.h"
#include "dataobject/qelMemTable.h"
#include "foundation/qelExceptions.h"
#include "platform/rtl/DateTime.h"

namespace {

// Runs internal fields, their list and the public field against a single row in memory, with no
// database involved. SetUp builds one internal field for each field of the active view, gives them
// a callback that records names in Changes, creates and binds the columns of Table and appends a
// row. A test can therefore write through a field at once and compare three places: the field
// itself, the table column and Changes. Later tests move the same list to another dataset, detach
// it, or put a public field in front of it.
class qelDataObjectFieldTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("QEL_SOURCE_DIR");
    // Without QEL_SOURCE_DIR the path is relative, so the tests must then be started from the
    // source root.
    Def.InitDefinition("calDOSDay", std::string(root ? root : ".") + "/config/DOD/calDOSDay.dod");
    const TqelDODefView* view = Def.ActiveView();
    for (int i = 0; i < view->FieldCount(); ++i)
      List.AddField(view->Fields(i), nullptr, [this](TqelDataObjectInternalField& AField) {
        Changes.push_back(AField.FieldName());
      });
    // The columns have to exist before the fields can be bound to them, so this step comes before
    // the binding and the opening.
    List.AddFieldsToDataset(Table);
    List.BindDataSetFields(Table);
    Table.Open();
    // The appended row stays unposted, which lets tests write values without starting an edit
    // themselves.
    Table.Append();
  }
  // The result of the lookup is dereferenced unchecked, so pass only names that the view contains.
  TqelDataObjectInternalField& Field(const std::string& AName) { return *List.FindField(AName); }

  TqelDataObjectDefinition Def;
  TqelDataObjectInternalFieldList List;
  TqelMemTable Table;
  std::vector<std::string> Changes;
};

TEST_F(qelDataObjectFieldTest, ListFollowsTheViewAndFindsFieldsByName) {
  ASSERT_EQ(List.Count(), Def.ActiveView()->FieldCount());
  for (int i = 0; i < List.Count(); ++i)
    EXPECT_EQ(List.Items(i)->FieldName(), Def.ActiveView()->Fields(i)->FieldName());
  // Lookup ignores case: the upper-case spelling reaches the same object as index 7, counted from
  // zero.
  EXPECT_EQ(List.FindField("DAY_WEEKTOKEN"), List.Items(7));
  EXPECT_EQ(List.FindField("Day_WeekToken")->TblAlias(), "d");
  EXPECT_EQ(List.FindField("WD_Name")->TblAlias(), "wd");
  // An unknown name is an ordinary answer, nullptr, while an empty name raises.
  EXPECT_EQ(List.FindField("Nope"), nullptr);
  try {
    List.FindField("");
    FAIL() << "no exception";
  } catch (const EqelDataObjectDefinition& e) {
    EXPECT_EQ(e.Message(), "DataObject FieldList kann Feld mit leerem Feldnamen nicht suchen");
    EXPECT_EQ(e.RaisingObject(), nullptr);
  }
  EXPECT_EQ(List.DefFieldsModifiedTag(), 0);
  EXPECT_THROW(List.Items(List.Count()), EListError);
}

TEST_F(qelDataObjectFieldTest, WritingChangesMarksAndNotifies) {
  TqelDataObjectInternalField& token = Field("Day_WeekToken");
  EXPECT_FALSE(token.Modified());
  // One write has three effects, checked in turn: the modified mark, one callback and the new
  // column content.
  token.SetValue("2024-KW01");
  EXPECT_TRUE(token.Modified());
  EXPECT_EQ(Changes, std::vector<std::string>{"Day_WeekToken"});
  EXPECT_EQ(Table.FieldByName("Day_WeekToken")->AsString(), "2024-KW01");
  // The value it has already: nothing happens.
  token.InitFromDBField();
  // InitFromDBField has just reset the mark with the column's content as the starting value, so
  // this write compares equal and the callback count stays at 1.
  token.SetValue("2024-KW01");
  EXPECT_FALSE(token.Modified());
  EXPECT_EQ(Changes.size(), 1u);
  // Null and empty clear the column.
  for (const Variant& cleared : {Variant::Null(), Variant()}) {
    // Each round needs a non-null start value. Otherwise the second round would clear a column
    // that is null already, which is no change and gives no callback.
    token.SetValue("x");
    token.InitFromDBField();
    Changes.clear();
    token.SetValue(cleared);
    EXPECT_TRUE(token.Modified());
    EXPECT_TRUE(Table.FieldByName("Day_WeekToken")->IsNull());
    EXPECT_TRUE(token.Value().IsNull());
    EXPECT_EQ(Changes, std::vector<std::string>{"Day_WeekToken"});
  }
}

TEST_F(qelDataObjectFieldTest, IntegerDatesAreStoredAsIntegers) {
  TqelDataObjectInternalField& date = Field("Day_Date_");
  // The time of day is lost on storing: 1963 * 10000 + 2 * 100 + 22 gives 19630222, and 17:30 has
  // no place in it.
  date.SetValue(Variant::FromDateTime(EncodeDate(1963, 2, 22) + EncodeTime(17, 30, 0, 0)));
  const Variant stored = Table.FieldByName("Day_Date_")->AsVariant();
  EXPECT_TRUE(stored.IsOrdinal());
  EXPECT_EQ(stored.AsInteger(), 19630222);
  EXPECT_EQ(date.Value().VarType(), varDate);
  EXPECT_EQ(date.Value().AsDateTime(), EncodeDate(1963, 2, 22));
  Table.Post();
  Table.First();
  List.InitFieldsFromDataset();
  EXPECT_FALSE(date.Modified());
  // ValueOrig keeps the integer as the table holds it, whereas Value converts it to a date.
  EXPECT_TRUE(date.ValueOrig().IsOrdinal());
  EXPECT_EQ(date.ValueOrig().AsInteger(), 19630222);
  EXPECT_TRUE(date.ConvertFromTableFieldValue(Variant()).IsNull());
  EXPECT_EQ(
      date.ConvertToTableFieldValue(Variant::FromDateTime(EncodeDate(2000, 1, 31))).AsInteger(),
      20000131);
  // Other types pass unchanged.
  EXPECT_EQ(Field("Day_ID").ConvertToTableFieldValue(Variant(5)).AsInteger(), 5);
}

TEST_F(qelDataObjectFieldTest, DBFieldIndexFollowsTheBinding) {
  TqelDataObjectInternalField& token = Field("Day_WeekToken");
  EXPECT_EQ(token.DBFieldIndex(), 7);
  // Another dataset with the columns in reverse order.
  TqelMemTable reversed;
  const TqelDODefView* view = Def.ActiveView();
  // Adding from the last field to the first puts view field i in column FieldCount - 1 - i, so
  // index 7 must move accordingly.
  for (int i = view->FieldCount() - 1; i >= 0; --i) view->Fields(i)->AddFieldToDataset(reversed);
  reversed.Open();
  List.ExchangeDataSet(reversed);
  EXPECT_EQ(token.DBFieldIndex(), view->FieldCount() - 1 - 7);
  // Once unbound, the field has no column to fall back on: reading, writing and asking for the
  // index all raise.
  List.UnbindDataSetFields(reversed);
  try {
    token.Value();
    FAIL() << "no exception";
  } catch (const EqelDataObject& e) {
    EXPECT_EQ(e.Message(),
              "DataObject-Feld \"Day_WeekToken\" ist an keine Datenspalte gebunden "
              "(vor Refresh, Insert oder Edit)");
  }
  EXPECT_THROW(token.SetValue("x"), EqelDataObject);
  EXPECT_THROW(token.DBFieldIndex(), EqelDataObject);
}

TEST_F(qelDataObjectFieldTest, PublicFieldForwards) {
  TqelDataObjectField field;
  EXPECT_FALSE(field.IsInternalFieldAssigned());
  EXPECT_THROW(field.Value(), EqelDataObject);
  field.SetInternalField(&Field("Day_WeekToken"));
  EXPECT_TRUE(field.IsInternalFieldAssigned());
  EXPECT_EQ(field.FieldName(), "Day_WeekToken");
  // The public field stores no value of its own, so the write and the modified mark land in the
  // internal field.
  field.SetValue("W1");
  EXPECT_EQ(Field("Day_WeekToken").Value().AsString(), "W1");
  EXPECT_TRUE(Field("Day_WeekToken").Modified());
  // After the switch, conversion follows the date field, which turns 29 February 2024 into
  // 20240229 and back.
  field.SetInternalField(&Field("Day_Date_"));
  EXPECT_EQ(
      field.ConvertToTableFieldValue(Variant::FromDateTime(EncodeDate(2024, 2, 29))).AsInteger(),
      20240229);
  EXPECT_EQ(field.ConvertFromTableFieldValue(20240229).AsDateTime(), EncodeDate(2024, 2, 29));
  field.SetInternalField(nullptr);
  EXPECT_FALSE(field.IsInternalFieldAssigned());
}

TEST_F(qelDataObjectFieldTest, CaptionBecomesTheColumnsLabel) {
  TqelMemTable table;
  const TqelDODefViewField* view = Def.ActiveView()->Fields(1);
  TField* column = view->AddFieldToDataset(table);
  // The constructor alone passes the caption to the column, without a list or an open table. The
  // original value stays empty until the field is initialised from a row.
  TqelDataObjectInternalField field(Def.ActiveView()->Fields(1), column, nullptr);
  EXPECT_EQ(column->DisplayLabel(), "Datum");
  EXPECT_TRUE(field.ValueOrig().IsEmpty());
  EXPECT_FALSE(field.Modified());
}

}  // namespace
