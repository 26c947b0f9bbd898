/*
 * Checks the date-time type, a double whose whole part counts days from 1899-12-30 and whose
 * fraction is the time of day. The tests encode and decode dates and times, push values past the
 * supported years 1 to 9999, and format and parse German-style text. Expected day numbers are
 * written out or built with EncodeDate, so the later tests rest on the encoding tests at the top.
 * Error messages are compared in full.
 */
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Exception.h"

namespace {

TEST(DateTime, EncodeCountsDaysSince18991230) {
  struct Case {
    int Y, M, D;
    double Days;
  };
  // The rows cover the epoch, both of its neighbours and the two ends of the range. For
  // 2000-02-29, 1900-01-01 is day 2, the 100 years after it add 36524 days, and 59 more days give
  // 36585.
  const Case cases[] = {
      {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1899, 12, 29, -1},
      {2000, 2, 29, 36585}, {2016, 7, 25, 42576}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Days) << c.Y << "-" << c.M << "-" << c.D;
    int y, m, d;
    DecodeDate(c.Days, y, m, d);
    // Packing the fields into one number compares all three at once: 2016-07-25 becomes 20160725.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.Y * 10000 + c.M * 100 + c.D);
  }
}

TEST(DateTime, DecodeEveryDayOfSeveralCenturies) {
  // Round trip across leap-year rules (1900 not leap, 2000 leap) and the 400-year cycle.
  for (double day = EncodeDate(1600, 1, 1); day <= EncodeDate(2401, 12, 31); day += 1) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    // The loop covers about 290,000 days, so it stops at the first mismatch instead of reporting
    // each one.
    ASSERT_EQ(EncodeDate(y, m, d), day);
  }
}

TEST(DateTime, InvalidDatesAndTimesRaise) {
  // The rows pair impossible days with months and years just outside their limits. 1900 is no leap
  // year because it divides by 100 but not by 400.
  const int dates[][3] = {{2015, 2, 29}, {1900, 2, 29}, {2016, 13, 1}, {2016, 0, 1},
                          {2016, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {2016, 1, 0}};
  for (const auto& d : dates) {
    try {
      EncodeDate(d[0], d[1], d[2]);
      FAIL() << d[0] << "-" << d[1] << "-" << d[2];
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Ungültiges Argument zum Codieren des Datums");
    }
  }
  const int times[][4] = {
      {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  // The upper limits are exclusive: 24 hours, 60 minutes, 60 seconds and 1000 milliseconds are
  // each one too many.
  for (const auto& t : times) EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
  EXPECT_EQ(EncodeDate(2016, 2, 29), 42429);
}

TEST(DateTime, TimeOfDay) {
  double t = EncodeTime(17, 21, 42, 7);
  EXPECT_DOUBLE_EQ(t, (17 * 3600 + 21 * 60 + 42 + 0.007) / 86400.0);
  int h, n, s, ms;
  // The added date leaves fewer bits for the fraction, so the 7 ms must survive that loss;
  // 17:21:42.007 packs into 172142007.
  DecodeTime(42576 + t, h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 172142007);
  // Just below midnight stays on the same day instead of rounding up to 24:00.
  DecodeTime(0.99999999999, h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
  // Before the epoch the date part counts back while the time counts forward.
  int y, m, d;
  // -1.25 splits into day -1, which is 1899-12-29, and a quarter of a day, which is 06:00.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
}

TEST(DateTime, DecodeOfValuesWithoutADate) {
  // Starting from -1 shows that the decoder writes zeros for 1e300 rather than leaving its outputs
  // alone.
  int y = -1, m = -1, d = -1;
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(y + m + d, 0);
  DecodeDate(std::nan(""), y, m, d);
  EXPECT_EQ(y + m + d, 0);
  for (double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    int h = -1, n = -1, s = -1, ms = -1;
    DecodeTime(value, h, n, s, ms);
    // Absolute values keep a negative field from cancelling a positive one in the sum.
    EXPECT_EQ(std::abs(h) + std::abs(n) + std::abs(s) + std::abs(ms), 0) << value;
  }
}

// The range ends at the first and the last day, whatever the time of day.
TEST(DateTime, RangeCheckAcceptsTheYears1To9999Only) {
  // Below the epoch the fraction still counts forward: first - 0.99 is -693593.99, which is
  // 23:45:36 on the first day and therefore in range.
  const TDateTime first = EncodeDate(1, 1, 1), last = EncodeDate(9999, 12, 31);
  for (double value : {first, first - 0.99, last, last + 0.99, 0.0, -1.25})
    EXPECT_NO_THROW(CheckDateTimeRange(value)) << value;
  struct Case {
    double Value;
    const char* Message;
  };
  // Finite values with a calendar date are reported as that date, without the time, so last + 1
  // and last + 1.5 share a message. Year 0 is printed as year 1 "v. Chr.". 1e300, NaN and the
  // infinities get the general message instead.
  const Case outside[] = {
      {first - 1,
       "Das Datum 0001-12-31 v. Chr. liegt außerhalb des unterstützten Bereichs 0001-01-01 bis "
       "9999-12-31"},
      {last + 1,
       "Das Datum 10000-01-01 liegt außerhalb des unterstützten Bereichs 0001-01-01 bis "
       "9999-12-31"},
      {last + 1.5,
       "Das Datum 10000-01-01 liegt außerhalb des unterstützten Bereichs 0001-01-01 bis "
       "9999-12-31"},
      // The last day PostgreSQL holds; 400 years always have 146097 days.
      {EncodeDate(9697, 12, 31) + 14663.0 * 146097,
       "Das Datum 5874897-12-31 liegt außerhalb des unterstützten Bereichs 0001-01-01 bis "
       "9999-12-31"},
      // 15 March 44 BC is year -43 of the proleptic calendar, 400 years before 357.
      {EncodeDate(357, 3, 15) - 146097,
       "Das Datum 0044-03-15 v. Chr. liegt außerhalb des unterstützten Bereichs 0001-01-01 bis "
       "9999-12-31"},
      {1e300, "'1E300' ist kein gültiges Datum und Uhrzeit"},
      {std::nan(""), "'NAN' ist kein gültiges Datum und Uhrzeit"},
      {HUGE_VAL, "'INF' ist kein gültiges Datum und Uhrzeit"},
      {-HUGE_VAL, "'-INF' ist kein gültiges Datum und Uhrzeit"},
  };
  for (const Case& c : outside) {
    // The silent check and the raising one must agree on the same values.
    EXPECT_FALSE(IsDateTimeInRange(c.Value)) << c.Message;
    try {
      CheckDateTimeRange(c.Value);
      ADD_FAILURE() << c.Message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(DateTime, Calendar) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2016, 2), 29);
  // The numbers run from Sunday as 1 to Saturday as 7. They match the day number modulo 7 with 0
  // read as 7: 42576 leaves 2.
  EXPECT_EQ(DayOfWeek(EncodeDate(2016, 7, 25)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(0), 7);                        // Saturday
  EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST(DateTime, FormatAndParse) {
  double v = EncodeDate(2016, 7, 5) + EncodeTime(7, 1, 2, 3);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v), "2016-07-05 07:01:02.003");
  // A slash stands for the date separator, here a dot, and the quoted h is literal text while the
  // bare one is the hour without padding.
  EXPECT_EQ(FormatDateTime("d/m/yy 'h'h", v), "5.7.16 h7");
  EXPECT_EQ(DateToStr(v), "05.07.2016");
  EXPECT_EQ(TimeToStr(v), "07:01:02");
  EXPECT_DOUBLE_EQ(StrToDateTime("5.7.2016 07:01:02"),
                   EncodeDate(2016, 7, 5) + EncodeTime(7, 1, 2, 0));
  EXPECT_DOUBLE_EQ(StrToDateTime("05.07.16"), EncodeDate(2016, 7, 5));
  // The inputs fail in different places: no text, day 32, a missing part, letters, and a valid
  // date followed by hour 25. The message quotes the whole input in each case.
  for (const char* bad : {"", "32.1.2016", "1.2016", "a.b.c", "1.1.2016 25:00"}) {
    try {
      StrToDateTime(bad);
      FAIL() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()),
                "'" + std::string(bad) + "' ist kein gültiges Datum und Uhrzeit");
    }
  }
}

TEST(DateTime, NowIsTodayPlusTimeOfDay) {
  double before = Date();
  double now = Now();
  double after = Date();
  // Midnight may pass between the calls, so the day may match the date read before or after.
  EXPECT_TRUE(std::trunc(now) == before || std::trunc(now) == after);
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
}

}  // namespace
