#pragma once
/// \file
/// The typed text form of dates and times ("yyyy-mm-dd", "T", "hh:nn:ss" with optional ".zzz"),
/// independent of the process locale and FormatSettings(), and dates held as integers yyyymmdd.

#include <string>

#include "platform/rtl/DateTime.h"

/// The writers below raise EConvertError for a value without a date (before 1 January 0001,
/// beyond 31 December 9999, NaN, infinity), which has no text of this form.
/// "yyyy-mm-dd" of the date part.
std::string DateToISOText(TDateTime AValue);
/// "hh:nn:ss" of the time of day (rounded to the millisecond), then ".zzz" unless the
/// milliseconds are 0.
std::string TimeToISOText(TDateTime AValue);
/// DateToISOText, "T", TimeToISOText.
std::string DateTimeToISOText(TDateTime AValue);

/// Reads year, month and day separated by "-" (a missing or non-integer part counts as 0);
/// raises EConvertError for an invalid date.
TDateTime ISOTextToDate(const std::string& AText);
/// Reads "hh:nn:ss" with optional "." and milliseconds (".5" is 5 ms); missing or non-integer
/// parts count as 0; raises EConvertError for an invalid time.
TDateTime ISOTextToTime(const std::string& AText);
/// Reads a date and an optional time separated by blank, "T" or "t"; a date alone is midnight.
/// Raises EConvertError as the two readers above.
TDateTime ISOTextToDateTime(const std::string& AText);

/// The date of the integer yyyymmdd; raises EConvertError for an invalid date (0 included).
TDateTime IntToDateYMD(int AValue);
/// The date part as the integer yyyymmdd; raises EConvertError for a value without a date, as
/// the writers above.
int DateToIntYMD(TDateTime AValue);
