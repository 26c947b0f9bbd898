#include "platform/ibx/IBQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/ibx/tests/IBTestSupport.h"
#include "platform/rtl/DateTime.h"

namespace {

// GoogleTest builds a new fixture object for each test, so neither rows nor an open query carry
// over from one test to the next.
class IBQueryTest : public testing::Test {
 protected:
  void SetUp() override { Query.SetDatabase(Db.Database.get()); }
  void Open(const std::string& ASQL) {
    Query.SetSQL(ASQL);
    Query.Open();
  }
  // Declared before Query, so it is destroyed after it: the query holds a plain pointer to this
  // database.
  TIBTestDatabase Db;
  TIBQuery Query;
};

// One column type: its declaration, a literal, and what the field must look like.
struct TMappingCase {
  const char* Declaration;
  const char* Literal;
  const char* FieldClass;
  TFieldType DataType;
  // Length in characters for text columns, not in bytes: the umlauts of the varchar(40) case take
  // two bytes each in UTF-8, yet the size stays 40. All other types give 0.
  int Size;
  Variant Expected;
};

TEST_F(IBQueryTest, MapsEveryColumnTypeToItsFieldClass) {
  // Currency counts ten-thousandths: -123.4 is expected as -1234000 and 12.3456 as 123456. A
  // numeric with up to four decimals therefore fits exactly, while numeric(18,6) has more than
  // Currency can hold and comes as a float.
  const TMappingCase cases[] = {
      {"varchar(40)", "'Grüße aus Köln'", "TStringField", TFieldType::ftString, 40,
       Variant("Grüße aus Köln")},
      {"char(5)", "'ab'", "TStringField", TFieldType::ftString, 5, Variant("ab")},
      {"smallint", "-12", "TIntegerField", TFieldType::ftSmallint, 0, Variant(-12)},
      {"integer", "2000000000", "TIntegerField", TFieldType::ftInteger, 0, Variant(2000000000)},
      {"bigint", "9000000000000", "TLargeintField", TFieldType::ftLargeint, 0,
       Variant(int64_t{9000000000000})},
      {"numeric(15,2)", "1234567890123.45", "TCurrencyField", TFieldType::ftCurrency, 0,
       Variant(Currency{12345678901234500})},
      {"numeric(4,1)", "-123.4", "TCurrencyField", TFieldType::ftCurrency, 0,
       Variant(Currency{-1234000})},
      {"decimal(9,4)", "12.3456", "TCurrencyField", TFieldType::ftCurrency, 0,
       Variant(Currency{123456})},
      {"numeric(18,6)", "1.5", "TFloatField", TFieldType::ftFloat, 0, Variant(1.5)},
      {"float", "0.5", "TFloatField", TFieldType::ftFloat, 0, Variant(0.5)},
      {"double precision", "1.25e10", "TFloatField", TFieldType::ftFloat, 0, Variant(1.25e10)},
      {"date", "'2014-07-13'", "TDateField", TFieldType::ftDate, 0,
       Variant::FromDateTime(EncodeDate(2014, 7, 13))},
      {"time", "'08:05:09.250'", "TTimeField", TFieldType::ftTime, 0,
       Variant::FromDateTime(EncodeTime(8, 5, 9, 250))},
      {"timestamp", "'2014-07-13 08:05:09'", "TDateTimeField", TFieldType::ftDateTime, 0,
       Variant::FromDateTime(EncodeDate(2014, 7, 13) + EncodeTime(8, 5, 9, 0))},
      {"boolean", "true", "TBooleanField", TFieldType::ftBoolean, 0, Variant(true)},
      {"blob sub_type text", "'Straße'", "TMemoField", TFieldType::ftMemo, 0, Variant("Straße")},
  };
  // Builds one table with a column for each case, C0, C1 and so on, behind ID. Row 1 takes the
  // literals, row 2 only its ID, which leaves the other columns null.
  std::string create = "create table T (ID integer not null";
  std::string insert = "insert into T values (1";
  for (size_t i = 0; i < std::size(cases); ++i) {
    create += ", C" + std::to_string(i) + " " + cases[i].Declaration;
    insert += std::string(", ") + cases[i].Literal;
  }
  Db.Exec(create + ");\n" + insert + ");\ninsert into T (ID) values (2);");

  Open("select * from T order by ID");
  ASSERT_EQ(Query.Fields().Count(), static_cast<int>(std::size(cases)) + 1);
  // ID is the one column declared not null; the loop below expects the opposite of the rest.
  EXPECT_TRUE(Query.Fields()[0]->Required());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Declaration);
    TField* f = Query.FieldByName("C" + std::to_string(i));
    EXPECT_EQ(f->ClassName(), cases[i].FieldClass);
    EXPECT_EQ(f->DataType(), cases[i].DataType);
    EXPECT_EQ(f->Size(), cases[i].Size);
    EXPECT_FALSE(f->Required());
    // The variant type is checked apart from the value, so a field that returns an equal number in
    // another type still fails.
    EXPECT_EQ(f->Value().VarType(), cases[i].Expected.VarType());
    EXPECT_TRUE(f->Value() == cases[i].Expected) << f->AsString();
  }
  // On row 2 each case column must be null. Field 0 is ID, hence the index i + 1.
  Query.Next();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(Query.Fields()[static_cast<int>(i) + 1]->IsNull()) << cases[i].Declaration;
}

TEST_F(IBQueryTest, FetchesOnDemandAndNavigatesBackwards) {
  // The block has semicolons of its own, so the terminator is changed to ^ around it. It inserts
  // the numbers 1 to 1000.
  Db.Exec(
      "create table T (N integer);\nset term ^ ;\n"
      "execute block as declare i integer = 1; begin while (i <= 1000) do begin "
      "insert into T values (:i); i = i + 1; end end^\nset term ; ^");
  Open("select N from T order by N");
  EXPECT_EQ(Query.RecordCount(), 1);  // only what was fetched
  Query.Next();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 2);
  // Moving to the end has to fetch what is left, so the count rises from the rows read so far to
  // 1000.
  Query.Last();
  EXPECT_EQ(Query.RecordCount(), 1000);
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1000);
  // Going back relies on rows the query has kept, as do First and the values read after it.
  Query.Prior();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 999);
  Query.First();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
  Query.Close();
  Query.Open();  // reopens the same statement
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
}

TEST_F(IBQueryTest, KeepsAnOpenResultWhenItsTransactionEnds) {
  Db.Exec(
      "create table T (N integer);\nset term ^ ;\n"
      "execute block as declare i integer = 1; begin while (i <= 300) do begin "
      "insert into T values (:i); i = i + 1; end end^\nset term ; ^");
  Open("select N from T order by N");
  // Opening the select has to leave a transaction active, otherwise the commit below would prove
  // nothing.
  ASSERT_TRUE(Db.Transaction->InTransaction());
  Db.Transaction->Commit();
  // A cursor ends with its transaction, so the remaining rows must have been read by the time
  // Commit returns: the count is 300 without any call to Next. The position stays on row 1.
  EXPECT_EQ(Query.RecordCount(), 300);
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
  Query.Last();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 300);
}

TEST_F(IBQueryTest, ReportsTheStatusVectorOfAFailedStatement) {
  Query.SetSQL("select * from NOSUCH");
  try {
    Query.Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    // The message joins the entries of the status vector, each further one on a new line after a
    // dash. Column 15 is where NOSUCH starts, behind the 14 characters of "select * from ".
    EXPECT_EQ(e.Message(),
              "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-NOSUCH\n"
              "-At line 1, column 15");
    // The code is that of the first entry in the vector, not the SQL code -204 from the text.
    EXPECT_EQ(e.IBErrorCode(), 335544569);  // isc_dsql_error
    EXPECT_STREQ(e.ClassName(), "EIBError");
  }
  EXPECT_FALSE(Query.Active());
}

TEST_F(IBQueryTest, OpensOnlyStatementsWithRows) {
  Db.Exec(
      "create table T (N integer);\nset term ^ ;\n"
      "create procedure P as begin insert into T values (2); end^\n"
      "set term ; ^");
  // Neither statement returns columns: the insert has no returning clause and P declares no
  // output.
  for (const char* sql : {"insert into T values (1)", "execute procedure P"}) {
    Query.SetSQL(sql);
    try {
      Query.Open();
      ADD_FAILURE() << sql << ": no exception";
    } catch (const EIBError& e) {
      EXPECT_EQ(e.Message(),
                "Die SQL-Anweisung liefert keine Datenmenge; sie wird mit ExecSQL ausgeführt")
          << sql;
    }
    EXPECT_FALSE(Query.Active());
    // The refused Open must not have run the statement. ExecSQL then runs it once, which gives the
    // rows 1 and 2; an extra run would change the count of 2 or the sum of 3 below.
    Query.ExecSQL();
  }
  Open("select count(*), sum(N) from T");
  EXPECT_EQ(Query.Fields()[0]->AsInteger(), 2);
  EXPECT_EQ(Query.Fields()[1]->AsInteger(), 3);
}

// A statement executed with output columns opens as a result of exactly its one row, and runs
// exactly once.
TEST_F(IBQueryTest, OpensTheOneRowOfAStatementWithOutput) {
  // The trigger draws IDs in steps of 5, so the two inserts get 5 and 10. P counts the rows
  // present when it runs, which is 2 after both inserts; the cases therefore depend on their
  // order.
  Db.Exec(
      "create table T (ID integer not null, S varchar(10));\n"
      "create generator G;\nset term ^ ;\n"
      "create trigger T_BI for T before insert as begin new.ID = gen_id(G, 5); end^\n"
      "create procedure P returns (R integer, S varchar(10)) as\n"
      "begin select count(*) from T into :R; S = 'ä;b'; end^\n"
      "set term ; ^");
  struct TCase {
    const char* SQL;
    Variant First;
    Variant Second;
  };
  for (const TCase& c :
       {TCase{"insert into T (S) values ('x') returning ID, S", 5, "x"},
        TCase{"insert into T (S) values (null) returning ID, S", 10, Variant::Null()},
        TCase{"execute procedure P", 2, "ä;b"}}) {
    Open(c.SQL);
    ASSERT_EQ(Query.Fields().Count(), 2) << c.SQL;
    EXPECT_FALSE(Query.Eof()) << c.SQL;
    EXPECT_TRUE(Query.Fields()[0]->AsVariant() == c.First) << c.SQL;
    EXPECT_TRUE(Query.Fields()[1]->AsVariant() == c.Second) << c.SQL;
    Query.Next();
    EXPECT_TRUE(Query.Eof()) << c.SQL;
    EXPECT_EQ(Query.RecordCount(), 1) << c.SQL;
    Query.Close();
  }
  // A statement run twice would show here: a repeated insert would add a third row and raise the
  // highest ID to 15.
  Open("select count(*), max(ID) from T");
  EXPECT_EQ(Query.Fields()[0]->AsInteger(), 2);
  EXPECT_EQ(Query.Fields()[1]->AsInteger(), 10);
}

TEST_F(IBQueryTest, NamesEqualColumnsApart) {
  // Unquoted names are folded to upper case by the server, so the third column collides with the
  // others too and gets the next suffix.
  Open("select 1 as ID, 2 as ID, 3 as id from rdb$database");
  ASSERT_EQ(Query.Fields().Count(), 3);
  EXPECT_EQ(Query.Fields()[0]->FieldName(), "ID");
  EXPECT_EQ(Query.Fields()[1]->FieldName(), "ID_1");
  EXPECT_EQ(Query.Fields()[2]->FieldName(), "ID_2");
  EXPECT_EQ(Query.FieldByName("ID_2")->AsInteger(), 3);
}

TEST_F(IBQueryTest, IsReadOnly) {
  Open("select 1 as N from rdb$database");
  EXPECT_THROW(Query.Edit(), EDatabaseError);
}

TEST_F(IBQueryTest, NeedsADatabase) {
  // A query of its own, because SetUp has already given the fixture's query a database.
  TIBQuery q;
  q.SetSQL("select 1 from rdb$database");
  try {
    q.Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "Der Abfrage ist keine Datenbank zugeordnet");
  }
}

TEST_F(IBQueryTest, FreesItsStatementsWhenTheDatabaseCloses) {
  Open("select 1 as N from rdb$database");
  // Closes the database under an open query. The statement belongs to that connection, so the
  // later Open has to prepare the SQL text again on the new one.
  Db.Database->Close();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);  // the fetched row stays readable
  Query.Close();
  Db.Database->Open();
  Query.Open();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
}

// ---------------------------------------------------------------------------------------------
// Bound parameters

// A text of ACount characters of one to four bytes each: letters, umlauts, the euro sign, emoji,
// a quote and a line break, none of which needs escaping when it is bound.
std::string MixedText(size_t ACount) {
  static const char* const kCharacters[] = {"a", "ä",  "€", "😀", "'",
                                            "ß", "\n", "𝄞", "Z", "👍🏽"};
  std::string text;
  size_t characters = 0;
  for (size_t i = 0; characters < ACount; ++i) {
    const char* c = kCharacters[i % std::size(kCharacters)];
    // "👍🏽" is two characters; it is left out where only one is missing.
    const size_t n = std::strcmp(c, "👍🏽") == 0 ? 2 : 1;
    if (characters + n > ACount) continue;
    text += c;
    characters += n;
  }
  return text;
}

std::string Repeat(const std::string& AText, size_t ACount) {
  std::string text;
  for (size_t i = 0; i < ACount; ++i) text += AText;
  return text;
}

// A date-time as the platform holds it: the time of day counted away from zero before
// 1899-12-30, in the engine's units of 1/10000 s.
TDateTime DateTimeOf(int AYear, int AMonth, int ADay, int64_t AUnits) {
  const double day = EncodeDate(AYear, AMonth, ADay);
  const double fraction = static_cast<double>(AUnits) / 864000000.0;
  return day < 0 ? day - fraction : day + fraction;
}

// The engine's units of a time of day.
int64_t Units(int AHour, int AMin, int ASec, int ATenthMilliseconds) {
  return ((AHour * 60LL + AMin) * 60 + ASec) * 10000 + ATenthMilliseconds;
}

class IBQueryParamsTest : public IBQueryTest {
 protected:
  void SetUp() override {
    IBQueryTest::SetUp();
    Db.Exec(
        "create table P (ID integer not null primary key, MEMO blob sub_type text, "
        "VC varchar(8000), BIN blob, BI bigint, CUR numeric(18,4), N92 numeric(9,2), "
        "DBL double precision, BOOL boolean, SI smallint, D date, TS timestamp, TM time, "
        "OCT varchar(8) character set octets);");
  }
  // Runs a statement with bound values in the default transaction and commits.
  void Exec(const std::string& ASQL, std::vector<Variant> AValues) {
    Query.SetSQL(ASQL);
    Query.SetParams(std::move(AValues));
    Query.ExecSQL();
    Db.Transaction->Commit();
  }
  // The first value of the first row of a select with bound values.
  Variant Value(const std::string& ASQL, std::vector<Variant> AValues = {}) {
    TIBQuery q;
    q.SetDatabase(Db.Database.get());
    q.SetSQL(ASQL);
    q.SetParams(std::move(AValues));
    q.Open();
    return q.Fields()[0]->AsVariant();
  }
  // The raising of ARun: its EIBError's message, and that it was one.
  static std::string Failure(const std::function<void()>& ARun) {
    try {
      ARun();
    } catch (const EIBError& e) {
      EXPECT_STREQ(e.ClassName(), "EIBError");
      EXPECT_EQ(e.IBErrorCode(), 0);  // found before the engine saw the statement
      return e.Message();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not EIBError: " << e.what();
      return e.what();
    }
    ADD_FAILURE() << "no exception";
    return {};
  }
};

// Texts far beyond the limit of a literal (16383 characters, 64 KB of statement) are written
// through bound parameters into a text BLOB and a VARCHAR(8000) column, and read back byte for
// byte; a NUL character and every byte value are written as they are.
TEST_F(IBQueryParamsTest, WritesTextsOfAnyLengthByteForByte) {
  std::string binary;
  for (int i = 0; i < 256 * 3; ++i) binary += static_cast<char>(i % 256);
  const std::string nul("vor\0nach\0", 9);
  struct TRow {
    int ID;
    std::string Memo, VC;
    size_t MemoCharacters, VCCharacters;
  };
  const TRow rows[] = {
      {1, MixedText(20000), MixedText(8000), 20000, 8000},
      {2, MixedText(300000), Repeat("😀", 8000), 300000, 8000},  // 32000 bytes, the column's all
      {3, nul, nul, 9, 9},
      {4, "", "", 0, 0},
  };
  // Beyond a literal's 16383 characters; the second also far beyond a statement's 64 KB.
  ASSERT_GT(rows[1].Memo.size(), 10 * 65536u);
  for (const TRow& r : rows)
    Exec("insert into P (ID, MEMO, VC, BIN) values (?, ?, ?, ?)",
         {r.ID, r.Memo, r.VC, r.ID == 3 ? binary : r.Memo});

  Query.SetSQL(
      "select ID, MEMO, VC, BIN, char_length(MEMO), octet_length(MEMO), char_length(VC), "
      "octet_length(BIN) from P order by ID");
  Query.Open();
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.ID);
    ASSERT_FALSE(Query.Eof());
    EXPECT_EQ(Query.Fields()[0]->AsInteger(), r.ID);
    const std::string memo = Query.Fields()[1]->AsString();
    const std::string vc = Query.Fields()[2]->AsString();
    const std::string bin = Query.Fields()[3]->AsString();
    EXPECT_EQ(memo.size(), r.Memo.size());
    EXPECT_TRUE(memo == r.Memo);
    EXPECT_EQ(vc.size(), r.VC.size());
    EXPECT_TRUE(vc == r.VC);
    EXPECT_TRUE(bin == (r.ID == 3 ? binary : r.Memo));
    EXPECT_FALSE(Query.Fields()[1]->IsNull());
    EXPECT_FALSE(Query.Fields()[2]->IsNull());
    // The engine counts the characters and bytes it stored.
    EXPECT_EQ(Query.Fields()[4]->AsVariant().AsInt64(), static_cast<int64_t>(r.MemoCharacters));
    EXPECT_EQ(Query.Fields()[5]->AsVariant().AsInt64(), static_cast<int64_t>(r.Memo.size()));
    EXPECT_EQ(Query.Fields()[6]->AsVariant().AsInt64(), static_cast<int64_t>(r.VCCharacters));
    EXPECT_EQ(Query.Fields()[7]->AsVariant().AsInt64(),
              static_cast<int64_t>(r.ID == 3 ? binary.size() : r.Memo.size()));
    Query.Next();
  }
  EXPECT_TRUE(Query.Eof());
  Query.Close();

  // Null reaches every column as NULL; an empty text stays an empty text.
  Exec("insert into P values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {5, Variant::Null(), Variant::Null(), Variant(), Variant::Null(), Variant::Null(),
        Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
        Variant::Null(), Variant::Null(), Variant::Null()});
  Query.SetSQL("select * from P where ID = ?");
  Query.SetParams({5});
  Query.Open();
  for (int i = 1; i < Query.Fields().Count(); ++i)
    EXPECT_TRUE(Query.Fields()[i]->IsNull()) << Query.Fields()[i]->FieldName();
  EXPECT_EQ(Value("select count(*) from P where MEMO = '' and VC = ''").AsInteger(), 1);
}

// One value of each kind into a column: what the engine stored (as its text) and what reads back.
struct TBoundValueCase {
  const char* Column;
  Variant Value;
  const char* Stored;  // cast(<column> as varchar(40)); nullptr: not compared (bytes)
  Variant ReadBack;
};

TEST_F(IBQueryParamsTest, WritesEveryKindOfValueExactly) {
  const int64_t maxInt64 = std::numeric_limits<int64_t>::max();
  const int64_t minInt64 = std::numeric_limits<int64_t>::min();
  const std::string octets("\xff\0\x80\x61", 4);
  const TBoundValueCase cases[] = {
      // 64-bit integers beyond 2^53, where a double would lose them.
      {"BI", int64_t{9007199254740993}, "9007199254740993", int64_t{9007199254740993}},
      {"BI", maxInt64, "9223372036854775807", maxInt64},
      {"BI", minInt64, "-9223372036854775808", minInt64},
      {"BI", -7, "-7", int64_t{-7}},
      // Currency with four decimals, to its limits.
      {"CUR", Currency{-12345678}, "-1234.5678", Currency{-12345678}},
      {"CUR", Currency{maxInt64}, "922337203685477.5807", Currency{maxInt64}},
      {"CUR", Currency{1}, "0.0001", Currency{1}},
      {"CUR", 42, "42.0000", Currency{420000}},
      // Rescaled by the engine as a literal would be: half away from zero.
      {"N92", Currency{123450}, "12.35", Currency{123500}},
      {"N92", Currency{-123450}, "-12.35", Currency{-123500}},
      // Boolean into BOOLEAN and into SMALLINT.
      {"BOOL", true, "TRUE", true},
      {"BOOL", false, "FALSE", false},
      {"SI", true, "1", 1},
      {"SI", false, "0", 0},
      {"SI", -32768, "-32768", -32768},
      // Dates, also before 1899-12-30 and at the ends of the range; a time of day is dropped.
      {"D", Variant::FromDateTime(EncodeDate(2014, 7, 13)), "2014-07-13",
       Variant::FromDateTime(EncodeDate(2014, 7, 13))},
      {"D", Variant::FromDateTime(EncodeDate(1850, 3, 1)), "1850-03-01",
       Variant::FromDateTime(EncodeDate(1850, 3, 1))},
      {"D", Variant::FromDateTime(EncodeDate(1, 1, 1)), "0001-01-01",
       Variant::FromDateTime(EncodeDate(1, 1, 1))},
      {"D", Variant::FromDateTime(EncodeDate(9999, 12, 31)), "9999-12-31",
       Variant::FromDateTime(EncodeDate(9999, 12, 31))},
      {"D", Variant::FromDateTime(EncodeDate(2014, 7, 13) + 0.75), "2014-07-13",
       Variant::FromDateTime(EncodeDate(2014, 7, 13))},
      // Timestamps to the engine's tenth of a millisecond, rounded to the nearest.
      {"TS", Variant::FromDateTime(DateTimeOf(2014, 7, 13, Units(12, 0, 0, 1234))),
       "2014-07-13 12:00:00.1234",
       Variant::FromDateTime(DateTimeOf(2014, 7, 13, Units(12, 0, 0, 1234)))},
      {"TS", Variant::FromDateTime(EncodeDate(2014, 7, 13) + (43200 + 0.12346) / 86400.0),
       "2014-07-13 12:00:00.1235",
       Variant::FromDateTime(DateTimeOf(2014, 7, 13, Units(12, 0, 0, 1235)))},
      {"TS", Variant::FromDateTime(EncodeDate(2014, 7, 13) + (43200 + 0.12344) / 86400.0),
       "2014-07-13 12:00:00.1234",
       Variant::FromDateTime(DateTimeOf(2014, 7, 13, Units(12, 0, 0, 1234)))},
      {"TS", Variant::FromDateTime(EncodeDate(2014, 7, 13) + (86400 - 0.00004) / 86400.0),
       "2014-07-14 00:00:00.0000", Variant::FromDateTime(EncodeDate(2014, 7, 14))},
      {"TS", Variant::FromDateTime(DateTimeOf(1850, 3, 1, Units(6, 30, 0, 1))),
       "1850-03-01 06:30:00.0001",
       Variant::FromDateTime(DateTimeOf(1850, 3, 1, Units(6, 30, 0, 1)))},
      {"TS", Variant::FromDateTime(DateTimeOf(9999, 12, 31, Units(23, 59, 59, 9999))),
       "9999-12-31 23:59:59.9999",
       Variant::FromDateTime(DateTimeOf(9999, 12, 31, Units(23, 59, 59, 9999)))},
      // Times of day: the date part is not the time's.
      {"TM", Variant::FromDateTime(Units(12, 0, 0, 1234) / 864000000.0), "12:00:00.1234",
       Variant::FromDateTime(Units(12, 0, 0, 1234) / 864000000.0)},
      {"TM", Variant::FromDateTime(EncodeDate(2014, 7, 13) + EncodeTime(8, 5, 9, 250)),
       "08:05:09.2500", Variant::FromDateTime(Units(8, 5, 9, 2500) / 864000000.0)},
      {"TM", Variant::FromDateTime(DateTimeOf(1850, 3, 1, Units(23, 59, 59, 9999))),
       "23:59:59.9999", Variant::FromDateTime(Units(23, 59, 59, 9999) / 864000000.0)},
      // A text the engine converts as it converts a literal.
      {"BI", " 123 ", "123", int64_t{123}},
      {"D", "2014-07-13", "2014-07-13", Variant::FromDateTime(EncodeDate(2014, 7, 13))},
      // An OCTETS parameter takes bytes that are no UTF-8.
      {"OCT", octets, nullptr, octets},
  };
  int id = 0;
  for (const TBoundValueCase& c : cases) {
    ++id;
    SCOPED_TRACE(std::string(c.Column) + " #" + std::to_string(id));
    Exec(std::string("insert into P (ID, ") + c.Column + ") values (?, ?)", {id, c.Value});
    if (c.Stored) {
      EXPECT_EQ(
          Value(std::string("select cast(") + c.Column + " as varchar(40)) from P where ID = ?",
                {id})
              .AsString(),
          c.Stored);
    }
    const Variant back = Value(std::string("select ") + c.Column + " from P where ID = ?", {id});
    EXPECT_EQ(back.VarType(), c.ReadBack.VarType());
    EXPECT_TRUE(back == c.ReadBack) << back.AsString();
  }
}

// Doubles keep every bit: the shortest round-trip values, 0.1, the large and the denormal ones
// (which no literal reaches).
TEST_F(IBQueryParamsTest, WritesDoublesBitForBit) {
  const double values[] = {0.1,
                           0.30000000000000004,
                           1e300,
                           -1.7976931348623157e308,
                           2.2250738585072014e-308,
                           2.2250738585072009e-308,  // the largest denormal
                           4.9406564584124654e-324,  // the smallest denormal
                           -5e-310,
                           123456789.123456789,
                           -0.0};
  int id = 0;
  for (double v : values) Exec("insert into P (ID, DBL) values (?, ?)", {++id, v});
  Query.SetSQL("select ID, DBL from P order by ID");
  Query.Open();
  for (double v : values) {
    ASSERT_FALSE(Query.Eof());
    const double back = Query.Fields()[1]->AsFloat();
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v << " read back as " << back;
    // And the engine compares it with the same value bound.
    EXPECT_EQ(Value("select count(*) from P where DBL = ? and ID = ?",
                    {v, Query.Fields()[0]->AsInteger()})
                  .AsInteger(),
              1)
        << v;
    Query.Next();
  }
  // A double into an integer column is rounded by the engine, as a literal is.
  Exec("insert into P (ID, SI, CUR) values (?, ?, ?)", {100, 2.5, 0.00005});
  EXPECT_EQ(Value("select SI from P where ID = 100").AsInteger(), 3);
  EXPECT_TRUE(Value("select CUR from P where ID = 100") == Variant(Currency{1}));
}

// A select with bound values opens and fetches; new values take effect when it opens again.
// A statement with output columns (insert ... returning) runs with its values too.
TEST_F(IBQueryParamsTest, OpensASelectWithABoundKey) {
  const std::string long1 = MixedText(20000), long2 = MixedText(20001);
  Exec("insert into P (ID, VC, MEMO) values (?, ?, ?)", {1, "eins", long1});
  Exec("insert into P (ID, VC, MEMO) values (?, ?, ?)", {2, "zwei", long2});
  Exec("insert into P (ID, VC, MEMO) values (?, ?, ?)", {3, "drei's", "kurz"});

  Query.SetSQL("select ID, VC, MEMO from P where ID = ?");
  Query.SetParams({2});
  Query.Open();
  ASSERT_FALSE(Query.Eof());
  EXPECT_EQ(Query.FieldByName("VC")->AsString(), "zwei");
  EXPECT_TRUE(Query.FieldByName("MEMO")->AsString() == long2);
  Query.Next();
  EXPECT_TRUE(Query.Eof());
  EXPECT_TRUE(Query.Params() == std::vector<Variant>{2});
  Query.SetParams({int64_t{1}});
  EXPECT_EQ(Query.FieldByName("VC")->AsString(), "zwei");  // the open result stays
  Query.Close();
  Query.Open();
  EXPECT_EQ(Query.FieldByName("VC")->AsString(), "eins");
  EXPECT_TRUE(Query.FieldByName("MEMO")->AsString() == long1);
  Query.Close();

  // A text key with a quote, several markers, and a key found in no row.
  Query.SetSQL("select ID from P where VC = ? or ID > ? order by ID");
  Query.SetParams({"drei's", 1});
  Query.Open();
  Query.Last();
  EXPECT_EQ(Query.RecordCount(), 2);
  Query.SetParams({"vier", 5});
  Query.Close();
  Query.Open();
  EXPECT_TRUE(Query.Eof());
  EXPECT_EQ(Query.RecordCount(), 0);

  // A select that is executed runs with its values as well.
  Query.SetSQL("select ID from P where ID = ?");
  Query.SetParams({1});
  Query.ExecSQL();
  EXPECT_EQ(Query.RowsAffected(), -1);

  Query.SetSQL("insert into P (ID, VC) values (?, ?) returning ID, VC, char_length(VC)");
  Query.SetParams({4, MixedText(8000)});
  Query.Open();
  EXPECT_EQ(Query.Fields()[0]->AsInteger(), 4);
  EXPECT_TRUE(Query.Fields()[1]->AsString() == MixedText(8000));
  EXPECT_EQ(Query.Fields()[2]->AsInteger(), 8000);
}

TEST_F(IBQueryParamsTest, CountsTheRowsABoundStatementChanged) {
  for (int id = 1; id <= 5; ++id) Exec("insert into P (ID, SI) values (?, ?)", {id, id * 10});
  Query.SetSQL("update P set VC = ?, MEMO = ? where SI >= ?");
  Query.SetParams({MixedText(8000), MixedText(100000), 30});
  Query.ExecSQL();
  EXPECT_EQ(Query.RowsAffected(), 3);
  Query.SetParams({"x", "y", 1000});
  Query.ExecSQL();
  EXPECT_EQ(Query.RowsAffected(), 0);
  Query.SetSQL("delete from P where ID = ?");
  Query.SetParams({1});
  Query.ExecSQL();
  EXPECT_EQ(Query.RowsAffected(), 1);
  EXPECT_EQ(Value("select count(*) from P where char_length(MEMO) = 100000").AsInteger(), 3);
}

// The number of values must be the number of markers; SetSQL clears the values. Nothing runs.
TEST_F(IBQueryParamsTest, RefusesAWrongNumberOfValues) {
  struct TCase {
    const char* SQL;
    std::vector<Variant> Values;
    const char* Message;
  };
  const TCase cases[] = {
      {"insert into P (ID, VC) values (?, ?)",
       {1},
       "Die SQL-Anweisung hat 2 Parameter, es wurde aber 1 Wert übergeben"},
      {"insert into P (ID, VC) values (?, ?)",
       {1, "a", "b"},
       "Die SQL-Anweisung hat 2 Parameter, es wurden aber 3 Werte übergeben"},
      {"insert into P (ID) values (?)",
       {},
       "Die SQL-Anweisung hat 1 Parameter, es wurden aber 0 Werte übergeben"},
      {"insert into P (ID) values (1)",
       {1},
       "Die SQL-Anweisung hat 0 Parameter, es wurde aber 1 Wert übergeben"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SQL);
    Query.SetSQL(c.SQL);
    Query.SetParams(c.Values);
    EXPECT_EQ(Failure([&] { Query.ExecSQL(); }), c.Message);
    EXPECT_EQ(Query.RowsAffected(), -1);
  }
  Query.SetSQL("select ID from P where ID = ? and VC = ?");
  Query.SetParams({1, "a", "b"});
  EXPECT_EQ(Failure([&] { Query.Open(); }),
            "Die SQL-Anweisung hat 2 Parameter, es wurden aber 3 Werte übergeben");
  EXPECT_FALSE(Query.Active());

  Query.SetSQL("insert into P (ID) values (?)");
  Query.SetParams({1});
  EXPECT_EQ(Query.Params().size(), 1u);
  Query.SetSQL("insert into P (ID) values (?)");
  EXPECT_TRUE(Query.Params().empty());
  EXPECT_EQ(Failure([&] { Query.ExecSQL(); }),
            "Die SQL-Anweisung hat 1 Parameter, es wurden aber 0 Werte übergeben");
  if (Db.Transaction->InTransaction()) Db.Transaction->Commit();
  EXPECT_EQ(Value("select count(*) from P").AsInteger(), 0);
}

// A value the parameter cannot take is refused before the statement runs, naming its position.
TEST_F(IBQueryParamsTest, RefusesAValueTheParameterCannotTake) {
  struct TCase {
    const char* Column;
    Variant Value;
    const char* Message;
  };
  const TCase cases[] = {
      {"VC", MixedText(20000),
       "Parameter 2: der Text ist mit 49089 Bytes zu lang für den Parameter (höchstens 32765 "
       "Bytes)"},
      {"BI", Repeat("1", 32766),
       "Parameter 2: der Text ist mit 32766 Bytes zu lang für den Parameter (höchstens 32765 "
       "Bytes)"},
      {"SI", 100000,
       "Parameter 2: der Wert 100000 passt nicht in den Datentyp SMALLINT des Parameters"},
      {"SI", 1e10,
       "Parameter 2: der Wert 10000000000 passt nicht in den Datentyp SMALLINT des Parameters"},
      {"N92", Currency{214748364800},
       "Parameter 2: der Wert 21474836.4800 passt nicht in den Datentyp INTEGER mit 2 "
       "Nachkommastellen des Parameters"},
      {"DBL", std::nan(""), "Parameter 2: der Wert NAN ist keine endliche Zahl"},
      {"DBL", HUGE_VAL, "Parameter 2: der Wert INF ist keine endliche Zahl"},
      {"TS", Variant::FromDateTime(EncodeDate(9999, 12, 31) + 1),
       "Parameter 2: Das Datum 10000-01-01 liegt außerhalb des unterstützten Bereichs "
       "0001-01-01 bis 9999-12-31"},
      {"D", Variant::FromDateTime(std::nan("")),
       "Parameter 2: 'NAN' ist kein gültiges Datum und Uhrzeit"},
      {"VC", Variant::FromArray({1, 2}),
       "Parameter 2: ein Wert vom Typ Array Variant kann nicht gebunden werden"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    Query.SetSQL(std::string("insert into P (ID, ") + c.Column + ") values (?, ?)");
    Query.SetParams({1, c.Value});
    EXPECT_EQ(Failure([&] { Query.ExecSQL(); }), c.Message);
  }
  // A text that a message carries but the column does not hold is the engine's to refuse, in
  // the words it has for a literal too long for the column.
  Query.SetSQL("insert into P (ID, VC) values (?, ?)");
  Query.SetParams({1, Repeat("😀", 8001)});
  try {
    Query.ExecSQL();
    ADD_FAILURE() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_NE(e.Message().find("string right truncation"), std::string::npos) << e.Message();
  }
  // The limits themselves fit; trailing blanks beyond a VARCHAR are dropped as for a literal.
  Exec("insert into P (ID, VC, SI, N92) values (?, ?, ?, ?)",
       {2, Repeat("😀", 8000) + "     ", 32767, Currency{214748364700}});
  EXPECT_EQ(Value("select char_length(VC) from P where ID = 2").AsInteger(), 8000);
  EXPECT_EQ(Value("select count(*) from P").AsInteger(), 1);
  // What the engine refuses itself raises its error: a text that is no number, a Null for a
  // column that takes none.
  const std::pair<std::vector<Variant>, const char*> refused[] = {
      {{3, "keine Zahl"}, "conversion error from string \"keine Zahl\""},
      {{Variant::Null(), 1}, "\"P\".\"ID\", value \"*** null ***\""},
  };
  for (const auto& [values, error] : refused) {
    Query.SetSQL("insert into P (ID, BI) values (?, ?)");
    Query.SetParams(values);
    try {
      Query.ExecSQL();
      ADD_FAILURE() << error << ": no exception";
    } catch (const EIBError& e) {
      EXPECT_NE(e.Message().find(error), std::string::npos) << e.Message();
    }
  }
}

// A NUL character in the SQL text is still refused; as a bound value it is an ordinary byte.
TEST_F(IBQueryParamsTest, RefusesANulInTheTextButBindsIt) {
  Query.SetSQL("insert into P (ID, VC) values (?, '" + std::string(1, '\0') + "')");
  Query.SetParams({1});
  EXPECT_NE(Failure([&] { Query.ExecSQL(); }).find("NUL-Zeichen"), std::string::npos);
  Exec("insert into P (ID, VC) values (?, ?)", {1, std::string("\0", 1)});
  EXPECT_EQ(
      Value("select octet_length(VC) from P where VC = ?", {std::string("\0", 1)}).AsInteger(), 1);
}

}  // namespace
