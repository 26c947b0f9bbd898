// The mapping of SQLite's declared column types onto the column types the definition check
// judges, and how SQLite names are keyed. (The catalogue statement itself runs in vrfSQLiteTest
// over the SQLite ODBC driver.)
#include "verifier/vrfCatalogSQLite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dal/qelDALConnectionPG.h"

namespace {

// Checks how the type words of an SQLite table declaration are turned into a column type, and how
// names are stored and keyed. Each case passes its declared text through SQLiteColumnType, then
// compares the rendered text and the list of data types that ColumnCanHold accepts. The name tests
// run one table through both SQLiteCatalogName and the catalogue's Key, and the last one compares
// the type lists shown in messages.
struct TDeclaredCase {
  const char* Name;
  const char* Declared;  // the type as pragma_table_info gives it
  const char* Text;      // ColumnTypeText
  const char* Holds;     // the data types the column can hold, in the enumeration's order
};

void PrintTo(const TDeclaredCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class vrfSQLiteColumnType : public testing::TestWithParam<TDeclaredCase> {};

TEST_P(vrfSQLiteColumnType, MapsTheDeclaredTypeOntoTheSharedTypeTable) {
  const TDeclaredCase& c = GetParam();
  const TvrfColumnType type = SQLiteColumnType(c.Declared);
  // The text keeps the declaration's own spelling: blanks are trimmed at both ends only, so "
  // varchar ( 60 ) " becomes "varchar ( 60 )", and int stays in lower case.
  EXPECT_EQ(ColumnTypeText(type), c.Text);
  std::string holds;
  // Walking the names in enumeration order fixes the order of the words in Holds; a new data type
  // would have to be added there at its own position.
  for (std::size_t i = 0; i < DODefDataTypeNames.size(); ++i)
    if (ColumnCanHold(type, static_cast<TqelDODefDataType>(i)))
      holds += std::string(holds.empty() ? "" : ", ") + DODefDataTypeNames[i];
  EXPECT_EQ(holds, c.Holds);
}

const char* const kText = "String";
const char* const kSmall = "Int, Boolean";
const char* const kInt = "Int, IntDate, Boolean";
const char* const kBig = "Int, IntDate, Boolean, LargeInt";
const char* const kDecimals = "Float, Money";
const char* const kNothing = "";

// Digits and scale decide for NUMERIC and DECIMAL. NUMERIC(4) counts as whole and small, like
// scale 0, NUMERIC(5,2) has decimals, and NUMERIC without digits is treated as one with decimals.
// The whole word must match, so INTEGERS is not taken for INTEGER.
INSTANTIATE_TEST_SUITE_P(
    Cases, vrfSQLiteColumnType,
    testing::Values(
        // Integers by their declared width: the ODBC driver reads an INTEGER column as 32 bits.
        TDeclaredCase{"Integer", "INTEGER", "INTEGER", kInt},
        TDeclaredCase{"IntLowerCase", "int", "int", kInt},
        TDeclaredCase{"Bigint", "BIGINT", "BIGINT", kBig},
        TDeclaredCase{"Smallint", "SMALLINT", "SMALLINT", kSmall},
        TDeclaredCase{"Varchar", "VARCHAR(10)", "VARCHAR(10)", kText},
        TDeclaredCase{"VarcharBlanks", "  varchar ( 60 ) ", "varchar ( 60 )", kText},
        TDeclaredCase{"Char", "CHAR(3)", "CHAR(3)", kText},
        TDeclaredCase{"Text", "TEXT", "TEXT", kText},
        TDeclaredCase{"NumericScaled", "NUMERIC(5,2)", "NUMERIC(5,2)", kDecimals},
        TDeclaredCase{"DecimalScaled", "DECIMAL(18, 4)", "DECIMAL(18, 4)", kDecimals},
        TDeclaredCase{"NumericWhole9", "NUMERIC(9,0)", "NUMERIC(9,0)", kInt},
        TDeclaredCase{"NumericWhole4", "NUMERIC(4)", "NUMERIC(4)", kSmall},
        TDeclaredCase{"DecimalWhole18", "DECIMAL(18,0)", "DECIMAL(18,0)", kBig},
        TDeclaredCase{"NumericUnconstrained", "NUMERIC", "NUMERIC", kDecimals},
        TDeclaredCase{"Double", "DOUBLE", "DOUBLE", kDecimals},
        TDeclaredCase{"DoublePrecision", "double  precision", "double  precision", kDecimals},
        TDeclaredCase{"Real", "REAL", "REAL", kDecimals},
        TDeclaredCase{"Float", "FLOAT", "FLOAT", kDecimals},
        TDeclaredCase{"Date", "DATE", "DATE", "Date"},
        TDeclaredCase{"Time", "TIME", "TIME", "Time"},
        TDeclaredCase{"Timestamp", "TIMESTAMP", "TIMESTAMP", "Date, Time, DateTime"},
        TDeclaredCase{"Datetime", "DATETIME", "DATETIME", "Date, Time, DateTime"},
        TDeclaredCase{"Boolean", "BOOLEAN", "BOOLEAN", "Boolean"},
        TDeclaredCase{"Blob", "BLOB", "BLOB", kNothing},
        // SQLite accepts any words as a type; without a counterpart they hold nothing.
        TDeclaredCase{"Unknown", "GEOMETRY", "GEOMETRY", kNothing},
        TDeclaredCase{"IntegerPrefix", "INTEGERS", "INTEGERS", kNothing},
        TDeclaredCase{"NoType", "", "ohne deklarierten Typ", kNothing}),
    [](const testing::TestParamInfo<TDeclaredCase>& AInfo) {
      return std::string(AInfo.param.Name);
    });

TEST(vrfSQLiteNames, KeysCompareWithoutRegardToAsciiCase) {
  // Stored is the name with its quoting removed, Key the same name with ASCII letters raised.
  // Double quotes and backticks are halved when doubled, as `a``b` gives a`b; in brackets nothing
  // is halved, so [a]] gives a].
  const struct {
    const char* Name;
    const char* Stored;
    const char* Key;
  } cases[] = {
      {"inv_Vat", "inv_Vat", "INV_VAT"},
      {" CAL_DAY ", "CAL_DAY", "CAL_DAY"},
      {"\"Mixed Case\"", "Mixed Case", "MIXED CASE"},
      {"\"say \"\"hi\"\"\"", "say \"hi\"", "SAY \"HI\""},
      {"`a``b`", "a`b", "A`B"},
      {"[a]]", "a]", "A]"},
      {"X'Y", "X'Y", "X'Y"},
      {"\xC3\xA4rger", "\xC3\xA4rger", "\xC3\xA4RGER"},  // only ASCII letters fold
      {"", "", ""},
  };
  // A PostgreSQL connection is enough here, because the test asks the catalogue just for keys and
  // its dialect. It must outlive the catalogue, hence the order.
  auto connection = TqelDALConnection::Create<TqelDALConnectionPG>(nullptr);
  TvrfCatalogSQLite catalog(*connection);
  for (const auto& c : cases) {
    EXPECT_EQ(SQLiteCatalogName(c.Name), c.Stored) << c.Name;
    EXPECT_EQ(catalog.Key(c.Name), c.Key) << c.Name;
  }
  EXPECT_EQ(catalog.Dialect(), TvrfDialect::SQLite);
}

TEST(vrfSQLiteNames, MessagesUseSQLitesTypeNames) {
  EXPECT_EQ(ColumnTypesFor(dodtIntDate, TvrfDialect::SQLite), "INTEGER, INT, BIGINT");
  EXPECT_EQ(ColumnTypesFor(dodtString, TvrfDialect::SQLite), "CHAR, VARCHAR, TEXT");
  EXPECT_EQ(ColumnTypesFor(dodtDateTime, TvrfDialect::SQLite), "TIMESTAMP, DATETIME");
  // NUMERIC and DECIMAL are offered for Money only with decimal places, as the table above sorts
  // whole ones such as NUMERIC(9,0) under the integers.
  EXPECT_EQ(ColumnTypesFor(dodtMoney, TvrfDialect::SQLite),
            "NUMERIC/DECIMAL mit Nachkommastellen, REAL, FLOAT, DOUBLE");
}

}  // namespace
