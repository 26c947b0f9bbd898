/*
 * Checks the variant helpers mostly with tables of cases: classification by type code, presence,
 * two notions of equality, defaults, and typed text in both directions. The text kind ties the
 * conversions together: VarTextKind names the kind that ISOTextToVar needs to read back what
 * VarToISOText wrote, and the last test runs the three in that order. The conversion tests install
 * a decimal comma in the shared format settings to show that typed text does not follow regional
 * formats.
 */
#include "foundation/qelVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// German regional formats (decimal comma) for one test.
class GermanFormats {
 public:
  // The initializer list copies the settings before the body changes them. The destructor puts the
  // whole record back however the test ends, so the comma does not leak into later tests. The
  // guard must be a named local, as a temporary would restore the settings at once.
  GermanFormats() : FSaved(FormatSettings()) { FormatSettings().DecimalSeparator = ','; }
  ~GermanFormats() { FormatSettings() = FSaved; }

 private:
  TFormatSettings FSaved;
};

TEST(qelVariant, TextKindOfEveryTypeCode) {
  struct Case {
    uint16_t Type;
    TqelVarTextKind Kind;
  };
  // The less obvious rows: varSingle counts as vtkInteger although varDouble is vtkFloat, and
  // varUInt64 is vtkOther although varInt64 is vtkInteger. An array or by-reference flag makes the
  // code vtkOther even when combined with varInteger, so the flags must not be masked off before
  // classifying.
  const Case cases[] = {
      {varSmallint, vtkInteger},
      {varInteger, vtkInteger},
      {varSingle, vtkInteger},
      {varShortInt, vtkInteger},
      {varByte, vtkInteger},
      {varWord, vtkInteger},
      {varLongWord, vtkInteger},
      {varInt64, vtkInteger},
      {varDouble, vtkFloat},
      {varCurrency, vtkFloat},
      {varDate, vtkDateTime},
      {varBoolean, vtkBoolean},
      {varOleStr, vtkString},
      {varStrArg, vtkString},
      {varString, vtkString},
      {varUString, vtkString},
      {varEmpty, vtkOther},
      {varNull, vtkOther},
      {varDispatch, vtkOther},
      {varError, vtkOther},
      {varVariant, vtkOther},
      {varUnknown, vtkOther},
      {varUInt64, vtkOther},
      {varAny, vtkOther},
      {varArray | varVariant, vtkOther},
      {varArray | varInteger, vtkOther},
      {varByRef | varInteger, vtkOther},
  };
  for (const Case& c : cases) EXPECT_EQ(VarTypeTextKind(c.Type), c.Kind) << c.Type;
  // Pins both ends of the enumeration by number, so that renumbering it fails here.
  EXPECT_EQ(vtkString, 0);
  EXPECT_EQ(vtkOther, 5);
  EXPECT_EQ(VarTextKind(Variant(1.5)), vtkFloat);
  EXPECT_EQ(VarTextKind(Variant::FromArray({Variant(1)})), vtkOther);
}

TEST(qelVariant, Assigned) {
  EXPECT_FALSE(VarIsAssigned(Variant()));
  EXPECT_FALSE(VarIsAssigned(Variant::Null()));
  // Content does not matter: an empty text, 0 and an array without items all count as assigned.
  EXPECT_TRUE(VarIsAssigned(Variant("")));
  EXPECT_TRUE(VarIsAssigned(Variant(int32_t{0})));
  EXPECT_TRUE(VarIsAssigned(Variant::FromArray({})));
}

TEST(qelVariant, EqualsOnScalarsAndArrays) {
  const Variant a12 = Variant::FromArray({Variant(1), Variant(2)});
  struct Case {
    Variant A, B;
    bool Equal;
  };
  // The rule applies again to nested arrays, so an array item against a scalar item is a
  // difference as well. Null equals Null but not an empty variant, whereas VarSameValue takes
  // those two as the same.
  const Case cases[] = {
      {a12, Variant::FromArray({Variant(1), Variant(2)}), true},
      {a12, Variant::FromArray({Variant(1.0), Variant("2")}), true},  // items by variant "="
      {a12, Variant::FromArray({Variant(1), Variant(3)}), false},
      {a12, Variant::FromArray({Variant(1), Variant(2)}, 1), false},  // other bounds
      {a12, Variant::FromArray({Variant(1), Variant(2), Variant(3)}), false},
      {a12, Variant::FromArray({Variant(1)}), false},
      {a12, Variant(1), false},
      {Variant(1), a12, false},
      {a12, Variant::Null(), false},
      {Variant::FromArray({}), Variant::FromArray({}), true},
      {Variant::FromArray({a12, Variant::Null()}),
       Variant::FromArray({Variant::FromArray({Variant(1), Variant(2)}), Variant::Null()}), true},
      {Variant::FromArray({a12}), Variant::FromArray({Variant(1)}), false},
      {Variant(int32_t{5}), Variant(5.0), true},
      {Variant(int32_t{5}), Variant("5"), true},
      {Variant::Null(), Variant::Null(), true},
      {Variant::Null(), Variant(), false},
      {Variant("a"), Variant("A"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarEquals(c.A, c.B), c.Equal) << c.A.VarType() << " " << c.B.VarType();
    // Equality has to be symmetric even across types, as with 5 and "5" or an array and a scalar.
    EXPECT_EQ(VarEquals(c.B, c.A), c.Equal) << "reversed";
  }
  // Stops at the first difference: the later text is never converted.
  EXPECT_FALSE(VarEquals(Variant::FromArray({Variant(1), Variant(2)}),
                         Variant::FromArray({Variant(0), Variant("no number")})));
  // A number against a text forces a conversion, so a bad text raises here, where VarSameValue
  // would answer false.
  EXPECT_THROW(VarEquals(Variant(1), Variant("no number")), EVariantTypeCastError);
}

// What the update check takes for "unchanged": the stored value exactly, never what a column's
// comparison or a conversion would call equal.
TEST(qelVariant, SameValueIsTheStoredValueExactly) {
  // NaN is unequal to itself under the == of doubles, so an unchanged NaN would look changed if
  // the values were compared that way.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Date-times count days, so 1 / 86400e6 is one microsecond, about 1.16e-11. Doubles near 45000
  // lie about 7.3e-12 apart, so the sum really is another value. Currency{10000} is the amount 1
  // scaled by 10000, yet it differs from the double 1.0 because the kinds differ.
  struct TCase {
    const char* Name;
    Variant A, B;
    bool Same;
  } cases[] = {
      {"letter case", Variant("abc"), Variant("ABC"), false},
      {"trailing blanks", Variant("abc  "), Variant("abc"), false},
      {"same text", Variant("äöü 😀"), Variant("äöü 😀"), true},
      {"NaN itself", Variant(nan), Variant(nan), true},
      {"zero and minus zero", Variant(0.0), Variant(-0.0), false},
      {"neighbouring doubles", Variant(0.1), Variant(std::nextafter(0.1, 1.0)), false},
      {"microsecond apart", Variant::FromDateTime(45000.5),
       Variant::FromDateTime(45000.5 + 1 / 86400e6), false},
      {"integer widths", Variant(int64_t{7}), Variant(7), true},
      {"currency", Variant(Currency{12345}), Variant(Currency{12345}), true},
      {"currency and double", Variant(Currency{10000}), Variant(1.0), false},
      {"text and number", Variant("1"), Variant(1), false},
      {"Boolean and integer", Variant(true), Variant(1), false},
      {"Null and empty", Variant::Null(), Variant(), true},
      {"Null and empty text", Variant::Null(), Variant(""), false},
      {"arrays", Variant::FromArray({Variant(1), Variant("a")}),
       Variant::FromArray({Variant(1), Variant("A")}), false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(VarSameValue(c.A, c.B), c.Same) << c.Name;
    EXPECT_EQ(VarSameValue(c.B, c.A), c.Same) << c.Name << ", reversed";
  }
}

TEST(qelVariant, Defaults) {
  EXPECT_EQ(VarToIntDefault(Variant(), 7), 7);
  EXPECT_EQ(VarToIntDefault(Variant::Null(), 7), 7);
  EXPECT_EQ(VarToIntDefault(Variant("12"), 7), 12);
  // The fraction is accepted and 2.5 gives 2, so a half is not rounded up here.
  EXPECT_EQ(VarToIntDefault(Variant(2.5), 7), 2);
  // The default replaces a missing value, not a bad one: this raises instead of giving 7.
  EXPECT_THROW(VarToIntDefault(Variant("12x"), 7), EConvertError);
  EXPECT_EQ(VarToStrDefault(Variant(), "d"), "d");
  EXPECT_EQ(VarToStrDefault(Variant::Null(), "d"), "d");
  // An empty text is an assigned value and wins over the default.
  EXPECT_EQ(VarToStrDefault(Variant(""), "d"), "");
  EXPECT_EQ(VarToStrDefault(Variant(int32_t{-3}), "d"), "-3");
}

TEST(qelVariant, ToISOTextByKind) {
  GermanFormats german;
  // The whole part counts days and the fraction is the time of day, so the two add up. The 7
  // milliseconds must come out padded, as ".007".
  const TDateTime when = EncodeDate(2016, 7, 25) + EncodeTime(17, 21, 42, 7);
  struct Case {
    Variant Value;
    const char* Text;
  };
  // Double and currency get the exponent form, but a single has the kind vtkInteger and so gets
  // its ordinary text: 1.5f gives "1.5", not "1.50000000000000E+000".
  const Case cases[] = {
      {Variant(true), "true"},
      {Variant(false), "false"},
      {Variant(1.5), "1.50000000000000E+000"},
      {Variant(Currency::FromDouble(-2.25)), "-2.25000000000000E+000"},
      {Variant::FromDateTime(when), "2016-07-25T17:21:42.007"},
      {Variant(int32_t{-12}), "-12"},
      {Variant(int64_t{1234567890123}), "1234567890123"},
      {Variant::FromInteger(255, varByte), "255"},
      {Variant::FromSingle(1.5f), "1.5"},  // the decimal comma of the formats is not used
      {Variant::FromSingle(3.0f), "3"},
      {Variant("Text mit Ümlaut"), "Text mit Ümlaut"},
      {Variant(), ""},
      {Variant::Null(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VarToISOText(c.Value), c.Text) << c.Value.VarType();
  // An array has no text form, so it raises instead of giving "".
  EXPECT_THROW(VarToISOText(Variant::FromArray({Variant(1)})), EVariantTypeCastError);
}

TEST(qelVariant, FromISOTextByKind) {
  GermanFormats german;
  // Blank texts are Null whatever the kind.
  for (const char* blank : {"", " ", "\t\r\n", " \x01 "})
    for (TqelVarTextKind kind :
         {vtkString, vtkInteger, vtkBoolean, vtkFloat, vtkDateTime, vtkOther})
      EXPECT_TRUE(ISOTextToVar(blank, kind).IsNull()) << kind;

  // The kind passed in decides the type, not the content: "12" stays a text here and becomes an
  // integer below.
  Variant s = ISOTextToVar("12", vtkString);
  EXPECT_EQ(s.VarType(), varUString);
  EXPECT_EQ(s.AsString(), "12");
  Variant i = ISOTextToVar("12", vtkInteger);
  EXPECT_EQ(i.VarType(), varInteger);
  EXPECT_EQ(i.AsInteger(), 12);
  Variant o = ISOTextToVar(" x ", vtkOther);  // kept untrimmed
  EXPECT_EQ(o.VarType(), varUString);
  EXPECT_EQ(o.AsString(), " x ");
  // Letter case is ignored for Booleans.
  Variant b = ISOTextToVar("TRUE", vtkBoolean);
  EXPECT_EQ(b.VarType(), varBoolean);
  EXPECT_TRUE(b.AsBoolean());
  Variant f = ISOTextToVar("-2.5E-001", vtkFloat);
  EXPECT_EQ(f.VarType(), varDouble);
  EXPECT_EQ(f.AsFloat(), -0.25);
  Variant d = ISOTextToVar("2016-07-25T17:21:42", vtkDateTime);
  EXPECT_EQ(d.VarType(), varDate);
  // Compared without tolerance, so the reader has to arrive at exactly the double this sum gives.
  EXPECT_EQ(d.AsFloat(), EncodeDate(2016, 7, 25) + EncodeTime(17, 21, 42, 0));

  EXPECT_THROW(ISOTextToVar("1.5", vtkInteger), EConvertError);
  // One above the largest 32-bit integer, 2147483647: it must raise and not wrap to a negative
  // number.
  EXPECT_THROW(ISOTextToVar("2147483648", vtkInteger), EConvertError);
  // The comma is refused although the German formats are active.
  EXPECT_THROW(ISOTextToVar("1,5", vtkFloat), EConvertError);
  EXPECT_THROW(ISOTextToVar("2016-02-30", vtkDateTime), EConvertError);
  // EXPECT_THROW cannot check the message, hence the explicit handler; FAIL is reached when
  // nothing was thrown.
  try {
    ISOTextToVar(" true", vtkBoolean);  // not trimmed
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Text ' true' kann nicht als Boolean interpretiert werden.");
  }
}

TEST(qelVariant, TypedTextRoundTrip) {
  GermanFormats german;
  // These numbers have few enough digits to survive the fixed length of the exponent form; 1.0 / 3
  // would come back slightly changed. The last value looks like a date but must return as text.
  const Variant values[] = {
      Variant(true),
      Variant(int32_t{-42}),
      Variant(0.1),
      Variant(-1234.5678e-100),
      Variant(Currency::FromDouble(99.9999)),
      Variant::FromDateTime(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999)),
      Variant("2016-07-25"),
  };
  for (const Variant& v : values) {
    // The text does not carry its kind, so the kind is taken from the original value.
    Variant back = ISOTextToVar(VarToISOText(v), VarTextKind(v));
    // VarSameValue would be too strict here: the currency 99.9999 comes back as a double, equal in
    // value but of another kind.
    EXPECT_TRUE(VarEquals(back, v)) << VarToISOText(v);
  }
}

}  // namespace
