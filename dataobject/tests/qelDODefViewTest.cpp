/*
 * Exercises the views of a data-object definition: their change stamp, the binding of ordering and
 * grouping entries to columns, and the dataset columns built from them. The stamp and entry tests
 * load the VAT example or make bare objects, while the ViewColumns fixture writes a definition
 * with table fields of nine data types. There the table field and the view field on it together
 * decide the name, label, size and format of a column in a TClientDataSet. Raised() turns an
 * expected exception into a pair of class name and message, so error texts are compared word for
 * word.
 */
#include "dataobject/qelDODefView.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/tests/qelDODefTestFiles.h"
#include "foundation/qelExceptions.h"
#include "platform/db/ClientDataSet.h"

using namespace qel_dodef_test;

namespace {

// ---- change stamp ----

TEST(qelDODefView, StampOfNewViews) {
  // Without a name a view starts with stamp 0; a name given to the constructor brings a positive
  // stamp at once, before there is a column.
  TqelDODefView unnamed;
  EXPECT_EQ(0, unnamed.FieldModifyTag());
  TqelDODefView named("Main");
  EXPECT_EQ("Main", named.Name());
  EXPECT_GT(named.FieldModifyTag(), 0);
}

TEST(qelDODefView, StampsNeverRepeatWithinOneClockTick) {
  // Thousands of views made back to back share clock ticks; each still gets its own stamp.
  std::set<int32_t> stamps;
  // Drawn before the loop, so that the first view also has a stamp to differ from.
  int32_t previous = NewFieldModifyTag();
  for (int i = 0; i < 5000; ++i) {
    TqelDODefView view("V");
    EXPECT_NE(previous, view.FieldModifyTag());
    previous = view.FieldModifyTag();
    stamps.insert(previous);
  }
  // The loop compares neighbours only; the set also finds a stamp that comes back after others, as
  // one repeat would leave it at 4999.
  EXPECT_EQ(5000u, stamps.size());
}

TEST(qelDODefView, EveryAdditionAndRemovalRenewsTheStamp) {
  TqelDataObjectDefinition def;
  def.InitDefinition("invDOKVAT", ExampleFile());
  TqelDODefView& view = *def.ViewList().GetByName("Main");
  std::vector<int32_t> stamps{view.FieldModifyTag()};

  view.AddField("Vat_Value_", def.FieldList(), "", doafSum);
  stamps.push_back(view.FieldModifyTag());
  view.FieldList().Delete(0);
  stamps.push_back(view.FieldModifyTag());
  // Extract hands the column over instead of destroying it, so the same object can go back in
  // below. Taking it out and putting it back are two changes, each with a new stamp.
  std::unique_ptr<TqelDODefViewField> taken = view.FieldList().Extract(view.Fields(0));
  ASSERT_NE(nullptr, taken);
  stamps.push_back(view.FieldModifyTag());
  view.FieldList().Add(std::move(taken));
  stamps.push_back(view.FieldModifyTag());
  view.FieldList().AddField();
  stamps.push_back(view.FieldModifyTag());

  // stamps[0] is the loaded view and stamps[i] the state after step i, so the index printed on
  // failure names the step that kept the old stamp.
  for (size_t i = 1; i < stamps.size(); ++i) EXPECT_NE(stamps[i - 1], stamps[i]) << i;
  // One added, one deleted, one taken out, one put back and an empty one appended is a net gain of
  // one: the view is loaded with five columns.
  EXPECT_EQ(6, view.FieldCount());

  // Entries of the ordering and grouping are no columns: the stamp stays.
  const int32_t before = view.FieldModifyTag();
  view.AddOrderByField("Vat_ID", obdDescending);  // no longer a column: fine for ordering
  view.AddGroupByField("VatType_Token");
  EXPECT_EQ(before, view.FieldModifyTag());
}

TEST(qelDODefView, EntriesLetGoOfARemovedColumn) {
  TqelDataObjectDefinition def;
  def.InitDefinition("invDOKVAT", ExampleFile());
  def.SelectActiveView("GroupByVatType");
  TqelDODefView& view = *def.ActiveView();
  // Both entries must be bound to column 0 beforehand, otherwise the null checks after the delete
  // would prove nothing.
  ASSERT_EQ(view.Fields(0), view.GroupByFields(0)->ViewField());
  ASSERT_EQ(view.Fields(0), view.OrderByFields(0)->ViewField());
  view.FieldList().Delete(0);  // the VatType_Token column both entries use
  EXPECT_EQ(nullptr, view.GroupByFields(0)->ViewField());
  EXPECT_EQ(nullptr, view.OrderByFields(0)->ViewField());
  // An ordering entry keeps its own name and direction, so it still gives its SQL text without a
  // column.
  EXPECT_EQ("VatType_Token asc", view.OrderByFields(0)->SQLText());
  // A grouping entry has no such fallback. Deleting the column goes through; the error comes only
  // when the select of the active view is built.
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DO-Definition: Group By Feld \"VatType_Token\" ist an kein "
                                       "Feld der View gebunden")),
            Raised([&] { def.SQLSelect(); }));
}

TEST(qelDODefView, UnnamedViewGetsAStampWithItsFirstColumn) {
  TqelDataObjectDefinition def;
  def.InitDefinition("invDOKVAT", ExampleFile());
  // This view stands outside def's view list and only takes its table field from def, which is
  // declared first and therefore destroyed last.
  TqelDODefView view;
  view.AddField("Vat_ID", def.FieldList(), "", doafNone);
  EXPECT_NE(0, view.FieldModifyTag());
}

// ---- lookups and entries ----

TEST(qelDODefView, GroupByNeedsAColumnOrderByDoesNot) {
  TqelDODefView view("V");
  // The view has no columns yet, so any name is unknown to it; the refused entry must not stay
  // behind in the list either.
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DO-Definition: Group By Feld \"Vat_ID\" kann nicht hinzu "
                                       "gefügt werden, das Feld ist in der View nicht definiert")),
            Raised([&] { view.AddGroupByField("Vat_ID"); }));
  EXPECT_EQ(0, view.GroupByFieldCount());
  // "3" names no column: the entry stays unbound and its text goes into the SQL as given, followed
  // by the direction. That leaves room for ordering by position.
  TqelDODefViewOrderByField* order = view.AddOrderByField("3", obdDescending);
  EXPECT_EQ(nullptr, order->ViewField());
  EXPECT_EQ("3 desc", order->SQLText());
}

TEST(qelDODefView, UnboundColumns) {
  // A column made on its own has neither table field, expression nor count aggregate, so there is
  // nothing to build SQL from. Its defaults are no aggregate and visible in lists.
  TqelDODefViewField field;
  EXPECT_EQ(doafNone, field.AggFunc());
  EXPECT_TRUE(field.VisibleInList());
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("Fehler beim Erstellen von SQL-Ausdruck für ViewField. Von "
                                       "den Angaben Tabellenfeldname, Feldausdruck oder "
                                       "Count-Aggregat uss mindestens eine bekannt sein, es ist "
                                       "aber keine Angabe gefüllt")),
            Raised([&] { field.SQLColumnText(); }));
  // A field name alone binds no table field; it is set here so that the message has a name to
  // show.
  field.SetFieldName("Loose");
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("TqelDODefViewField.TblFieldClass für Feld Loose kann "
                                       "nicht ermittelt werden, es ist kein Tabellenfeld "
                                       "zugeordnet")),
            Raised([&] { field.TblFieldClass(); }));
  TqelDODefViewGroupByField group;
  EXPECT_EQ("EqelDataObjectDefinition", Raised([&] { group.SQLText(); }).first);
}

// ---- dataset columns ----

class ViewColumns : public ::testing::Test {
 protected:
  // Passes all four parts to Dod(), so nothing of the VAT example remains. Aliases are the table's
  // prefix and the field name: prefix T and field Text give T_Text. The tests use ActiveView()
  // without selecting a view, so loading has to leave Main active.
  void SetUp() override {
    Def.InitDefinition(
        "defColumns",
        WriteFile("defColumns.dod",
                  Dod(R"(<View Name="Main"><Fields>
            <Field TblFieldAlias="T_Text" Caption="Text"/>
            <Field TblFieldAlias="T_Number"/>
            <Field TblFieldAlias="T_Day"/>
            <Field TblFieldAlias="T_Date"/>
            <Field TblFieldAlias="T_Time"/>
            <Field TblFieldAlias="T_Stamp"/>
            <Field TblFieldAlias="T_Flag"/>
            <Field TblFieldAlias="T_Rate"/>
            <Field TblFieldAlias="T_Amount"/>
            <Field TblFieldAlias="T_Amount" Aggregat="count"/>
            <Field TblFieldAlias="T_Day" Aggregat="max"/>
          </Fields></View>)",
                      R"(<Fields>
            <Field TblAlias="t" Name="Text" Width="40" DisplayOption="ignored"/>
            <Field TblAlias="t" Name="Number" DataType="Int" Width="9" DisplayOption="#,##0"/>
            <Field TblAlias="t" Name="Day" DataType="IntDate" DisplayOption="0"/>
            <Field TblAlias="t" Name="Date" DataType="Date" DisplayOption="dd.mm.yyyy"/>
            <Field TblAlias="t" Name="Time" DataType="Time" DisplayOption="hh:nn"/>
            <Field TblAlias="t" Name="Stamp" DataType="DateTime"/>
            <Field TblAlias="t" Name="Flag" DataType="Boolean" DisplayOption="Ja;Nein"/>
            <Field TblAlias="t" Name="Rate" DataType="Float" DisplayOption="0.000"/>
            <Field TblAlias="t" Name="Amount" DataType="Money" DisplayOption="#,##0.00"/>
          </Fields>)",
                      R"(<Tables><Table Name="Things" Alias="t" FieldPrefix="T"/></Tables>)",
                      R"(MainTableAlias="t")")));
  }
  // Each test gets a new fixture object, so a view added by one test does not reach the next.
  TqelDataObjectDefinition Def;
};

TEST_F(ViewColumns, OneColumnPerViewFieldInViewOrder) {
  TClientDataSet dataset;
  Def.ActiveView()->CreateDatasetStructure(dataset);
  struct Expected {
    const char* Name;
    const TFieldClass* Class;
    const char* Label;
    // Taken from Width for the string column only: T_Number has Width 9 and still expects 0.
    int Size;
    const char* Format;
  };
  // An aggregate is appended to the field name but not to the label: max on T_Day gives T_Day_Max,
  // labelled T_Day. Max keeps the column class of its field, while count replaces it.
  const std::vector<Expected> expected{
      {"T_Text", TStringField::StaticClassInfo(), "Text", 40, ""},
      {"T_Number", TIntegerField::StaticClassInfo(), "T_Number", 0, "#,##0"},
      {"T_Day", TIntegerField::StaticClassInfo(), "T_Day", 0, "0"},  // IntDate: integer column
      {"T_Date", TDateField::StaticClassInfo(), "T_Date", 0, "dd.mm.yyyy"},
      {"T_Time", TTimeField::StaticClassInfo(), "T_Time", 0, "hh:nn"},
      {"T_Stamp", TDateTimeField::StaticClassInfo(), "T_Stamp", 0, ""},
      {"T_Flag", TBooleanField::StaticClassInfo(), "T_Flag", 0, "Ja;Nein"},
      {"T_Rate", TFloatField::StaticClassInfo(), "T_Rate", 0, "0.000"},
      {"T_Amount", TCurrencyField::StaticClassInfo(), "T_Amount", 0, "#,##0.00"},
      // a count column is an integer column with the table field's display option
      {"T_Amount_Count", TIntegerField::StaticClassInfo(), "T_Amount", 0, "#,##0.00"},
      {"T_Day_Max", TIntegerField::StaticClassInfo(), "T_Day", 0, "0"},
  };
  // Stops the test on a different count, because the loop uses the dataset's index on the expected
  // list.
  ASSERT_EQ(static_cast<int>(expected.size()), dataset.Fields().Count());
  for (int i = 0; i < dataset.Fields().Count(); ++i) {
    const TField* f = dataset.Fields()[i];
    const Expected& e = expected[static_cast<size_t>(i)];
    EXPECT_EQ(e.Name, f->FieldName());
    EXPECT_EQ(e.Class, f->FieldClass()) << e.Name;
    EXPECT_EQ(e.Label, f->DisplayLabel()) << e.Name;
    EXPECT_EQ(e.Size, f->Size()) << e.Name;
    EXPECT_EQ(i, f->Index());
    // Each kind of column keeps its format under a different property; the date and time columns
    // are reached through TDateTimeField. A column of none of the three kinds leaves this empty.
    std::string format;
    if (auto* n = dynamic_cast<const TNumericField*>(f)) format = n->DisplayFormat();
    if (auto* d = dynamic_cast<const TDateTimeField*>(f)) format = d->DisplayFormat();
    if (auto* b = dynamic_cast<const TBooleanField*>(f)) format = b->DisplayValues();
    EXPECT_EQ(e.Format, format) << e.Name;
  }
  // Fields(2) is T_Day: the view field reports a date class for IntDate although its dataset
  // column is an integer one. For the count in Fields(9) both agree on integer.
  EXPECT_EQ(TDateField::StaticClassInfo(), Def.ActiveView()->Fields(2)->FieldClass());
  EXPECT_EQ(TIntegerField::StaticClassInfo(), Def.ActiveView()->Fields(9)->FieldClass());

  // The columns work: the dataset opens and stores a row.
  dataset.CreateDataSet();
  dataset.Append();
  dataset.FieldByName("T_Flag")->SetAsBoolean(false);
  dataset.FieldByName("T_Day")->SetAsInteger(20150620);
  dataset.Post();
  // The display values "Ja;Nein" hold the text for true before the semicolon and the one for false
  // after it.
  EXPECT_EQ("Nein", dataset.FieldByName("T_Flag")->Text());
  EXPECT_EQ(20150620, dataset.FieldByName("T_Day")->AsInteger());
}

TEST_F(ViewColumns, StructureReplacesColumnsAndDefinitions) {
  TClientDataSet dataset;
  // Leaves both a field definition and a field object named Old, since the new structure has to
  // clear the two lists separately.
  dataset.FieldDefs().Add("Old", TFieldType::ftString, 5);
  TField::Attach(std::make_unique<TStringField>(), dataset)->SetFieldName("Old");
  // The new view has to become the active one, as AddViewField and ActiveView() below work on it.
  Def.AddView("Two", true);
  Def.AddViewField("T_Rate", "Satz", doafNone);
  Def.AddViewField("T_Text", "", doafNone);
  Def.ActiveView()->CreateDatasetStructure(dataset);
  // The structure consists of field objects alone; no definitions are made for them.
  EXPECT_EQ(0, dataset.FieldDefs().Count());
  ASSERT_EQ(2, dataset.Fields().Count());
  EXPECT_EQ("T_Rate", dataset.Fields()[0]->FieldName());
  EXPECT_EQ("Satz", dataset.Fields()[0]->DisplayLabel());
  EXPECT_EQ(40, dataset.Fields()[1]->Size());
}

TEST_F(ViewColumns, OpenDatasetIsRefused) {
  TClientDataSet dataset;
  Def.ActiveView()->CreateDatasetStructure(dataset);
  dataset.CreateDataSet();
  EXPECT_THROW(Def.ActiveView()->CreateDatasetStructure(dataset), EDatabaseError);
  // All eleven columns are still there, so the refusal comes before anything is cleared.
  EXPECT_EQ(11, dataset.Fields().Count());
}

}  // namespace
