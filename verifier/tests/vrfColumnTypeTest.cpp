/*
 * Pins down how a column type read from the database catalogue is spelled as SQL and which
 * definition data types it may store. One parameterized suite feeds single types to
 * ColumnTypeText. The other runs each data type against the shared list AllTypes, checking
 * ColumnCanHold for acceptance and refusal alike and ColumnTypesFor for the matching description.
 * The second suite recognises types by their ColumnTypeText spelling, so it relies on what the
 * first one checks. No database is needed, as the types are built from constants.
 */
#include "verifier/vrfColumnType.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Column types as the catalogue describes them.
const TvrfColumnType cSmallint{fbtSmallint};
const TvrfColumnType cInteger{fbtInteger};
const TvrfColumnType cBigint{fbtBigint};
// After the base type come subtype, scale, length and precision. The scale is negative: -2 with
// precision 5 reads NUMERIC(5,2). Subtype 1 is spelled NUMERIC, subtype 2 DECIMAL.
const TvrfColumnType cNumeric52{fbtInteger, 1, -2, 0, 5};
const TvrfColumnType cDecimal184{fbtBigint, 2, -4, 0, 18};
const TvrfColumnType cNumeric180{fbtBigint, 1, 0, 0, 18};
const TvrfColumnType cFloat{fbtFloat};
const TvrfColumnType cDouble{fbtDouble};
const TvrfColumnType cDate{fbtDate};
const TvrfColumnType cTime{fbtTime};
const TvrfColumnType cTimestamp{fbtTimestamp};
const TvrfColumnType cBoolean{fbtBoolean};
// For character types the fourth value, the length, gives the number in parentheses.
const TvrfColumnType cChar3{fbtChar, 0, 0, 3};
const TvrfColumnType cVarchar10{fbtVarchar, 0, 0, 10};
// For a blob the second value is the subtype: 1 is spelled TEXT, 0 BINARY, and others keep their
// number.
const TvrfColumnType cTextBlob{fbtBlob, 1};
const TvrfColumnType cBinaryBlob{fbtBlob, 0};

struct TTextCase {
  const char* Name;
  TvrfColumnType Type;
  const char* Text;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TTextCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const TTextCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class vrfColumnTypeText : public testing::TestWithParam<TTextCase> {};

TEST_P(vrfColumnTypeText, SpellsTheTypeAsSQLDoes) {
  EXPECT_EQ(ColumnTypeText(GetParam().Type), GetParam().Text);
}

// Besides the shared constants, this covers fallbacks: a SMALLINT numeric without a precision is
// given 4 digits, so scale -1 yields NUMERIC(4,1); a DOUBLE with a numeric subtype still reads as
// NUMERIC; an unknown type code such as 45 is shown as a number. Case names become part of the
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, vrfColumnTypeText,
    testing::Values(
        TTextCase{"Smallint", cSmallint, "SMALLINT"}, TTextCase{"Integer", cInteger, "INTEGER"},
        TTextCase{"Bigint", cBigint, "BIGINT"}, TTextCase{"Numeric", cNumeric52, "NUMERIC(5,2)"},
        TTextCase{"Decimal", cDecimal184, "DECIMAL(18,4)"},
        TTextCase{"NumericWithoutDecimals", cNumeric180, "NUMERIC(18,0)"},
        TTextCase{"NumericWithoutPrecision", {fbtSmallint, 1, -1}, "NUMERIC(4,1)"},
        TTextCase{"DialectOneNumeric", {fbtDouble, 1, -2, 0, 15}, "NUMERIC(15,2)"},
        TTextCase{"Float", cFloat, "FLOAT"}, TTextCase{"Double", cDouble, "DOUBLE PRECISION"},
        TTextCase{"Date", cDate, "DATE"}, TTextCase{"Time", cTime, "TIME"},
        TTextCase{"Timestamp", cTimestamp, "TIMESTAMP"}, TTextCase{"Boolean", cBoolean, "BOOLEAN"},
        TTextCase{"Char", cChar3, "CHAR(3)"}, TTextCase{"Varchar", cVarchar10, "VARCHAR(10)"},
        TTextCase{"TextBlob", cTextBlob, "BLOB SUB_TYPE TEXT"},
        TTextCase{"BinaryBlob", cBinaryBlob, "BLOB SUB_TYPE BINARY"},
        TTextCase{"OtherBlob", {fbtBlob, 6}, "BLOB SUB_TYPE 6"},
        TTextCase{"Unknown", {45}, "Typ 45"}),
    [](const testing::TestParamInfo<TTextCase>& AInfo) { return std::string(AInfo.param.Name); });

// For each data type the column types that hold it; every other type of AllTypes must not.
struct THoldCase {
  const char* Name;
  TqelDODefDataType DataType;
  // The order is free, but each entry must also be in AllTypes: the test loops over that list
  // only, so a type missing there would go unchecked.
  std::vector<TvrfColumnType> Holding;
  // Compared literally, so here the order of the types counts.
  const char* Expected;  // ColumnTypesFor
};

// Spellings must differ from one another, because the test tells the types apart by their text. A
// type added here is expected to be refused by every data type whose case doesn't list it in
// Holding.
const std::vector<TvrfColumnType> AllTypes = {
    cSmallint, cInteger, cBigint,    cNumeric52, cDecimal184, cNumeric180, cFloat,    cDouble,
    cDate,     cTime,    cTimestamp, cBoolean,   cChar3,      cVarchar10,  cTextBlob, cBinaryBlob};

void PrintTo(const THoldCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class vrfColumnCanHold : public testing::TestWithParam<THoldCase> {};

TEST_P(vrfColumnCanHold, AcceptsExactlyTheColumnsThatHoldTheValues) {
  const THoldCase& c = GetParam();
  std::set<std::string> holding;
  for (const TvrfColumnType& type : c.Holding) holding.insert(ColumnTypeText(type));
  for (const TvrfColumnType& type : AllTypes) {
    const std::string text = ColumnTypeText(type);
    // Checks both directions: a listed type must be accepted, an unlisted one refused.
    EXPECT_EQ(ColumnCanHold(type, c.DataType), holding.count(text) == 1) << text;
  }
  EXPECT_EQ(ColumnTypesFor(c.DataType), c.Expected);
}

// NUMERIC(18,0) sides with the integers and is refused for Float and Money, which need decimals or
// a floating type. DateTime accepts TIMESTAMP alone, since DATE and TIME each hold just half of
// the value, while a Date or a Time also fits into a TIMESTAMP.
INSTANTIATE_TEST_SUITE_P(
    Cases, vrfColumnCanHold,
    testing::Values(
        THoldCase{"String",
                  dodtString,
                  {cChar3, cVarchar10, cTextBlob},
                  "CHAR, VARCHAR, BLOB SUB_TYPE TEXT"},
        // NUMERIC(18,0) is stored as a BIGINT without decimals.
        THoldCase{"Integer",
                  dodtInteger,
                  {cSmallint, cInteger, cBigint, cNumeric180},
                  "SMALLINT, INTEGER, BIGINT"},
        THoldCase{"IntDate", dodtIntDate, {cInteger, cBigint, cNumeric180}, "INTEGER, BIGINT"},
        THoldCase{"LargeInt", dodtLargeInt, {cBigint, cNumeric180}, "BIGINT"},
        THoldCase{"Date", dodtDate, {cDate, cTimestamp}, "DATE, TIMESTAMP"},
        THoldCase{"Time", dodtTime, {cTime, cTimestamp}, "TIME, TIMESTAMP"},
        THoldCase{"DateTime", dodtDateTime, {cTimestamp}, "TIMESTAMP"},
        THoldCase{"Boolean",
                  dodtBoolean,
                  {cBoolean, cSmallint, cInteger, cBigint, cNumeric180},
                  "SMALLINT, INTEGER, BIGINT, BOOLEAN"},
        THoldCase{"Float",
                  dodFloat,
                  {cNumeric52, cDecimal184, cFloat, cDouble},
                  "NUMERIC/DECIMAL mit Nachkommastellen, FLOAT, DOUBLE PRECISION"},
        THoldCase{"Money",
                  dodtMoney,
                  {cNumeric52, cDecimal184, cFloat, cDouble},
                  "NUMERIC/DECIMAL mit Nachkommastellen, FLOAT, DOUBLE PRECISION"}),
    [](const testing::TestParamInfo<THoldCase>& AInfo) { return std::string(AInfo.param.Name); });

// The number of names serves as a value past the last index of the name table. Both functions must
// answer it quietly, with false and an empty text, instead of throwing.
TEST(vrfColumnType, DataTypeOutsideTheEnumerationFitsNothing) {
  const auto outside = static_cast<TqelDODefDataType>(DODefDataTypeNames.size());
  for (const TvrfColumnType& type : AllTypes) EXPECT_FALSE(ColumnCanHold(type, outside));
  EXPECT_EQ(ColumnTypesFor(outside), "");
}

}  // namespace
