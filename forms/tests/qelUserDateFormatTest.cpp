#include "forms/qelUserDateFormat.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include "forms/tests/qelFormsTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// The user's short date format: Qt's numeric formats translate, and dates written with them
// read back; formats with names or mixed separators keep the settings as they were.
TEST(qelUserDateFormat, NumericFormatsTranslateAndRoundTripOthersAreRefused) {
  struct TCase {
    const char* Qt;
    const char* Format;  // empty: refused
    char Separator;
    const char* Text;  // 5 December 2026 written in it
  };
  const TCase cases[] = {
      {"dd.MM.yyyy", "dd/mm/yyyy", '.', "05.12.2026"},
      {"M/d/yy", "m/d/yy", '/', "12/5/26"},
      {"yyyy-MM-dd", "yyyy/mm/dd", '-', "2026-12-05"},
      {"d. MMMM yyyy", "", 0, ""},
      {"dd.MM.yy.", "", 0, ""},
      {"dd/MM/yyyy 'r.'", "", 0, ""},
      {"dd.MM", "", 0, ""},
  };
  const TFormatSettings saved = FormatSettings();
  for (const TCase& test : cases) {
    std::string format = "unchanged";
    char separator = '?';
    const bool translated = ShortDateFormatFromQt(QString::fromUtf8(test.Qt), format, separator);
    EXPECT_EQ(translated, *test.Format != 0) << test.Qt;
    if (!translated) {
      EXPECT_EQ(format, "unchanged") << test.Qt;
      continue;
    }
    EXPECT_EQ(format, test.Format) << test.Qt;
    EXPECT_EQ(separator, test.Separator) << test.Qt;
    FormatSettings().ShortDateFormat = format;
    FormatSettings().DateSeparator = separator;
    EXPECT_EQ(DateToStr(EncodeDate(2026, 12, 5)), test.Text) << test.Qt;
    EXPECT_EQ(StrToDateTime(test.Text), EncodeDate(2026, 12, 5)) << test.Qt;
    FormatSettings() = saved;
  }
  // The C locale has no format of the user's: the settings stay.
  ApplyUserDateFormat(QLocale::c());
  EXPECT_EQ(FormatSettings().ShortDateFormat, saved.ShortDateFormat);
  ApplyUserDateFormat(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(FormatSettings().DateSeparator, '/');
  FormatSettings() = saved;
}

// A locale's dates are written with four-digit years, whether its own short format has two or
// four; a year typed with two digits is still read.
TEST(qelUserDateFormat, TheLocalesFormatGetsAFourDigitYear) {
  struct TCase {
    QLocale Locale;
    const char* Format;
    char Separator;
    const char* Text;      // 5 December 2026 written in it
    const char* TwoDigit;  // the same date typed with a two-digit year
  };
  const TCase cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), "dd/mm/yyyy", '.', "05.12.2026", "05.12.26"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "m/d/yyyy", '/', "12/5/2026", "12/5/26"},
      {QLocale(QLocale::Swedish, QLocale::Sweden), "yyyy/mm/dd", '-', "2026-12-05", "26-12-05"},
  };
  for (const TCase& c : cases) {
    const std::string name = c.Locale.name().toStdString();
    TUserLocale locale(c.Locale);
    EXPECT_EQ(FormatSettings().ShortDateFormat, c.Format) << name;
    EXPECT_EQ(FormatSettings().DateSeparator, c.Separator) << name;
    EXPECT_EQ(DateToStr(EncodeDate(2026, 12, 5)), c.Text) << name;
    EXPECT_EQ(StrToDateTime(c.Text), EncodeDate(2026, 12, 5)) << name;
    EXPECT_EQ(StrToDateTime(c.TwoDigit), EncodeDate(2026, 12, 5)) << name;
  }
  // The guard put the settings back.
  EXPECT_EQ(FormatSettings().ShortDateFormat, TFormatSettings().ShortDateFormat);
}

}  // namespace
