#include "dataobject/qelMemTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A source of five rows (ID, Name, Price, Paid) with formats and captions on its columns.
class qelMemTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Source.FieldDefs().Add("ID", TFieldType::ftInteger);
    Source.FieldDefs().Add("Name", TFieldType::ftString, 40);
    Source.FieldDefs().Add("Price", TFieldType::ftCurrency);
    Source.FieldDefs().Add("Paid", TFieldType::ftBoolean);
    Source.CreateDataSet();
    Source.FieldByName("Name")->SetDisplayLabel("Bezeichnung");
    static_cast<TNumericField*>(Source.FieldByName("Price"))->SetDisplayFormat("#,##0.00");
    static_cast<TBooleanField*>(Source.FieldByName("Paid"))->SetDisplayValues("Ja;Nein");
    const char* names[] = {"eins", "zwei", "drei", "vier", "fünf"};
    for (int i = 0; i < 5; ++i) {
      Source.Append();
      Source.FieldByName("ID")->SetAsInteger(i + 1);
      Source.FieldByName("Name")->SetAsString(names[i]);
      Source.FieldByName("Price")->SetAsFloat(1000.5 * (i + 1));
      Source.FieldByName("Paid")->SetAsBoolean(i % 2 == 0);
      Source.Post();
    }
    Source.First();
  }
  // The IDs of the table's rows in order, "1,2,".
  static std::string Ids(TDataSet& ADataSet) {
    std::string r;
    for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next())
      r += ADataSet.FieldByName("ID")->AsString() + ",";
    return r;
  }
  TClientDataSet Source;
  TqelMemTable Table;
};

TEST_F(qelMemTableTest, LoadFromDatasetCopiesFromTheCurrentRowToTheEnd) {
  struct Case {
    int StartRow;  // 1-based row of the source that is current; 6 = at its end
    int Copied;
    const char* Ids;
  };
  const Case cases[] = {{1, 5, "1,2,3,4,5,"}, {3, 3, "3,4,5,"}, {5, 1, "5,"}, {6, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.StartRow);
    TqelMemTable table;
    Source.First();
    for (int i = 1; i < c.StartRow; ++i) Source.Next();
    EXPECT_EQ(table.LoadFromDataset(Source, true), c.Copied);
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(Source.Eof());
    EXPECT_EQ(table.RecordCount(), c.Copied);
    if (c.Copied > 0) {
      // The last copied row is current.
      EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 5);
      EXPECT_EQ(table.RecNo(), c.Copied);
    }
    EXPECT_EQ(Ids(table), c.Ids);
  }
}

TEST_F(qelMemTableTest, CreateStructureTakesTheSourceColumns) {
  Table.FieldDefs().Add("Old", TFieldType::ftString, 5);
  Table.Open();
  Table.LoadFromDataset(Source, true);
  ASSERT_EQ(Table.Fields().Count(), Source.Fields().Count());
  for (int i = 0; i < Source.Fields().Count(); ++i) {
    const TField* from = Source.Fields()[i];
    const TField* to = Table.Fields()[i];
    SCOPED_TRACE(from->FieldName());
    EXPECT_EQ(to->ClassName(), from->ClassName());
    EXPECT_EQ(to->FieldName(), from->FieldName());
    EXPECT_EQ(to->DisplayLabel(), from->DisplayLabel());
    EXPECT_EQ(to->Size(), from->Size());
    EXPECT_EQ(to->Index(), i);
    EXPECT_EQ(to->DataSet(), &Table);
  }
  EXPECT_EQ(Table.FieldByName("Name")->DisplayLabel(), "Bezeichnung");
  EXPECT_EQ(Table.FieldByName("Name")->Size(), 40);
  EXPECT_EQ(static_cast<TNumericField*>(Table.FieldByName("Price"))->DisplayFormat(), "#,##0.00");
  EXPECT_EQ(static_cast<TBooleanField*>(Table.FieldByName("Paid"))->DisplayValues(), "Ja;Nein");
  Table.Last();
  EXPECT_EQ(Table.FieldByName("Price")->Text(), "5.002,50");
  EXPECT_EQ(Table.FieldByName("Paid")->Text(), "Ja");
  EXPECT_EQ(Table.FindField("Old"), nullptr);
  // The new columns outlive a reopen.
  Table.Open();
  EXPECT_EQ(Table.Fields().Count(), 4);
}

// Date columns keep their display format in the copy, as number columns do; the edit text
// stays in the short date format.
TEST(qelMemTableDates, CreateStructureKeepsTheDateColumnsDisplayFormat) {
  TqelMemTable source;
  source.FieldDefs().Add("Day", TFieldType::ftDate);
  source.FieldDefs().Add("Stamp", TFieldType::ftDateTime);
  source.FieldDefs().Add("Plain", TFieldType::ftDate);
  source.CreateDataSet();
  static_cast<TDateTimeField*>(source.FieldByName("Day"))->SetDisplayFormat("yyyy-mm-dd");
  static_cast<TDateTimeField*>(source.FieldByName("Stamp"))->SetDisplayFormat("dd.mm.yyyy hh:nn");
  source.Append();
  const TDateTime day = EncodeDate(2024, 5, 6);
  for (const char* name : {"Day", "Plain"}) source.FieldByName(name)->SetAsDateTime(day);
  source.FieldByName("Stamp")->SetAsDateTime(day + EncodeTime(14, 30, 15, 0));
  source.Post();
  source.First();

  TqelMemTable table;
  ASSERT_EQ(table.LoadFromDataset(source, true), 1);
  struct TCase {
    const char* Field;
    const char* DisplayText;
    const char* Text;
  };
  const TCase cases[] = {
      {"Day", "2024-05-06", "06.05.2024"},
      {"Stamp", "06.05.2024 14:30", "06.05.2024 14:30:15"},
      {"Plain", "06.05.2024", "06.05.2024"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(static_cast<TDateTimeField*>(table.FieldByName(c.Field))->DisplayFormat(),
              static_cast<TDateTimeField*>(source.FieldByName(c.Field))->DisplayFormat())
        << c.Field;
    EXPECT_EQ(table.FieldByName(c.Field)->DisplayText(), c.DisplayText) << c.Field;
    EXPECT_EQ(table.FieldByName(c.Field)->Text(), c.Text) << c.Field;
  }
}

TEST_F(qelMemTableTest, WithoutCreateStructureRowsFollowTheExistingOnes) {
  Table.LoadFromDataset(Source, true);
  Source.First();
  Source.Next();
  Source.Next();
  Source.Next();
  EXPECT_EQ(Table.LoadFromDataset(Source, false), 2);
  EXPECT_EQ(Ids(Table), "1,2,3,4,5,4,5,");

  // A closed table with columns is opened empty first.
  Table.Close();
  Source.First();
  EXPECT_EQ(Table.LoadFromDataset(Source, false), 5);
  EXPECT_EQ(Ids(Table), "1,2,3,4,5,");
}

TEST_F(qelMemTableTest, LoadingIntoAnIndexedTableOrdersTheRows) {
  // The index is set before the columns exist and checked when the table opens.
  Table.SetIndexFieldNames("Name");
  EXPECT_EQ(Table.LoadFromDataset(Source, true), 5);
  EXPECT_EQ(Table.FieldByName("Name")->AsString(), "fünf");  // the last copied row
  EXPECT_EQ(Ids(Table), "3,1,5,4,2,");                       // drei eins fünf vier zwei
  ASSERT_TRUE(Table.FindKey({Variant("vier")}));
  EXPECT_EQ(Table.FieldByName("ID")->AsInteger(), 4);
}

TEST_F(qelMemTableTest, FailuresPropagateAndKeepPostedRows) {
  // A source with more columns than the table: the index error on the first row.
  Table.FieldDefs().Add("ID", TFieldType::ftInteger);
  Table.FieldDefs().Add("Name", TFieldType::ftString, 40);
  Table.Open();
  EXPECT_THROW(Table.LoadFromDataset(Source, false), EListError);
  EXPECT_EQ(Table.State(), TDataSetState::dsBrowse);  // the half-copied row is gone
  Table.First();
  EXPECT_EQ(Table.RecordCount(), 0);

  // A value the column cannot take: rows posted before stay.
  TqelMemTable numbers;
  numbers.FieldDefs().Add("ID", TFieldType::ftInteger);
  numbers.FieldDefs().Add("Number", TFieldType::ftInteger);
  numbers.Open();
  TClientDataSet texts;
  texts.FieldDefs().Add("ID", TFieldType::ftInteger);
  texts.FieldDefs().Add("Text", TFieldType::ftString, 10);
  texts.CreateDataSet();
  for (const char* text : {"1", "2", "drei", "4"}) {
    texts.Append();
    texts.FieldByName("Text")->SetAsString(text);
    texts.Post();
  }
  texts.First();
  EXPECT_THROW(numbers.LoadFromDataset(texts, false), EConvertError);
  EXPECT_EQ(numbers.State(), TDataSetState::dsBrowse);
  numbers.Last();
  EXPECT_EQ(numbers.RecordCount(), 2);
  EXPECT_EQ(numbers.FieldByName("Number")->AsInteger(), 2);
  EXPECT_EQ(texts.FieldByName("Text")->AsString(), "drei");  // the source stays on the failing row
}

// A failure on the source's first row leaves the source as it was, BOF included.
TEST_F(qelMemTableTest, FailureOnTheFirstRowLeavesTheSourceAlone) {
  TqelMemTable numbers;
  numbers.FieldDefs().Add("Number", TFieldType::ftInteger);
  numbers.Open();
  TClientDataSet texts;
  texts.FieldDefs().Add("Text", TFieldType::ftString, 10);
  texts.CreateDataSet();
  for (const char* text : {"eins", "2"}) {
    texts.Append();
    texts.FieldByName("Text")->SetAsString(text);
    texts.Post();
  }
  texts.First();
  ASSERT_TRUE(texts.Bof());
  EXPECT_THROW(numbers.LoadFromDataset(texts, false), EConvertError);
  EXPECT_TRUE(texts.Bof());
  EXPECT_FALSE(texts.Eof());
  EXPECT_EQ(texts.FieldByName("Text")->AsString(), "eins");
  EXPECT_EQ(numbers.RecordCount(), 0);
}

// The copy is the table's own: the source's rows change or go without touching it.
TEST_F(qelMemTableTest, CopiedRowsOutliveTheSource) {
  auto source = std::make_unique<TqelMemTable>();
  source->LoadFromDataset(Source, true);
  source->First();
  Table.LoadFromDataset(*source, true);
  source->First();
  source->Edit();
  source->FieldByName("Name")->SetAsString("geändert");
  source->Post();
  source.reset();
  EXPECT_EQ(Ids(Table), "1,2,3,4,5,");
  Table.First();
  EXPECT_EQ(Table.FieldByName("Name")->AsString(), "eins");
  EXPECT_EQ(Table.FieldByName("Price")->AsCurrency(), Currency{10005000});
}

TEST_F(qelMemTableTest, LoadingFromItselfIsRefused) {
  Table.LoadFromDataset(Source, true);
  Table.First();
  EXPECT_THROW(Table.LoadFromDataset(Table, false), EDatabaseError);
  EXPECT_EQ(Table.RecordCount(), 5);
  EXPECT_EQ(Table.State(), TDataSetState::dsBrowse);
}

TEST_F(qelMemTableTest, OpenAndEmptyTable) {
  Table.EmptyTable();  // a closed table is left alone
  EXPECT_FALSE(Table.Active());
  Table.Open();  // no columns yet: an open table without columns
  EXPECT_TRUE(Table.Active());
  EXPECT_TRUE(Table.IsEmpty());

  for (const char* operation : {"Open", "EmptyTable"}) {
    SCOPED_TRACE(operation);
    Source.First();
    Table.LoadFromDataset(Source, true);
    ASSERT_EQ(Table.RecordCount(), 5);
    Table.Append();  // a pending row goes too
    Table.FieldByName("ID")->SetAsInteger(99);
    if (std::string(operation) == "Open")
      Table.Open();
    else
      Table.EmptyTable();
    EXPECT_TRUE(Table.Active());
    EXPECT_TRUE(Table.IsEmpty());
    EXPECT_EQ(Table.RecordCount(), 0);
    EXPECT_TRUE(Table.Bof() && Table.Eof());
    EXPECT_EQ(Table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Table.Fields().Count(), 4);
    EXPECT_EQ(Table.FieldByName("Name")->DisplayLabel(), "Bezeichnung");
  }
}

}  // namespace
