/*
 * Converts between calendar dates, times of day, text and one double that counts days from
 * 1899-12-30. Both directions pass through a day number starting at 0001-01-01, so the calendar
 * arithmetic works on non-negative integers, and kEpochOffset shifts between the two counts. The
 * Try encoders validate; the raising encoders, Now and StrToDateTime build on them. Formatting
 * decodes the value once and then walks the format string. Parsing takes its separators and field
 * order from the same shared FormatSettings, so changing those alters both directions.
 */
#include "platform/rtl/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"

namespace {

constexpr int64_t kMSecPerDay = 86400000;
// Day number of 1899-12-30 when 0001-01-01 is day 0 (proleptic Gregorian calendar).
constexpr int64_t kEpochOffset = 693593;
// Date parts of 0001-01-01 and 9999-12-31.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;

// Days from 0001-01-01 (day 0) to the given date.
int64_t DaysFromCivil(int y, int m, int d) {
  int64_t years = y - 1;
  // Whole years before y, plus one day for each leap year among them. For 2000-03-01 this gives
  // 730119; the 59 days before March, the leap day and d - 1 make 730179, which is 36586 after
  // subtracting kEpochOffset.
  int64_t days = years * 365 + years / 4 - years / 100 + years / 400;
  static const int cum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  days += cum[m - 1] + (m > 2 && IsLeapYear(y) ? 1 : 0) + d - 1;
  return days;
}

// Inverse of DaysFromCivil; ADays must not be negative, so callers reject or shift earlier days
// first.
void CivilFromDays(int64_t ADays, int& y, int& m, int& d) {
  // 400-year cycles of 146097 days, then centuries, 4-year cycles and years.
  int64_t n = ADays;
  int64_t c400 = n / 146097;
  n %= 146097;
  // The last day of a 400-year cycle would count as a fifth century, and the last day of a leap
  // year as a fifth year, hence both limits of 3. Day 146096 gives c100 = 3, c4 = 24, c1 = 3 and
  // 365 days left: 31 December 400.
  int64_t c100 = std::min<int64_t>(n / 36524, 3);
  n -= c100 * 36524;
  int64_t c4 = n / 1461;
  n %= 1461;
  int64_t c1 = std::min<int64_t>(n / 365, 3);
  n -= c1 * 365;
  y = static_cast<int>(c400 * 400 + c100 * 100 + c4 * 4 + c1 + 1);
  m = 1;
  while (n >= DaysInMonth(y, m)) n -= DaysInMonth(y, m++);
  d = static_cast<int>(n) + 1;
}

}  // namespace

bool IsLeapYear(int AYear) {
  return (AYear % 4 == 0) && (AYear % 100 != 0 || AYear % 400 == 0);
}

// AMonth indexes the table unchecked and must be 1 to 12.
int DaysInMonth(int AYear, int AMonth) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[AMonth - 1] + (AMonth == 2 && IsLeapYear(AYear) ? 1 : 0);
}

bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult) {
  // The month is tested before DaysInMonth uses it as an index. On failure AResult is left
  // untouched.
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 ||
      ADay > DaysInMonth(AYear, AMonth))
    return false;
  AResult = static_cast<double>(DaysFromCivil(AYear, AMonth, ADay) - kEpochOffset);
  return true;
}

TDateTime EncodeDate(int AYear, int AMonth, int ADay) {
  TDateTime r;
  if (!TryEncodeDate(AYear, AMonth, ADay, r))
    throw EConvertError("Ungültiges Argument zum Codieren des Datums");
  return r;
}

bool TryEncodeTime(int AHour, int AMin, int ASec, int AMSec, TDateTime& AResult) {
  if (AHour < 0 || AHour > 23 || AMin < 0 || AMin > 59 || ASec < 0 || ASec > 59 || AMSec < 0 ||
      AMSec > 999)
    return false;
  // Computed in milliseconds and divided once: 06:00 is 21600000 / 86400000 = 0.25. The result
  // stays below 1, so it cannot spill into the next day.
  AResult = (((AHour * 60.0 + AMin) * 60.0 + ASec) * 1000.0 + AMSec) / kMSecPerDay;
  return true;
}

TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec) {
  TDateTime r;
  if (!TryEncodeTime(AHour, AMin, ASec, AMSec, r))
    throw EConvertError("Ungültiges Argument zum Codieren der Uhrzeit");
  return r;
}

// The date part is the integral part (toward zero); the time of day is the absolute fraction,
// so -1.25 is 29 December 1899, 06:00.
void DecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay) {
  // Values far beyond year 9999 (and NaN) have no date; this also keeps the cast below defined.
  if (!(std::fabs(ADate) < 3e6)) {
    AYear = AMonth = ADay = 0;
    return;
  }
  int64_t days = static_cast<int64_t>(std::trunc(ADate)) + kEpochOffset;
  if (days < 0) {
    AYear = AMonth = ADay = 0;
    return;
  }
  CivilFromDays(days, AYear, AMonth, ADay);
}

void DecodeTime(TDateTime ATime, int& AHour, int& AMin, int& ASec, int& AMSec) {
  if (!std::isfinite(ATime)) {
    // The fraction would be NaN, and rounding NaN gives an unspecified number.
    AHour = AMin = ASec = AMSec = 0;
    return;
  }
  double frac = std::fabs(ATime - std::trunc(ATime));
  int64_t ms = std::llround(frac * kMSecPerDay);
  // Rounding can reach a full day, but the date is decoded separately and could not take the
  // carry, so such a time stays at 23:59:59.999.
  if (ms >= kMSecPerDay) ms = kMSecPerDay - 1;
  AHour = static_cast<int>(ms / 3600000);
  AMin = static_cast<int>(ms / 60000 % 60);
  ASec = static_cast<int>(ms / 1000 % 60);
  AMSec = static_cast<int>(ms % 1000);
}

bool IsDateTimeInRange(TDateTime AValue) {
  // False for NaN as well: every comparison with NaN is false.
  const double day = std::trunc(AValue);
  // The time of day is cut off first, so 2958465.75, the evening of the last day, is still in
  // range.
  return day >= kFirstDay && day <= kLastDay;
}

void CheckDateTimeRange(TDateTime AValue) {
  if (IsDateTimeInRange(AValue)) return;
  // A day number means nothing to the user; the date it stands for does, as far as it has one
  // (the bound keeps the year an int, and excludes NaN and infinity).
  if (std::fabs(AValue) < 1e10) {
    int64_t days = static_cast<int64_t>(std::trunc(AValue)) + kEpochOffset;
    // Before 0001-01-01 whole 400-year cycles (of equal length) are added and taken off again.
    const int64_t cycles = days < 0 ? -days / 146097 + 1 : 0;
    int y, m, d;
    CivilFromDays(days + cycles * 146097, y, m, d);
    y -= static_cast<int>(cycles * 400);
    char buf[48];
    // Year 0 is 1 BC.
    if (y >= 1)
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    else
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d v. Chr.", 1 - y, m, d);
    throw EConvertError(std::string("Das Datum ") + buf + " liegt außerhalb des unterstützten " +
                        "Bereichs 0001-01-01 bis 9999-12-31");
  }
  throw EConvertError("'" + FloatToStr(AValue, '.') + "' ist kein gültiges Datum und Uhrzeit");
}

int DayOfWeek(TDateTime ADate) {
  // 1899-12-30 was a Saturday (7).
  int64_t d = static_cast<int64_t>(std::trunc(ADate));
  // The second + 7 is for days before the epoch, where % yields a negative remainder: day -8 gives
  // -2, then 5, and returns 6, a Friday.
  return static_cast<int>(((d + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  // Seconds and milliseconds from one reading of the clock, so they cannot straddle a second.
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // Before 1970 the count since the epoch is negative, and so is its remainder.
  if (ms < 0) ms += 1000;
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

TDateTime Date() {
  return std::trunc(Now());
}

std::string FormatDateTime(const std::string& AFormat, TDateTime AValue) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(AValue, y, mo, d);
  DecodeTime(AValue, h, mi, s, ms);
  const TFormatSettings& fs = FormatSettings();
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string out;
  size_t i = 0;
  // Length of the run of specifier c at i. Setting bit 0x20 folds upper case to lower, so YYYY
  // works like yyyy.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < AFormat.size() && (AFormat[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < AFormat.size()) {
    char c = AFormat[i];
    char lc = static_cast<char>(c | 0x20);
    size_t n;
    if (c == '"' || c == '\'') {
      size_t end = AFormat.find(c, i + 1);
      // An unclosed quote takes the rest of the format as literal text; i then passes the end and
      // the loop stops.
      if (end == std::string::npos) end = AFormat.size();
      out += AFormat.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (c == '/') {
      out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      out += fs.TimeSeparator;
      ++i;
      continue;
    }
    // The condition also sets n, which is at least 1 because the current character matches, so i
    // always advances. One or two letters give two digits, more give at least four: 2024 becomes
    // 24 or 2024.
    if (lc == 'y' && (n = run('y'))) {
      if (n <= 2)
        out += two(y % 100);
      else {
        std::string ys = std::to_string(y);
        out += std::string(ys.size() < 4 ? 4 - ys.size() : 0, '0') + ys;
      }
      i += n;
    } else if (lc == 'm' && (n = run('m'))) {
      out += n >= 2 ? two(mo) : std::to_string(mo);
      i += n;
    } else if (lc == 'd' && (n = run('d'))) {
      out += n >= 2 ? two(d) : std::to_string(d);
      i += n;
    } else if (lc == 'h' && (n = run('h'))) {
      out += n >= 2 ? two(h) : std::to_string(h);
      i += n;
    } else if (lc == 'n' && (n = run('n'))) {
      out += n >= 2 ? two(mi) : std::to_string(mi);
      i += n;
    } else if (lc == 's' && (n = run('s'))) {
      out += n >= 2 ? two(s) : std::to_string(s);
      i += n;
    } else if (lc == 'z' && (n = run('z'))) {
      // Three or more letters pad to three digits, fewer do not: 7 ms is 007 for zzz and 7 for z.
      out += n >= 3 ? (ms < 10    ? "00"
                       : ms < 100 ? "0"
                                  : "") +
                          std::to_string(ms)
                    : std::to_string(ms);
      i += n;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string DateToStr(TDateTime AValue) {
  return FormatDateTime(FormatSettings().ShortDateFormat, AValue);
}

std::string TimeToStr(TDateTime AValue) {
  return FormatDateTime(FormatSettings().LongTimeFormat, AValue);
}

std::string DateTimeToStr(TDateTime AValue) {
  std::string r = DateToStr(AValue);
  if (AValue != std::trunc(AValue)) r += " " + TimeToStr(AValue);
  return r;
}

TDateTime StrToDateTime(const std::string& AText) {
  const TFormatSettings& fs = FormatSettings();
  auto fail = [&]() -> TDateTime {
    throw EConvertError("'" + AText + "' ist kein gültiges Datum und Uhrzeit");
  };
  std::string t = Trim(AText);
  size_t blank = t.find(' ');
  std::string datePart = t.substr(0, blank);
  std::string timePart = blank == std::string::npos ? "" : Trim(t.substr(blank + 1));

  // Empty parts are kept, so 1..2024 splits into three parts and number then refuses the middle
  // one.
  auto split = [](const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      size_t p = s.find(sep, start);
      parts.push_back(s.substr(start, p - start));
      if (p == std::string::npos) break;
      start = p + 1;
    }
    return parts;
  };
  auto number = [&](const std::string& s) {
    int64_t v = 0;
    // The upper bound keeps the cast to int and the century added later from overflowing.
    if (s.empty() || !TryStrToInt64(s, v) || v < 0 || v > 99999) fail();
    return static_cast<int>(v);
  };
  std::vector<std::string> dp = split(datePart, fs.DateSeparator);
  if (dp.size() != 3) fail();
  // Order of day, month and year as the short date format gives them.
  std::string order;
  // The first appearance of each letter sets the order: dd.mm.yyyy gives dmy, yyyy-mm-dd gives
  // ymd. A format lacking one of them falls back to dmy.
  for (char c : LowerCase(fs.ShortDateFormat))
    if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order += c;
  if (order.size() != 3) order = "dmy";
  int y = 0, m = 0, d = 0;
  for (int k = 0; k < 3; ++k) {
    int v = number(dp[k]);
    (order[k] == 'd' ? d : order[k] == 'm' ? m : y) = v;
  }
  // The number of characters typed decides, not the value: 49 becomes 2049 and 50 becomes 1950,
  // while 0049 stays year 49.
  if (dp[order.find('y')].size() <= 2) y += y < 50 ? 2000 : 1900;
  TDateTime result;
  // The parts were only checked as numbers so far; this refuses dates such as 31 February.
  if (!TryEncodeDate(y, m, d, result)) fail();
  if (!timePart.empty()) {
    std::vector<std::string> tp = split(timePart, fs.TimeSeparator);
    if (tp.size() < 2 || tp.size() > 3) fail();
    TDateTime time;
    // Seconds may be left out and count as 0.
    if (!TryEncodeTime(number(tp[0]), number(tp[1]), tp.size() > 2 ? number(tp[2]) : 0, 0, time))
      fail();
    result += time;
  }
  return result;
}
