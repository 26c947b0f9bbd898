/*
 * Formats a floating-point number by a mask of up to three sections, separated by semicolons, for
 * positive, negative and zero values. The mask is split and the chosen section parsed; the
 * magnitude becomes a string of decimal digits, which is rounded, cut into integral and fractional
 * parts and composed with the section's literals and the separators from the format settings.
 * Rounding comes before the zero test, so both the sign and the zero section depend on what would
 * be shown.
 */
#include "platform/db/FormatFloat.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"

// Written here because no library formats numbers with this family of masks.

namespace {

// A non-negative number as decimal digits: value = 0.D × 10^Point.
struct TDecimal {
  std::string Digits;
  // May be negative or exceed the number of digits: 123.45 is "12345" with Point 3, and 0.05 is
  // "5" with Point -1.
  int Point = 0;
};

// The 15 significant digits the platform works with, so 2.675 rounds as it reads.
TDecimal ToDecimal(double AValue) {
  char buf[40];
  // One digit before the point and 14 after it make 15. The value must be finite, since the
  // parsing below relies on finding an "e".
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::scientific, 14);
  std::string s(buf, res.ptr);
  size_t e = s.find('e');
  TDecimal d;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.Digits += s[i];
  // Scientific notation has one digit before the point and 0.D has none, hence the added 1: 2.675
  // is written with exponent 0 and gets Point 1.
  d.Point = std::stoi(s.substr(e + 1)) + 1;
  return d;
}

bool IsZero(const TDecimal& ADec) {
  return ADec.Digits.find_first_not_of('0') == std::string::npos;
}

// Rounds half away from zero to ADecimals digits after the point.
TDecimal RoundTo(TDecimal ADec, int ADecimals) {
  // The number of leading digits that survive. For 2.675 with two decimals it is 3; the digit
  // after them is 5, so "267" becomes "268".
  int keep = ADec.Point + ADecimals;
  // The first digit lies at least two places past the last one kept, so the value cannot round up.
  // With keep equal to 0 it still can: 0.05 with one decimal becomes 0.1.
  if (keep < 0) return TDecimal{"0", 1};
  if (keep < static_cast<int>(ADec.Digits.size())) {
    bool up = ADec.Digits[keep] >= '5';
    ADec.Digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && ADec.Digits[i] == '9') ADec.Digits[i--] = '0';
      if (i >= 0) {
        ++ADec.Digits[i];
      } else {
        // Every kept digit was a 9, or none was kept, so the carry adds a digit in front and moves
        // the point: 9.99 with one decimal turns "99" into "100" with Point 2, which is 10.0.
        ADec.Digits.insert(ADec.Digits.begin(), '1');
        ++ADec.Point;
      }
    }
    if (ADec.Digits.empty()) return TDecimal{"0", 1};
  }
  return ADec;
}

// Integral and fractional digits of a rounded decimal, the fraction ADecimals long.
void Split(const TDecimal& ADec, int ADecimals, std::string& AInt, std::string& AFrac) {
  AInt.clear();
  AFrac.clear();
  // Positions outside the stored digits read as 0. This supplies the zeros after the point in 0.05
  // and the trailing zeros of values longer than 15 digits.
  auto digit = [&](int i) {
    return (i >= 0 && i < static_cast<int>(ADec.Digits.size())) ? ADec.Digits[i] : '0';
  };
  for (int i = 0; i < ADec.Point; ++i) AInt += digit(i);
  // Leading zeros are dropped, so 0.5 has an empty integral part; only "0" placeholders bring a
  // zero back, and "#.##" shows it without one.
  size_t nz = AInt.find_first_not_of('0');
  AInt = nz == std::string::npos ? std::string() : AInt.substr(nz);
  for (int i = 0; i < ADecimals; ++i) AFrac += digit(ADec.Point + i);
}

// One parsed mask section. "#,##0.00" gives IntZeros 1, FracZeros 2, FracDigits 2 and Grouping.
struct TSection {
  std::string Prefix, Suffix;  // literal text before the first and after the last digit
  int IntZeros = 0;            // "0" before the point: minimum integral digits
  int FracZeros = 0;           // "0" after the point: minimum decimals
  int FracDigits = 0;          // "0" and "#" after the point: maximum decimals
  bool Grouping = false;
  bool Exponent = false;
  bool ExpAlwaysSign = false;
  int ExpDigits = 0;
};

// A semicolon inside quotes does not separate. The quotes stay in the text because ParseSection
// needs them, and the result has at least one section, even for an empty mask.
std::vector<std::string> SplitSections(const std::string& AFormat) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : AFormat) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

// Literal text collects in pending until its place is known: before the first placeholder it
// becomes the prefix, after the last one the suffix, and between two placeholders it is discarded.
TSection ParseSection(const std::string& AText) {
  TSection s;
  bool seenDigit = false, afterPoint = false;
  std::string pending;  // literal text since the last digit placeholder
  for (size_t i = 0; i < AText.size(); ++i) {
    char c = AText[i];
    if (c == '"' || c == '\'') {
      size_t end = AText.find(c, i + 1);
      // An unclosed quote makes the rest of the section literal.
      if (end == std::string::npos) end = AText.size();
      pending += AText.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '0' || c == '#') {
      if (!seenDigit) s.Prefix += pending;
      pending.clear();
      seenDigit = true;
      if (afterPoint) {
        ++s.FracDigits;
        // Takes the position of the last "0", so "#" placeholders before it count as required too:
        // "0.#0" needs two decimals.
        if (c == '0') s.FracZeros = s.FracDigits;
      } else if (c == '0') {
        ++s.IntZeros;
      }
    } else if (c == '.' && !afterPoint && !s.Exponent) {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      s.Grouping = true;
    } else if ((c == 'E' || c == 'e') && seenDigit && !s.Exponent && i + 1 < AText.size() &&
               (AText[i + 1] == '+' || AText[i + 1] == '-')) {
      s.Exponent = true;
      s.ExpAlwaysSign = AText[i + 1] == '+';
      i += 2;
      while (i < AText.size() && AText[i] == '0' && s.ExpDigits < 4) {
        ++s.ExpDigits;
        ++i;
      }
      // The loop stopped on the first character after the exponent zeros; stepping back lets the
      // for loop's increment land on it.
      --i;
    } else {
      pending += c;
    }
  }
  if (seenDigit)
    s.Suffix = pending;
  else
    s.Prefix = pending;
  return s;
}

std::string Group(const std::string& AInt, char ASeparator) {
  std::string r;
  int n = static_cast<int>(AInt.size());
  for (int i = 0; i < n; ++i) {
    // Counts from the right: in 1234567 a separator goes in where six and three digits remain,
    // giving 1,234,567 with a comma.
    if (i > 0 && (n - i) % 3 == 0) r += ASeparator;
    r += AInt[i];
  }
  return r;
}

std::string Compose(const TSection& ASection, const std::string& AIntPart,
                    const std::string& AFracPart, const std::string& AExponent, bool ANegative) {
  const TFormatSettings& fs = FormatSettings();
  std::string intPart = AIntPart;
  if (static_cast<int>(intPart.size()) < ASection.IntZeros)
    intPart.insert(0, ASection.IntZeros - intPart.size(), '0');
  // Grouping follows the zero padding, so the added zeros are grouped as well.
  if (ASection.Grouping) intPart = Group(intPart, fs.ThousandSeparator);
  // The fraction arrives at its maximum length and loses trailing zeros down to the minimum: 1.50
  // under "0.0#" becomes 1.5. When nothing is left, the decimal separator goes too.
  std::string frac = AFracPart;
  while (static_cast<int>(frac.size()) > ASection.FracZeros && frac.back() == '0') frac.pop_back();
  std::string r = ASection.Prefix;
  if (ANegative) r += '-';
  r += intPart;
  if (!frac.empty()) r += fs.DecimalSeparator + frac;
  r += AExponent;
  r += ASection.Suffix;
  return r;
}

}  // namespace

std::string FormatFloat(const std::string& AFormat, double AValue) {
  if (AFormat.empty() || !std::isfinite(AValue))
    return FloatToStr(AValue, FormatSettings().DecimalSeparator);
  std::vector<std::string> sections = SplitSections(AFormat);
  bool negative = AValue < 0;
  TSection section = ParseSection(sections[0]);
  // A negative section of its own must mark the sign itself, as no minus is added: -5 under
  // "0;(0)" shows (5). An empty one falls back to the first section with a minus.
  bool ownNegative = negative && sections.size() >= 2 && !sections[1].empty();
  if (ownNegative) section = ParseSection(sections[1]);
  TDecimal dec = ToDecimal(std::fabs(AValue));

  std::string intPart, fracPart, exponent;
  if (section.Exponent) {
    int exp = 0;
    if (!IsZero(dec)) {
      // Scales to one digit before the point: 1234.5 under "0.00E+00" gets exponent 3, rounds to
      // 1.23 and shows as 1.23E+03.
      exp = dec.Point - 1;
      dec.Point = 1;
      dec = RoundTo(dec, section.FracDigits);
      if (dec.Point > 1) {  // 9.99 rounded up to 10.0
        ++exp;
        dec.Point = 1;
      }
    } else {
      dec = RoundTo(dec, section.FracDigits);
    }
    Split(dec, section.FracDigits, intPart, fracPart);
    if (intPart.empty()) intPart.push_back('0');
    std::string digits = std::to_string(std::abs(exp));
    if (static_cast<int>(digits.size()) < section.ExpDigits)
      digits.insert(0, section.ExpDigits - digits.size(), '0');
    exponent = std::string("E") + (exp < 0 ? "-" : (section.ExpAlwaysSign ? "+" : "")) + digits;
  } else {
    dec = RoundTo(dec, section.FracDigits);
    Split(dec, section.FracDigits, intPart, fracPart);
  }

  bool zero = IsZero(dec);
  // Also taken by values that only round to zero, such as 0.004 with two decimals. The section
  // passed on has no separator left outside quotes, so the call nests just once.
  if (zero && sections.size() >= 3 && !sections[2].empty()) return FormatFloat(sections[2], 0.0);
  // A value that rounds to zero shows no minus sign.
  return Compose(section, intPart, fracPart, exponent, negative && !ownNegative && !zero);
}
