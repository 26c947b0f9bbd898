#pragma once
// The user's regional formats used where the platform shows values to people (variant text,
// field display texts). German conventions by default; the typed text forms never use these.

#include <string>

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd.mm.yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};

// The process-wide settings (GUI thread only).
TFormatSettings& FormatSettings();
