#include "foundation/qelFuncCommon.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"

std::string FloatToISOText(double AValue) {
  if (std::isnan(AValue)) return "NAN";
  if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
  // std::to_chars is locale-independent and rounds correctly to the requested digits.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::scientific, 14);
  std::string s(buf, res.ptr);  // "1.50000000000000e+00"
  size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  char sign = s[e + 1];
  std::string digits = s.substr(e + 2);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return mantissa + "E" + sign + digits;
}

double ISOTextToFloat(const std::string& AText) {
  // Written by FloatToISOText for values that have no decimal form; read back the same way.
  if (AText == "NAN") return std::nan("");
  if (AText == "INF") return HUGE_VAL;
  if (AText == "-INF") return -HUGE_VAL;
  // The platform conversion takes its decimal separator as an argument, so no process-wide
  // setting is read or changed.
  return StrToFloat(AText, '.');
}

std::string BoolToISOText(bool AValue) {
  return AValue ? "true" : "false";
}

bool ISOTextToBool(const std::string& AText) {
  if (SameText(AText, "true") || AText == "1") return true;
  if (SameText(AText, "false") || AText == "0") return false;
  throw Exception("Text '" + AText + "' kann nicht als Boolean interpretiert werden.");
}
