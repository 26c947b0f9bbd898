// Values bound to the "?" markers of an ADO query and the statements the connection keeps
// prepared, for real through the SQLite ODBC driver.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ado/ADOConnection.h"
#include "platform/ado/ADOQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/tests/TestFolder.h"

namespace {

class SQLiteParams : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(QEL_SQLITE_ODBC_DRIVER).empty())
      GTEST_SKIP() << "the SQLite ODBC driver was not found when the build was configured "
                      "(install libsqliteodbc and configure again)";
    Connection.SetConnectionString(std::string("Provider=") + QEL_SQLITE_ODBC_DRIVER);
    Connection.SetDefaultDatabase(Folder.File("test.db"));
    Query.SetConnection(&Connection);
    Exec(
        "create table P (ID integer not null primary key, BI bigint, DBL double, "
        "CUR numeric(18, 4), B bit, TS timestamp, TM time, D date, VC varchar(20), MEMO text)");
  }
  void Exec(const std::string& ASQL, std::vector<Variant> AValues = {}) {
    Query.SetSQL(ASQL);
    Query.SetParams(std::move(AValues));
    Query.ExecSQL();
  }
  // The value of column AColumn of row AId, read through a query of its own.
  Variant Read(const std::string& AColumn, int AId) {
    TADOQuery q;
    q.SetConnection(&Connection);
    q.SetSQL("select " + AColumn + " from P where ID = ?");
    q.SetParams({AId});
    q.Open();
    return q.Fields()[0]->AsVariant();
  }

  TqelTestFolder Folder;
  TADOConnection Connection;
  TADOQuery Query;
};

// ACount characters of one to four bytes each, a line break and a quote among them.
std::string MixedText(size_t ACount) {
  static const char* const kCharacters[] = {"a", "ä", "€", "😀", "'", "ß", "\r\n", "Z"};
  std::string text;
  for (size_t i = 0; i < ACount; ++i) text += kCharacters[i % std::size(kCharacters)];
  return text;
}

struct TBoundCase {
  const char* Name;
  const char* Column;
  Variant Value;
};

void PrintTo(const TBoundCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

double Stamp(int AYear, int AMonth, int ADay, int AHour, int AMin, int ASec, int AMSec) {
  return EncodeDate(AYear, AMonth, ADay) + EncodeTime(AHour, AMin, ASec, AMSec);
}

// Each kind of value as far as SQLite's driver reads it back: its REAL values travel as
// 15-digit text, so doubles and currencies are chosen that such a text holds exactly.
const TBoundCase kBound[] = {
    {"Int64Max", "BI", Variant(std::numeric_limits<int64_t>::max())},
    {"Int64Min", "BI", Variant(std::numeric_limits<int64_t>::min())},
    {"Int32", "BI", Variant(int32_t{-2147483647 - 1})},
    {"DoubleFraction", "DBL", Variant(-1234.5)},
    {"DoublePointOne", "DBL", Variant(0.1)},
    {"CurrencyNegativeCents", "CUR", Variant(Currency{-1950})},
    {"CurrencyFourDecimals", "CUR", Variant(Currency{123456789})},
    {"True", "B", Variant(true)},
    {"False", "B", Variant(false)},
    {"DateTimeMilliseconds", "TS", Variant::FromDateTime(Stamp(2024, 5, 6, 12, 34, 56, 789))},
    {"DateTimeMidnight", "TS", Variant::FromDateTime(Stamp(2024, 5, 6, 0, 0, 0, 0))},
    {"DateTimeBefore1900", "TS",
     Variant::FromDateTime(-(EncodeDate(1899, 12, 30) - EncodeDate(1850, 1, 1)) - 0.25)},
    {"TimeOfDay", "TM", Variant::FromDateTime(EncodeTime(23, 59, 59, 1))},
    {"Date", "D", Variant::FromDateTime(EncodeDate(2014, 7, 13))},
    {"ShortText", "VC", Variant(std::string("O'Brien ü€"))},
    {"EmptyText", "VC", Variant(std::string())},
    {"TextBeyondAnyLiteral", "MEMO", Variant(MixedText(20000))},
    {"TextOfMegabytes", "MEMO", Variant(MixedText(400000))},
    {"Null", "VC", Variant::Null()},
};

class SQLiteBoundValue : public SQLiteParams, public testing::WithParamInterface<TBoundCase> {};

// A value written through a bound parameter is read back exactly, and a select finds its row by
// the same value bound.
TEST_P(SQLiteBoundValue, IsReadBackExactly) {
  const TBoundCase& c = GetParam();
  Exec(std::string("insert into P (ID, ") + c.Column + ") values (?, ?)", {1, c.Value});
  EXPECT_EQ(Query.RowsAffected(), 1);
  const Variant read = Read(c.Column, 1);
  if (c.Value.IsNull()) {
    EXPECT_TRUE(read.IsNull());
    return;
  }
  ASSERT_FALSE(read.IsNull());
  switch (c.Value.VarType()) {
    case varDate:
      EXPECT_EQ(std::llround(read.AsDateTime() * 86400e3),
                std::llround(c.Value.AsDateTime() * 86400e3));
      break;
    case varDouble: {
      const double expected = c.Value.AsFloat(), actual = read.AsFloat();
      EXPECT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0);
      break;
    }
    case varCurrency:
      EXPECT_EQ(read.AsCurrency().Scaled, c.Value.AsCurrency().Scaled);
      break;
    case varBoolean:
      EXPECT_EQ(read.AsBoolean(), c.Value.AsBoolean());
      break;
    case varUString:
      EXPECT_TRUE(read.AsString() == c.Value.AsString())
          << "read " << read.AsString().size() << " bytes";
      break;
    default:
      EXPECT_EQ(read.AsInt64(), c.Value.AsInt64());
  }
  if (c.Value.VarType() == varDate || c.Value.VarType() == varUString) return;
  Query.SetSQL(std::string("select ID from P where ") + c.Column + " = ?");
  Query.SetParams({c.Value});
  Query.Open();
  EXPECT_FALSE(Query.Eof());
  EXPECT_EQ(Query.Fields()[0]->AsInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SQLiteBoundValue, testing::ValuesIn(kBound),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A wrong number of values and a value that cannot be bound raise EADOError naming the count
// or position; nothing is written.
TEST_F(SQLiteParams, RefusesValuesThatDoNotFitTheStatement) {
  const struct {
    const char* SQL;
    std::vector<Variant> Values;
    const char* Message;
  } cases[] = {
      {"insert into P (ID, VC) values (?, ?)",
       {1},
       "Die SQL-Anweisung hat 2 Parameter, es wurde aber 1 Wert übergeben"},
      {"insert into P (ID, VC) values (?, ?)",
       {1, "a", "b"},
       "Die SQL-Anweisung hat 2 Parameter, es wurden aber 3 Werte übergeben"},
      {"insert into P (ID) values (1)",
       {1},
       "Die SQL-Anweisung hat 0 Parameter, es wurde aber 1 Wert übergeben"},
      {"insert into P (ID, DBL) values (?, ?)",
       {1, std::numeric_limits<double>::quiet_NaN()},
       "Parameter 2: nur endliche Gleitkommazahlen können gebunden werden"},
      {"insert into P (ID, TS) values (?, ?)",
       {1, Variant::FromDateTime(EncodeDate(9999, 12, 31) + 1)},
       "Parameter 2: das Datum liegt nicht in den Jahren 1 bis 9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    for (bool opening : {false, true}) {
      Query.SetSQL(c.SQL);
      Query.SetParams(c.Values);
      try {
        opening ? Query.Open() : Query.ExecSQL();
        ADD_FAILURE() << "no exception";
      } catch (const EADOError& e) {
        EXPECT_STREQ(e.ClassName(), "EADOError");
        EXPECT_EQ(e.Message(), c.Message);
      }
      EXPECT_FALSE(Query.Active());
    }
  }
  Query.SetSQL("select count(*) from P");
  Query.Open();
  EXPECT_EQ(Query.Fields()[0]->AsInteger(), 0);
}

// A text with values is prepared once per connect: a query alternating between a write and a
// select of the row prepares each text once, a second query takes the statement the first gave
// back, and two queries of one text open at once each have their own. The cache holds at most
// its bound and nothing of an earlier connect.
TEST_F(SQLiteParams, PreparesEachTextOncePerConnect) {
  const unsigned long before = Connection.PrepareCount();
  for (int id = 1; id <= 5; ++id) {
    Exec("insert into P (ID, VC) values (?, ?)", {id, "Zeile " + std::to_string(id)});
    EXPECT_EQ(Read("VC", id).AsString(), "Zeile " + std::to_string(id));
  }
  EXPECT_EQ(Connection.PrepareCount() - before, 2u);

  TADOQuery first, second;
  for (TADOQuery* q : {&first, &second}) {
    q->SetConnection(&Connection);
    q->SetSQL("select ID from P where ID >= ? order by ID");
    q->SetParams({2});
    q->Open();
  }
  EXPECT_EQ(Connection.PrepareCount() - before, 4u);
  for (int id = 2; id <= 5; ++id) {
    EXPECT_EQ(first.Fields()[0]->AsInteger(), id);
    EXPECT_EQ(second.Fields()[0]->AsInteger(), id);
    first.Next();
    second.Next();
  }
  EXPECT_TRUE(first.Eof() && second.Eof());
  first.Close();
  second.Close();

  Connection.SetStatementCacheSize(2);
  EXPECT_EQ(Connection.CachedStatementCount(), 2);
  for (int i = 0; i < 10; ++i) {
    Query.SetSQL("select ? + " + std::to_string(i));
    Query.SetParams({1});
    Query.Open();
    EXPECT_EQ(Query.Fields()[0]->AsInteger(), i + 1);
  }
  Query.Close();
  EXPECT_EQ(Connection.CachedStatementCount(), 2);
  EXPECT_THROW(Connection.SetStatementCacheSize(-1), EADOError);

  Connection.Close();
  EXPECT_EQ(Connection.CachedStatementCount(), 0);
  const unsigned long reconnect = Connection.PrepareCount();
  EXPECT_EQ(Read("VC", 3).AsString(), "Zeile 3");
  EXPECT_EQ(Connection.PrepareCount() - reconnect, 1u);
}

}  // namespace
