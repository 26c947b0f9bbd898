/*
 * Checks FormatFloat against a table of masks, values and expected texts, with a comma for
 * decimals and a dot for thousands; each row runs as its own test, labelled through PrintTo.
 */
#include "platform/db/FormatFloat.h"

#include <gtest/gtest.h>

#include "platform/rtl/FormatSettings.h"

namespace {

struct Case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* Name;
  const char* Mask;
  double Value;
  const char* Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace;
// PrintToStringParamName builds the test names from its output.
void PrintTo(const Case& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class FormatFloatTest : public ::testing::TestWithParam<Case> {};

TEST_P(FormatFloatTest, FormatsWithGermanSeparators) {
  const Case& c = GetParam();
  EXPECT_EQ(FormatFloat(c.Mask, c.Value), c.Expected) << c.Mask << " " << c.Value;
}

// The double nearest 2.675 lies just below it, so rounding the binary value would give 2,67, not
// 2,68. The zero section is chosen after rounding: 0.001 becomes 0.00 and prints null.
INSTANTIATE_TEST_SUITE_P(
    Masks, FormatFloatTest,
    ::testing::Values(
        Case{"Thousands", "#,##0.00", 1234567.891, "1.234.567,89"},
        Case{"ThousandsOfZero", "#,##0.00", 0, "0,00"},
        Case{"ThousandsNegative", "#,##0.00", -1234.5, "-1.234,50"},
        Case{"ThreeDecimals", "0.000", 3.14159, "3,142"},
        Case{"RoundsTheLastDigitUp", "0.000", 2.0005, "2,001"},
        Case{"RoundsAsTheDecimalReads", "0.00", 2.675, "2,68"},  // rounds as the decimal reads
        Case{"NoSignWhenRoundedToZero", "0.00", -0.001,
             "0,00"},  // no sign on a value that rounds to 0
        Case{"RoundsHalfAwayFromZero", "0", 2.5, "3"}, Case{"HashOfZeroIsEmpty", "#", 0, ""},
        Case{"OptionalIntegerDigits", "#.##", 0.5, ",5"},
        Case{"OptionalDecimalUsed", "0.0#", 1.25, "1,25"},
        Case{"OptionalDecimalDropped", "0.0#", 1.2, "1,2"}, Case{"LeadingZeros", "000", 7, "007"},
        Case{"ThousandsRoundUp", "#,##0", 999999.6, "1.000.000"},
        Case{"CurrencySuffix", "0.00 €", 5, "5,00 €"},
        Case{"QuotedPrefix", "'Nr. '0", 12, "Nr. 12"},
        Case{"NegativeSection", "0.00;(0.00)", -3.5, "(3,50)"},
        Case{"ZeroSection", "0.00;-0.00;'null'", 0.001, "null"},
        Case{"ExponentPlus", "0.00E+00", 12345, "1,23E+04"},
        Case{"ExponentMinus", "0.0E-0", 0.00099, "9,9E-4"}, Case{"EmptyMask", "", 1.5, "1,5"}),
    ::testing::PrintToStringParamName());

}  // namespace
