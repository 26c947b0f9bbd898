#pragma once
/// \file
/// Date-time values: days since 30 December 1899, the time of day as the fraction.

#include <cstdint>
#include <string>

/// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

/// @{
/// Encoders raise EConvertError for invalid dates and times, as the platform does.
TDateTime EncodeDate(int AYear, int AMonth, int ADay);
TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec);
bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult);
bool TryEncodeTime(int AHour, int AMin, int ASec, int AMSec, TDateTime& AResult);
/// @}
/// A value without a date (before 1 January 0001, beyond 31 December 9999, NaN, infinity)
/// decodes to 0/0/0, as the platform decodes it; CheckDateTimeRange refuses such values.
void DecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay);
/// The time of day rounded to the millisecond; 0:00 for NaN and infinity.
void DecodeTime(TDateTime ATime, int& AHour, int& AMin, int& ASec, int& AMSec);
/// True when the date part of AValue lies from 1 January 0001 to 31 December 9999 (never for NaN
/// or infinity).
bool IsDateTimeInRange(TDateTime AValue);
/// @{
/// Raises EConvertError unless IsDateTimeInRange(AValue): for writers of date texts that must
/// not turn a value without a date into "0000-00-00". The message shows the date the value
/// stands for ("Das Datum 10000-01-01 liegt außerhalb des unterstützten Bereichs ..."), or the
/// number itself when it stands for none (NaN, infinity, beyond ten thousand million days).
void CheckDateTimeRange(TDateTime AValue);
bool IsLeapYear(int AYear);
int DaysInMonth(int AYear, int AMonth);
/// @}
/// Day of the week, 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime ADate);

/// The current local date and time.
TDateTime Now();
/// Today's local date at midnight.
TDateTime Date();

/// Formats with the platform's specifiers: yyyy yy mm m dd d hh h nn n ss s zzz, "/" and ":"
/// for the settings' separators; any other character is copied, quoted text is literal.
std::string FormatDateTime(const std::string& AFormat, TDateTime AValue);
/// @{
/// Short date, long time, and both (time omitted when it is midnight), in FormatSettings().
std::string DateToStr(TDateTime AValue);
std::string TimeToStr(TDateTime AValue);
std::string DateTimeToStr(TDateTime AValue);
/// @}
/// Reads "d.m.yyyy" style dates (day, month, year in FormatSettings order) with an optional
/// time; raises EConvertError.
TDateTime StrToDateTime(const std::string& AText);
