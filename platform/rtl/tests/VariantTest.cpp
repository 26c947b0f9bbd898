/*
 * Fixes the conversion and comparison rules of Variant, along with the number parsing and
 * formatting used beside it. The tests build values through the constructors and From...
 * functions, read them back through the As... methods, and check results, exception types and some
 * exact message texts. Decimal separators come from process-wide settings, so tests that change
 * them hold a FormatGuard first. Broadly, an empty variant converts to a neutral value while Null
 * refuses conversion.
 */
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// Restores the process-wide formats after a test changed them.
class FormatGuard {
 public:
  // Copies the settings, so the guard has to be created before the test changes them.
  FormatGuard() : FSaved(FormatSettings()) {}
  // Runs on each way out of the test, including a failed assertion or an exception, so later tests
  // see the old separators.
  ~FormatGuard() { FormatSettings() = FSaved; }

 private:
  TFormatSettings FSaved;
};

TEST(Variant, TypeCodesOfConstructors) {
  struct Case {
    Variant Value;
    uint16_t Type;
  };
  const Case cases[] = {
      {Variant(), varEmpty},
      {Variant::Null(), varNull},
      {Variant(int32_t{5}), varInteger},
      {Variant(int64_t{5}), varInt64},
      {Variant(1.5), varDouble},
      {Variant(true), varBoolean},
      {Variant(Currency::FromDouble(1.5)), varCurrency},
      {Variant("x"), varUString},
      {Variant::FromDateTime(1.0), varDate},
      {Variant::FromInteger(5, varSmallint), varSmallint},
      {Variant::FromInteger(5, varByte), varByte},
      {Variant::FromSingle(1.5f), varSingle},
      {Variant::FromString("x", varOleStr), varOleStr},
      {Variant::FromArray({Variant(1)}), varArray | varVariant},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Value.VarType(), c.Type) << c.Type;
}

TEST(Variant, FromIntegerCutsToTheTypeRange) {
  // The low bits are kept: 300 - 256 = 44. Likewise -1 becomes 65535 as a word, and 40000 - 65536
  // = -25536 as a smallint.
  EXPECT_EQ(Variant::FromInteger(300, varByte).AsInteger(), 44);
  EXPECT_EQ(Variant::FromInteger(-1, varWord).AsInteger(), 65535);
  EXPECT_EQ(Variant::FromInteger(40000, varSmallint).AsInteger(), -25536);
  // A type code that does not fit the factory is refused rather than converted.
  EXPECT_THROW(Variant::FromInteger(1, varDouble), EVariantError);
  EXPECT_THROW(Variant::FromString("x", varInteger), EVariantError);
}

TEST(Variant, ToText) {
  FormatGuard guard;
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant(int32_t{-12}).AsString(), "-12");
  EXPECT_EQ(Variant(1.5).AsString(), "1,5");
  // Large values switch to exponent form, written without "+" or padding zeros.
  EXPECT_EQ(Variant(1e20).AsString(), "1E20");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(Currency::FromDouble(-2.25)).AsString(), "-2,25");
  // A date at midnight is written without a time; the next case adds one.
  EXPECT_EQ(Variant::FromDateTime(EncodeDate(2016, 7, 25)).AsString(), "25.07.2016");
  EXPECT_EQ(Variant::FromDateTime(EncodeDate(2016, 7, 25) + EncodeTime(17, 21, 42, 0)).AsString(),
            "25.07.2016 17:21:42");
  try {
    Variant::Null().AsString();
    FAIL() << "Null converted to text";
  } catch (const EVariantTypeCastError& e) {
    EXPECT_STREQ(e.what(),
                 "Variante des Typs (Null) konnte nicht in Typ (UnicodeString) konvertiert werden");
  }
  EXPECT_THROW(Variant::FromArray({Variant(1)}).AsString(), EVariantTypeCastError);
}

TEST(Variant, ToInteger) {
  EXPECT_EQ(Variant().AsInteger(), 0);
  // Leading blanks are accepted, but the trailing blank of "42 " is among the bad texts below.
  EXPECT_EQ(Variant(" 42").AsInteger(), 42);
  EXPECT_EQ(Variant("+7").AsInteger(), 7);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  // True is -1 as an integer, not 1.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  try {
    Variant("12a").AsInteger();
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a' ist kein gültiger Integerwert");
  }
  // The last text is one more than the largest 32-bit integer, 2147483647. Text out of range is a
  // conversion error, whereas the number 3e9 below is a cast error.
  for (const char* bad : {"", "1.5", "42 ", "+-5", "2147483648"})
    EXPECT_THROW(Variant(bad).AsInteger(), EConvertError) << bad;
  EXPECT_THROW(Variant::Null().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant(3e9).AsInteger(), EVariantTypeCastError);
  // Too large for any integer, or no number at all: a cast error, not an undefined conversion.
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantTypeCastError);
  EXPECT_THROW(Variant(std::nan("")).AsInt64(), EVariantTypeCastError);
}

TEST(Variant, ToCurrency) {
  // Scaled holds the amount times 10000: 1.23456 gives 12345.6, rounded to 12346.
  EXPECT_EQ(Variant(1.23456).AsCurrency().Scaled, 12346);
  EXPECT_EQ(Variant("-2.5").AsCurrency().Scaled, -25000);
  // 9e14 times 10000 is 9e18, still below the 64-bit limit of about 9.22e18. In the loop below,
  // 922337203685478 is just past it.
  EXPECT_EQ(Variant(int64_t{900000000000000}).AsCurrency().Scaled, 9000000000000000000);
  // Beyond the fixed-point range the value cannot be held: a cast error, not a wrapped number.
  for (double bad : {1e20, -1e20, 922337203685478.0, std::nan("")}) {
    try {
      Variant(bad).AsCurrency();
      FAIL() << bad;
    } catch (const EVariantTypeCastError& e) {
      EXPECT_STREQ(e.what(),
                   "Variante des Typs (Double) konnte nicht in Typ (Currency) konvertiert werden");
    }
  }
  EXPECT_THROW(Variant::Null().AsCurrency(), EVariantTypeCastError);
}

TEST(Variant, ToFloat) {
  FormatGuard guard;
  FormatSettings().DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(Variant("1,25").AsFloat(), 1.25);
  // Blanks on both sides are accepted here, unlike for integers.
  EXPECT_DOUBLE_EQ(Variant(" 1.25 ").AsFloat(), 1.25);  // falls back to "."
  EXPECT_DOUBLE_EQ(Variant(Currency::FromDouble(2.5)).AsFloat(), 2.5);
  EXPECT_DOUBLE_EQ(Variant(int32_t{3}).AsFloat(), 3.0);
  try {
    Variant("abc").AsFloat();
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' ist kein gültiger Gleitkommawert");
  }
  EXPECT_THROW(Variant::Null().AsFloat(), EVariantTypeCastError);
}

TEST(Variant, StrToFloatUsesOnlyTheGivenSeparator) {
  EXPECT_DOUBLE_EQ(StrToFloat("-1.5E+003", '.'), -1500.0);
  EXPECT_DOUBLE_EQ(StrToFloat("2,5", ','), 2.5);
  double v = 0;
  // Under "," a "." is a thousands separator in people's texts, never a decimal point.
  EXPECT_FALSE(TryStrToFloat("1.000", v, ','));
  EXPECT_FALSE(TryStrToFloat("1,5", v, '.'));
  EXPECT_FALSE(TryStrToFloat("+-1", v, '.'));
  EXPECT_FALSE(TryStrToFloat("", v, '.'));
  // Well formed, but too large for a double, so it counts as a failure and not as infinity.
  EXPECT_FALSE(TryStrToFloat("1e999", v, '.'));
  EXPECT_THROW(StrToFloat("x", '.'), EConvertError);
}

TEST(Variant, FloatToStrShortestWith15Digits) {
  EXPECT_EQ(FloatToStr(1.5, '.'), "1.5");
  // The sum is stored as about 0.30000000000000004; rounding to 15 significant digits gives 0.3.
  EXPECT_EQ(FloatToStr(0.1 + 0.2, '.'), "0.3");
  EXPECT_EQ(FloatToStr(1e-7, ','), "1E-7");
  // The 18 digits are rounded to 15, so the mantissa ends in 346.
  EXPECT_EQ(FloatToStr(123456789012345678.0, ','), "1,23456789012346E17");
}

TEST(Variant, BooleanAndDateConversions) {
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  // Text holding a number counts by its value, and words such as "TRUE" match without case. Other
  // words, like "ja" below, are a cast error.
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_TRUE(Variant(int32_t{2}).AsBoolean());
  EXPECT_THROW(Variant("ja").AsBoolean(), EVariantTypeCastError);
  EXPECT_DOUBLE_EQ(Variant("25.07.2016").AsDateTime(), EncodeDate(2016, 7, 25));
  EXPECT_THROW(Variant("2016-07-25").AsDateTime(), EConvertError);
}

TEST(Variant, Arrays) {
  // The second argument is the low bound, so the two items have the indexes 3 and 4.
  Variant a = Variant::FromArray({Variant(1), Variant("b")}, 3);
  EXPECT_TRUE(a.IsArray());
  EXPECT_EQ(a.ArrayLowBound(), 3);
  EXPECT_EQ(a.ArrayHighBound(), 4);
  EXPECT_EQ(a.ArrayItem(4).AsString(), "b");
  EXPECT_THROW(a.ArrayItem(5), EVariantError);
  EXPECT_THROW(Variant(1).ArrayLowBound(), EVariantError);
  // An empty array has a high bound one below its low bound: 1 - 1 = 0.
  EXPECT_EQ(Variant::FromArray({}, 1).ArrayHighBound(), 0);
}

TEST(Variant, Equality) {
  FormatGuard guard;
  FormatSettings().DecimalSeparator = ',';
  struct Case {
    Variant A, B;
    bool Equal;
  };
  // Text against a number is compared by value, so "1,50" equals 1.5, but two texts are compared
  // exactly, so "12" differs from "12.0". Null equals Null and none of the other values tried
  // here, while an empty variant equals both 0 and "".
  const Case cases[] = {
      {Variant(int32_t{1}), Variant(1.0), true},
      {Variant(int32_t{1}), Variant(int64_t{1}), true},
      {Variant::FromInteger(200, varByte), Variant(200.0), true},
      {Variant(Currency::FromDouble(1.5)), Variant(1.5), true},
      {Variant(int32_t{12}), Variant("12"), true},
      {Variant("1,5"), Variant(1.5), true},
      {Variant(1.5), Variant("1,50"), true},
      {Variant("12"), Variant("12.0"), false},
      {Variant("abc"), Variant("ABC"), false},
      {Variant::Null(), Variant::Null(), true},
      {Variant::Null(), Variant(), false},
      {Variant::Null(), Variant(int32_t{0}), false},
      {Variant(""), Variant::Null(), false},
      {Variant(), Variant(), true},
      {Variant(), Variant(int32_t{0}), true},
      {Variant(), Variant(""), true},
      {Variant(true), Variant("true"), true},
      {Variant(true), Variant(false), false},
      {Variant::FromDateTime(42576.0), Variant(42576.0), true},
      {Variant::FromDateTime(EncodeDate(2016, 7, 25)), Variant("25.07.2016"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.A == c.B, c.Equal) << c.A.VarType() << " " << c.B.VarType();
    // The operands convert differently depending on their types, so the result must not depend on
    // which side each stands.
    EXPECT_EQ(c.B == c.A, c.Equal) << "reversed";
  }
  // Text that is no number cannot be compared with one: it throws instead of giving false, and as
  // a cast error, not the EConvertError that AsFloat throws.
  EXPECT_THROW((void)(Variant("abc") == Variant(int32_t{1})), EVariantTypeCastError);
}

}  // namespace
