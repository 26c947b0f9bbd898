#pragma once
/// \file
/// Number formatting with a format mask, as the platform's display formats use it.

#include <string>

/// Formats AValue with AFormat: up to three sections "positive;negative;zero"; "0" is a digit
/// that is always shown, "#" one shown only when significant, "." marks the decimal point, a ","
/// in the integral part turns on thousands grouping, "E+00"/"E-00" gives exponent notation,
/// text in quotes and any other character is copied. Separators come from FormatSettings().
/// An empty mask gives the general form (FloatToStr). Rounds half away from zero.
std::string FormatFloat(const std::string& AFormat, double AValue);
