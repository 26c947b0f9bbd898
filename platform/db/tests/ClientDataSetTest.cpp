/*
 * Exercises a TClientDataSet held in memory: how an index orders its rows, how FindKey searches
 * them, and what opening, emptying and failed calls leave behind. The fixture defines three fields
 * but does not open the table, so a test can choose an index before or after CreateDataSet. Rows
 * carry one-letter names, which lets a whole row order be checked as one short string. The cursor
 * is shared state: many expectations depend on where the previous call left it, so the statements
 * within a test cannot be reordered freely.
 */
#include "platform/db/ClientDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A table (City, Year, Name) with rows appended in the given order.
class ClientDataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Table.FieldDefs().Add("City", TFieldType::ftString, 20);
    Table.FieldDefs().Add("Year", TFieldType::ftInteger);
    Table.FieldDefs().Add("Name", TFieldType::ftString, 20);
  }
  // Needs an open table. Post leaves the new row current, which the tests rely on when they read
  // Current() or RecNo() straight afterwards.
  void Add(const char* ACity, int AYear, const char* AName) {
    Table.Append();
    Table.FieldByName("City")->SetAsString(ACity);
    Table.FieldByName("Year")->SetAsInteger(AYear);
    Table.FieldByName("Name")->SetAsString(AName);
    Table.Post();
  }
  // Linz and Graz occur twice, as do 1990 and 2001, so an index on City or Year alone has ties to
  // resolve.
  void AddSample() {
    Add("Linz", 2001, "a");
    Add("Graz", 1999, "b");
    Add("Wien", 2001, "c");
    Add("Graz", 1990, "d");
    Add("Linz", 1990, "e");
  }
  // Walks the table to Eof and so moves the cursor; checks of the current row or RecNo() have to
  // come before it.
  std::string Order() {
    std::string r;
    for (Table.First(); !Table.Eof(); Table.Next()) r += Table.FieldByName("Name")->AsString();
    return r;
  }
  std::string Current() { return Table.FieldByName("Name")->AsString(); }
  TClientDataSet Table;
};

TEST_F(ClientDataSetTest, IndexKeepsRowsInKeyOrder) {
  Table.CreateDataSet();
  AddSample();
  EXPECT_EQ(Order(), "abcde");  // no index: as appended
  Table.Last();
  Table.SetIndexFieldNames("Year");
  EXPECT_EQ(Current(), "e");  // the cursor stays on its row
  // By year the rows run d and e (1990), b (1999), a and c (2001), so e, last as appended, is now
  // second.
  EXPECT_EQ(Table.RecNo(), 2);
  EXPECT_EQ(Order(), "debac");  // ties keep the order they were added in
  Table.SetIndexFieldNames("City;Year");
  EXPECT_EQ(Order(), "dbeac");

  // New rows and changed keys take their place.
  Add("Bregenz", 2020, "f");
  EXPECT_EQ(Current(), "f");
  EXPECT_EQ(Table.RecNo(), 1);
  Add("Zwettl", 1900, "g");
  Add("Graz", 1995, "h");
  EXPECT_EQ(Current(), "h");
  // Graz 1995 falls between d (Graz 1990) and b (Graz 1999), and f (Bregenz) precedes them all:
  // third place.
  EXPECT_EQ(Table.RecNo(), 3);
  EXPECT_EQ(Order(), "fdhbeacg");
  ASSERT_TRUE(Table.Locate("Name", Variant("c")));
  Table.Edit();
  Table.FieldByName("City")->SetAsString("Amstetten");
  Table.Post();
  EXPECT_EQ(Current(), "c");
  EXPECT_EQ(Table.RecNo(), 1);
  EXPECT_EQ(Order(), "cfdhbeag");

  Table.SetIndexFieldNames("");
  EXPECT_EQ(Order(), "cfdhbeag");  // dropping the index keeps the order
  EXPECT_THROW(Table.SetIndexFieldNames("Year;Nope"), EDatabaseError);
  EXPECT_EQ(Table.IndexFieldNames(), "");
}

TEST_F(ClientDataSetTest, PendingRowIsStoredBeforeTheIndexChanges) {
  Table.CreateDataSet();
  AddSample();
  ASSERT_TRUE(Table.Locate("Name", Variant("b")));
  Table.Edit();
  Table.FieldByName("Year")->SetAsInteger(2050);
  Table.SetIndexFieldNames("Year");
  EXPECT_EQ(Table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Current(), "b");  // the edited row, at its place under the new index
  // The year 2050 is the highest, so b can only be fifth if the edit was posted before the rows
  // were sorted.
  EXPECT_EQ(Table.RecNo(), 5);
  EXPECT_EQ(Order(), "deacb");

  // A pending row that cannot be stored keeps the index as it was.
  Table.Close();
  Table.Fields().Clear();
  Table.FieldDefs().Clear();
  Table.FieldDefs().Add("Key", TFieldType::ftInteger, 0, true);
  Table.FieldDefs().Add("Name", TFieldType::ftString, 20);
  // The index still names Year, which the new structure lacks; index fields are checked on
  // opening, so CreateDataSet would throw.
  Table.SetIndexFieldNames("");
  Table.CreateDataSet();
  Table.Append();
  Table.FieldByName("Name")->SetAsString("no key");
  // Key is defined as required and was left unset, so storing the pending row fails; the row stays
  // in insert state and the index stays empty.
  EXPECT_THROW(Table.SetIndexFieldNames("Key"), EDatabaseError);
  EXPECT_EQ(Table.IndexFieldNames(), "");
  EXPECT_EQ(Table.State(), TDataSetState::dsInsert);
}

TEST_F(ClientDataSetTest, IndexSetBeforeOpeningOrdersRowsAppendedOutOfOrder) {
  // The blank after the semicolon is accepted as part of the separator.
  Table.SetIndexFieldNames("Year; Name");  // checked when the table opens
  Table.CreateDataSet();
  AddSample();
  EXPECT_EQ(Current(), "e");
  EXPECT_EQ(Order(), "debac");
  Table.Close();
  Table.SetIndexFieldNames("Missing");
  EXPECT_THROW(Table.CreateDataSet(), EDatabaseError);
  EXPECT_FALSE(Table.Active());
}

TEST_F(ClientDataSetTest, FindKeyWithOneAndTwoKeyFields) {
  Table.CreateDataSet();
  AddSample();
  Add("Graz", 1999, "i");
  EXPECT_THROW(Table.FindKey({Variant("Graz")}), EDatabaseError);  // no index yet

  Table.SetIndexFieldNames("City;Year");
  struct Case {
    std::vector<Variant> Key;
    bool Found;
    const char* Current;
  };
  // The cases run in sequence on one cursor: a failed search leaves it on the row of the last
  // successful one, so those cases expect the earlier name.
  const Case cases[] = {
      {{Variant("Graz"), Variant(1999)}, true, "b"},  // the first of equal keys
      {{Variant("Linz"), Variant(1990)}, true, "e"},
      {{Variant("Linz"), Variant(1995)}, false, "e"},
      {{Variant("graz"), Variant(1999)}, false, "e"},  // case-sensitive
      {{Variant("Wien")}, true, "c"},                  // a leading part of the key
      {{Variant("Graz")}, true, "d"},
      {{Variant("Gra")}, false, "d"},                   // no partial texts
      {{Variant("Linz"), Variant("2001")}, true, "a"},  // converted to the field's type
      {{Variant("Linz"), Variant(2001.5)}, false, "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Table.FindKey(c.Key), c.Found) << c.Key[0].AsString();
    EXPECT_EQ(Current(), c.Current) << c.Key[0].AsString();
  }
  // Three values for an index of two fields are rejected, whereas fewer values than fields are
  // allowed.
  EXPECT_THROW(Table.FindKey({Variant("Linz"), Variant(1), Variant("x")}), EDatabaseError);
  EXPECT_THROW(Table.FindKey({Variant("Linz"), Variant("neunzehn")}), EConvertError);

  Table.SetIndexFieldNames("Year");
  EXPECT_TRUE(Table.FindKey({Variant(2001)}));
  EXPECT_EQ(Current(), "a");
  EXPECT_FALSE(Table.Bof() || Table.Eof());
}

TEST_F(ClientDataSetTest, RowsAddedInAnyOrderEndUpSortedAndFindable) {
  // Keys with duplicates, in four arrival orders; sometimes the cursor moves between posts,
  // which orders the rows added so far.
  std::vector<int> keys;
  // Gives 0, 0, 1, 1 up to 299, 299: two rows per key, with 299 the highest.
  for (int i = 0; i < 600; ++i) keys.push_back(i / 2);
  std::vector<std::vector<int>> orders = {keys, keys, keys, keys};
  std::reverse(orders[1].begin(), orders[1].end());
  // Fixed seeds make the shuffled orders repeat from run to run.
  std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(1));
  std::shuffle(orders[3].begin(), orders[3].end(), std::mt19937(2));
  for (size_t o = 0; o < orders.size(); ++o) {
    SCOPED_TRACE(o);
    TClientDataSet table;
    table.FieldDefs().Add("Key", TFieldType::ftInteger);
    table.FieldDefs().Add("Seq", TFieldType::ftInteger);
    table.SetIndexFieldNames("Key");
    table.CreateDataSet();
    int seq = 0;
    for (int key : orders[o]) {
      table.Append();
      table.FieldByName("Key")->SetAsInteger(key);
      table.FieldByName("Seq")->SetAsInteger(seq++);
      table.Post();
      ASSERT_EQ(table.FieldByName("Seq")->AsInteger(), seq - 1);  // the new row is current
      // Only the last order moves the cursor, after every seventh post, so sorted and newly added
      // rows get mixed in stages.
      if (o == 3 && seq % 7 == 0) table.Prior();
    }
    int previousKey = -1, previousSeq = -1, rows = 0;
    for (table.First(); !table.Eof(); table.Next(), ++rows) {
      int key = table.FieldByName("Key")->AsInteger();
      int order = table.FieldByName("Seq")->AsInteger();
      // Seq counts arrivals, so rising Seq within a key proves that equal keys kept the order they
      // were added in.
      ASSERT_TRUE(key > previousKey || (key == previousKey && order > previousSeq));
      previousKey = key;
      previousSeq = order;
    }
    EXPECT_EQ(rows, 600);
    for (int key = 0; key < 300; key += 37) {
      ASSERT_TRUE(table.FindKey({Variant(key)}));
      EXPECT_EQ(table.FieldByName("Key")->AsInteger(), key);
      table.Prior();  // FindKey gives the first of the equal keys
      // For key 37 the row before must hold 36; landing on the second 37 would show 37 again. Key
      // 0 has nothing before it, hence Bof.
      EXPECT_TRUE(key == 0 ? table.Bof() : table.FieldByName("Key")->AsInteger() == key - 1);
    }
    EXPECT_FALSE(table.FindKey({Variant(300)}));
  }
}

TEST_F(ClientDataSetTest, NullKeysSortFirstAndCanBeFound) {
  Table.SetIndexFieldNames("Year");
  Table.CreateDataSet();
  Add("Linz", 2001, "a");
  // Year is never assigned, so the row is stored with a Null key; although added second, it comes
  // first.
  Table.Append();
  Table.FieldByName("Name")->SetAsString("n");
  Table.Post();
  EXPECT_EQ(Order(), "na");
  EXPECT_TRUE(Table.FindKey({Variant::Null()}));
  EXPECT_EQ(Current(), "n");
}

TEST_F(ClientDataSetTest, CreateDataSetAndEmptyDataSet) {
  EXPECT_THROW(Table.EmptyDataSet(), EDatabaseError);
  Table.CreateDataSet();
  AddSample();
  Table.CreateDataSet();  // anew: no rows
  EXPECT_TRUE(Table.Active());
  EXPECT_EQ(Table.RecordCount(), 0);
  AddSample();
  Table.Append();
  Table.FieldByName("Name")->SetAsString("pending");
  // Called with an insert pending: the unposted row is dropped along with the stored ones, while
  // the table stays open and keeps its fields.
  Table.EmptyDataSet();
  EXPECT_TRUE(Table.Active());
  EXPECT_EQ(Table.State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(Table.IsEmpty());
  EXPECT_EQ(Table.Fields().Count(), 3);
  Add("Linz", 2001, "z");
  EXPECT_EQ(Order(), "z");
}

}  // namespace
