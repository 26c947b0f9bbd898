/*
 * Tests freeing an object through its owning pointer, and the text forms of floating-point and
 * Boolean values. The float tests run under settings with a decimal comma, so a conversion that
 * consulted them would write or accept a comma and fail. They fix a contract in two halves:
 * writing gives 15 significant digits with a point, and reading takes only a point. Values that
 * fit in 15 digits therefore come back exactly, and longer ones come back rounded.
 */
#include "foundation/qelFuncCommon.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <random>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// A number format with a decimal comma, for the C++ global locale.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The grouping string holds group sizes as character codes, so this is the value 3, not the
  // digit: groups of three, as in "1.000".
  std::string do_grouping() const override { return "\3"; }
};

// Puts the process under regional settings with a decimal comma for one test: FormatSettings,
// the C++ global locale and, where one is installed, a C locale with a decimal comma.
class CommaLocale {
 public:
  // Both members copy the current settings before the body changes them, so the destructor can put
  // them back even when an assertion leaves the test early.
  CommaLocale() : FFormats(FormatSettings()), FOld(std::locale()) {
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
    // The locale takes ownership of the facet and deletes it with its last user, so the plain new
    // needs no delete.
    std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    // Stops at the first name that is installed. If none is, the other two settings still carry
    // the comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
      if (std::setlocale(LC_NUMERIC, name)) break;
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(FOld);
    FormatSettings() = FFormats;
  }

 private:
  TFormatSettings FFormats;
  std::locale FOld;
};

struct Probe {
  static int Alive;
  // Points back at the pointer that owns this probe, so the destructor can see whether it has been
  // emptied yet.
  std::unique_ptr<Probe>* Owner = nullptr;
  static bool LastOwnerClearedFirst;
  Probe() { ++Alive; }
  ~Probe() {
    --Alive;
    // Stored in a static because the object itself is gone when the test reads the answer.
    LastOwnerClearedFirst = Owner && !*Owner;
  }
};
int Probe::Alive = 0;
bool Probe::LastOwnerClearedFirst = false;

TEST(qelFuncCommon, FreeAndClearClearsTheReferenceBeforeFreeing) {
  auto p = std::make_unique<Probe>();
  p->Owner = &p;
  ASSERT_EQ(Probe::Alive, 1);
  FreeAndClear(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Probe::Alive, 0);
  EXPECT_TRUE(Probe::LastOwnerClearedFirst);
  FreeAndClear(p);  // nothing held: nothing happens
  EXPECT_EQ(Probe::Alive, 0);
}

TEST(qelFuncCommon, FloatToISOText) {
  CommaLocale locale;
  struct Case {
    double Value;
    const char* Text;
  };
  // The form is one digit, a point, 14 decimals and a signed exponent of three digits:
  // 123456789012345 is 1.23456789012345 times 10 to the 14th, hence "E+014".
  const Case cases[] = {
      {1.5, "1.50000000000000E+000"},
      {-0.25, "-2.50000000000000E-001"},
      {0.0, "0.00000000000000E+000"},
      {1.0, "1.00000000000000E+000"},
      {10.0, "1.00000000000000E+001"},
      {123456789012345.0, "1.23456789012345E+014"},
      {0.1, "1.00000000000000E-001"},
      {1e100, "1.00000000000000E+100"},
      {-1e-300, "-1.00000000000000E-300"},
      {1.0 / 3.0, "3.33333333333333E-001"},
      {2.0 / 3.0, "6.66666666666667E-001"},          // rounded, not cut
      {9.999999999999999, "1.00000000000000E+001"},  // rounding carries into the exponent
      {0.1 + 0.2, "3.00000000000000E-001"},          // needs 17 digits, written with 15
      {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::nan(""), "NAN"},
      {HUGE_VAL, "INF"},
      {-HUGE_VAL, "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToISOText(c.Value), c.Text);
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST(qelFuncCommon, FloatRoundTripWith15Digits) {
  CommaLocale locale;
  // The fixed seed repeats the same engine output on each run, so a failure can be reproduced.
  std::mt19937_64 rng(20160725);
  std::uniform_int_distribution<int64_t> mantissa(100000000000000, 999999999999999);
  // Keeps every value a normal double: 1e14 * 1e-320 and 1e15 * 1e290 are in range.
  std::uniform_int_distribution<int> exponent(-320, 290);
  for (int i = 0; i < 20000; ++i) {
    // A number of exactly 15 significant digits, made from its decimal text.
    std::string text = std::to_string(mantissa(rng)) + "e" + std::to_string(exponent(rng));
    double v = std::strtod(text.c_str(), nullptr);  // no decimal point: any locale reads it
    if (i % 2) v = -v;
    // Exact comparison is right here: a normal double made from 15 significant digits gives the
    // same digits back, and these read as the same double.
    ASSERT_EQ(ISOTextToFloat(FloatToISOText(v)), v) << text;
  }
  for (double v : {0.0, 1.5, -0.25, 1e-5, 42.0, 123.456})
    EXPECT_EQ(ISOTextToFloat(FloatToISOText(v)), v) << v;
}

TEST(qelFuncCommon, FloatsNeeding16Or17DigitsComeBackRounded) {
  CommaLocale locale;
  struct Case {
    double Value;
    double Rounded;
  };
  // The stored 9007199254740992 has 16 digits; rounded to 15 it is written as
  // 9.00719925474099E+015 and reads back as 9007199254740990.
  const Case cases[] = {
      {0.1 + 0.2, 0.3},                            // 0.30000000000000004
      {1.0 / 3.0, 0.333333333333333},              // 0.3333333333333333
      {1234567890123456.0, 1234567890123460.0},    // 16 digits
      {12345678901234567.0, 12345678901234600.0},  // 17 digits
      {9007199254740993.0, 9007199254740990.0},    // 2^53 + 1 (stored as 2^53)
  };
  for (const Case& c : cases) {
    double back = ISOTextToFloat(FloatToISOText(c.Value));
    EXPECT_EQ(back, c.Rounded) << FloatToISOText(c.Value);
    // Guards the table itself: a value that survived unchanged would not show the rounding.
    EXPECT_NE(back, c.Value);
  }
  EXPECT_TRUE(std::isnan(ISOTextToFloat("NAN")));
  EXPECT_EQ(ISOTextToFloat("INF"), HUGE_VAL);
  EXPECT_EQ(ISOTextToFloat("-INF"), -HUGE_VAL);
}

TEST(qelFuncCommon, ISOTextToFloatReadsOnlyTheDecimalPoint) {
  CommaLocale locale;
  struct Case {
    const char* Text;
    double Value;
  };
  const Case good[] = {{"1.5", 1.5},    {"-2.5E-001", -0.25}, {" 12 ", 12.0},
                       {"1e3", 1000.0}, {"+.5", 0.5},         {"1.50000000000000E+000", 1.5}};
  for (const Case& c : good) EXPECT_EQ(ISOTextToFloat(c.Text), c.Value) << c.Text;
  // A comma fails even though the settings name it as the separator, and lower-case "nan" fails
  // although "NAN" is read.
  for (const char* bad : {"1,5", "1.000,5", "", "abc", "1.5.1", "1e", "nan", "--1"}) {
    try {
      ISOTextToFloat(bad);
      FAIL() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' ist kein gültiger Gleitkommawert");
    }
  }
  // Neither success nor failure changed the process-wide formats.
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
}

TEST(qelFuncCommon, BooleanTexts) {
  EXPECT_EQ(BoolToISOText(true), "true");
  EXPECT_EQ(BoolToISOText(false), "false");
  struct Case {
    const char* Text;
    bool Value;
  };
  // Letter case is ignored but blanks are not: " true" is rejected below, whereas the float reader
  // accepts " 12 ".
  const Case good[] = {{"true", true},   {"TRUE", true},   {"tRuE", true}, {"1", true},
                       {"false", false}, {"False", false}, {"0", false}};
  for (const Case& c : good) EXPECT_EQ(ISOTextToBool(c.Text), c.Value) << c.Text;
  for (const char* bad : {" true", "true ", "", "yes", "2", "01", "-1", "wahr"}) {
    try {
      ISOTextToBool(bad);
      FAIL() << bad;
    } catch (const Exception& e) {
      // The handler would also take classes derived from Exception, so the name is compared to pin
      // the exact class.
      EXPECT_STREQ(e.ClassName(), "Exception") << bad;
      EXPECT_EQ(e.Message(),
                "Text '" + std::string(bad) + "' kann nicht als Boolean interpretiert werden.");
    }
  }
}

}  // namespace
