// The ADO query over ODBC, for real through the SQLite ODBC driver: column classes, values byte
// for byte, fetching in blocks and row by row, statements and their failures.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/ado/ADOConnection.h"
#include "platform/ado/ADOQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

class SQLiteQuery : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(QEL_SQLITE_ODBC_DRIVER).empty())
      GTEST_SKIP() << "the SQLite ODBC driver was not found when the build was configured "
                      "(install libsqliteodbc and configure again)";
    Connection.SetConnectionString(std::string("Provider=") + QEL_SQLITE_ODBC_DRIVER);
    Connection.SetDefaultDatabase(Folder.File("test.db"));
    Query.SetConnection(&Connection);
  }
  void Exec(const std::string& ASQL) {
    Query.SetSQL(ASQL);
    Query.ExecSQL();
  }
  void Open(const std::string& ASQL) {
    Query.SetSQL(ASQL);
    Query.Open();
  }

  TqelTestFolder Folder;
  TADOConnection Connection;
  TADOQuery Query;
};

struct ColumnCase {
  const char* Name;
  const char* Type;     // the column's declared type
  const char* Literal;  // the value inserted
  const char* FieldClass;
  Variant Expected;
};

void PrintTo(const ColumnCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

const ColumnCase kColumns[] = {
    // SQLite holds 64 bits in every integer column, whatever its declared type.
    {"Integer", "integer", "-2147483648", "TLargeintField", Variant(int32_t{-2147483647 - 1})},
    {"Smallint", "smallint", "-7", "TLargeintField", Variant(int32_t{-7})},
    {"Bigint", "bigint", "9007199254740993", "TLargeintField", Variant(int64_t{9007199254740993})},
    {"Double", "double", "0.1", "TFloatField", Variant(0.1)},
    {"Varchar", "varchar(20)", "'O''Brien ü€'", "TStringField",
     Variant(std::string("O'Brien \xC3\xBC\xE2\x82\xAC"))},
    {"Text", "text", "'line1' || char(13) || char(10) || 'line2'", "TMemoField",
     Variant(std::string("line1\r\nline2"))},
    {"Bit", "bit", "1", "TBooleanField", Variant(true)},
    {"Date", "date", "'2014-07-13'", "TDateField", Variant::FromDateTime(EncodeDate(2014, 7, 13))},
    {"Timestamp", "timestamp", "'2014-07-13 08:05:09.250'", "TDateTimeField",
     Variant::FromDateTime(EncodeDate(2014, 7, 13) + EncodeTime(8, 5, 9, 250))},
    {"Time", "time", "'08:05:09'", "TTimeField", Variant::FromDateTime(EncodeTime(8, 5, 9, 0))},
};

class SQLiteColumn : public SQLiteQuery, public testing::WithParamInterface<ColumnCase> {};

TEST_P(SQLiteColumn, HasItsFieldClassAndValue) {
  const ColumnCase& c = GetParam();
  Exec(std::string("create table T (V ") + c.Type + ")");
  Exec(std::string("insert into T values (") + c.Literal + ")");
  Exec("insert into T values (null)");
  Open("select V from T order by V is null");
  TField* field = Query.FieldByName("V");
  EXPECT_EQ(field->ClassName(), c.FieldClass);
  const Variant value = field->AsVariant();
  if (c.Expected.VarType() == varDate)
    EXPECT_NEAR(value.AsDateTime(), c.Expected.AsDateTime(), 1e-9);
  else
    EXPECT_EQ(value.AsString(), c.Expected.AsString());
  EXPECT_EQ(value.VarType() == varDate, c.Expected.VarType() == varDate);
  Query.Next();
  EXPECT_TRUE(field->IsNull());
}

INSTANTIATE_TEST_SUITE_P(Types, SQLiteColumn, testing::ValuesIn(kColumns),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// SQLite's driver reports every integer column and computed integer as a 32-bit SQL_INTEGER,
// though it holds 64 bits: each value arrives whole, in blocks and row by row alike.
struct IntegerCase {
  const char* Name;
  int64_t Value;
};

void PrintTo(const IntegerCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

const IntegerCase kIntegers[] = {
    {"Zero", 0},
    {"MinusOne", -1},
    {"Int32Max", 2147483647},
    {"TwoPow31", 2147483648},
    {"TwoPow32Plus1", 4294967297},
    {"Int64Max", INT64_MAX},
    {"Int64Min", INT64_MIN},
};

class SQLiteInteger : public SQLiteQuery, public testing::WithParamInterface<IntegerCase> {};

TEST_P(SQLiteInteger, ArrivesWhole) {
  const int64_t expected = GetParam().Value;
  const std::string literal = std::to_string(expected);
  Exec("create table T (V integer, NOTE text)");
  Exec("insert into T values (" + literal + ", 'n')");
  // Without the text column the row is fetched into bound arrays, with it value by value.
  for (const char* note : {"", ", NOTE"}) {
    Open(std::string("select V, V * 1 as COMPUTED, ") + literal + " as LITERAL" + note + " from T");
    for (const char* name : {"V", "COMPUTED", "LITERAL"}) {
      TField* field = Query.FieldByName(name);
      EXPECT_EQ(field->AsLargeInt(), expected) << name << note;
      EXPECT_EQ(field->AsVariant().AsString(), literal) << name << note;
      EXPECT_EQ(field->AsString(), literal) << name << note;
    }
    Query.Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Values, SQLiteInteger, testing::ValuesIn(kIntegers),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(SQLiteQuery, RowsArriveInOrderAcrossBlocks) {
  Exec("create table T (ID integer, NAME varchar(10))");
  Exec(
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
      "insert into T select i, 'r' || i from n");
  for (int block : {1, 7, 256}) {
    Query.SetBlockSize(block);
    Open("select ID, NAME from T order by ID");
    int expected = 1;
    for (; !Query.Eof(); Query.Next(), ++expected) {
      ASSERT_EQ(Query.FieldByName("ID")->AsInteger(), expected) << "block " << block;
      ASSERT_EQ(Query.FieldByName("NAME")->AsString(), "r" + std::to_string(expected));
    }
    EXPECT_EQ(expected, 1001) << "block " << block;
    Query.Close();
  }
}

TEST_F(SQLiteQuery, FullRecordCountFetchesTheRestAndKeepsTheRow) {
  Exec("create table T (ID integer)");
  Exec(
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
      "insert into T select i from n");
  Query.SetBlockSize(16);
  Open("select ID from T order by ID");
  Query.Next();
  Query.Next();
  EXPECT_LT(Query.RecordCount(), 600) << "rows come on demand";
  EXPECT_EQ(Query.FullRecordCount(), 600);
  EXPECT_EQ(Query.FieldByName("ID")->AsInteger(), 3);
}

TEST_F(SQLiteQuery, AValueLongerThanItsColumnIsNeverCut) {
  // SQLite does not hold a column to its declared width, but the driver reports that width, so
  // the value is longer than the bound buffer. Where the driver cannot re-read the row, the
  // fetch fails rather than deliver a cut value.
  Exec("create table T (ID integer, V varchar(3))");
  const std::string longText(5000, 'x');
  Exec("insert into T values (1, '" + longText + "y')");
  try {
    Open("select ID, V from T order by ID");
    EXPECT_EQ(Query.FieldByName("V")->AsString(), longText + "y");
  } catch (const EADOError& E) {
    EXPECT_EQ(E.Message().rfind("Der Wert der Spalte V ist länger als die Spalte\r\n", 0), 0u)
        << E.Message();
  }
}

TEST_F(SQLiteQuery, LongTextsAreReadPieceByPieceByteForByte) {
  Exec("create table T (ID integer, V text)");
  std::string text;
  for (int i = 0; i < 70000; ++i) text += static_cast<char>('a' + i % 26);
  text += "\xC3\xA4\xE2\x82\xAC";
  Exec("insert into T values (1, '" + text + "')");
  Open("select V, ID from T");
  EXPECT_EQ(Query.FieldByName("V")->AsString(), text);
  EXPECT_EQ(Query.FieldByName("ID")->AsInteger(), 1);
}

TEST_F(SQLiteQuery, EqualColumnNamesStayApart) {
  Open("select 1 as ID, 2 as ID, 3 as id");
  EXPECT_EQ(Query.FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(Query.FieldByName("ID_1")->AsInteger(), 2);
  EXPECT_EQ(Query.FieldByName("id_2")->AsInteger(), 3);
}

TEST_F(SQLiteQuery, ExecSQLReportsTheRowsItChanged) {
  Exec("create table T (ID integer)");
  Exec("insert into T values (1)");
  Exec("insert into T values (2)");
  Exec("update T set ID = ID + 10");
  EXPECT_EQ(Query.RowsAffected(), 2);
  Exec("delete from T where ID = 99");
  EXPECT_EQ(Query.RowsAffected(), 0);
}

TEST_F(SQLiteQuery, DriverErrorsRaiseWithTheDriversMessageAndState) {
  try {
    Exec("insert into NO_SUCH_TABLE values (1)");
    FAIL() << "the insert into a missing table succeeded";
  } catch (const EADOError& E) {
    EXPECT_NE(E.Message().find("NO_SUCH_TABLE"), std::string::npos) << E.Message();
    EXPECT_EQ(E.SQLState().size(), 5u);
  }
  EXPECT_THROW(Open("select * from NO_SUCH_TABLE"), EADOError);
  EXPECT_FALSE(Query.Active());
}

// The driver reads its results whole when the statement runs, so an error of the engine
// reaches the caller at the open. A stored value that is no time of day, at row 4000 of a time
// column, fails the fetch of that row after rows were delivered. The query stays failed:
// every read raises that failure, and the connection runs other statements meanwhile.
TEST_F(SQLiteQuery, FailedFetchStaysFailedUntilOpenedAgain) {
  Exec("create table T (ID integer, D time)");
  Exec(
      "insert into T with recursive c(i) as (select 1 union all select i + 1 from c "
      "where i < 5000) select i, case when i = 4000 then 'keine Zeit' else '12:30:00' end "
      "from c");
  Open("select ID as i, D from T order by ID");
  std::string original;
  try {
    Query.FullRecordCount();
    FAIL() << "no failure";
  } catch (const EADOError& E) {
    original = E.Message();
  }
  EXPECT_NE(original.find("Uhrzeit"), std::string::npos) << original;
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"FullRecordCount", [&] { Query.FullRecordCount(); }},
      {"First", [&] { Query.First(); }},
      {"Next", [&] { Query.Next(); }},
      {"Last", [&] { Query.Last(); }},
      {"field value", [&] { Query.FieldByName("i")->AsInteger(); }},
  };
  for (const auto& [name, read] : reads) {
    try {
      read();
      ADD_FAILURE() << name << ": no failure";
    } catch (const EADOError& E) {
      EXPECT_EQ(E.Message(), original) << name;
    }
  }
  EXPECT_TRUE(Query.Active());
  TADOQuery other;
  other.SetConnection(&Connection);
  other.SetSQL("create table U (ID integer)");
  other.ExecSQL();
  // Opened again, it reads from the first row.
  Query.Close();
  Query.Open();
  EXPECT_EQ(Query.FieldByName("i")->AsInteger(), 1);
}

TEST_F(SQLiteQuery, OpeningAStatementWithoutRowsIsRefused) {
  Exec("create table T (ID integer)");
  try {
    Open("insert into T values (1)");
    FAIL() << "an insert opened as a result";
  } catch (const EADOError& E) {
    EXPECT_EQ(E.Message(),
              "Die SQL-Anweisung liefert keine Datenmenge; sie wird mit ExecSQL ausgeführt");
  }
}

TEST_F(SQLiteQuery, MisuseIsRefused) {
  TADOQuery unbound;
  unbound.SetSQL("select 1");
  EXPECT_THROW(unbound.Open(), EADOError);
  EXPECT_THROW(unbound.ExecSQL(), EADOError);
  Query.SetSQL("  ");
  EXPECT_THROW(Query.Open(), EADOError);
}

TEST_F(SQLiteQuery, FieldsOfTheCallerTakeTheirColumnsByName) {
  Exec("create table T (A integer, B varchar(5), C text)");
  Exec("insert into T values (1, 'b', 'c')");
  auto c = TMemoField::StaticClassInfo()->Create();
  c->SetFieldName("C");
  TField::Attach(std::move(c), Query);
  auto a = TIntegerField::StaticClassInfo()->Create();
  a->SetFieldName("A");
  TField::Attach(std::move(a), Query);
  Open("select A, B, C from T");
  EXPECT_EQ(Query.FieldCount(), 2);
  EXPECT_EQ(Query.FieldByName("C")->AsString(), "c");
  EXPECT_EQ(Query.FieldByName("A")->AsInteger(), 1);
}

}  // namespace
