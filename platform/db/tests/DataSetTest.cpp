#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <functional>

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

// A cursor whose source fails to deliver row AFailAt (of 10), as a server reports an error
// in the middle of a result.
class TFailingFetch : public TCountingCursor {
 public:
  explicit TFailingFetch(int AFailAt) : TCountingCursor(10), FFailAt(AFailAt) {}

 protected:
  void InternalOpen() override {
    TCountingCursor::InternalOpen();
    FRow = 0;
  }
  bool FetchRow(std::vector<Variant>& ARow) override {
    if (++FRow == FFailAt) throw EDatabaseError("Zeile " + std::to_string(FRow) + " fehlt");
    return TCountingCursor::FetchRow(ARow);
  }

 private:
  int FFailAt;
  int FRow = 0;
};

// After a failed fetch every read raises that failure again, however the failure was met;
// the rows read before it never pass for the result. Closing and opening starts afresh.
TEST(DataSetTest, FailedFetchStaysFailedUntilClosed) {
  struct Case {
    const char* Name;
    int FailAt;
    std::function<void(TDataSet&)> Meet;  // runs into the failure
  };
  const Case cases[] = {
      {"Next", 4,
       [](TDataSet& D) {
         for (;;) D.Next();
       }},
      {"Last", 4, [](TDataSet& D) { D.Last(); }},
      {"Locate", 4, [](TDataSet& D) { D.Locate("N", Variant(9)); }},
      {"Open", 1, [](TDataSet& D) { D.Open(); }},
      {"AppendRows", 4,
       [](TDataSet& D) {
         TClientDataSet table;
         table.FieldDefs().Add("N", TFieldType::ftInteger);
         table.CreateDataSet();
         table.AppendRows(D, {0});
       }},
      {"TakeRows", 4,
       [](TDataSet& D) {
         TClientDataSet table;
         table.FieldDefs().Add("N", TFieldType::ftInteger);
         table.CreateDataSet();
         D.Next();  // rows before the current one stay with the source
         table.TakeRows(D, {0});
       }},
  };
  // Every read of a failed dataset, each raising the failure.
  const std::vector<std::pair<const char*, std::function<void(TDataSet&)>>> reads = {
      {"RecordCount", [](TDataSet& D) { D.RecordCount(); }},
      {"RecNo", [](TDataSet& D) { D.RecNo(); }},
      {"IsEmpty", [](TDataSet& D) { D.IsEmpty(); }},
      {"First", [](TDataSet& D) { D.First(); }},
      {"Next", [](TDataSet& D) { D.Next(); }},
      {"Prior", [](TDataSet& D) { D.Prior(); }},
      {"Last", [](TDataSet& D) { D.Last(); }},
      {"Locate", [](TDataSet& D) { D.Locate("N", Variant(1)); }},
      {"Value", [](TDataSet& D) { D.FieldByName("N")->Value(); }},
      {"AsInteger", [](TDataSet& D) { D.FieldByName("N")->AsInteger(); }},
      {"IsNull", [](TDataSet& D) { D.FieldByName("N")->IsNull(); }},
      {"AppendRows",
       [](TDataSet& D) {
         TClientDataSet table;
         table.FieldDefs().Add("N", TFieldType::ftInteger);
         table.CreateDataSet();
         table.AppendRows(D, {0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFailingFetch cursor(c.FailAt);
    const std::string expected = "Zeile " + std::to_string(c.FailAt) + " fehlt";
    if (c.FailAt > 1) cursor.Open();
    try {
      c.Meet(cursor);
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    ASSERT_TRUE(cursor.Active());
    EXPECT_TRUE(cursor.FetchFailed());
    EXPECT_TRUE(cursor.Bof() && cursor.Eof());
    for (const auto& [name, read] : reads) {
      try {
        read(cursor);
        ADD_FAILURE() << name << " raised nothing";
      } catch (EDatabaseError& e) {
        EXPECT_EQ(e.Message(), expected) << name;
        e.SetMessage(e.Message() + " (ergänzt)");  // a caller's addition is not kept
      }
    }
    const int fetches = cursor.Fetches;
    EXPECT_THROW(cursor.Last(), EDatabaseError);
    EXPECT_EQ(cursor.Fetches, fetches);  // the source is not asked again
    cursor.Close();
    EXPECT_FALSE(cursor.FetchFailed());
    EXPECT_EQ(cursor.RecordCount(), 0);
    // Opened again, the rows before the failing one read as before.
    if (c.FailAt > 1) {
      cursor.Open();
      EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 1);
      EXPECT_EQ(cursor.RecordCount(), 1);
    }
  }
}

// A failure in the middle of a unidirectional walk is a failure, not the end of the rows.
TEST(DataSetTest, FailedFetchOfAUniDirectionalWalkRaisesOnEveryRead) {
  TFailingFetch cursor(3);
  cursor.SetUniDirectional(true);
  cursor.Open();
  cursor.Next();
  EXPECT_THROW(cursor.Next(), EDatabaseError);
  EXPECT_THROW(cursor.FieldByName("N")->AsInteger(), EDatabaseError);
  try {
    cursor.First();  // the failure, not the refusal to go back
    FAIL() << "no failure";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Zeile 3 fehlt");
  }
  cursor.Close();
  cursor.Open();
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 1);
}

TEST(DataSetTest, UniDirectionalWalkKeepsOneRowAndRefusesToGoBack) {
  TCountingCursor cursor(5);
  cursor.SetUniDirectional(true);
  cursor.Open();
  EXPECT_THROW(cursor.SetUniDirectional(false), EDatabaseError);
  cursor.First();  // nothing passed yet
  std::vector<int> seen;
  for (; !cursor.Eof(); cursor.Next()) {
    seen.push_back(cursor.FieldByName("N")->AsInteger());
    EXPECT_EQ(cursor.RecordCount(), 1);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
  // At the end the last row stays current, as in the default mode.
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 5);
  EXPECT_FALSE(cursor.Bof());
  const int fetches = cursor.Fetches;
  cursor.Next();
  EXPECT_EQ(cursor.Fetches, fetches);
  EXPECT_THROW(cursor.First(), EDatabaseError);
  EXPECT_THROW(cursor.Prior(), EDatabaseError);
  // Reopened, it starts again from the first row.
  cursor.Close();
  cursor.Open();
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 1);
  cursor.Next();
  // Locate keeps what it fetches; the walk goes on from there.
  EXPECT_TRUE(cursor.Locate("N", Variant(4)));
  EXPECT_EQ(cursor.RecordCount(), 3);
  cursor.Next();
  EXPECT_EQ(cursor.FieldByName("N")->AsInteger(), 5);
  EXPECT_EQ(cursor.RecordCount(), 1);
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

// A cursor of mixed columns: an integer, a text, an integer date, a currency amount, a float
// and a long text, with Nulls, an empty value, empty and binary texts.
class TMixedCursor : public TDataSet {
 public:
  static std::vector<std::vector<Variant>> Rows() {
    const std::string binary("a\0\xff\xc3\xa4 \n", 7);
    return {
        {1, "Äpfel", 20240301, Currency{12345}, 1.5, std::string(300, 'x') + "ü"},
        {2, "", Variant::Null(), Currency{0}, -0.25, Variant::Null()},
        {3, Variant::Null(), 20241231, Variant::Null(), Variant::Null(), ""},
        {4, binary, 19991231, Currency{-99990000}, 1e300, binary},
        {5, "  blanks kept  ", Variant(), Currency{1}, 0.0, "x"},
    };
  }

 protected:
  void InternalOpen() override {
    FieldDefs().Clear();
    FieldDefs().Add("ID", TFieldType::ftInteger);
    FieldDefs().Add("Name", TFieldType::ftString, 40);
    FieldDefs().Add("Day", TFieldType::ftInteger);
    FieldDefs().Add("Amount", TFieldType::ftCurrency);
    FieldDefs().Add("Price", TFieldType::ftFloat);
    FieldDefs().Add("Note", TFieldType::ftMemo);
    TDataSet::InternalOpen();
    FNext = 0;
  }
  bool FetchRow(std::vector<Variant>& ARow) override {
    static const std::vector<std::vector<Variant>> rows = Rows();
    if (FNext >= rows.size()) return false;
    ARow = rows[FNext++];
    return true;
  }

 private:
  size_t FNext = 0;
};

// The target of the copies: some columns of other types than their source's, one unmapped.
void MakeTarget(TClientDataSet& ATable) {
  ATable.FieldDefs().Add("Note", TFieldType::ftMemo);     // same type
  ATable.FieldDefs().Add("ID", TFieldType::ftLargeint);   // integer to large integer
  ATable.FieldDefs().Add("Name", TFieldType::ftString);   // same type
  ATable.FieldDefs().Add("Day", TFieldType::ftInteger);   // an integer date stays an integer
  ATable.FieldDefs().Add("Amount", TFieldType::ftFloat);  // currency to float
  ATable.FieldDefs().Add("Price", TFieldType::ftString);  // float to text
  ATable.FieldDefs().Add("Extra", TFieldType::ftString);  // no source: Null
  ATable.CreateDataSet();
}
const std::vector<int> kMixedColumns = {5, 0, 1, 2, 3, 4, -1};

// Two stored values are the same: same type code, and texts byte for byte.
void ExpectSameValue(const Variant& AExpected, const Variant& AActual, const std::string& AWhere) {
  ASSERT_EQ(AActual.VarType(), AExpected.VarType()) << AWhere;
  if (const std::string* text = AExpected.TextPtr()) {
    EXPECT_EQ(*AActual.TextPtr(), *text) << AWhere;
  } else if (!AExpected.IsNull()) {
    EXPECT_TRUE(AActual == AExpected) << AWhere;
  }
}

// Both datasets hold the same values, row by row (the callers compare the row counts).
void ExpectSameRows(TDataSet& AExpected, TDataSet& AActual) {
  AExpected.First();
  for (AActual.First(); !AActual.Eof(); AActual.Next(), AExpected.Next())
    for (int i = 0; i < AActual.FieldCount(); ++i)
      ExpectSameValue(
          AExpected.Fields()[i]->Value(), AActual.Fields()[i]->Value(),
          "row " + std::to_string(AActual.RecNo()) + ", " + AActual.Fields()[i]->FieldName());
}

TEST(DataSetTest, AppendRowsStoresWhatAppendSetAsVariantAndPostStore) {
  // The row-by-row way, as the reference.
  TMixedCursor source;
  source.Open();
  TClientDataSet expected;
  MakeTarget(expected);
  for (source.First(); !source.Eof(); source.Next()) {
    expected.Append();
    for (int i = 0; i < expected.FieldCount(); ++i)
      if (kMixedColumns[i] >= 0)
        expected.Fields()[i]->SetAsVariant(source.Fields()[kMixedColumns[i]]->Value());
    expected.Post();
  }

  TMixedCursor cursor;
  cursor.Open();
  ASSERT_EQ(cursor.RecordCount(), 1);  // the rest is fetched by the copy
  TClientDataSet table;
  MakeTarget(table);
  EXPECT_EQ(table.AppendRows(cursor, kMixedColumns), 5);
  ASSERT_EQ(table.RecordCount(), 5);
  EXPECT_EQ(table.RecNo(), 5);  // the last appended row is current
  EXPECT_FALSE(table.Bof() || table.Eof());
  ExpectSameRows(expected, table);
  table.First();
  EXPECT_TRUE(table.FieldByName("Name")->AsVariant() == Variant("Äpfel"));
  table.Next();
  EXPECT_FALSE(table.FieldByName("Name")->IsNull());  // the empty text is no Null
  EXPECT_TRUE(table.FieldByName("Day")->IsNull());
  EXPECT_EQ(table.FieldByName("Amount")->Value().VarType(), varDouble);
  table.Last();
  EXPECT_TRUE(table.FieldByName("Extra")->IsNull());
  EXPECT_TRUE(table.FieldByName("ID")->Value().VarType() == varInt64);

  // The source keeps every row, unchanged, and is at its end on the last row.
  EXPECT_TRUE(cursor.Eof());
  EXPECT_FALSE(cursor.Bof());
  EXPECT_EQ(cursor.RecordCount(), 5);
  EXPECT_EQ(cursor.FieldByName("ID")->AsInteger(), 5);
  const std::vector<std::vector<Variant>> rows = TMixedCursor::Rows();
  size_t r = 0;
  for (cursor.First(); !cursor.Eof(); cursor.Next(), ++r)
    for (int i = 0; i < cursor.FieldCount(); ++i)
      ExpectSameValue(rows[r][i], cursor.Fields()[i]->Value(), "source row " + std::to_string(r));
  EXPECT_EQ(r, 5u);
}

TEST(DataSetTest, TakeRowsStoresWhatAppendRowsStoresAndLeavesTheSourceWithoutThem) {
  TMixedCursor copied;
  copied.Open();
  TClientDataSet expected;
  MakeTarget(expected);
  ASSERT_EQ(expected.AppendRows(copied, kMixedColumns), 5);

  TMixedCursor cursor;
  cursor.Open();
  TClientDataSet table;
  MakeTarget(table);
  EXPECT_EQ(table.TakeRows(cursor, kMixedColumns), 5);
  ASSERT_EQ(table.RecordCount(), 5);
  EXPECT_EQ(table.RecNo(), 5);
  ExpectSameRows(expected, table);
  // The rows left the source, fetched ones and unfetched ones alike.
  EXPECT_EQ(cursor.RecordCount(), 0);
  EXPECT_TRUE(cursor.Eof());
  EXPECT_TRUE(cursor.FieldByName("Name")->IsNull());
  cursor.First();
  EXPECT_TRUE(cursor.Eof());

  // From a middle row: the rows before it stay with the source, in order and unchanged.
  TClientDataSet source;
  Fill(source, {"d", "b", "e", "a", "c"});
  TClientDataSet sorted;
  Fill(sorted, {"f"});
  sorted.SetIndexFieldNames("Name");
  source.Next();
  source.Next();  // from "e" on
  EXPECT_EQ(sorted.TakeRows(source, {0, 1}), 3);
  EXPECT_EQ(Names(sorted), "a;c;e;f;");
  EXPECT_EQ(Names(source), "d;b;");
  source.Last();
  EXPECT_EQ(source.FieldByName("Name")->AsString(), "b");

  // A failing row ends the take: the rows before it are in the table, the source keeps only
  // what preceded the first row taken.
  TClientDataSet mixed;
  Fill(mixed, {"1", "2", "x", "4"});
  TClientDataSet numbers;
  numbers.FieldDefs().Add("N", TFieldType::ftInteger);
  numbers.CreateDataSet();
  mixed.Next();
  EXPECT_THROW(numbers.TakeRows(mixed, {1}), EConvertError);
  EXPECT_EQ(numbers.RecordCount(), 1);
  EXPECT_EQ(numbers.FieldByName("N")->AsInteger(), 2);
  EXPECT_EQ(Names(mixed), "1;");
}

TEST(DataSetTest, TakeRowsInPartsHandsOverEveryRowOnceAndFetchesOnlyWhatItTakes) {
  // Parts of these sizes from a cursor of 10 rows: each part goes on where the last ended.
  const struct {
    size_t Part;
    std::vector<int> Counts;
  } cases[] = {{1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
               {3, {3, 3, 3, 1}},
               {5, {5, 5, 0}},
               {10, {10, 0}},
               {64, {10}}};
  for (const auto& c : cases) {
    TCountingCursor cursor(10);
    cursor.Open();
    std::string taken;
    std::vector<int> counts;
    int total = 0;
    for (;;) {
      TClientDataSet part;
      part.FieldDefs().Add("N", TFieldType::ftInteger);
      part.CreateDataSet();
      cursor.First();
      const int count = part.TakeRows(cursor, {0}, c.Part);
      counts.push_back(count);
      total += count;
      EXPECT_EQ(part.RecordCount(), count) << c.Part;
      for (part.First(); !part.Eof(); part.Next()) taken += part.Fields()[0]->AsString() + ";";
      if (static_cast<size_t>(count) < c.Part) break;
      // The next row waits as the source's current row (or the end was found): no row is
      // fetched ahead of it.
      EXPECT_EQ(cursor.Fetches, total + 1) << c.Part;
    }
    EXPECT_EQ(counts, c.Counts) << c.Part;
    EXPECT_EQ(taken, "1;2;3;4;5;6;7;8;9;10;") << c.Part;
    EXPECT_TRUE(cursor.Eof()) << c.Part;
    EXPECT_EQ(cursor.RecordCount(), 0) << c.Part;
  }
}

TEST(DataSetTest, AppendRowsStartsAtTheCurrentRowAndKeepsTheIndex) {
  TClientDataSet source;
  Fill(source, {"d", "b", "e", "a", "c"});
  TClientDataSet table;
  Fill(table, {"f"});
  table.SetIndexFieldNames("Name");
  source.Next();  // from "b" on
  EXPECT_EQ(table.AppendRows(source, {0, 1}), 4);
  EXPECT_EQ(Names(table), "a;b;c;e;f;");
  ASSERT_TRUE(table.FindKey({Variant("e")}));
  EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(Names(source), "d;b;e;a;c;");
  source.Last();
  source.Next();  // at the end: nothing left to copy
  EXPECT_EQ(table.AppendRows(source, {0, 1}), 0);
  EXPECT_EQ(table.RecordCount(), 5);
}

TEST(DataSetTest, AppendRowsStopsAtAFailingRowAndKeepsTheRowsBefore) {
  TClientDataSet source;
  Fill(source, {"1", "2", "x", "4"});
  TClientDataSet numbers;
  numbers.FieldDefs().Add("N", TFieldType::ftInteger);
  numbers.CreateDataSet();
  EXPECT_THROW(numbers.AppendRows(source, {1}), EConvertError);
  EXPECT_EQ(numbers.RecordCount(), 2);
  EXPECT_EQ(numbers.FieldByName("N")->AsInteger(), 2);
  EXPECT_EQ(numbers.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(source.FieldByName("Name")->AsString(), "x");  // the source stays on that row
  EXPECT_FALSE(source.Eof());

  TClientDataSet required;
  required.FieldDefs().Add("ID", TFieldType::ftInteger);
  required.FieldDefs().Add("Name", TFieldType::ftString, 30, true);
  required.CreateDataSet();
  source.First();
  try {
    required.AppendRows(source, {0, -1});
    ADD_FAILURE() << "a Null in a required field was stored";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Feld 'Name' muss einen Wert haben");
  }
  EXPECT_EQ(required.RecordCount(), 0);

  EXPECT_THROW(source.AppendRows(source, {0, 1}), EDatabaseError);
  EXPECT_THROW(numbers.AppendRows(source, {0, 1}), EDatabaseError);  // one column too many
  EXPECT_THROW(numbers.AppendRows(source, {2}), EDatabaseError);     // no such source column
  EXPECT_EQ(source.RecordCount(), 4);
}

}  // namespace
