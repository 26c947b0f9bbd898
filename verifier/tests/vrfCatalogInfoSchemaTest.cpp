// The mapping of information_schema.columns rows of PostgreSQL and SQL Server onto the column
// types the definition check judges, and how each back-end folds and compares names. (The
// statements themselves run in vrfPostgreSQLTest on the private server and in
// vrfMSSQLServerTest where an SQL Server is named.)
#include "verifier/vrfCatalogInfoSchema.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dal/qelDALConnectionPG.h"
#include "verifier/vrfCatalog.h"

namespace {

// Checks how catalogue rows of PostgreSQL and SQL Server become column types, without running a
// statement itself. A table of cases drives one parameterised test: the dialect picks PGColumnType
// or MSSQLColumnType, ColumnTypeText renders the result, and ColumnCanHold is asked about each
// entry of DODefDataTypeNames to build the list compared with Holds. The remaining tests feed
// names to the two folding functions and to the catalogues' Key, and compare the type lists used
// in messages.
struct TRowCase {
  const char* Name;
  TvrfDialect Dialect;
  TvrfInfoSchemaColumn Row;
  const char* Text;   // ColumnTypeText
  const char* Holds;  // the data types the column can hold, in the enumeration's order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TRowCase; without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const TRowCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class vrfInfoSchemaColumnType : public testing::TestWithParam<TRowCase> {};

TEST_P(vrfInfoSchemaColumnType, MapsTheRowOntoTheSharedTypeTable) {
  const TRowCase& c = GetParam();
  // Whatever is not PostgreSQL goes to the SQL Server mapping, so a row of a third dialect would
  // need a branch of its own here.
  const TvrfColumnType type =
      c.Dialect == TvrfDialect::PostgreSQL ? PGColumnType(c.Row) : MSSQLColumnType(c.Row);
  EXPECT_EQ(ColumnTypeText(type), c.Text);
  std::string holds;
  // The index is cast to the enumeration, so the names must stand in its order. For PostgreSQL's
  // integer the string grows from "Int" to "Int, IntDate" to "Int, IntDate, Boolean"; a column
  // that holds nothing leaves it empty.
  for (std::size_t i = 0; i < DODefDataTypeNames.size(); ++i)
    if (ColumnCanHold(type, static_cast<TqelDODefDataType>(i)))
      holds += std::string(holds.empty() ? "" : ", ") + DODefDataTypeNames[i];
  EXPECT_EQ(holds, c.Holds);
}

constexpr TvrfDialect PG = TvrfDialect::PostgreSQL;
constexpr TvrfDialect MS = TvrfDialect::MSSQL;
const char* const kText = "String";
// The integer lists grow with the range: numeric(4,0) gets this one, numeric(9,0) adds IntDate,
// and numeric(18,0) adds LargeInt as well, since nine digits fit 32 bits and eighteen fit 64.
const char* const kSmall = "Int, Boolean";
const char* const kInt = "Int, IntDate, Boolean";
const char* const kBig = "Int, IntDate, Boolean, LargeInt";
const char* const kDecimals = "Float, Money";
const char* const kNothing = "";

// The inner braces give type name, length, precision and scale in that order, so {"numeric", 0, 5,
// 2} is numeric(5,2) with no length. The first string ends up in the test's name and must
// therefore be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, vrfInfoSchemaColumnType,
    testing::Values(
        // PostgreSQL spells its types in words; integers report a binary precision, ignored.
        TRowCase{"PGVarchar", PG, {"character varying", 10}, "character varying(10)", kText},
        TRowCase{"PGVarcharUnlimited", PG, {"character varying"}, "character varying", kText},
        TRowCase{"PGChar", PG, {"character", 3}, "character(3)", kText},
        TRowCase{"PGText", PG, {"text"}, "text", kText},
        TRowCase{"PGSmallint", PG, {"smallint", 0, 16}, "smallint", kSmall},
        TRowCase{"PGInteger", PG, {"integer", 0, 32}, "integer", kInt},
        TRowCase{"PGBigint", PG, {"bigint", 0, 64}, "bigint", kBig},
        TRowCase{"PGNumericScaled", PG, {"numeric", 0, 5, 2}, "numeric(5,2)", kDecimals},
        TRowCase{"PGNumericWhole9", PG, {"numeric", 0, 9, 0}, "numeric(9,0)", kInt},
        TRowCase{"PGNumericWhole18", PG, {"numeric", 0, 18, 0}, "numeric(18,0)", kBig},
        TRowCase{"PGNumericWhole4", PG, {"numeric", 0, 4, 0}, "numeric(4,0)", kSmall},
        TRowCase{"PGNumericUnconstrained", PG, {"numeric"}, "numeric", kDecimals},
        TRowCase{"PGMoney", PG, {"money"}, "money", kDecimals},
        TRowCase{"PGReal", PG, {"real", 0, 24}, "real", kDecimals},
        TRowCase{"PGDouble", PG, {"double precision", 0, 53}, "double precision", kDecimals},
        TRowCase{"PGDate", PG, {"date"}, "date", "Date"},
        TRowCase{"PGTime", PG, {"time without time zone"}, "time without time zone", "Time"},
        TRowCase{"PGTimeTZ", PG, {"time with time zone"}, "time with time zone", "Time"},
        TRowCase{"PGTimestamp",
                 PG,
                 {"timestamp without time zone"},
                 "timestamp without time zone",
                 "Date, Time, DateTime"},
        TRowCase{"PGTimestampTZ",
                 PG,
                 {"timestamp with time zone"},
                 "timestamp with time zone",
                 "Date, Time, DateTime"},
        TRowCase{"PGBoolean", PG, {"boolean"}, "boolean", "Boolean"},
        TRowCase{"PGBytea", PG, {"bytea"}, "bytea", kNothing},
        TRowCase{"PGUuid", PG, {"uuid"}, "uuid", kNothing},
        // SQL Server's names, as its catalogue writes them; -1 is a "max" length.
        TRowCase{"MSNvarchar", MS, {"nvarchar", 10}, "nvarchar(10)", kText},
        TRowCase{"MSVarchar", MS, {"varchar", 250}, "varchar(250)", kText},
        TRowCase{"MSNvarcharMax", MS, {"nvarchar", -1}, "nvarchar(max)", kText},
        TRowCase{"MSNchar", MS, {"nchar", 2}, "nchar(2)", kText},
        TRowCase{"MSNtext", MS, {"ntext", 1073741823}, "ntext", kText},
        TRowCase{"MSTinyint", MS, {"tinyint", 0, 3}, "tinyint", kSmall},
        TRowCase{"MSSmallint", MS, {"smallint", 0, 5}, "smallint", kSmall},
        TRowCase{"MSInt", MS, {"int", 0, 10}, "int", kInt},
        TRowCase{"MSBigint", MS, {"bigint", 0, 19}, "bigint", kBig},
        TRowCase{"MSNumeric", MS, {"numeric", 0, 5, 2}, "numeric(5,2)", kDecimals},
        TRowCase{"MSDecimal", MS, {"decimal", 0, 18, 4}, "decimal(18,4)", kDecimals},
        TRowCase{"MSDecimalWhole", MS, {"decimal", 0, 18, 0}, "decimal(18,0)", kBig},
        TRowCase{"MSMoney", MS, {"money", 0, 19, 4}, "money", kDecimals},
        TRowCase{"MSSmallmoney", MS, {"smallmoney", 0, 10, 4}, "smallmoney", kDecimals},
        TRowCase{"MSReal", MS, {"real", 0, 24}, "real", kDecimals},
        TRowCase{"MSFloat", MS, {"float", 0, 53}, "float", kDecimals},
        TRowCase{"MSDate", MS, {"date"}, "date", "Date"},
        TRowCase{"MSTime", MS, {"time"}, "time", "Time"},
        TRowCase{"MSDatetime", MS, {"datetime"}, "datetime", "Date, Time, DateTime"},
        TRowCase{"MSDatetime2", MS, {"datetime2"}, "datetime2", "Date, Time, DateTime"},
        TRowCase{"MSSmalldatetime", MS, {"smalldatetime"}, "smalldatetime", "Date, Time, DateTime"},
        TRowCase{
            "MSDatetimeoffset", MS, {"datetimeoffset"}, "datetimeoffset", "Date, Time, DateTime"},
        TRowCase{"MSBit", MS, {"bit"}, "bit", "Boolean"},
        TRowCase{"MSVarbinary", MS, {"varbinary", 16}, "varbinary(16)", kNothing},
        TRowCase{"MSVarbinaryMax", MS, {"varbinary", -1}, "varbinary(max)", kNothing},
        TRowCase{"MSUniqueidentifier", MS, {"uniqueidentifier"}, "uniqueidentifier", kNothing}),
    [](const testing::TestParamInfo<TRowCase>& AInfo) { return std::string(AInfo.param.Name); });

// A quoted name loses its outer quotes and has doubled ones halved, so "say ""hi""" gives say "hi"
// on both servers. Brackets quote for SQL Server only: [a]]b] becomes a]b there and stays as it is
// for PostgreSQL. A lone quote has no partner and is kept.
TEST(vrfInfoSchemaNames, FoldAsEachServerFolds) {
  const struct {
    const char* Name;
    const char* PG;
    const char* MSSQL;
  } cases[] = {
      {"inv_Vat", "inv_vat", "inv_Vat"},
      {" CAL_DAY ", "cal_day", "CAL_DAY"},
      {"\"Mixed Case\"", "Mixed Case", "Mixed Case"},
      {"\"say \"\"hi\"\"\"", "say \"hi\"", "say \"hi\""},
      {"[a]]b]", "[a]]b]", "a]b"},
      {"\"", "\"", "\""},
      {"X'Y", "x'y", "X'Y"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PGCatalogName(c.Name), c.PG) << c.Name;
    EXPECT_EQ(MSSQLCatalogName(c.Name), c.MSSQL) << c.Name;
  }
}

// The keys the check looks columns up by: PostgreSQL compares stored names exactly, SQL Server
// (default collation) without regard to case.
TEST(vrfInfoSchemaNames, KeysCompareAsEachServerCompares) {
  // One PostgreSQL connection serves both catalogues, as the test calls just Key and Dialect on
  // them. It is declared first so that it is destroyed after the catalogues built on it.
  auto connection = TqelDALConnection::Create<TqelDALConnectionPG>(nullptr);
  TvrfCatalogPG pg(*connection);
  TvrfCatalogMSSQL mssql(*connection);
  EXPECT_EQ(pg.Key("WeekToken"), pg.Key("weektoken"));
  // Quoting keeps the capitals while the plain name folds to lower case, so these two keys must
  // differ.
  EXPECT_NE(pg.Key("\"WeekToken\""), pg.Key("weektoken"));
  EXPECT_EQ(mssql.Key("WeekToken"), mssql.Key("WEEKTOKEN"));
  EXPECT_EQ(mssql.Key("[WeekToken]"), mssql.Key("weektoken"));
  EXPECT_EQ(pg.Dialect(), TvrfDialect::PostgreSQL);
  EXPECT_EQ(mssql.Dialect(), TvrfDialect::MSSQL);
}

// The lists name suitable types, not every accepted one: datetimeoffset holds a DateTime in the
// table above but is not in SQL Server's list, and numeric(9,0) holds an IntDate without being
// offered.
TEST(vrfInfoSchemaNames, MessagesUseTheDialectsTypeNames) {
  EXPECT_EQ(ColumnTypesFor(dodtIntDate, TvrfDialect::PostgreSQL), "integer, bigint");
  EXPECT_EQ(ColumnTypesFor(dodtIntDate, TvrfDialect::MSSQL), "int, bigint");
  EXPECT_EQ(ColumnTypesFor(dodtBoolean, TvrfDialect::MSSQL), "tinyint, smallint, int, bigint, bit");
  EXPECT_EQ(ColumnTypesFor(dodtDateTime, TvrfDialect::MSSQL), "datetime, datetime2, smalldatetime");
}

}  // namespace
