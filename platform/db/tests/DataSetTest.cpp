#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"

namespace {

// An open table (ID integer, Name text) with the given names, IDs 1, 2, 3, ...
void Fill(TClientDataSet& ATable, std::initializer_list<const char*> ANames) {
  ATable.FieldDefs().Add("ID", TFieldType::ftInteger);
  ATable.FieldDefs().Add("Name", TFieldType::ftString, 30);
  ATable.CreateDataSet();
  int id = 0;
  for (const char* name : ANames) {
    ATable.Append();
    ATable.FieldByName("ID")->SetAsInteger(++id);
    ATable.FieldByName("Name")->SetAsString(name);
    ATable.Post();
  }
  ATable.First();
}

std::string Names(TDataSet& ADataSet) {
  std::string r;
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next())
    r += ADataSet.FieldByName("Name")->AsString() + ";";
  return r;
}

TEST(DataSetTest, CursorFlags) {
  struct Step {
    const char* Move;
    int Rows;
    bool Bof, Eof;
    int RecNo;
  };
  const Step steps[] = {
      {"open", 0, true, true, 0},   {"first", 0, true, true, 0},   {"next", 0, true, true, 0},
      {"last", 0, true, true, 0},   {"prior", 0, true, true, 0},   {"open", 3, true, false, 1},
      {"next", 3, false, false, 2}, {"next", 3, false, false, 3},  {"next", 3, false, true, 3},
      {"next", 3, false, true, 3},  {"prior", 3, false, false, 2}, {"prior", 3, false, false, 1},
      {"prior", 3, true, false, 1}, {"last", 3, false, true, 3},   {"first", 3, true, false, 1},
      {"open", 1, true, false, 1},  {"next", 1, false, true, 1},   {"prior", 1, true, false, 1},
  };
  std::unique_ptr<TClientDataSet> table;
  for (const Step& s : steps) {
    std::string move = s.Move;
    if (move == "open") {
      table = std::make_unique<TClientDataSet>();
      if (s.Rows == 0)
        Fill(*table, {});
      else if (s.Rows == 1)
        Fill(*table, {"a"});
      else
        Fill(*table, {"a", "b", "c"});
    } else if (move == "first") {
      table->First();
    } else if (move == "next") {
      table->Next();
    } else if (move == "prior") {
      table->Prior();
    } else {
      table->Last();
    }
    SCOPED_TRACE(std::string(s.Move) + " on " + std::to_string(s.Rows) + " rows");
    EXPECT_EQ(table->Bof(), s.Bof);
    EXPECT_EQ(table->Eof(), s.Eof);
    EXPECT_EQ(table->RecNo(), s.RecNo);
    EXPECT_EQ(table->IsEmpty(), s.Rows == 0);
  }
}

TEST(DataSetTest, ClosedDatasetRefusesAndReportsBothFlags) {
  TClientDataSet table;
  EXPECT_FALSE(table.Active());
  EXPECT_TRUE(table.Bof() && table.Eof());
  EXPECT_EQ(table.RecordCount(), 0);
  try {
    table.Next();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Operation bei geschlossener Datenmenge nicht möglich");
  }
  EXPECT_THROW(table.Append(), EDatabaseError);
}

TEST(DataSetTest, AppendPostEditCancelDelete) {
  TClientDataSet table;
  Fill(table, {"a", "b"});
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);

  table.Append();
  EXPECT_EQ(table.State(), TDataSetState::dsInsert);
  EXPECT_TRUE(table.FieldByName("Name")->IsNull());
  table.FieldByName("Name")->SetAsString("c");
  table.Post();
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "c");  // the new row is current
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.RecNo(), 3);

  table.First();
  table.Edit();
  table.FieldByName("Name")->SetAsString("A");
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "A");
  table.Cancel();
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "a");
  table.Edit();
  table.FieldByName("Name")->SetAsString("A");
  table.Next();  // posts the change first
  EXPECT_EQ(Names(table), "A;b;c;");

  table.First();
  table.Next();
  table.Append();
  table.Cancel();  // back to the row that was current
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "b");
  table.Append();
  table.Append();  // an untouched new row is dropped, not posted
  table.Cancel();
  EXPECT_EQ(table.RecordCount(), 3);

  table.First();
  table.Next();
  table.Delete();  // the following row becomes current
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "c");
  EXPECT_FALSE(table.Eof());
  table.Delete();  // none follows: EOF, on the new last row
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "A");
  table.Delete();
  EXPECT_TRUE(table.Bof() && table.Eof() && table.IsEmpty());
  EXPECT_TRUE(table.FieldByName("Name")->IsNull());
  try {
    table.Delete();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Operation bei leerer Datenmenge nicht möglich");
  }
  table.Edit();  // on an empty dataset: a new row
  EXPECT_EQ(table.State(), TDataSetState::dsInsert);
}

TEST(DataSetTest, RequiredFieldBlocksPost) {
  TClientDataSet table;
  table.FieldDefs().Add("ID", TFieldType::ftInteger, 0, true);
  table.CreateDataSet();
  EXPECT_TRUE(table.FieldByName("ID")->Required());
  table.Append();
  try {
    table.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Feld 'ID' muss einen Wert haben");
  }
  EXPECT_EQ(table.State(), TDataSetState::dsInsert);
  table.FieldByName("ID")->SetAsInteger(1);
  table.Post();
  EXPECT_EQ(table.RecordCount(), 1);
}

TEST(DataSetTest, LocateIsExact) {
  TClientDataSet table;
  Fill(table, {"Apfel", "apfel", "Apfelbaum", "Birne", "Apfel"});
  table.Last();
  struct Case {
    const char* Field;
    Variant Value;
    bool Found;
    int RecNo;
  };
  const Case cases[] = {
      {"Name", Variant("apfel"), true, 2},  {"Name", Variant("Apfel"), true, 1},
      {"Name", Variant("Apf"), false, 1},   {"name", Variant("Birne"), true, 4},
      {"Name", Variant("APFEL"), false, 4}, {"ID", Variant(3), true, 3},
      {"ID", Variant("5"), true, 5},        {"ID", Variant(2.5), false, 5},
      {"ID", Variant(4.0), true, 4},        {"ID", Variant::Null(), false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.Locate(c.Field, c.Value), c.Found) << c.Field << "=" << c.Value.AsString();
    EXPECT_EQ(table.RecNo(), c.RecNo) << c.Field << "=" << c.Value.AsString();
  }
  EXPECT_THROW(table.Locate("ID", Variant("drei")), EConvertError);
}

TEST(DataSetTest, FieldByNameAndFields) {
  TClientDataSet table;
  Fill(table, {"x"});
  EXPECT_EQ(table.FieldByName("name"), table.Fields()[1]);
  EXPECT_EQ(table.FindField("Nope"), nullptr);
  try {
    table.FieldByName("Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Feld 'Nope' nicht gefunden");
  }
  EXPECT_THROW(table.Fields().Fields(2), EListError);
  std::string order;
  for (TField* field : table.Fields())
    order += field->FieldName() + "@" + std::to_string(field->Index()) + " ";
  EXPECT_EQ(order, "ID@0 Name@1 ");
  EXPECT_EQ(table.FieldByName("Name")->Size(), 30);
  EXPECT_EQ(table.FieldByName("Name")->DataSet(), &table);

  // Structure changes need a closed dataset; fields made from definitions go with Close.
  EXPECT_THROW(table.Fields().Clear(), EDatabaseError);
  EXPECT_THROW(TField::Attach(std::make_unique<TIntegerField>(), table), EDatabaseError);
  table.Close();
  EXPECT_EQ(table.Fields().Count(), 0);
  table.Open();
  EXPECT_EQ(table.Fields().Count(), 2);

  // Fields of a closed dataset read Null.
  TClientDataSet own;
  TField* id = TField::Attach(std::make_unique<TIntegerField>(), own);
  EXPECT_TRUE(id->Value().IsNull());
  own.CreateDataSet();
  own.Append();
  id->SetAsInteger(7);
  own.Post();
  EXPECT_EQ(id->AsInteger(), 7);
  own.Close();
  EXPECT_EQ(own.Fields().Count(), 1);  // fields made by hand stay
  EXPECT_TRUE(id->IsNull());
}

// A dataset with a cursor: it hands out rows one at a time through FetchRow.
class TCountingCursor : public TDataSet {
 public:
  explicit TCountingCursor(int ARows) : FTotal(ARows) {}
  int Fetches = 0;

 protected:
  void InternalOpen() override {
    FieldDefs().Clear();
    FieldDefs().Add("N", TFieldType::ftInteger);
    TDataSet::InternalOpen();
    FNext = 1;
  }
  bool FetchRow(std::vector<Variant>& ARow) override {
    ++Fetches;
    if (FNext > FTotal) return false;
    ARow.emplace_back(FNext++);
    return true;
  }

 private:
  int FTotal;
  int FNext = 1;
};

// A cursor whose source fails to close.
class TFailingClose : public TCountingCursor {
 public:
  TFailingClose() : TCountingCursor(3) {}

 protected:
  void InternalClose() override { throw EDatabaseError("Quelle kann nicht geschlossen werden"); }
};

TEST(DataSetTest, FailingSourceStillLeavesTheDatasetFullyClosed) {
  TFailingClose cursor;
  cursor.Open();
  cursor.Last();
  EXPECT_THROW(cursor.Close(), EDatabaseError);
  EXPECT_FALSE(cursor.Active());
  EXPECT_EQ(cursor.RecordCount(), 0);
  EXPECT_TRUE(cursor.Bof() && cursor.Eof());
  EXPECT_EQ(cursor.Fields().Count(), 0);  // fields made from definitions are gone
  cursor.Open();                          // and are made anew
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 1);
  EXPECT_EQ(cursor.RecNo(), 1);
}

TEST(DataSetTest, CursorSubclassFetchesOnDemandIntoTheBuffer) {
  TCountingCursor cursor(5);
  cursor.Open();
  EXPECT_EQ(cursor.RecordCount(), 1);  // only the first row so far
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 1);
  cursor.Next();
  EXPECT_EQ(cursor.RecordCount(), 2);
  cursor.Prior();
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 1);
  EXPECT_EQ(cursor.RecordCount(), 2);
  EXPECT_TRUE(cursor.Locate("N", Variant(4)));
  EXPECT_EQ(cursor.RecordCount(), 4);
  cursor.Last();
  EXPECT_EQ(cursor.RecordCount(), 5);
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 5);
  int fetches = cursor.Fetches;
  cursor.Next();
  cursor.Last();
  EXPECT_EQ(cursor.Fetches, fetches);  // the end is remembered
  int walked = 0;
  for (cursor.First(); !cursor.Eof(); cursor.Next()) ++walked;
  EXPECT_EQ(walked, 5);
  cursor.Close();
  EXPECT_EQ(cursor.Fields().Count(), 0);
  cursor.Open();
  EXPECT_EQ(cursor.RecordCount(), 1);
}

}  // namespace
