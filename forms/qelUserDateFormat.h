#pragma once
/// \file
/// The user's short date format for the program's date texts: Qt knows it from the system's
/// locale, the platform's date formatting and parsing read it from FormatSettings().

#include <string>

class QLocale;
class QString;

/// Translates a Qt short date format of three numeric parts (day d/dd, month M/MM, year yy/yyyy)
/// joined by one separator character, such as "dd.MM.yyyy" or "M/d/yy", into the platform's
/// format ("dd/mm/yyyy", "m/d/yy": "/" stands for the separator) and its separator. False, with
/// both left alone, for any other format (month names, weekdays, mixed separators).
bool ShortDateFormatFromQt(const QString& AQtFormat, std::string& AFormat, char& ASeparator);

/// Puts the short date format of ALocale into FormatSettings() when it translates, its year
/// widened to four digits: many locales write "dd.MM.yy", and a two-digit year is ambiguous in
/// data that spans a century ("01.01.68"). The C locale and formats that do not translate leave
/// the settings as they are. Typed two-digit years are still read (StrToDateTime).
void ApplyUserDateFormat(const QLocale& ALocale);
