#include "dal/qelDALFBFloatLiteral.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// 10^AScale (0 <= AScale <= 308) as the server builds it: the product of a power of 2^5 steps
// and a power below 32, both from tables of rounded constants.
double FirebirdPowerOfTen(int AScale) {
  static const double upper[] = {1e0, 1e32, 1e64, 1e96, 1e128, 1e160, 1e192, 1e224, 1e256, 1e288};
  static const double lower[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};
  return upper[AScale >> 5] * lower[AScale & 31];
}

// The double the server makes of a numeric literal as SQLFloatLiteral writes it, in plain
// double arithmetic as the server does: without exponent the literal is a scaled 64-bit
// integer, converted to double and divided by 10^scale; with an exponent its digits are
// gathered in a double (each step rounded once past 2^53), then scaled by a power of ten, and
// a scale beyond 308 is refused. False for a text the server would refuse or that this
// reading does not know.
bool FirebirdReadsNumber(const std::string& AText, double& AValue) {
  const size_t e = AText.find('E');
  const std::string mantissa = AText.substr(0, e);
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  int64_t exact = 0;
  double gathered = 0;
  int scale = 0;  // decimal places; the value is the digits divided by 10^scale
  bool fraction = false;
  for (size_t i = negative ? 1 : 0; i < mantissa.size(); ++i) {
    const char c = mantissa[i];
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (exact > (INT64_MAX - 9) / 10) return false;
    exact = exact * 10 + (c - '0');
    gathered = gathered * 10. + (c - '0');
    if (fraction) ++scale;
  }
  if (e == std::string::npos) {
    if (scale > 308) return false;
    AValue = static_cast<double>(exact);
    if (scale > 0) AValue /= FirebirdPowerOfTen(scale);
  } else {
    int exponent = 0;
    const char* first = AText.data() + e + 1;
    auto res = std::from_chars(first, AText.data() + AText.size(), exponent);
    if (res.ec != std::errc() || res.ptr != AText.data() + AText.size()) return false;
    scale -= exponent;
    if (std::abs(scale) > 308) return false;
    AValue = gathered;
    if (scale > 0)
      AValue /= FirebirdPowerOfTen(scale);
    else if (scale < 0)
      AValue *= FirebirdPowerOfTen(-scale);
    if (std::isinf(AValue)) return false;
  }
  if (negative) AValue = -AValue;
  return true;
}

// The decimal ADigits * 10^(AExponent - digits + 1) as SQLFloatLiteral lays numbers out: written
// out from 0.00001 to below 10^15 in magnitude, otherwise "d.dddE<exponent>"; trailing zeros of
// the fraction dropped.
std::string LaidOutDecimal(bool ANegative, std::string ADigits, int AExponent, bool AFixed) {
  while (ADigits.size() > 1 && ADigits.back() == '0') ADigits.pop_back();
  const int count = static_cast<int>(ADigits.size());
  std::string text = ANegative ? "-" : "";
  if (!AFixed) {
    text += ADigits.substr(0, 1);
    if (count > 1) text += "." + ADigits.substr(1);
    return text + "E" + std::to_string(AExponent);
  }
  const int integerDigits = AExponent + 1;
  if (integerDigits <= 0) return text + "0." + std::string(-integerDigits, '0') + ADigits;
  if (integerDigits >= count) return text + ADigits + std::string(integerDigits - count, '0');
  return text + ADigits.substr(0, integerDigits) + "." + ADigits.substr(integerDigits);
}

// A text of at most 17 significant digits that the server reads as AValue (finite), or empty:
// the texts with as many digits as AShortest and with 17, each from the correctly rounded
// digits outwards by a few units of the last digit, since the server's own rounding may land
// a neighbour on the value where the nearest decimal misses it.
std::string FirebirdReadableText(double AValue, const std::string& AShortest) {
  int digitCount = 0;
  for (char c : AShortest.substr(0, AShortest.find('E')))
    if (c >= '0' && c <= '9') ++digitCount;
  const double magnitude = std::fabs(AValue);
  const bool fixed = magnitude >= 0.00001 && magnitude < 1e15;
  if (fixed) {
    // Written out, the digits are read as the double nearest them, then divided by 10^scale:
    // look for a double near AValue * 10^scale that gives AValue, with 17 to 19 digits (a 64-bit
    // integer).
    for (int scale = 0; scale <= 22; ++scale) {
      const double scaled = magnitude * FirebirdPowerOfTen(scale);
      if (scaled < 1e16) continue;
      if (scaled >= 9e18) break;
      double candidate = std::nextafter(std::nextafter(scaled, 0.0), 0.0);
      for (int i = 0; i < 5; ++i, candidate = std::nextafter(candidate, INFINITY)) {
        if (candidate / FirebirdPowerOfTen(scale) != magnitude) continue;
        const std::string digits = std::to_string(static_cast<int64_t>(candidate));
        const std::string literal =
            LaidOutDecimal(AValue < 0, digits, static_cast<int>(digits.size()) - 1 - scale, true);
        double read = 0;
        if (FirebirdReadsNumber(literal, read) && read == AValue) return literal;
      }
    }
  }
  for (int digits : {std::min(digitCount, 17), 17}) {
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, digits - 1);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int exponent = std::stoi(text.substr(e + 1));
    const int64_t nearest = std::stoll(mantissa);
    for (int64_t step : {0, 1, -1, 2, -2, 3, -3, 4, -4}) {
      const std::string candidate = std::to_string(nearest + step);
      if (static_cast<int>(candidate.size()) != digits) continue;
      const std::string literal = LaidOutDecimal(AValue < 0, candidate, exponent, fixed);
      double read = 0;
      if (FirebirdReadsNumber(literal, read) && read == AValue) return literal;
    }
  }
  return std::string();
}

// AValue (finite) as the exact product of an integer below 2^53 and a power of two, both of
// which the server computes without rounding.
std::string ExactPowerOfTwoForm(double AValue) {
  int exponent = 0;
  const double fraction = std::frexp(AValue, &exponent);  // AValue = fraction * 2^exponent
  auto integer = static_cast<int64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  while (integer != 0 && integer % 2 == 0) {
    integer /= 2;
    ++exponent;
  }
  return "(" + std::to_string(integer) + "*power(2e0," + std::to_string(exponent) + "))";
}

}  // namespace

std::string FirebirdFloatLiteral(double AValue, const std::string& ALiteral) {
  double read = 0;
  if (FirebirdReadsNumber(ALiteral, read) && read == AValue) return ALiteral;
  std::string readable = FirebirdReadableText(AValue, ALiteral);
  return readable.empty() ? ExactPowerOfTwoForm(AValue) : readable;
}
