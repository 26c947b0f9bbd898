#pragma once
/// \file
/// The user's regional formats used where the platform shows values to people (variant text,
/// field display texts). German conventions by default; the typed text forms never use these.

#include <string>

/// Separators and formats of the user's regional settings.
struct TFormatSettings {
  char DecimalSeparator =
      ',';  ///< between the integer and the fraction of a number shown to people
  char ThousandSeparator = '.';  ///< between groups of three digits
  char DateSeparator = '.';      ///< the "/" of a date format
  char TimeSeparator = ':';      ///< the ":" of a time format
  std::string ShortDateFormat =
      "dd.mm.yyyy";                         ///< the short date format (FormatDateTime specifiers)
  std::string LongTimeFormat = "hh:nn:ss";  ///< the long time format (FormatDateTime specifiers)
};

/// The process-wide settings (GUI thread only).
TFormatSettings& FormatSettings();
