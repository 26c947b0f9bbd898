#include "platform/db/PackedRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"

namespace {

using namespace std::string_literals;

// A value as the bytes that make it: its type code, then its payload (texts as they are,
// floating point numbers as their bit pattern, integers as 64 bits), so that -0.0 differs
// from 0.0 and one NaN from another.
std::string Bytes(const Variant& AValue) {
  std::string r = std::to_string(AValue.VarType()) + ":";
  auto raw = [&r](const auto& AData) {
    r.append(reinterpret_cast<const char*>(&AData), sizeof AData);
  };
  if (AValue.IsNull() || AValue.IsEmpty()) return r;
  if (const std::string* text = AValue.TextPtr()) return r + *text;
  if (AValue.IsArray()) {
    r += std::to_string(AValue.ArrayLowBound()) + "[";
    for (int i = AValue.ArrayLowBound(); i <= AValue.ArrayHighBound(); ++i)
      r += Bytes(AValue.ArrayItem(i)) + ";";
    return r + "]";
  }
  switch (AValue.VarType()) {
    case varSingle:
    case varDouble:
    case varDate:
      raw(AValue.AsFloat());
      break;
    case varCurrency:
      raw(AValue.AsCurrency().Scaled);
      break;
    case varBoolean:
      raw(AValue.AsBoolean());
      break;
    default:
      raw(AValue.AsInt64());
  }
  return r;
}

// Every byte value, repeated to ASize bytes.
std::string AllBytes(size_t ASize) {
  std::string s(ASize, '\0');
  for (size_t i = 0; i < ASize; ++i) s[i] = static_cast<char>(i * 7 % 256);
  return s;
}

double Bits(uint64_t ABits) {
  double d;
  std::memcpy(&d, &ABits, sizeof d);
  return d;
}

// One column per field class; each case row sets one of them, the others stay Null.
const char* const kColumns[] = {"S", "M", "I", "L", "F", "C", "B", "DT", "D", "T"};
void AddColumns(TFieldDefs& ADefs) {
  ADefs.Add("Name", TFieldType::ftString, 40);
  ADefs.Add("S", TFieldType::ftString, 250);
  ADefs.Add("M", TFieldType::ftMemo);
  ADefs.Add("I", TFieldType::ftInteger);
  ADefs.Add("L", TFieldType::ftLargeint);
  ADefs.Add("F", TFieldType::ftFloat);
  ADefs.Add("C", TFieldType::ftCurrency);
  ADefs.Add("B", TFieldType::ftBoolean);
  ADefs.Add("DT", TFieldType::ftDateTime);
  ADefs.Add("D", TFieldType::ftDate);
  ADefs.Add("T", TFieldType::ftTime);
}

struct TFieldCase {
  const char* Name;
  const char* Column;
  Variant Value;  // empty: the column is cleared
};

// What the fields store, at the edges of each kind and of the block's offset widths.
std::vector<TFieldCase> FieldCases() {
  constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  return {
      {"empty text", "S", Variant(""s)},
      {"text with NUL", "S", Variant("a\0b\0"s)},
      {"line breaks", "S", Variant("one\r\ntwo\nthree\r"s)},
      {"quotes", "S", Variant("'single' \"double\" `back`"s)},
      {"non-ASCII", "S", Variant("Grüße, Ελλάδα, 日本, 😀"s)},
      {"text of 255 bytes", "S", Variant(AllBytes(255))},
      {"text of 256 bytes", "S", Variant(AllBytes(256))},
      {"text of 65536 bytes", "M", Variant(AllBytes(65536))},
      {"text of 100 kB", "M", Variant(AllBytes(100 * 1024))},
      {"Null text", "S", Variant()},
      {"integer 0", "I", Variant(0)},
      {"integer -1", "I", Variant(-1)},
      {"integer 127", "I", Variant(127)},
      {"integer 128", "I", Variant(128)},
      {"integer -129", "I", Variant(-129)},
      {"integer min", "I", Variant(std::numeric_limits<int32_t>::min())},
      {"integer max", "I", Variant(std::numeric_limits<int32_t>::max())},
      {"Null integer", "I", Variant()},
      {"Int64 min", "L", Variant(kMin64)},
      {"Int64 max", "L", Variant(kMax64)},
      {"Int64 2^40", "L", Variant(int64_t{1} << 40)},
      {"double 0", "F", Variant(0.0)},
      {"double -0", "F", Variant(-0.0)},
      {"double 0.1", "F", Variant(0.1)},
      {"double 1.5", "F", Variant(1.5)},
      {"double max", "F", Variant(std::numeric_limits<double>::max())},
      {"double denormal", "F", Variant(std::numeric_limits<double>::denorm_min())},
      {"double inf", "F", Variant(kInf)},
      {"double -inf", "F", Variant(-kInf)},
      {"double NaN", "F", Variant(std::numeric_limits<double>::quiet_NaN())},
      {"double NaN with payload", "F", Variant(Bits(0xFFF8'0000'0000'1234))},
      {"currency 0", "C", Variant(Currency{0})},
      {"currency -0.0001", "C", Variant(Currency{-1})},
      {"currency 12345.67", "C", Variant(Currency{123456700})},
      {"currency min", "C", Variant(Currency{kMin64})},
      {"currency max", "C", Variant(Currency{kMax64})},
      {"true", "B", Variant(true)},
      {"false", "B", Variant(false)},
      {"Null Boolean", "B", Variant()},
      {"date and time", "DT", Variant::FromDateTime(45000.75)},
      {"date before 1899", "DT", Variant::FromDateTime(-700000.25)},
      {"date zero", "DT", Variant::FromDateTime(0)},
      {"date", "D", Variant::FromDateTime(45000)},
      {"time", "T", Variant::FromDateTime(0.3)},
  };
}

// Appends one row per case and returns each row's values as the fields held them before Post.
std::vector<std::vector<std::string>> FillCases(TClientDataSet& ATable,
                                                const std::vector<TFieldCase>& ACases) {
  std::vector<std::vector<std::string>> expected;
  for (const TFieldCase& c : ACases) {
    ATable.Append();
    ATable.FieldByName("Name")->SetAsString(c.Name);
    if (c.Value.IsEmpty())
      ATable.FieldByName(c.Column)->Clear();
    else
      ATable.FieldByName(c.Column)->SetAsVariant(c.Value);
    std::vector<std::string> row;
    for (const TField* field : ATable.Fields()) row.push_back(Bytes(field->Value()));
    expected.push_back(std::move(row));
    ATable.Post();
  }
  return expected;
}

void ExpectRows(TDataSet& ATable, const std::vector<std::vector<std::string>>& AExpected) {
  ASSERT_EQ(ATable.RecordCount(), static_cast<int>(AExpected.size()));
  size_t r = 0;
  for (ATable.First(); !ATable.Eof(); ATable.Next(), ++r) {
    SCOPED_TRACE(ATable.FieldByName("Name")->AsString());
    for (int i = 0; i < ATable.FieldCount(); ++i)
      EXPECT_EQ(Bytes(ATable.Fields()[i]->Value()), AExpected[r][i])
          << ATable.Fields()[i]->FieldName();
  }
}

// Every value a field stores reads back with its type code and its bytes once the row is
// stored and the cursor has moved away and back.
TEST(PackedRowTest, EveryStoredKindReadsBackExactlyThroughADataSet) {
  TClientDataSet table;
  AddColumns(table.FieldDefs());
  table.CreateDataSet();
  const std::vector<TFieldCase> cases = FieldCases();
  const auto expected = FillCases(table, cases);
  table.Last();
  ExpectRows(table, expected);
  // Backwards too: Prior unpacks each row again into the same buffers.
  size_t r = expected.size();
  for (table.Last(); !table.Bof(); table.Prior()) {
    --r;
    for (int i = 0; i < table.FieldCount(); ++i)
      EXPECT_EQ(Bytes(table.Fields()[i]->Value()), expected[r][i]) << cases[r].Name;
  }
  EXPECT_EQ(r, 0u);
}

// A source handing out the raw kinds a query may deliver, stored as delivered.
class TKindSource : public TDataSet {
 public:
  explicit TKindSource(std::vector<std::pair<std::string, Variant>> ARows)
      : FRowsToDeliver(std::move(ARows)) {}

 protected:
  void InternalOpen() override {
    FieldDefs().Clear();
    FieldDefs().Add("Name", TFieldType::ftString, 40);
    FieldDefs().Add("V", TFieldType::ftString, 40);
    TDataSet::InternalOpen();
    FNext = 0;
  }
  bool FetchRow(std::vector<Variant>& ARow) override {
    if (FNext == FRowsToDeliver.size()) return false;
    ARow.emplace_back(FRowsToDeliver[FNext].first);
    ARow.push_back(FRowsToDeliver[FNext].second);
    ++FNext;
    return true;
  }

 private:
  std::vector<std::pair<std::string, Variant>> FRowsToDeliver;
  size_t FNext = 0;
};

TEST(PackedRowTest, EveryVariantKindReadsBackExactlyFromACursor) {
  const std::vector<std::pair<std::string, Variant>> kinds = {
      {"empty", Variant()},
      {"Null", Variant::Null()},
      {"Smallint", Variant::FromInteger(-32768, varSmallint)},
      {"Integer", Variant::FromInteger(-2, varInteger)},
      {"ShortInt", Variant::FromInteger(-128, varShortInt)},
      {"Byte", Variant::FromInteger(255, varByte)},
      {"Word", Variant::FromInteger(65535, varWord)},
      {"LongWord", Variant::FromInteger(4294967295, varLongWord)},
      {"Int64", Variant::FromInteger(std::numeric_limits<int64_t>::min(), varInt64)},
      {"Boolean", Variant(true)},
      {"Currency", Variant(Currency{-5})},
      {"Single", Variant::FromSingle(-1.25f)},
      {"Single -0", Variant::FromSingle(-0.0f)},
      {"Double", Variant(-1e-300)},
      {"Date", Variant::FromDateTime(2.5)},
      {"OleStr", Variant::FromString("ole\0"s, varOleStr)},
      {"String", Variant::FromString("ansi", varString)},
      {"UString", Variant::FromString("", varUString)},
      {"array", Variant::FromArray({Variant(1), Variant("x"), Variant::Null()}, 3)},
  };
  TKindSource source(kinds);
  source.Open();
  source.Last();
  ASSERT_EQ(source.RecordCount(), static_cast<int>(kinds.size()));
  size_t r = 0;
  for (source.First(); !source.Eof(); source.Next(), ++r) {
    EXPECT_EQ(source.FieldByName("Name")->AsString(), kinds[r].first);
    EXPECT_EQ(Bytes(source.FieldByName("V")->Value()), Bytes(kinds[r].second)) << kinds[r].first;
  }
  EXPECT_EQ(r, kinds.size());
}

// An edited row is packed anew: the changed value and the unchanged ones read back exactly.
TEST(PackedRowTest, EditedRowReadsBackExactly) {
  TClientDataSet table;
  AddColumns(table.FieldDefs());
  table.CreateDataSet();
  auto expected = FillCases(table, FieldCases());
  // Every row gets a long text with NUL in S (the offsets widen) and its other values kept.
  const std::string text = "edited\0"s + AllBytes(300);
  size_t r = 0;
  for (table.First(); !table.Eof(); table.Next(), ++r) {
    table.Edit();
    table.FieldByName("S")->SetAsString(text);
    table.Post();
    expected[r][1] = Bytes(Variant(text));
  }
  ExpectRows(table, expected);
  // A pending edit that is cancelled leaves the stored row as it was.
  table.First();
  table.Edit();
  table.FieldByName("S")->SetAsString("cancelled");
  table.Cancel();
  ExpectRows(table, expected);
}

// Rows taken into a table with the same fields (blocks moved as they are) or with other
// field classes (values converted and packed anew) read back exactly; the source loses them.
TEST(PackedRowTest, TakenRowsReadBackExactly) {
  const std::vector<int> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TClientDataSet source;
  AddColumns(source.FieldDefs());
  source.CreateDataSet();
  const auto expected = FillCases(source, FieldCases());

  TClientDataSet same;
  AddColumns(same.FieldDefs());
  same.CreateDataSet();
  source.First();
  source.Next();  // the first row stays
  EXPECT_EQ(same.TakeRows(source, identity), static_cast<int>(expected.size()) - 1);
  EXPECT_EQ(source.RecordCount(), 1);
  ExpectRows(same, {expected.begin() + 1, expected.end()});

  // The memo column as a text column: another class, so the values go through the fields.
  TClientDataSet other;
  other.FieldDefs().Add("Name", TFieldType::ftString, 40);
  other.FieldDefs().Add("S", TFieldType::ftString, 250);
  other.FieldDefs().Add("M", TFieldType::ftString, 250);
  for (size_t i = 2; i < std::size(kColumns); ++i)
    other.FieldDefs().Add(kColumns[i], same.FieldByName(kColumns[i])->DataType());
  other.CreateDataSet();
  same.First();
  EXPECT_EQ(other.TakeRows(same, identity), static_cast<int>(expected.size()) - 1);
  EXPECT_EQ(same.RecordCount(), 0);
  ExpectRows(other, {expected.begin() + 1, expected.end()});
}

// Rows copied into a table with the same fields (a copy of each block) read back exactly, and
// so do the source's own rows, also after the source is gone.
TEST(PackedRowTest, CopiedRowsReadBackExactly) {
  const std::vector<int> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto source = std::make_unique<TClientDataSet>();
  AddColumns(source->FieldDefs());
  source->CreateDataSet();
  const auto expected = FillCases(*source, FieldCases());
  TClientDataSet copy;
  AddColumns(copy.FieldDefs());
  copy.CreateDataSet();
  source->First();
  EXPECT_EQ(copy.AppendRows(*source, identity), static_cast<int>(expected.size()));
  ExpectRows(*source, expected);
  ExpectRows(copy, expected);
  source.reset();
  ExpectRows(copy, expected);
}

// A copied block has boxed values of its own: the copy reads them after the original is gone.
TEST(PackedRowTest, CloneCopiesBoxedValues) {
  const std::vector<Variant> values = {
      Variant("text"s), Variant::FromArray({Variant(1), Variant("x"s), Variant::Null()}, 3),
      Variant(7), Variant::FromArray({Variant(2.5)})};
  auto original = std::make_unique<TPackedRow>(TPackedRow::Pack(values, true));
  const TPackedRow clone = original->Clone();
  EXPECT_NE(clone.Block(), original->Block());
  EXPECT_TRUE(clone.StoredForm());
  original.reset();
  std::vector<Variant> read;
  clone.Unpack(read);
  ASSERT_EQ(read.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(Bytes(read[i]), Bytes(values[i])) << i;
}

// A posted row is current with exactly the values posted: appended, edited, and edited so that
// its key moves it under an index.
TEST(PackedRowTest, PostedRowIsCurrentWithItsValues) {
  TClientDataSet table;
  AddColumns(table.FieldDefs());
  table.CreateDataSet();
  table.SetIndexFieldNames("Name");
  const std::vector<TFieldCase> cases = FieldCases();
  auto current = [&table] {
    std::vector<std::string> row;
    for (const TField* field : table.Fields()) row.push_back(Bytes(field->Value()));
    return row;
  };
  std::string prefix;
  for (const TFieldCase& c : cases) {
    SCOPED_TRACE(c.Name);
    table.Append();
    table.FieldByName("Name")->SetAsString(c.Name);
    if (!c.Value.IsEmpty()) table.FieldByName(c.Column)->SetAsVariant(c.Value);
    const auto posted = current();
    table.Post();
    EXPECT_EQ(current(), posted);
    // Renamed to sort first (one \x01 more than the row renamed before): the row moves and
    // stays current.
    prefix += '\x01';
    table.Edit();
    table.FieldByName("Name")->SetAsString(prefix + c.Name);
    const auto edited = current();
    table.Post();
    EXPECT_EQ(current(), edited);
    EXPECT_EQ(table.RecNo(), 1);
    table.Last();
    table.First();
    EXPECT_EQ(current(), edited);
  }
}

// Key order compares texts as unsigned bytes beyond the first 8 of them, NUL included, and
// integers by value whatever their width in the block; Null sorts first.
TEST(PackedRowTest, IndexOrdersKeysComparedInTheBlocks) {
  TClientDataSet table;
  table.FieldDefs().Add("S", TFieldType::ftString, 40);
  table.FieldDefs().Add("L", TFieldType::ftLargeint);
  table.CreateDataSet();
  const std::vector<std::pair<Variant, Variant>> rows = {
      {Variant("prefix12\xC3\xBC"s), Variant(int64_t{1})},
      {Variant("prefix12z"s), Variant(int64_t{1})},
      {Variant("prefix12"s), Variant(int64_t{1})},
      {Variant("prefix12\0"s), Variant(int64_t{1})},
      {Variant("prefix12a"s), Variant(std::numeric_limits<int64_t>::max())},
      {Variant("prefix12a"s), Variant(int64_t{-300})},
      {Variant("prefix12a"s), Variant(std::numeric_limits<int64_t>::min())},
      {Variant("prefix12a"s), Variant(int64_t{200})},
      {Variant(), Variant(int64_t{5})},
  };
  for (const auto& [s, l] : rows) {
    table.Append();
    table.FieldByName("S")->SetAsVariant(s);
    table.FieldByName("L")->SetAsVariant(l);
    table.Post();
  }
  table.SetIndexFieldNames("S;L");
  std::vector<std::string> order;
  for (table.First(); !table.Eof(); table.Next())
    order.push_back(table.FieldByName("S")->Text() + "|" + table.FieldByName("L")->Text());
  const std::vector<std::string> sorted = {
      "|5",
      "prefix12|1",
      "prefix12\0|1"s,
      "prefix12a|-9223372036854775808",
      "prefix12a|-300",
      "prefix12a|200",
      "prefix12a|9223372036854775807",
      "prefix12z|1",
      "prefix12\xC3\xBC|1",
  };
  EXPECT_EQ(order, sorted);
  ASSERT_TRUE(table.FindKey({Variant("prefix12a"s), Variant(int64_t{200})}));
  EXPECT_EQ(table.RecNo(), 6);
  ASSERT_TRUE(table.FindKey({Variant("prefix12\0"s)}));
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_FALSE(table.FindKey({Variant("prefix12b"s)}));
  EXPECT_TRUE(table.Locate("L", Variant(int64_t{-300})));
  EXPECT_EQ(table.RecNo(), 5);
}

}  // namespace
