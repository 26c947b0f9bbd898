#include "foundation/qelFuncDateUtil.h"

#include <cmath>
#include <cstdio>

#include "foundation/qelString.h"
#include "platform/rtl/Variant.h"

namespace {

// One numeric part of a date or time: 0 when missing or no integer; -1 (which every encoder
// rejects) when it is an integer outside 0..65535, so an oversized part fails instead of being
// cut down to a valid one.
int ReadPart(const std::string& AText, int N, const TSysCharSet& ADelims) {
  std::string word = StrExtractWord(N, AText, ADelims);
  int64_t v = 0;
  if (TryStrToInt64(word, v)) return (v < 0 || v > 65535) ? -1 : static_cast<int>(v);
  // A run of digits too long for 64 bits is an integer out of range too.
  size_t i = word.find_first_not_of(" \t");
  if (i != std::string::npos && (word[i] == '+' || word[i] == '-')) ++i;
  bool digits = i < word.size();
  for (; i < word.size() && digits; ++i) digits = word[i] >= '0' && word[i] <= '9';
  return digits ? -1 : 0;
}

std::string TwoDigits(int AValue) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", AValue);
  return buf;
}

}  // namespace

std::string DateToISOText(TDateTime AValue) {
  CheckDateTimeRange(AValue);
  int y, m, d;
  DecodeDate(AValue, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string TimeToISOText(TDateTime AValue) {
  CheckDateTimeRange(AValue);
  int h, n, s, ms;
  DecodeTime(AValue, h, n, s, ms);
  std::string r = TwoDigits(h) + ":" + TwoDigits(n) + ":" + TwoDigits(s);
  if (ms != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, ".%03d", ms);
    r += buf;
  }
  return r;
}

std::string DateTimeToISOText(TDateTime AValue) {
  return DateToISOText(AValue) + "T" + TimeToISOText(AValue);
}

TDateTime ISOTextToDate(const std::string& AText) {
  const TSysCharSet delims{U'-'};
  return EncodeDate(ReadPart(AText, 1, delims), ReadPart(AText, 2, delims),
                    ReadPart(AText, 3, delims));
}

TDateTime ISOTextToTime(const std::string& AText) {
  const TSysCharSet dot{U'.'};
  const TSysCharSet colon{U':'};
  std::string clock = StrExtractWord(1, AText, dot);
  int msec = ReadPart(AText, 2, dot);
  return EncodeTime(ReadPart(clock, 1, colon), ReadPart(clock, 2, colon), ReadPart(clock, 3, colon),
                    msec);
}

TDateTime ISOTextToDateTime(const std::string& AText) {
  const TSysCharSet delims{U' ', U'T', U't'};
  TDateTime date = 0;
  TDateTime time = 0;
  std::string word = StrExtractWord(1, AText, delims);
  if (!word.empty()) date = ISOTextToDate(word);
  word = StrExtractWord(2, AText, delims);
  if (!word.empty()) time = ISOTextToTime(word);
  // Before 30 December 1899 the date part is negative while the time of day still counts
  // forward, so the time is subtracted there (-1.25 is 29 December 1899, 06:00); adding it
  // would land on the following day.
  return date < 0 ? date - time : date + time;
}

TDateTime IntToDateYMD(int AValue) {
  return EncodeDate(AValue / 10000, AValue % 10000 / 100, AValue % 100);
}

int DateToIntYMD(TDateTime AValue) {
  CheckDateTimeRange(AValue);
  int y, m, d;
  DecodeDate(AValue, y, m, d);
  return y * 10000 + m * 100 + d;
}
