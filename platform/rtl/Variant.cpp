/*
 * Parses and formats integers, floats and currency, and builds, converts and compares tagged
 * values on top of that. FType decides how FData is read: integers, Booleans and currency share
 * the int64_t alternative, floats and dates share the double one, so a factory must keep both
 * fields in step. The conversions switch on FType, pass text to the parsers and end in CastError
 * for a type that has no such conversion. Equality is built from the same conversions, so changing
 * one of them also changes which values compare equal.
 */
#include "platform/rtl/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"

namespace {

// Narrower than Trim, which also drops control characters: a leading line feed makes an integer
// text invalid.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The sign and digits of a decimal integer, leading blanks skipped.
bool ParseInt64(const std::string& AText, int64_t& AValue) {
  size_t i = 0;
  while (i < AText.size() && IsBlank(AText[i])) ++i;
  const char* first = AText.data() + i;
  const char* last = AText.data() + AText.size();
  // from_chars accepts no "+", so it is stepped over here.
  if (first < last && *first == '+') ++first;
  // from_chars reads a "-" of its own, which would let "+-5" through.
  if (first == last || (first > AText.data() + i && *first == '-')) return false;
  auto [ptr, ec] = std::from_chars(first, last, AValue);
  // The whole rest must be consumed, so "42 " and "4x" fail, and a value beyond 64 bits fails
  // through ec.
  return ec == std::errc() && ptr == last;
}

// False when the rounded value does not fit (or is not a number): converting it would be
// undefined.
bool RoundHalfEven(double AValue, int64_t& AResult) {
  // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
  // gives 4.
  double r = std::nearbyint(AValue);
  // The upper bound is exclusive because 2^63 itself does not fit. The negated form also turns NaN
  // away, as every comparison with it is false.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
  AResult = static_cast<int64_t>(r);
  return true;
}

}  // namespace

// --- Currency ---------------------------------------------------------------------------

std::string Currency::ToText(bool AFourDecimals) const {
  const bool negative = Scaled < 0;
  // Unsigned, so that the most negative value has a magnitude too.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
  // The sign is put on separately because the whole part may be 0: Scaled -5000 gives "-0" here
  // and "-0.5" at the end.
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  const uint64_t fraction = magnitude % 10000;
  if (fraction == 0 && !AFourDecimals) return text;
  char buf[8];
  // Padding to four digits keeps the leading zeros of the fraction: Scaled 10050 gives "1.0050",
  // trimmed below to "1.005".
  std::snprintf(buf, sizeof buf, ".%04u", static_cast<unsigned>(fraction));
  text += buf;
  // The fraction is not zero when this runs, so the loop stops at a digit other than 0 and never
  // reaches the point.
  if (!AFourDecimals)
    while (text.back() == '0') text.pop_back();
  return text;
}

Currency Currency::FromDouble(double AValue) {
  // llround takes halves away from zero, unlike RoundHalfEven: a scaled 2.5 becomes 3. The scaled
  // value must fit in 64 bits, which AsCurrency tests before calling.
  return Currency{static_cast<int64_t>(std::llround(AValue * 10000.0))};
}

// --- text and numbers -------------------------------------------------------------------

bool TryStrToInt64(const std::string& AText, int64_t& AValue) {
  return ParseInt64(AText, AValue);
}

int64_t StrToInt64(const std::string& AText) {
  int64_t v = 0;
  // An overflowing number gets the same error as a malformed one.
  if (!ParseInt64(AText, v)) throw EConvertError("'" + AText + "' ist kein gültiger Integerwert");
  return v;
}

int32_t StrToInt(const std::string& AText) {
  int64_t v = StrToInt64(AText);
  // Parsing in 64 bits first lets a text such as "3000000000" be recognised as a number and then
  // refused for its range.
  if (v < INT32_MIN || v > INT32_MAX)
    throw EConvertError("'" + AText + "' ist kein gültiger Integerwert");
  return static_cast<int32_t>(v);
}

bool TryStrToFloat(const std::string& AText, double& AValue, char ADecimalSeparator) {
  // Works on a trimmed copy, since the separator is rewritten in place while the error messages of
  // the callers quote the original text.
  std::string t = Trim(AText);
  if (t.empty()) return false;
  size_t start = (t[0] == '+') ? 1 : 0;
  if (start == 1 && t.size() > 1 && t[1] == '-') return false;  // "+-1"
  for (size_t i = start; i < t.size(); ++i) {
    char& c = t[i];
    // Only the given separator is a decimal point: under "," the text "1.000" is not 1.
    if (c == ADecimalSeparator) {
      // from_chars reads only "." as the decimal point, whatever the locale, so "1,5" under ","
      // becomes "1.5".
      c = '.';
    } else if (!((c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '-' || c == '+')) {
      // This also keeps out "inf" and "nan", which from_chars would accept.
      return false;
    }
  }
  const char* first = t.data() + start;
  const char* last = t.data() + t.size();
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, AValue, std::chars_format::general);
  // The character filter does not check the order, this does: "1,2,3" becomes "1.2.3", parsing
  // stops at the second point and the text is refused. "1e400" fails through ec.
  return ec == std::errc() && ptr == last;
}

double StrToFloat(const std::string& AText, char ADecimalSeparator) {
  double v = 0;
  if (!TryStrToFloat(AText, v, ADecimalSeparator))
    throw EConvertError("'" + AText + "' ist kein gültiger Gleitkommawert");
  return v;
}

std::string FloatToStr(double AValue, char ADecimalSeparator) {
  // TryStrToFloat does not read these texts back.
  if (std::isnan(AValue)) return "NAN";
  if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
  char buf[64];
  // Fifteen digits hide binary noise, so 0.1 + 0.2 gives "0.3". The longest such text is far
  // shorter than the buffer.
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // "1e+20" -> "1E20", "1e-07" -> "1E-7"
  size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    // Skips the exponent's sign, then its leading zeros, but keeps the last digit so that the
    // exponent is never empty.
    size_t d = (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) ? 1 : 0;
    while (d + 1 < exp.size() && exp[d] == '0') ++d;
    s = mant + "E" + (neg ? "-" : "") + exp.substr(d);
  }
  if (ADecimalSeparator != '.')
    for (char& c : s)
      if (c == '.') c = ADecimalSeparator;
  return s;
}

namespace {

double TextToFloat(const std::string& AText) {
  double v = 0;
  char sep = FormatSettings().DecimalSeparator;
  // The configured separator goes first, then "." as a fallback: under "," both "1,5" and "1.5"
  // give 1.5, and "1.000" gives 1.
  if (TryStrToFloat(AText, v, sep) || (sep != '.' && TryStrToFloat(AText, v, '.'))) return v;
  throw EConvertError("'" + AText + "' ist kein gültiger Gleitkommawert");
}

// The short form of Currency::ToText, but with the configured separator instead of a fixed ".".
std::string CurrToStr(Currency AValue) {
  int64_t s = AValue.Scaled;
  bool neg = s < 0;
  uint64_t u = neg ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
  std::string r = std::to_string(u / 10000);
  uint64_t frac = u % 10000;
  if (frac) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(frac));
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    r += FormatSettings().DecimalSeparator + f;
  }
  return neg ? "-" + r : r;
}

}  // namespace

// --- Variant ----------------------------------------------------------------------------

Variant Variant::Null() {
  // FData stays monostate as in an empty value; only the type code tells the two apart.
  Variant v;
  v.FType = varNull;
  return v;
}

Variant Variant::FromDateTime(double ADateTime) {
  Variant v(ADateTime);
  // Only the code changes; the payload remains the double that the constructor stored.
  v.FType = varDate;
  return v;
}

Variant Variant::FromInteger(int64_t AValue, uint16_t AVarType) {
  Variant v(AValue);
  // The casts keep the low bits: 300 as varByte becomes 44, 70000 as varSmallint becomes 4464.
  // varBoolean and varUInt64 are not accepted and raise.
  switch (AVarType) {
    case varSmallint:
      AValue = static_cast<int16_t>(AValue);
      break;
    case varInteger:
      AValue = static_cast<int32_t>(AValue);
      break;
    case varShortInt:
      AValue = static_cast<int8_t>(AValue);
      break;
    case varByte:
      AValue = static_cast<uint8_t>(AValue);
      break;
    case varWord:
      AValue = static_cast<uint16_t>(AValue);
      break;
    case varLongWord:
      AValue = static_cast<uint32_t>(AValue);
      break;
    case varInt64:
      break;
    default:
      throw EVariantError("Ungültiger Integer-Variant-Typ " + std::to_string(AVarType));
  }
  // Stored as int64_t for every width, so that the readers need one access for all integer codes.
  v.FData = AValue;
  v.FType = AVarType;
  return v;
}

Variant Variant::FromSingle(float AValue) {
  // Widening is exact, so the single's own error shows up: 0.1f reads as "0.100000001490116" in
  // AsString.
  Variant v(static_cast<double>(AValue));
  v.FType = varSingle;
  return v;
}

Variant Variant::FromString(std::string AValue, uint16_t AVarType) {
  Variant v(std::move(AValue));
  if (AVarType != varOleStr && AVarType != varString && AVarType != varUString &&
      AVarType != varStrArg)
    throw EVariantError("Ungültiger String-Variant-Typ " + std::to_string(AVarType));
  v.FType = AVarType;
  return v;
}

Variant Variant::FromArray(VariantArray AItems, int ALow) {
  Variant v;
  v.FType = varArray | varVariant;
  // The items are const behind a shared pointer, so copies of the variant share them instead of
  // duplicating the array.
  v.FData = std::make_shared<const ArrayData>(ArrayData{ALow, std::move(AItems)});
  return v;
}

bool Variant::IsString() const {
  return FType == varOleStr || FType == varString || FType == varUString || FType == varStrArg;
}

// True guarantees that FData holds an int64_t, which AsString, AsInt64 and AsFloat rely on when
// they call std::get.
bool Variant::IsOrdinal() const {
  switch (FType) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

// True does not imply a double in FData: currency holds its scaled int64_t. Dates are left out, so
// IsNumeric is false for them.
bool Variant::IsFloat() const {
  return FType == varSingle || FType == varDouble || FType == varCurrency;
}

bool Variant::IsNumeric() const {
  return IsOrdinal() || IsFloat();
}

std::string Variant::TypeName(uint16_t AVarType) {
  // The mask clears the array bit, so the recursion ends after one step: varArray | varVariant
  // gives "Array Variant".
  if (AVarType & varArray) return "Array " + TypeName(AVarType & varTypeMask);
  switch (AVarType) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "SmallInt";
    case varInteger:
      return "Integer";
    case varSingle:
      return "Single";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varOleStr:
      return "OleStr";
    case varBoolean:
      return "Boolean";
    case varVariant:
      return "Variant";
    case varShortInt:
      return "ShortInt";
    case varByte:
      return "Byte";
    case varWord:
      return "Word";
    case varLongWord:
      return "LongWord";
    case varInt64:
      return "Int64";
    case varString:
      return "String";
    case varUString:
      return "UnicodeString";
    default:
      return "Unknown";
  }
}

// Being noreturn, it may end a conversion's switch without a return value after it.
void Variant::CastError(uint16_t ATarget) const {
  throw EVariantTypeCastError("Variante des Typs (" + TypeName(FType) + ") konnte nicht in Typ (" +
                              TypeName(ATarget) + ") konvertiert werden");
}

std::string Variant::AsString() const {
  switch (FType) {
    case varEmpty:
      return {};
    case varBoolean:
      return std::get<int64_t>(FData) ? "True" : "False";
    case varSingle:
    case varDouble:
      return FloatToStr(std::get<double>(FData), FormatSettings().DecimalSeparator);
    case varCurrency:
      return CurrToStr(Currency{std::get<int64_t>(FData)});
    case varDate:
      return DateTimeToStr(std::get<double>(FData));
    default:
      // Null and arrays match neither test and so reach CastError.
      if (IsString()) return std::get<std::string>(FData);
      if (IsOrdinal()) return std::to_string(std::get<int64_t>(FData));
      CastError(varUString);
  }
}

int64_t Variant::AsInt64() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      // True reads as -1, here and in AsFloat, so a true Boolean equals the integer -1 and not 1.
      return std::get<int64_t>(FData) ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
    case varCurrency: {
      int64_t r = 0;
      double d = FType == varCurrency ? Currency{std::get<int64_t>(FData)}.ToDouble()
                                      : std::get<double>(FData);
      // Values that RoundHalfEven refuses, such as NaN or 1e300, become a cast error.
      if (!RoundHalfEven(d, r)) CastError(varInt64);
      return r;
    }
    default:
      if (IsOrdinal()) return std::get<int64_t>(FData);
      // Text must be an integer: "2.5" raises, although the double 2.5 converts to 2.
      if (IsString()) return StrToInt64(std::get<std::string>(FData));
      CastError(varInt64);
  }
}

int32_t Variant::AsInteger() const {
  // Text goes straight to StrToInt so that an out-of-range text raises EConvertError quoting it,
  // not the cast error used for numbers below.
  if (IsString()) return StrToInt(std::get<std::string>(FData));
  int64_t v = AsInt64();
  if (v < INT32_MIN || v > INT32_MAX) CastError(varInteger);
  return static_cast<int32_t>(v);
}

double Variant::AsFloat() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return std::get<int64_t>(FData) ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return std::get<double>(FData);
    case varCurrency:
      return Currency{std::get<int64_t>(FData)}.ToDouble();
    default:
      if (IsOrdinal()) return static_cast<double>(std::get<int64_t>(FData));
      if (IsString()) return TextToFloat(std::get<std::string>(FData));
      CastError(varDouble);
  }
}

bool Variant::AsBoolean() const {
  if (IsString()) {
    const std::string& s = std::get<std::string>(FData);
    if (SameText(s, "true")) return true;
    if (SameText(s, "false")) return false;
    double d = 0;
    // The separator is "." whatever the settings say: "0.0" is false, "2" is true, and "0,5"
    // raises the cast error.
    if (TryStrToFloat(s, d, '.')) return d != 0;
    CastError(varBoolean);
  }
  // Tested before AsFloat, whose own cast error would name Double as the target.
  if (FType == varNull || IsArray()) CastError(varBoolean);
  return AsFloat() != 0;
}

double Variant::AsDateTime() const {
  if (IsString()) return StrToDateTime(std::get<std::string>(FData));
  if (FType == varNull || IsArray()) CastError(varDate);
  return AsFloat();
}

Currency Variant::AsCurrency() const {
  // Returned as stored, because a detour through double could lose digits of large amounts.
  if (FType == varCurrency) return Currency{std::get<int64_t>(FData)};
  if (FType == varNull || IsArray()) CastError(varCurrency);
  double value = AsFloat();
  // Outside the currency range (or NaN) the rounding would yield an arbitrary value.
  double scaled = value * 10000.0;
  // Both bounds are exclusive and the test is negated so that NaN fails it too.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) CastError(varCurrency);
  return Currency::FromDouble(value);
}

int Variant::ArrayLowBound() const {
  if (!IsArray()) throw EVariantError("Variant ist kein Array");
  return std::get<std::shared_ptr<const ArrayData>>(FData)->Low;
}

int Variant::ArrayHighBound() const {
  if (!IsArray()) throw EVariantError("Variant ist kein Array");
  const auto& a = *std::get<std::shared_ptr<const ArrayData>>(FData);
  // An empty array yields its low bound minus 1, so a loop from low to high does not run.
  return a.Low + static_cast<int>(a.Items.size()) - 1;
}

const Variant& Variant::ArrayItem(int AIndex) const {
  if (!IsArray()) throw EVariantError("Variant ist kein Array");
  const auto& a = *std::get<std::shared_ptr<const ArrayData>>(FData);
  // Indexes count from Low: with Low 1 and three items, 1 to 3 are valid and 3 reads Items[2].
  if (AIndex < a.Low || AIndex - a.Low >= static_cast<int>(a.Items.size()))
    throw EVariantError("Variant-Array-Index außerhalb des Bereichs");
  // The reference is valid only while some variant still holds this array.
  return a.Items[AIndex - a.Low];
}

bool operator==(const Variant& A, const Variant& B) {
  // Arrays and Null are settled first because the conversions used further down raise for them.
  // Arrays match only with equal bounds, then item by item under these same rules.
  if (A.IsArray() || B.IsArray()) {
    if (!A.IsArray() || !B.IsArray()) return false;
    if (A.ArrayLowBound() != B.ArrayLowBound() || A.ArrayHighBound() != B.ArrayHighBound())
      return false;
    for (int i = A.ArrayLowBound(); i <= A.ArrayHighBound(); ++i)
      if (!(A.ArrayItem(i) == B.ArrayItem(i))) return false;
    return true;
  }
  if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull();
  if (A.IsEmpty() && B.IsEmpty()) return true;
  // Two texts never compare as numbers: "1" and "1.0" differ. An empty value equals the empty
  // text.
  if ((A.IsString() || A.IsEmpty()) && (B.IsString() || B.IsEmpty()))
    return A.AsString() == B.AsString();
  // Mixed text and value: the text converts to the other side's kind.
  const Variant& text = A.IsString() ? A : B;
  // At most one side is text by now. When neither is, text refers to B and the block below is
  // skipped.
  const Variant& other = A.IsString() ? B : A;
  if (text.IsString()) {
    try {
      // The other side's type picks the parser: "TRUE" equals the Boolean true, while against a
      // number the text is read as a float.
      if (other.VarType() == varBoolean) return text.AsBoolean() == other.AsBoolean();
      if (other.VarType() == varDate) return text.AsDateTime() == other.AsDateTime();
      return text.AsFloat() == other.AsFloat();
    } catch (const EConvertError&) {
      // A parse failure is reported as a failed cast to the other side's type, so callers see one
      // kind of error for it.
      text.CastError(other.VarType());
    }
  }
  // Compared as integers because double cannot tell neighbouring values above 2^53 apart; two
  // currencies compare by their scaled integers for the same reason.
  if (A.IsOrdinal() && B.IsOrdinal()) return A.AsInt64() == B.AsInt64();
  if (A.VarType() == varCurrency && B.VarType() == varCurrency)
    return A.AsCurrency() == B.AsCurrency();
  // Left for mixed kinds, floats and dates. An empty value reads as 0 here and equals the number
  // 0; NaN equals nothing, itself included.
  return A.AsFloat() == B.AsFloat();
}
