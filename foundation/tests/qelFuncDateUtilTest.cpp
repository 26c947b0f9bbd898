/*
 * Tests conversions between date values, ISO texts and dates packed into integers. A TDateTime
 * counts days from 30 December 1899 with the time of day as its fraction, and expected values are
 * mostly built with EncodeDate and EncodeTime. Writing has to ignore the regional separators and
 * refuse values outside the years 1 to 9999. Reading is lenient about delimiters and surplus words
 * but strict about the range of each part.
 */
#include "foundation/qelFuncDateUtil.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// A whole number of days, so it stands for midnight and a time can simply be added.
const TDateTime kDay = EncodeDate(2016, 7, 25);

TEST(qelFuncDateUtil, ToText) {
  struct Case {
    TDateTime Value;
    const char* Date;
    const char* Time;
    const char* DateTime;
  };
  // Milliseconds appear only when they are not zero, padded to three digits: 7 gives ".007". In
  // -1.25 the whole part -1 is 29 December and the fraction still counts forward, so 0.25 is
  // 06:00.
  const Case cases[] = {
      {kDay + EncodeTime(17, 21, 42, 0), "2016-07-25", "17:21:42", "2016-07-25T17:21:42"},
      {kDay + EncodeTime(17, 21, 42, 7), "2016-07-25", "17:21:42.007", "2016-07-25T17:21:42.007"},
      {kDay + EncodeTime(0, 0, 0, 999), "2016-07-25", "00:00:00.999", "2016-07-25T00:00:00.999"},
      {kDay, "2016-07-25", "00:00:00", "2016-07-25T00:00:00"},
      {0, "1899-12-30", "00:00:00", "1899-12-30T00:00:00"},
      {-1.25, "1899-12-29", "06:00:00", "1899-12-29T06:00:00"},
      {EncodeDate(5, 1, 2), "0005-01-02", "00:00:00", "0005-01-02T00:00:00"},
  };
  TFormatSettings saved = FormatSettings();
  // Separators unlike the ISO ones, so a writer that used them would give "2016/07/25" and fail.
  FormatSettings().DateSeparator = '/';
  FormatSettings().TimeSeparator = '.';
  for (const Case& c : cases) {
    EXPECT_EQ(DateToISOText(c.Value), c.Date);
    EXPECT_EQ(TimeToISOText(c.Value), c.Time);
    EXPECT_EQ(DateTimeToISOText(c.Value), c.DateTime);
  }
  FormatSettings() = saved;
}

// A value without a date has no text: it would read "0000-00-00" or hold garbage times.
TEST(qelFuncDateUtil, ValuesWithoutADateRaiseTheConversionError) {
  // The first two lie one day beyond either end of the range; the rest are far too large or no
  // numbers to count days with.
  const double outside[] = {EncodeDate(1, 1, 1) - 1,
                            EncodeDate(9999, 12, 31) + 1,
                            1e300,
                            std::nan(""),
                            HUGE_VAL,
                            -HUGE_VAL};
  for (double value : outside) {
    EXPECT_THROW(DateToISOText(value), EConvertError) << value;
    EXPECT_THROW(TimeToISOText(value), EConvertError) << value;
    EXPECT_THROW(DateTimeToISOText(value), EConvertError) << value;
    EXPECT_THROW(DateToIntYMD(value), EConvertError) << value;
  }
  // The last millisecond of the range must still work, so the limit lies at the start of the next
  // day and not at midnight of the last one.
  const double last = EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999);
  EXPECT_EQ(DateTimeToISOText(last), "9999-12-31T23:59:59.999");
  EXPECT_EQ(DateToIntYMD(last), 99991231);
  EXPECT_EQ(DateTimeToISOText(EncodeDate(1, 1, 1)), "0001-01-01T00:00:00");
}

TEST(qelFuncDateUtil, ReadDateTimeWithTLowerTOrBlank) {
  const TDateTime expected = kDay + EncodeTime(17, 21, 42, 7);
  for (const char* text : {"2016-07-25T17:21:42.007", "2016-07-25t17:21:42.007",
                           "2016-07-25 17:21:42.007", "  2016-07-25  17:21:42.007 T ignored"}) {
    TDateTime v = ISOTextToDateTime(text);
    EXPECT_EQ(DateTimeToISOText(v), "2016-07-25T17:21:42.007") << text;
    // Compared with a tolerance because most times of day have no exact binary fraction.
    EXPECT_NEAR(v, expected, 1e-9) << text;
  }
  EXPECT_EQ(ISOTextToDateTime("2016-07-25T17:21:42"), kDay + EncodeTime(17, 21, 42, 0));
  EXPECT_EQ(ISOTextToDateTime("2016-07-25"), kDay);  // a date alone is midnight
  // Empty text gives 0 here, while ISOTextToDate rejects it.
  EXPECT_EQ(ISOTextToDateTime(""), 0);
}

TEST(qelFuncDateUtil, DateTimeRoundTripsToTheMillisecond) {
  // The days cover both ends of the range, a leap day, and the epoch with the day before it, where
  // the value turns negative.
  for (TDateTime day : {EncodeDate(1, 1, 1), EncodeDate(1899, 12, 29), EncodeDate(1899, 12, 30),
                        EncodeDate(2000, 2, 29), EncodeDate(9999, 12, 31)})
    for (int ms : {0, 1, 7, 999, 43200000, 86399999}) {
      TDateTime time = ms / 86400000.0;
      // Before the epoch the time of day is counted from the date toward zero.
      TDateTime v = day < 0 ? day - time : day + time;
      std::string text = DateTimeToISOText(v);
      TDateTime back = ISOTextToDateTime(text);
      EXPECT_EQ(DateTimeToISOText(back), text);
      // A day has 86400000 milliseconds, so the difference may be half a millisecond at most.
      EXPECT_NEAR(back, v, 0.5 / 86400000.0) << text;
    }
}

TEST(qelFuncDateUtil, ReadTimeParts) {
  struct Case {
    const char* Text;
    int Hour, Min, Sec, MSec;
  };
  // The part after the point is a count of milliseconds, not a decimal fraction. A word that is no
  // number counts as 0, as in "x:21:42", but leading delimiters make no empty words, so "::12" is
  // 12 hours.
  const Case cases[] = {
      {"17:21:42", 17, 21, 42, 0},     {"17:21:42.5", 17, 21, 42, 5},  // 5 ms, not 500
      {"17:21", 17, 21, 0, 0},         {"17", 17, 0, 0, 0},           {"x:21:42", 0, 21, 42, 0},
      {"17:21:42.abc", 17, 21, 42, 0}, {"::12", 12, 0, 0, 0},         {"00:00:00.000", 0, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ISOTextToTime(c.Text), EncodeTime(c.Hour, c.Min, c.Sec, c.MSec)) << c.Text;
}

TEST(qelFuncDateUtil, ReadDateParts) {
  EXPECT_EQ(ISOTextToDate("2016-07-25"), kDay);
  EXPECT_EQ(ISOTextToDate("2016-7-25"), kDay);
  EXPECT_EQ(ISOTextToDate("--2016--07--25--"), kDay);  // runs of delimiters separate only
  EXPECT_EQ(ISOTextToDate("2016-07-25-99"), kDay);     // further words are ignored
}

TEST(qelFuncDateUtil, InvalidTextsRaiseTheEncodersConversionError) {
  // A missing part fails like a bad one: "2016-07" has no day, and "20160725" has no delimiters
  // and so no month or day either.
  for (const char* text : {"2016-02-30", "2016-13-01", "2016-07", "", "abc", "0000-01-01",
                           "2016-07-65536", "99999999999999999999-01-01", "20160725"}) {
    try {
      ISOTextToDate(text);
      FAIL() << text;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Ungültiges Argument zum Codieren des Datums") << text;
    }
  }
  // "65536:00" guards against narrowing: cut to 16 bits the hour would be 0 and pass.
  // "12:00:00.1000" fails because 1000 milliseconds are out of range.
  for (const char* text :
       {"24:00:00", "12:60:00", "12:00:60", "12:00:00.1000", "-1:00:00", "65536:00"}) {
    try {
      ISOTextToTime(text);
      FAIL() << text;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Ungültiges Argument zum Codieren der Uhrzeit") << text;
    }
  }
  // Each half is checked by itself: a bad hour fails behind a good date, and a bad date fails
  // before a good time.
  EXPECT_THROW(ISOTextToDateTime("2016-07-25T25:00:00"), EConvertError);
  EXPECT_THROW(ISOTextToDateTime("2016-02-30T12:00:00"), EConvertError);
}

TEST(qelFuncDateUtil, IntegerDates) {
  // The number is year * 10000 + month * 100 + day: 2016 * 10000 + 7 * 100 + 25 = 20160725. Year 1
  // therefore gives only five digits, 10101.
  EXPECT_EQ(IntToDateYMD(20160725), kDay);
  EXPECT_EQ(DateToIntYMD(kDay), 20160725);
  EXPECT_EQ(DateToIntYMD(kDay + 0.99), 20160725);  // the time of day is dropped
  EXPECT_EQ(IntToDateYMD(18991230), 0);
  EXPECT_EQ(DateToIntYMD(EncodeDate(1, 1, 1)), 10101);
  EXPECT_EQ(IntToDateYMD(10101), EncodeDate(1, 1, 1));
  EXPECT_THROW(IntToDateYMD(101), EConvertError);  // year 0
  // Among these, 20160700 has day 0, 20150229 names a leap day in a common year, and 100000101
  // would be year 10000.
  for (int bad : {0, 20160732, 20161301, 20160700, 20150229, -20160725, 100000101})
    EXPECT_THROW(IntToDateYMD(bad), EConvertError) << bad;
}

}  // namespace
