#include "forms/qelUserDateFormat.h"

#include <QLocale>
#include <QString>

#include "platform/rtl/FormatSettings.h"

bool ShortDateFormatFromQt(const QString& AQtFormat, std::string& AFormat, char& ASeparator) {
  std::string format;
  std::string parts;  // the kinds of the parts found, in order
  char separator = 0;
  for (qsizetype i = 0; i < AQtFormat.size();) {
    const QChar c = AQtFormat[i];
    qsizetype run = 1;
    while (i + run < AQtFormat.size() && AQtFormat[i + run] == c) ++run;
    if (c == u'd' || c == u'M' || c == u'y') {
      // Three or more d or M are weekday or month names; y runs are two or four digits.
      if ((c != u'y' && run > 2) || (c == u'y' && run != 2 && run != 4)) return false;
      const char kind = c == u'd' ? 'd' : c == u'M' ? 'm' : 'y';
      if (parts.find(kind) != std::string::npos) return false;
      parts += kind;
      format.append(static_cast<std::size_t>(run), kind);
    } else {
      // One separator character between two parts, the same every time.
      if (run != 1 || c.unicode() > 127 || c.isLetterOrNumber() || c == u'\'' || parts.empty() ||
          (separator && separator != c.toLatin1()))
        return false;
      separator = c.toLatin1();
      format += '/';
    }
    i += run;
  }
  if (parts.size() != 3 || !separator || format.back() == '/') return false;
  AFormat = format;
  ASeparator = separator;
  return true;
}

void ApplyUserDateFormat(const QLocale& ALocale) {
  if (ALocale.language() == QLocale::C) return;
  std::string format;
  char separator = 0;
  if (!ShortDateFormatFromQt(ALocale.dateFormat(QLocale::ShortFormat), format, separator)) return;
  // The translated format has one run of y, of two or four.
  const std::size_t year = format.find("yy");
  if (format.compare(year, 4, "yyyy") != 0) format.insert(year, "yy");
  FormatSettings().ShortDateFormat = format;
  FormatSettings().DateSeparator = separator;
}
