// Queries of the PostgreSQL back-end on a private server: field classes and values by column
// type, values through the dialect's literals byte for byte, bad input, streamed results.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dal/qelDALQueryPG.h"
#include "dal/tests/pg/qelDALPGTestServer.h"
#include "foundation/qelVariant.h"
#include "platform/db/ClientDataSet.h"
#include "platform/pq/PQError.h"
#include "platform/pq/PQQuery.h"
#include "platform/rtl/DateTime.h"

namespace {

struct TColumnCase {
  const char* Name;
  const char* Expression;  // a select list item
  const char* FieldClass;
  TFieldType DataType;
  int Size;
  Variant Expected;
};

// Printed by name: the values are no readable text.
void PrintTo(const TColumnCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

std::string CaseName(const testing::TestParamInfo<TColumnCase>& AInfo) {
  return AInfo.param.Name;
}

class PGColumnTypes : public PGConnectionTest, public testing::WithParamInterface<TColumnCase> {};

TEST_P(PGColumnTypes, FieldClassAndValue) {
  const TColumnCase& c = GetParam();
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL(std::string("select ") + c.Expression +
            " as v, null::" + "int4 as n");  // a Null beside it must not disturb the value
  q->Open();
  TField* field = q->DataSet().FieldByName("V");
  EXPECT_EQ(field->ClassName(), c.FieldClass);
  EXPECT_EQ(field->DataType(), c.DataType);
  EXPECT_EQ(field->Size(), c.Size);
  const Variant value = field->AsVariant();
  EXPECT_EQ(value.VarType(), c.Expected.VarType());
  EXPECT_TRUE(value == c.Expected) << value.AsString() << " != " << c.Expected.AsString();
  EXPECT_TRUE(q->DataSet().FieldByName("n")->IsNull());
}

INSTANTIATE_TEST_SUITE_P(
    Types, PGColumnTypes,
    testing::Values(
        TColumnCase{"Text", "'Grüße \\ ''x'''::text", "TMemoField", TFieldType::ftMemo, 0,
                    Variant("Grüße \\ 'x'")},
        TColumnCase{"Varchar", "'abc'::varchar(10)", "TStringField", TFieldType::ftString, 10,
                    Variant("abc")},
        TColumnCase{"CharPaddingDropped", "'ab'::char(4)", "TStringField", TFieldType::ftString, 4,
                    Variant("ab")},
        TColumnCase{"Int2", "(-7)::int2", "TIntegerField", TFieldType::ftSmallint, 0,
                    Variant(int32_t{-7})},
        TColumnCase{"Int4", "2147483647::int4", "TIntegerField", TFieldType::ftInteger, 0,
                    Variant(int32_t{2147483647})},
        TColumnCase{"Int8", "9007199254740993::int8", "TLargeintField", TFieldType::ftLargeint, 0,
                    Variant(int64_t{9007199254740993})},
        TColumnCase{"NumericScale2AsCurrency", "(-1234.5)::numeric(10,2)", "TCurrencyField",
                    TFieldType::ftCurrency, 0, Variant(Currency{-12345000})},
        TColumnCase{"NumericScale4AsCurrency", "0.0001::numeric(18,4)", "TCurrencyField",
                    TFieldType::ftCurrency, 0, Variant(Currency{1})},
        TColumnCase{"NumericScale0AsLargeint", "123456789012::numeric(15,0)", "TLargeintField",
                    TFieldType::ftLargeint, 0, Variant(int64_t{123456789012})},
        TColumnCase{"NumericScale6AsFloat", "1.000001::numeric(12,6)", "TFloatField",
                    TFieldType::ftFloat, 0, Variant(1.000001)},
        TColumnCase{"NumericWithoutScaleAsFloat",
                    "(select sum(x) from (values (1.5), (2.25)) t(x))", "TFloatField",
                    TFieldType::ftFloat, 0, Variant(3.75)},
        TColumnCase{"Float8Exact", "0.1::float8", "TFloatField", TFieldType::ftFloat, 0,
                    Variant(0.1)},
        TColumnCase{"Float8Tiny", "4.9406564584124654e-324::float8", "TFloatField",
                    TFieldType::ftFloat, 0, Variant(4.9406564584124654e-324)},
        TColumnCase{"Float4", "0.5::float4", "TFloatField", TFieldType::ftFloat, 0, Variant(0.5)},
        TColumnCase{"Date", "'2024-02-29'::date", "TDateField", TFieldType::ftDate, 0,
                    Variant::FromDateTime(EncodeDate(2024, 2, 29))},
        TColumnCase{"Time", "'13:45:30.25'::time", "TTimeField", TFieldType::ftTime, 0,
                    Variant::FromDateTime(EncodeTime(13, 45, 30, 250))},
        TColumnCase{"Timestamp", "'2026-12-15 08:30:15'::timestamp", "TDateTimeField",
                    TFieldType::ftDateTime, 0,
                    Variant::FromDateTime(EncodeDate(2026, 12, 15) + EncodeTime(8, 30, 15, 0))},
        // Before the platform's day 0 the time of day counts away from zero.
        TColumnCase{"TimestampBeforeDayZero", "'1899-12-29 06:00:00'::timestamp", "TDateTimeField",
                    TFieldType::ftDateTime, 0, Variant::FromDateTime(-1.25)},
        TColumnCase{"BoolTrue", "true", "TBooleanField", TFieldType::ftBoolean, 0, Variant(true)},
        TColumnCase{"BoolFalse", "1 = 2", "TBooleanField", TFieldType::ftBoolean, 0,
                    Variant(false)},
        TColumnCase{"ByteaBytesAsTheyAre", "'\\x00ff41c3'::bytea", "TMemoField", TFieldType::ftMemo,
                    0,
                    Variant(std::string("\0\xff"
                                        "A\xc3",
                                        4))}),
    CaseName);

// A value written as the dialect's literal and read back unchanged.
struct TRoundTripCase {
  const char* Name;
  const char* ColumnType;
  Variant Value;
};

// Printed by name: the values are no readable text.
void PrintTo(const TRoundTripCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

std::string RoundTripName(const testing::TestParamInfo<TRoundTripCase>& AInfo) {
  return AInfo.param.Name;
}

class PGLiteralRoundTrip : public PGConnectionTest,
                           public testing::WithParamInterface<TRoundTripCase> {};

TEST_P(PGLiteralRoundTrip, ValueComesBackUnchanged) {
  const TRoundTripCase& c = GetParam();
  Exec(std::string("create table t (v ") + c.ColumnType + ")");
  Exec("insert into t (v) values (" + Connection->CVToString(c.Value) + ")");
  // And found again by the same literal in a condition.
  EXPECT_EQ(
      Value("select count(*) from t where v = " + Connection->CVToString(c.Value)).AsInteger(), 1);
  const Variant back = Value("select v from t");
  if (c.Value.IsString())
    EXPECT_EQ(back.AsString(), c.Value.AsString());
  else
    EXPECT_TRUE(back == c.Value) << back.AsString() << " != " << c.Value.AsString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, PGLiteralRoundTrip,
    testing::Values(TRoundTripCase{"Quotes", "text", Variant("O'Brien ''zwei'' \"doppelt\"")},
                    TRoundTripCase{"Backslashes", "text", Variant("C:\\temp\\n \\' \\\\")},
                    TRoundTripCase{"NonAsciiLetters", "varchar(40)",
                                   Variant("Grüße, Ærøskøbing, Ελλάδα, 日本")},
                    TRoundTripCase{"LineBreaksAndTabs", "text", Variant("a\r\nb\tc\n")},
                    TRoundTripCase{"FloatShortestDigits", "float8", Variant(0.1 + 0.2)},
                    TRoundTripCase{"FloatLarge", "float8", Variant(-1.2345678901234567e300)},
                    TRoundTripCase{"FloatSmall", "float8", Variant(2.5e-310)},
                    TRoundTripCase{"Money", "numeric(15,4)", Variant(Currency{-123456789})},
                    TRoundTripCase{"Date", "date", Variant::FromDateTime(EncodeDate(1968, 7, 1))},
                    TRoundTripCase{"DateTimeWithMilliseconds", "timestamp",
                                   Variant::FromDateTime(EncodeDate(2020, 12, 31) +
                                                         EncodeTime(23, 59, 58, 125))},
                    TRoundTripCase{"BooleanTrue", "boolean", Variant(true)},
                    TRoundTripCase{"BooleanFalse", "boolean", Variant(false)}),
    RoundTripName);

// A value bound to a marker, read back; the same value written as the dialect's literal for
// the column reads back alike.
struct TBoundCase {
  const char* Name;
  const char* ColumnType;
  Variant Value;
  Variant Expected;  // what the column holds afterwards
};

// Printed by name: the values are no readable text.
void PrintTo(const TBoundCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// Days and a time of day to the microsecond, as the query reads a time stamp.
double MicroDateTime(int AYear, int AMonth, int ADay, int AHour, int AMin, int ASec, int AMicro) {
  const double time = ((AHour * 3600.0 + AMin * 60.0 + ASec) * 1e6 + AMicro) / 86400e6;
  return EncodeDate(AYear, AMonth, ADay) + time;
}

// 300,000 characters (more bytes: some take two or three), with what literals would need to
// escape.
std::string LongText() {
  const std::string piece = "Grüße 'x' \\n \"€\"\r\n\t";  // 20 characters
  std::string text;
  for (int i = 0; i < 15000; ++i) text += piece;
  return text;
}

class PGBoundRoundTrip : public PGConnectionTest, public testing::WithParamInterface<TBoundCase> {
 protected:
  std::unique_ptr<TqelDALQuery> Query(const std::string& ASQL, std::vector<Variant> AParams) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->SetParams(std::move(AParams));
    return q;
  }
  // Column v of the row with key AKey, selected by the key bound.
  Variant BoundRow(int AKey) {
    std::unique_ptr<TqelDALQuery> q = Query("select v from t where k = $1", {Variant(AKey)});
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1);
    return q->DataSet().Fields()[0]->AsVariant();
  }
};

TEST_P(PGBoundRoundTrip, ValueComesBackExactlyAsItsLiteralDoes) {
  const TBoundCase& c = GetParam();
  Exec(std::string("create table t (k int primary key, v ") + c.ColumnType + ")");
  std::unique_ptr<TqelDALQuery> insert =
      Query("insert into t (k, v) values ($1, $2)", {Variant(1), c.Value});
  insert->Execute();
  EXPECT_EQ(insert->RowsAffected(), 1);
  // Found again by the bound value in a condition.
  std::unique_ptr<TqelDALQuery> count =
      Query("select count(*) from t where v is not distinct from $1", {c.Value});
  count->Open();
  EXPECT_EQ(count->DataSet().Fields()[0]->AsInteger(), 1);
  const Variant bound = BoundRow(1);
  EXPECT_TRUE(VarSameValue(bound, c.Expected))
      << VarToStrDefault(bound, "Null").substr(0, 80)
      << " != " << VarToStrDefault(c.Expected, "Null").substr(0, 80);
  Exec("insert into t (k, v) values (2, " +
       Connection->CVToStringForColumn(c.Value, Connection->ColumnType("t", "v")) + ")");
  EXPECT_TRUE(VarSameValue(BoundRow(2), bound));
}

INSTANTIATE_TEST_SUITE_P(
    Values, PGBoundRoundTrip,
    testing::Values(
        TBoundCase{"LongText", "text", Variant(LongText()), Variant(LongText())},
        TBoundCase{"EmptyText", "varchar(10)", Variant(""), Variant("")},
        TBoundCase{"TextIntoBytea", "bytea", Variant("\\x41c3"), Variant(std::string("A\xc3", 2))},
        TBoundCase{"Int64Beyond2To53", "bigint", Variant(int64_t{9007199254740993}),
                   Variant(int64_t{9007199254740993})},
        TBoundCase{"Int64Smallest", "bigint", Variant(std::numeric_limits<int64_t>::min()),
                   Variant(std::numeric_limits<int64_t>::min())},
        TBoundCase{"Integer", "integer", Variant(int32_t{-2147483647}),
                   Variant(int32_t{-2147483647})},
        TBoundCase{"MoneyFourDecimals", "numeric(18,4)", Variant(Currency{-123456789}),
                   Variant(Currency{-123456789})},
        TBoundCase{"MoneyEighteenDigits", "numeric(18,4)", Variant(Currency{999999999999999999}),
                   Variant(Currency{999999999999999999})},
        TBoundCase{"FloatShortestDigits", "float8", Variant(0.1 + 0.2), Variant(0.1 + 0.2)},
        TBoundCase{"FloatSubnormal", "float8", Variant(2.5e-310), Variant(2.5e-310)},
        TBoundCase{"FloatLarge", "float8", Variant(-1.2345678901234567e300),
                   Variant(-1.2345678901234567e300)},
        TBoundCase{"FloatNaN", "float8", Variant(std::nan("")), Variant(std::nan(""))},
        TBoundCase{"FloatInfinity", "float8", Variant(HUGE_VAL), Variant(HUGE_VAL)},
        TBoundCase{"FloatMinusInfinity", "float8", Variant(-HUGE_VAL), Variant(-HUGE_VAL)},
        TBoundCase{"Single", "float8", Variant::FromSingle(0.1f), Variant(double{0.1f})},
        TBoundCase{"DateTimeMicroseconds", "timestamp",
                   Variant::FromDateTime(MicroDateTime(2020, 12, 31, 23, 59, 59, 999999)),
                   Variant::FromDateTime(MicroDateTime(2020, 12, 31, 23, 59, 59, 999999))},
        TBoundCase{"DateTimeBeforeDayZero", "timestamp", Variant::FromDateTime(-1.25),
                   Variant::FromDateTime(-1.25)},
        TBoundCase{"DateTimeIntoDate", "date",
                   Variant::FromDateTime(MicroDateTime(1968, 7, 1, 13, 14, 15, 16)),
                   Variant::FromDateTime(EncodeDate(1968, 7, 1))},
        TBoundCase{"DateTimeIntoTime", "time(6)",
                   Variant::FromDateTime(MicroDateTime(2024, 5, 6, 7, 8, 9, 123456)),
                   Variant::FromDateTime(MicroDateTime(1899, 12, 30, 7, 8, 9, 123456))},
        TBoundCase{"BooleanTrue", "boolean", Variant(true), Variant(true)},
        TBoundCase{"BooleanFalse", "boolean", Variant(false), Variant(false)},
        TBoundCase{"BooleanIntoSmallintFlag", "smallint", Variant(true), Variant(int32_t{1})},
        TBoundCase{"BooleanFalseIntoIntegerFlag", "integer", Variant(false), Variant(int32_t{0})},
        TBoundCase{"NullText", "text", Variant::Null(), Variant::Null()},
        TBoundCase{"NullInteger", "integer", Variant::Null(), Variant::Null()},
        TBoundCase{"EmptyAsNull", "date", Variant(), Variant::Null()}),
    [](const testing::TestParamInfo<TBoundCase>& AInfo) { return std::string(AInfo.param.Name); });

// A statement that cannot run with the values it was given raises the back-end's error in the
// server's words (or, when the value cannot be sent at all, naming its position); nothing is
// written, and the same session takes the next statement.
struct TBoundFailureCase {
  const char* Name;
  const char* SQL;
  std::vector<Variant> Params;
  const char* SQLState;
  const char* Message;
};

// Printed by name: the values are no readable text.
void PrintTo(const TBoundFailureCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class PGBoundFailure : public PGConnectionTest,
                       public testing::WithParamInterface<TBoundFailureCase> {};

TEST_P(PGBoundFailure, RaisesTheServersErrorAndWritesNothing) {
  const TBoundFailureCase& c = GetParam();
  Exec("create table t (k int, v text)");
  const Variant pid = Value("select pg_backend_pid()");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL(c.SQL);
  q->SetParams(c.Params);
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "Open" : "Execute");
    try {
      if (open)
        q->Open();
      else
        q->Execute();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      const auto* error = dynamic_cast<const EPQError*>(&e);
      ASSERT_NE(error, nullptr) << e.what();
      EXPECT_EQ(error->SQLState(), c.SQLState);
      std::string expected = c.Message;
      if (const size_t at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, open ? "Open" : "Execute");
      EXPECT_EQ(error->Message(), expected);
    }
    EXPECT_FALSE(q->Active());
  }
  EXPECT_EQ(Value("select count(*) from t").AsInteger(), 0);
  EXPECT_FALSE(Connection->PQConnection().InTransaction());
  EXPECT_TRUE(VarSameValue(Value("select pg_backend_pid()"), pid));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PGBoundFailure,
    testing::Values(
        TBoundFailureCase{"TooFewValues",
                          "insert into t (k, v) values ($1, $2) returning k",
                          {Variant(1)},
                          "08P01",
                          "PostgreSQL %s: bind message supplies 1 parameters, but prepared "
                          "statement \"\" requires 2"},
        TBoundFailureCase{"TooManyValues",
                          "insert into t (k) values ($1) returning k",
                          {Variant(1), Variant("x")},
                          "08P01",
                          "PostgreSQL %s: bind message supplies 2 parameters, but prepared "
                          "statement \"\" requires 1"},
        TBoundFailureCase{"ValueTheColumnRefuses",
                          "insert into t (v, k) values ($1, $2) returning k",
                          {Variant("ok"), Variant("zwölf")},
                          "22P02",
                          "PostgreSQL %s: Parameter 2: invalid input syntax for type integer: "
                          "\"zwölf\""},
        TBoundFailureCase{"FractionForAnInteger",
                          "insert into t (k) values ($1) returning k",
                          {Variant(2.5)},
                          "22P02",
                          "PostgreSQL %s: Parameter 1: invalid input syntax for type integer: "
                          "\"2.5\""},
        TBoundFailureCase{"SeveralStatements",
                          "insert into t (k) values ($1); insert into t (k) values (2)",
                          {Variant(1)},
                          "42601",
                          "PostgreSQL %s: cannot insert multiple commands into a prepared "
                          "statement"},
        TBoundFailureCase{"TextWithNul",
                          "insert into t (k, v) values ($1, $2) returning k",
                          {Variant(1), Variant(std::string("ab\0cd", 5))},
                          "",
                          "Parameter 2: der Text enthält ein NUL-Zeichen; der Server würde ihn "
                          "dort abschneiden"},
        TBoundFailureCase{"DateOutsideTheYears",
                          "insert into t (v) values ($1) returning k",
                          {Variant::FromDateTime(EncodeDate(9999, 12, 31) + 1)},
                          "",
                          "Parameter 1: Das Datum 10000-01-01 liegt außerhalb des unterstützten "
                          "Bereichs 0001-01-01 bis 9999-12-31"},
        TBoundFailureCase{"Array",
                          "insert into t (k) values ($1) returning k",
                          {Variant::FromArray({Variant(1)})},
                          "",
                          "Parameter 1: ein Wert vom Typ Array Variant kann nicht gebunden "
                          "werden"}),
    [](const testing::TestParamInfo<TBoundFailureCase>& AInfo) {
      return std::string(AInfo.param.Name);
    });

class PGQuery : public PGConnectionTest {};

// Values bound to a select's markers; a new text clears them, and a text without values may
// hold several statements again.
TEST_F(PGQuery, BoundSelectStreamsAndSetSQLClearsTheValues) {
  Exec("create table t (k int primary key, v text)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into t select g, 'n' || g from generate_series(1, 5000) g where g <= $1");
  q->SetParams({Variant(4000)});
  q->Execute();
  EXPECT_EQ(q->RowsAffected(), 4000);
  q->SetSQL("select k, v from t where k > $1 and v <> $2 order by k");
  q->SetParams({Variant(int64_t{10}), Variant("n12")});
  EXPECT_EQ(q->Params().size(), 2u);
  q->Open();
  TDataSet& ds = q->DataSet();
  EXPECT_EQ(ds.FieldByName("k")->AsInteger(), 11);
  ds.Next();
  EXPECT_EQ(ds.FieldByName("v")->AsString(), "n13");
  EXPECT_TRUE(static_cast<TPQQuery&>(ds).Streaming());
  EXPECT_EQ(Value("select 42").AsInteger(), 42);
  EXPECT_EQ(q->RecordCount(), 4000 - 11);
  q->SetSQL("delete from t where k > 2; delete from t where k = 1");
  EXPECT_TRUE(q->Params().empty());
  q->Execute();
  EXPECT_EQ(Value("select count(*) from t").AsInteger(), 1);
}

// A post as the data object runs it (begin, the write with its values bound, the row read
// back by its key, commit) waits for the server four times; a script of several statements
// once.
TEST_F(PGQuery, RoundTripsOfAPost) {
  Exec("create table t (k int primary key, v text)");
  TPQConnection& pq = Connection->PQConnection();
  const unsigned long before = pq.RoundTrips();
  ASSERT_TRUE(Connection->TranStart());
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into t (k, v) values ($1, $2)");
  q->SetParams({Variant(7), Variant("sieben")});
  q->Execute();
  q->SetSQL("select v from t where k = $1");
  q->SetParams({Variant(7)});
  q->Open();
  EXPECT_EQ(q->DataSet().Fields()[0]->AsString(), "sieben");
  EXPECT_EQ(q->RecordCount(), 1);
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(pq.RoundTrips() - before, 4u);
  pq.Execute("insert into t values (1, 'a'); insert into t values (2, 'b')");
  EXPECT_EQ(pq.RoundTrips() - before, 5u);
}

TEST_F(PGQuery, MarkersCountFromOneAndAssignedScalarsAreBound) {
  EXPECT_EQ(Connection->ParamMarker(0), "$1");
  EXPECT_EQ(Connection->ParamMarker(9), "$10");
  for (const Variant& v : {Variant("t"), Variant(1), Variant(int64_t{2}), Variant(0.5),
                           Variant(Currency{1}), Variant(true), Variant::FromDateTime(1.5),
                           Variant::FromSingle(1.5f), Variant::FromInteger(3, varSmallint)})
    EXPECT_TRUE(Connection->BindsValue(v)) << Variant::TypeName(v.VarType());
  for (const Variant& v : {Variant(), Variant::Null(), Variant::FromArray({Variant(1)})})
    EXPECT_FALSE(Connection->BindsValue(v)) << Variant::TypeName(v.VarType());
}

TEST_F(PGQuery, BooleanLiteralsAreWords) {
  EXPECT_EQ(Connection->CVBoole(true), "true");
  EXPECT_EQ(Connection->CVBoole(false), "false");
  EXPECT_EQ(Connection->CVDate(EncodeDate(2014, 7, 3)), "2014-07-03");
  EXPECT_EQ(Connection->CVFloat(NAN), "'NaN'");
  EXPECT_EQ(Connection->CVFloat(INFINITY), "'Infinity'");
  EXPECT_EQ(Connection->CVFloat(-INFINITY), "'-Infinity'");
}

// Bad input that must fail with a clear error and leave nothing behind.
struct TBadInputCase {
  const char* Name;
  std::string Text;
  const char* SQLState;
};

// Printed by name: the values are no readable text.
void PrintTo(const TBadInputCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

std::string BadInputName(const testing::TestParamInfo<TBadInputCase>& AInfo) {
  return AInfo.param.Name;
}

class PGBadInput : public PGConnectionTest, public testing::WithParamInterface<TBadInputCase> {};

TEST_P(PGBadInput, RefusedAndNothingWritten) {
  const TBadInputCase& c = GetParam();
  Exec("create table t (v text)");
  try {
    Exec("insert into t (v) values ('ok'); insert into t (v) values (" +
         Connection->CVToString(Variant(c.Text)) + ")");
    FAIL() << "no error";
  } catch (const EPQError& e) {
    EXPECT_EQ(e.SQLState(), c.SQLState) << e.Message();
    EXPECT_FALSE(e.Message().empty());
  }
  EXPECT_EQ(Value("select count(*) from t").AsInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PGBadInput,
    testing::Values(TBadInputCase{"InvalidUtf8", std::string("abc\xff\xfe"), "22021"},
                    TBadInputCase{"TruncatedUtf8Sequence", std::string("Gr\xc3"), "22021"},
                    // The server would end the statement at the NUL and store "ab".
                    TBadInputCase{"NulCharacter", std::string("ab\0cd", 5), ""}),
    BadInputName);

// Values the platform's date-time cannot hold are refused, not turned into another date.
TEST_F(PGQuery, DatesWithoutAPlatformValueRaise) {
  for (const char* value : {"'infinity'::date", "'0044-03-15 BC'::date", "'-infinity'::timestamp",
                            "'0044-03-15 12:00:00 BC'::timestamp", "'10000-01-01'::date"}) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(std::string("select ") + value);
    EXPECT_THROW(q->Open(), EPQError) << value;
  }
  // A time stamp with zone reads in the session's zone; its offset is no part of the value.
  Exec("set timezone = 'UTC'");
  EXPECT_EQ(Value("select '2024-03-15 10:00:00+02'::timestamptz").AsDateTime(),
            EncodeDate(2024, 3, 15) + EncodeTime(8, 0, 0, 0));
}

// A date the server holds beyond the platform's years 0001..9999 is named as a date outside the
// supported range, in a form the user recognises, with its column.
TEST_F(PGQuery, DatesOutsideTheSupportedYearsAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"'10000-01-01'::date", "Das Datum 10000-01-01 der Spalte d liegt außerhalb"},
      {"'5874897-12-31'::date", "Das Datum 5874897-12-31 der Spalte d liegt außerhalb"},
      {"'0044-03-15 BC'::date", "Das Datum 0044-03-15 BC der Spalte d liegt außerhalb"},
      {"'infinity'::date", "Das Datum infinity der Spalte d liegt außerhalb"},
      {"'10000-01-01 12:30:00'::timestamp",
       "Das Datum 10000-01-01 12:30:00 der Spalte d liegt außerhalb"},
      {"'-infinity'::timestamp", "Das Datum -infinity der Spalte d liegt außerhalb"},
  };
  for (const auto& [value, message] : cases) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(std::string("select ") + value + " as d");
    try {
      q->Open();
      ADD_FAILURE() << value << " read as a date";
    } catch (const EPQError& e) {
      EXPECT_TRUE(e.Message().starts_with(message)) << e.Message();
      EXPECT_NE(e.Message().find("0001-01-01 bis 9999-12-31"), std::string::npos) << e.Message();
    }
  }
}

TEST_F(PGQuery, ServerErrorCarriesSQLStateAndNoStatementText) {
  Exec("create table t (id int primary key)");
  Exec("insert into t values (1)");
  try {
    Exec("insert into t values (1) -- secret-marker");
    FAIL() << "no error";
  } catch (const EPQError& e) {
    EXPECT_EQ(e.SQLState(), "23505");
    EXPECT_NE(e.Message().find("t_pkey"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find("secret-marker"), std::string::npos) << e.Message();
  }
  try {
    Exec("selec 1");
    FAIL() << "no error";
  } catch (const EPQError& e) {
    EXPECT_EQ(e.SQLState(), "42601");
  }
}

TEST_F(PGQuery, OpenOfACommandIsRefused) {
  Exec("create table t (v int)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into t values (1)");
  EXPECT_THROW(q->Open(), EPQError);
  EXPECT_FALSE(q->Active());
  // The connection is free for the next command. The insert ran in a transaction of its own
  // (it may change data), which the refusal rolled back: nothing is written.
  EXPECT_EQ(Value("select count(*) from t").AsInteger(), 0);
}

TEST_F(PGQuery, ExecuteRunsSeveralStatements) {
  Exec("create table t (v int); insert into t values (1); insert into t values (2);");
  EXPECT_EQ(Value("select sum(v) from t").AsInteger(), 3);
}

TEST_F(PGQuery, PrepareChecksWithoutRunning) {
  Exec("create table t (v int)");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into t values (1)");
  q->Prepare();
  EXPECT_EQ(Value("select count(*) from t").AsInteger(), 0);
  q->SetSQL("insert into t (nosuchcolumn) values (1)");
  EXPECT_THROW(q->Prepare(), EPQError);
}

class PGStreaming : public PGConnectionTest {
 protected:
  // An open query on the numbers 1 to 5000 as column n, 10 rows read.
  std::unique_ptr<TqelDALQuery> OpenAndRead10(
      const std::string& ASQL = "select g as n from generate_series(1, 5000) g") {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    TDataSet& ds = q->DataSet();
    for (int i = 1; i <= 10; ++i, ds.Next()) EXPECT_EQ(ds.FieldByName("n")->AsInteger(), i);
    EXPECT_TRUE(static_cast<TPQQuery&>(ds).Streaming());
    return q;
  }
};

// A streaming result stays complete when another command needs the connection meanwhile.
TEST_F(PGStreaming, ResultSurvivesOtherCommands) {
  std::unique_ptr<TqelDALQuery> q = OpenAndRead10();
  EXPECT_EQ(Value("select 42").AsInteger(), 42);
  TDataSet& ds = q->DataSet();
  int expected = 11;
  for (; !ds.Eof(); ds.Next(), ++expected) ASSERT_EQ(ds.FieldByName("n")->AsInteger(), expected);
  EXPECT_EQ(expected, 5001);
  EXPECT_EQ(q->RecordCount(), 5000);
}

// A statement run while rows are pending is committed at once, as every statement outside a
// transaction is.
TEST_F(PGStreaming, StatementsWhileReadingAreCommitted) {
  Exec("create table t (v int)");
  std::unique_ptr<TqelDALQuery> q = OpenAndRead10();
  Exec("insert into t values (1)");
  EXPECT_EQ(Value(*SecondConnection(), "select count(*) from t").AsInteger(), 1);
  EXPECT_EQ(q->RecordCount(), 5000);
}

// Closing a query early leaves no transaction and no lock behind: another session can drop
// the table it read.
TEST_F(PGStreaming, ClosingEarlyLeavesNothingOpen) {
  Exec("create table src (n int); insert into src select generate_series(1, 5000)");
  std::unique_ptr<TqelDALQuery> q = OpenAndRead10("select n from src order by n");
  q->Close();
  EXPECT_FALSE(Connection->PQConnection().InTransaction());
  auto other = SecondConnection();
  Exec(*other, "set lock_timeout = '5s'");
  EXPECT_NO_THROW(Exec(*other, "drop table src"));
  EXPECT_EQ(Value("select 7").AsInteger(), 7);
  // Opened again, the query starts from the first row.
  q->SetSQL("select g as n from generate_series(1, 3) g");
  q->Open();
  EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), 1);
}

// Inside a transaction of the connection a rollback undoes what ran beside the reading.
TEST_F(PGStreaming, ReadingInsideATransactionKeepsIt) {
  Exec("create table t (v int)");
  Connection->TranStart();
  Exec("insert into t values (1)");
  std::unique_ptr<TqelDALQuery> q = OpenAndRead10();
  EXPECT_EQ(q->RecordCount(), 5000);
  q->Close();
  EXPECT_TRUE(Connection->PQConnection().InTransaction());
  Connection->TranRollback(nullptr);
  EXPECT_EQ(Value("select count(*) from t").AsInteger(), 0);
}

TEST_F(PGQuery, RecordCountReadsTheRestAndKeepsTheRow) {
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select g from generate_series(1, 300) g");
  q->Open();
  q->DataSet().Next();
  q->DataSet().Next();
  EXPECT_EQ(q->RecordCount(), 300);
  EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), 3);
  q->DataSet().Next();
  EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), 4);
}

TEST_F(PGQuery, ErrorWhileStreamingIsRaisedAndFreesTheConnection) {
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  // The division fails only at the row with g = 3000, after rows were delivered.
  q->SetSQL("select 10 / (g - 3000) from generate_series(1, 5000) g");
  q->Open();
  TDataSet& ds = q->DataSet();
  try {
    while (!ds.Eof()) ds.Next();
    FAIL() << "no error";
  } catch (const EPQError& e) {
    EXPECT_EQ(e.SQLState(), "22012");
  }
  EXPECT_EQ(Value("select 8").AsInteger(), 8);
}

// Every read of a query whose fetch failed raises the failure again, with its message.
void ExpectReadsRaise(TqelDALQuery& AQuery, const std::string& AMessage) {
  TDataSet& ds = AQuery.DataSet();
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"RecordCount", [&] { AQuery.RecordCount(); }},
      {"First", [&] { ds.First(); }},
      {"Next", [&] { ds.Next(); }},
      {"Last", [&] { ds.Last(); }},
      {"field value", [&] { ds.Fields()[0]->AsVariant(); }},
      {"rows moved",
       [&] {
         TClientDataSet table;
         table.FieldDefs().Add("v", TFieldType::ftFloat);
         table.CreateDataSet();
         table.TakeRows(ds, {0});
       }},
  };
  for (const auto& [name, read] : reads) {
    try {
      read();
      ADD_FAILURE() << name << ": no failure";
    } catch (const EPQError& e) {
      EXPECT_EQ(e.Message(), AMessage) << name;
    }
  }
  EXPECT_TRUE(AQuery.Active());
}

// A failure in the middle of the rows (a division by zero at row 4000) is no end of the rows:
// however it is met, the query stays failed, every read raises it, and the connection takes
// other commands. Opened again, the query reads anew.
TEST_F(PGQuery, FailedFetchStaysFailedAndLeavesTheConnectionFree) {
  const std::function<void(TqelDALQuery&)> meet[] = {
      [](TqelDALQuery& Q) { Q.RecordCount(); },
      [](TqelDALQuery& Q) {
        TClientDataSet table;
        table.FieldDefs().Add("v", TFieldType::ftFloat);
        table.CreateDataSet();
        table.TakeRows(Q.DataSet(), {0});
      },
  };
  for (const auto& run : meet) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL("select 1.0 / (4000 - i) as v from generate_series(1, 5000) i");
    q->Open();
    std::string original;
    try {
      run(*q);
      ADD_FAILURE() << "no failure";
    } catch (const EPQError& e) {
      EXPECT_EQ(e.SQLState(), "22012");
      original = e.Message();
    }
    ExpectReadsRaise(*q, original);
    EXPECT_EQ(Value("select 8").AsInteger(), 8);
    q->Close();
    q->Open();
    EXPECT_DOUBLE_EQ(q->DataSet().Fields()[0]->AsFloat(), 1.0 / 3999);
  }
}

// A command that needs the connection while a result streams has the result read to its end;
// a failure there is the result's failure, not the command's.
TEST_F(PGStreaming, FailureOfTheRowsReadForAnotherCommandStaysWithTheQuery) {
  std::unique_ptr<TqelDALQuery> q =
      OpenAndRead10("select i as n, 1 / (4000 - i) from generate_series(1, 5000) i");
  EXPECT_EQ(Value("select 42").AsInteger(), 42);
  try {
    q->RecordCount();
    FAIL() << "no failure";
  } catch (const EPQError& e) {
    EXPECT_EQ(e.SQLState(), "22012");
    ExpectReadsRaise(*q, e.Message());
  }
}

// A session ended by the server while rows stream: every read of the query raises the lost
// session, and the connection opens a new session for the next command.
TEST_F(PGStreaming, QueryOfATerminatedSessionStaysFailed) {
  const int pid = Value("select pg_backend_pid()").AsInteger();
  // More rows than the connection's buffers hold: the server is still sending when it ends.
  std::unique_ptr<TqelDALQuery> q = OpenAndRead10("select generate_series(1, 5000000) as n");
  Value(*SecondConnection(), "select pg_terminate_backend(" + std::to_string(pid) + ")");
  std::string original;
  try {
    q->RecordCount();
    FAIL() << "no failure";
  } catch (const EPQError& e) {
    original = e.Message();
  }
  EXPECT_FALSE(original.empty());
  ExpectReadsRaise(*q, original);
  q->Close();
  Connection->Open();
  EXPECT_EQ(Value("select 9").AsInteger(), 9);
}

// Selects as callers write them: comments before, a final ";" or a line comment after.
TEST_F(PGQuery, SelectWithCommentsAndTerminatorOpens) {
  EXPECT_EQ(Value("-- leading\n/* block */ select 1 as v;\n").AsInteger(), 1);
  EXPECT_EQ(Value("select 2 as v -- trailing note; with a semicolon").AsInteger(), 2);
  EXPECT_EQ(Value("values (3)").AsInteger(), 3);
  EXPECT_EQ(Value("select ';' as v").AsString(), ";");
}

TEST_F(PGQuery, EqualColumnNamesStayApart) {
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select 1 as id, 2 as id");
  q->Open();
  EXPECT_EQ(q->DataSet().FieldByName("id")->AsInteger(), 1);
  EXPECT_EQ(q->DataSet().FieldByName("id_1")->AsInteger(), 2);
}

}  // namespace
