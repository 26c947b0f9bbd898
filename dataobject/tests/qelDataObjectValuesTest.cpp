// Values that must reach the database exactly: each case is posted through a data object into
// its own row, then read back through a plain query and through the data object, on every
// back-end: embedded Firebird, the private PostgreSQL server and SQLite over ODBC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/tests/qelDOBackEndTest.h"
#include "platform/rtl/DateTime.h"

using namespace qel_do_test;

namespace {

class TtstDOValues : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  using TqelDataObject::TqelDataObject;
};
QEL_DEFINE_CLASS(TtstDOValues, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TtstDOValues>)

// One column per kind of value; "ClockStamp" is a date-time field on a TIME column and "Flag"
// a Boolean field on an integer flag column. The "Fine" columns keep what the back-end's
// date-time and time types keep at most (microseconds on PostgreSQL, tenths of a millisecond on
// Firebird); "Real" is a single-precision float column; "Memo" a text column of any length.
const char* const kDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="v" MainTablePKName="Val_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="VAL_ROW" Alias="v" FieldPrefix="Val"/>
  </Tables>
  <Fields>
    <Field TblAlias="v" Name="ID" DataType="Int" Caption="ID"/>
    <Field TblAlias="v" Name="DblVal" DataType="Float" Caption="Float"/>
    <Field TblAlias="v" Name="MoneyVal" DataType="Money" Caption="Money"/>
    <Field TblAlias="v" Name="StampVal" DataType="DateTime" Caption="DateTime"/>
    <Field TblAlias="v" Name="ClockVal" DataType="Time" Caption="Time"/>
    <Field TblAlias="v" Name="ClockStampVal" DataType="DateTime" Caption="DateTime as time"/>
    <Field TblAlias="v" Name="BoolVal" DataType="Boolean" Caption="Boolean"/>
    <Field TblAlias="v" Name="FlagVal" DataType="Boolean" Caption="Flag"/>
    <Field TblAlias="v" Name="FineStampVal" DataType="DateTime" Caption="DateTime, fine"/>
    <Field TblAlias="v" Name="FineClockVal" DataType="Time" Caption="Time, fine"/>
    <Field TblAlias="v" Name="RealVal" DataType="Float" Caption="Single"/>
    <Field TblAlias="v" Name="MemoVal" DataType="String" Caption="Memo"/>
  </Fields>
  <Views>
    <View Name="Main" Description="Values">
      <Fields>
        <Field TblFieldAlias="Val_ID"/>
        <Field TblFieldAlias="Val_DblVal"/>
        <Field TblFieldAlias="Val_MoneyVal"/>
        <Field TblFieldAlias="Val_StampVal"/>
        <Field TblFieldAlias="Val_ClockVal"/>
        <Field TblFieldAlias="Val_ClockStampVal"/>
        <Field TblFieldAlias="Val_BoolVal"/>
        <Field TblFieldAlias="Val_FlagVal"/>
        <Field TblFieldAlias="Val_FineStampVal"/>
        <Field TblFieldAlias="Val_FineClockVal"/>
        <Field TblFieldAlias="Val_RealVal"/>
        <Field TblFieldAlias="Val_MemoVal"/>
      </Fields>
    </View>
  </Views>
</DataObject>
)";

enum class TKind { Float, Money, Stamp, Clock, Boolean, Text };

constexpr unsigned kFirebird = 1, kPostgreSQL = 2, kSQLite = 4, kEvery = 7;

unsigned BackEndBit(TBackEnd ABackEnd) {
  switch (ABackEnd) {
    case TBackEnd::Firebird:
      return kFirebird;
    case TBackEnd::PostgreSQL:
      return kPostgreSQL;
    case TBackEnd::SQLiteODBC:
      break;
  }
  return kSQLite;
}

struct TValueCase {
  const char* Name;
  const char* Column;  // the field is "Val_" followed by the column's name
  TKind Kind;
  Variant Value;
  // The SQLite ODBC driver stands in for SQL Server; it hands out REAL values through SQLite's
  // 15-digit text and does not read SQL Server's date-time literal 'yyyymmdd hh:nn:ss' as a
  // date. SQLite itself stores such values exactly; only reading them back fails.
  bool SQLiteReadsBack = true;
  // The back-ends whose columns hold the value: kEvery, or fewer for what only their types keep
  // (microseconds, NaN and the infinities, a single-precision 0.1 read back as 0.1).
  unsigned BackEnds = kEvery;
};

double Bits(uint64_t ABits) {
  double value;
  std::memcpy(&value, &ABits, sizeof value);
  return value;
}

Variant Stamp(int AYear, int AMonth, int ADay, int AHour, int AMin, int ASec, int AMSec) {
  return Variant::FromDateTime(EncodeDate(AYear, AMonth, ADay) +
                               EncodeTime(AHour, AMin, ASec, AMSec));
}

Variant Clock(int AHour, int AMin, int ASec, int AMSec) {
  return Variant::FromDateTime(EncodeTime(AHour, AMin, ASec, AMSec));
}

// ACount characters, cycling through letters, umlauts, a line break, a quote and an emoji, so
// that the text is longer in bytes than in characters.
std::string LongText(size_t ACount) {
  static const char* const kPieces[] = {"a", "ä", "\r\n", "'", "😀", "Z", "ß", " "};
  std::string text;
  for (size_t i = 0; i < ACount; ++i) text += kPieces[i % 8];
  return text;
}

// A time of day to the microsecond.
double MicroTime(int AHour, int AMin, int ASec, int AMicro) {
  return ((AHour * 3600.0 + AMin * 60.0 + ASec) * 1e6 + AMicro) / 86400e6;
}

const std::vector<TValueCase>& Cases() {
  static const std::vector<TValueCase> cases{
      {"MoneyBeyondFifteenDigits", "MoneyVal", TKind::Money, Variant(Currency{1234567890123456}),
       false},
      {"MoneyNegativeCents", "MoneyVal", TKind::Money, Variant(Currency{-1950})},
      {"DoubleJustAboveOne", "DblVal", TKind::Float, Variant(1.0000000000000002), false},
      {"DoubleLargest", "DblVal", TKind::Float, Variant(std::numeric_limits<double>::max()), false},
      {"DoubleSmallestDenormal", "DblVal", TKind::Float,
       Variant(std::numeric_limits<double>::denorm_min())},
      {"DoubleSmallestNormal", "DblVal", TKind::Float, Variant(std::numeric_limits<double>::min()),
       false},
      {"DoubleSeventeenDigits", "DblVal", TKind::Float, Variant(-102167.84850444621), false},
      {"DoubleNearestPointOne", "DblVal", TKind::Float, Variant(0.1)},
      {"DoubleAllMantissaBits", "DblVal", TKind::Float, Variant(Bits(0x7fefffffffffffffULL - 1)),
       false},
      {"DateTimeWithMilliseconds", "StampVal", TKind::Stamp, Stamp(2024, 5, 6, 12, 34, 56, 789),
       false},
      {"DateTimeWholeSeconds", "StampVal", TKind::Stamp, Stamp(2024, 5, 6, 12, 34, 56, 0), false},
      {"DateTimeMidnight", "StampVal", TKind::Stamp, Stamp(2024, 5, 6, 0, 0, 0, 0), false},
      {"TimeField", "ClockVal", TKind::Clock, Clock(12, 34, 56, 0)},
      {"TimeFieldWithMilliseconds", "ClockVal", TKind::Clock, Clock(23, 59, 59, 1)},
      {"DateTimeFieldOnTimeColumn", "ClockStampVal", TKind::Clock, Clock(8, 5, 9, 0)},
      {"TrueIntoBooleanColumn", "BoolVal", TKind::Boolean, Variant(true)},
      {"FalseIntoBooleanColumn", "BoolVal", TKind::Boolean, Variant(false)},
      {"TrueIntoFlagColumn", "FlagVal", TKind::Boolean, Variant(true)},
      {"FalseIntoFlagColumn", "FlagVal", TKind::Boolean, Variant(false)},
      {"DateTimeTenthMilliseconds", "FineStampVal", TKind::Stamp,
       Variant::FromDateTime(EncodeDate(2024, 5, 6) + MicroTime(12, 34, 56, 123400)), false,
       kFirebird | kPostgreSQL},
      {"DateTimeMicroseconds", "FineStampVal", TKind::Stamp,
       Variant::FromDateTime(EncodeDate(2027, 1, 2) + MicroTime(23, 59, 59, 999999)), false,
       kPostgreSQL},
      {"TimeTenthMilliseconds", "FineClockVal", TKind::Clock,
       Variant::FromDateTime(MicroTime(12, 0, 0, 123400)), false, kFirebird | kPostgreSQL},
      {"TimeMicroseconds", "FineClockVal", TKind::Clock,
       Variant::FromDateTime(MicroTime(0, 0, 0, 1)), false, kPostgreSQL},
      {"SinglePointOne", "RealVal", TKind::Float, Variant(0.1), true, kPostgreSQL},
      {"DoubleNaN", "DblVal", TKind::Float, Variant(std::numeric_limits<double>::quiet_NaN()), true,
       kPostgreSQL},
      {"DoubleInfinity", "DblVal", TKind::Float, Variant(std::numeric_limits<double>::infinity()),
       true, kPostgreSQL},
      {"DoubleMinusInfinity", "DblVal", TKind::Float,
       Variant(-std::numeric_limits<double>::infinity()), true, kPostgreSQL},
      {"TextLongerThanAnyLiteral", "MemoVal", TKind::Text, Variant(LongText(20000))},
      {"TextOfMegabytes", "MemoVal", TKind::Text, Variant(LongText(300000))},
  };
  return cases;
}

int64_t Microseconds(double ADateTime) {
  return std::llround(ADateTime * 86400e6);
}

int64_t MicrosecondsOfDay(double ADateTime) {
  return std::llround(std::fabs(ADateTime - std::trunc(ADateTime)) * 86400e6);
}

// Whether AActual is exactly the value of ACase; AWhat names the reading in the failure.
void ExpectSame(const TValueCase& ACase, const Variant& AActual, const std::string& AWhat) {
  SCOPED_TRACE(AWhat);
  ASSERT_FALSE(AActual.IsNull());
  switch (ACase.Kind) {
    case TKind::Float: {
      const double expected = ACase.Value.AsFloat();
      const double actual = AActual.AsFloat();
      EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
          << "read " << FloatToStr(actual, '.') << ", written " << FloatToStr(expected, '.');
      break;
    }
    case TKind::Money:
      EXPECT_EQ(AActual.AsCurrency().Scaled, ACase.Value.AsCurrency().Scaled);
      break;
    case TKind::Stamp:
      EXPECT_EQ(Microseconds(AActual.AsDateTime()), Microseconds(ACase.Value.AsDateTime()));
      break;
    case TKind::Clock:
      EXPECT_EQ(MicrosecondsOfDay(AActual.AsDateTime()),
                MicrosecondsOfDay(ACase.Value.AsDateTime()));
      break;
    case TKind::Boolean:
      EXPECT_EQ(AActual.AsBoolean(), ACase.Value.AsBoolean());
      break;
    case TKind::Text: {
      const std::string expected = ACase.Value.AsString(), actual = AActual.AsString();
      EXPECT_TRUE(actual == expected)
          << "read " << actual.size() << " bytes, written " << expected.size();
      break;
    }
  }
}

// The table of the definition on a fresh database of one back-end, in the column types that
// hold each value whole there.
class qelDataObjectValuesTest : public TqelDOBackEndTest {
 protected:
  bool Applies(const TValueCase& ACase) const {
    return (ACase.BackEnds & BackEndBit(GetParam())) != 0 &&
           (GetParam() != TBackEnd::SQLiteODBC || ACase.SQLiteReadsBack);
  }

  void SetUp() override {
    OpenDatabase("values", {{"tstDOValues.dod", kDefinition}});
    if (IsSkipped()) return;
    switch (GetParam()) {
      case TBackEnd::Firebird:
        Exec(
            "create table VAL_ROW (ID integer not null primary key, DBLVAL double precision, "
            "MONEYVAL numeric(18, 4), STAMPVAL timestamp, CLOCKVAL time, CLOCKSTAMPVAL time, "
            "BOOLVAL boolean, FLAGVAL smallint, FINESTAMPVAL timestamp, FINECLOCKVAL time, "
            "REALVAL float, MEMOVAL blob sub_type text)");
        break;
      case TBackEnd::PostgreSQL:
        Exec(
            "create table VAL_ROW (ID integer not null primary key, DBLVAL double precision, "
            "MONEYVAL numeric(18, 4), STAMPVAL timestamp(3), CLOCKVAL time(3), "
            "CLOCKSTAMPVAL time(3), BOOLVAL boolean, FLAGVAL smallint, FINESTAMPVAL timestamp, "
            "FINECLOCKVAL time, REALVAL real, MEMOVAL text)");
        break;
      case TBackEnd::SQLiteODBC:
        Exec(
            "create table VAL_ROW (ID integer not null primary key, DBLVAL double, "
            "MONEYVAL numeric(18, 4), STAMPVAL timestamp, CLOCKVAL time, CLOCKSTAMPVAL time, "
            "BOOLVAL bit, FLAGVAL smallint, FINESTAMPVAL timestamp, FINECLOCKVAL time, "
            "REALVAL real, MEMOVAL text)");
        break;
    }
  }
};

TEST_P(qelDataObjectValuesTest, EveryValueComesBackExactly) {
  auto object = TqelDataObject::Create<TtstDOValues>(*Connection);
  int id = 0;
  for (const TValueCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    if (!Applies(c)) continue;
    const std::string field = std::string("Val_") + c.Column;
    ++id;
    try {
      object->Insert();
      object->FieldByName("Val_ID").SetValue(Variant(id));
      object->FieldByName(field).SetValue(c.Value);
      ASSERT_TRUE(object->Post());
    } catch (const std::exception& e) {
      ADD_FAILURE() << "post refused: " << e.what();
      continue;
    }
    ExpectSame(
        c,
        Value(std::string("select ") + c.Column + " from VAL_ROW where ID = " + std::to_string(id)),
        "plain query");
    ASSERT_TRUE(object->Fetch(Variant(id), false));
    ExpectSame(c, object->FieldByName(field).Value(), "data object");
  }
}

// With the update check, an update or delete compares the columns with their loaded values:
// each value must be found unchanged, or the row would count as changed by another user and
// could never be written.
TEST_P(qelDataObjectValuesTest, LoadedValuesPassTheUpdateCheck) {
  auto object = TqelDataObject::Create<TtstDOValues>(*Connection);
  object->SetUpdateCheck(true);
  int id = 0;
  for (const TValueCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    if (!Applies(c)) continue;
    const std::string field = std::string("Val_") + c.Column;
    for (bool deleting : {false, true}) {
      ++id;
      object->Insert();
      object->FieldByName("Val_ID").SetValue(Variant(id));
      object->FieldByName(field).SetValue(c.Value);
      ASSERT_TRUE(object->Post());
      ASSERT_TRUE(object->Fetch(Variant(id), false));
      const std::string where = " from VAL_ROW where ID = " + std::to_string(id);
      try {
        if (deleting) {
          object->Delete(Variant(id));
          EXPECT_EQ(Value("select count(*)" + where).AsInteger(), 0);
        } else {
          object->Edit();
          object->FieldByName(field).SetValue(Variant::Null());
          EXPECT_TRUE(object->Post());
          EXPECT_TRUE(Value(std::string("select ") + c.Column + where).IsNull());
        }
      } catch (const EqelDOUpdateConflict& e) {
        ADD_FAILURE() << (deleting ? "delete: " : "update: ") << e.what();
      }
    }
  }
}

// A new row of a data object that has never selected: the Boolean's column type comes from the
// database, not from a fetched result.
TEST_P(qelDataObjectValuesTest, BooleansOfANewObjectFitTheirColumns) {
  auto object = TqelDataObject::Create<TtstDOValues>(*Connection);
  object->Insert();
  object->FieldByName("Val_ID").SetValue(Variant(1));
  object->FieldByName("Val_BoolVal").SetValue(Variant(true));
  object->FieldByName("Val_FlagVal").SetValue(Variant(true));
  ASSERT_NO_THROW(ASSERT_TRUE(object->Post()));
  EXPECT_TRUE(Value("select BOOLVAL from VAL_ROW where ID = 1").AsBoolean());
  EXPECT_TRUE(Value("select FLAGVAL from VAL_ROW where ID = 1").AsBoolean());
}

// A filter on a Boolean field fits its column on the first load of a data object too, before
// any result tells the column's type: a BOOLEAN column, an integer flag column.
TEST_P(qelDataObjectValuesTest, BooleanFiltersFitTheirColumnsOnTheFirstLoad) {
  Exec("insert into VAL_ROW (ID, BOOLVAL, FLAGVAL) values (1, " +
       Connection->CVToStringForColumn(Variant(true), TFieldType::ftBoolean) + ", 1)");
  Exec("insert into VAL_ROW (ID, BOOLVAL, FLAGVAL) values (2, " +
       Connection->CVToStringForColumn(Variant(false), TFieldType::ftBoolean) + ", 0)");
  for (const char* field : {"Val_BoolVal", "Val_FlagVal"})
    for (bool value : {true, false}) {
      SCOPED_TRACE(std::string(field) + (value ? " true" : " false"));
      auto object = TqelDataObject::Create<TtstDOValues>(*Connection);
      object->FilterAdd(field, Variant(value));
      ASSERT_NO_THROW(object->Refresh());
      ASSERT_EQ(object->RecordCount(), 1);
      EXPECT_EQ(object->FieldByName("Val_ID").Value().AsInteger(), value ? 1 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, qelDataObjectValuesTest,
                         testing::Values(TBackEnd::Firebird, TBackEnd::PostgreSQL,
                                         TBackEnd::SQLiteODBC),
                         BackEndTestName);

}  // namespace
