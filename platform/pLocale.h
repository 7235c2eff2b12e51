// The user's regional settings: the one source of the decimal and thousand separators, digit
// grouping, negative-number format, list and time separators, and of the locale's own date
// and time texts.
//
// Read once, on first use, from the system locale (LC_ALL / LC_NUMERIC / LANG through
// QLocale::system()). Tests and callers that need fixed values install them with
// SetRegionalSettings or UseRegionalLocale, so nothing depends on the machine's locale.
//
// For the tokenizer: every separator is UTF-8 text and may be longer than one byte. A
// no-break space thousand separator (U+00A0, or the narrow U+202F that some locales use) is
// "\xC2\xA0" or "\xE2\x80\xAF" here; IsNoBreakSpace tells whether an ordinary blank typed by
// the user counts as a thousand separator too.
#pragma once

#include <string>
#include <string_view>

#include "common/uTypes.h"

struct TRegionalSettings {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
  // "integer grouping;fraction grouping"; see IntegerGrouping and FractionGrouping.
  std::string Grouping = "0";
  std::string NegativeSign = "-";
  // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -".
  std::string NegativeNumberFormat = "1";
  // Only "1" asks for a zero before the decimal separator.
  std::string LeadingZero = "2";
  std::string ListSeparator = ";";
  std::string TimeSeparator = ":";

  // The first number of Grouping, 3 when that field is no number.
  int IntegerGrouping() const;
  // The second number of Grouping, 0 when missing or no number.
  int FractionGrouping() const;
  // NegativeNumberFormat as a number (1 when it is none).
  int NegativeFormat() const;
  bool WantsLeadingZero() const { return LeadingZero == "1"; }
};

// The settings in force. The first call reads the system locale.
const TRegionalSettings& RegionalSettings();
// Replaces the settings (tests; a later change of the user's mind). Date and time texts keep
// the locale they had.
void SetRegionalSettings(const TRegionalSettings& Settings);
// The settings a locale gives: "" the system locale, "C" the C locale, or a name like "cs_CZ".
TRegionalSettings ReadRegionalSettings(const std::string& LocaleName);
// Takes both the number settings and the date and time texts from the named locale.
void UseRegionalLocale(const std::string& LocaleName);

// A no-break space, plain or narrow, in UTF-8, or the single windows-1250 byte A0h that
// legacy settings hold.
bool IsNoBreakSpace(std::string_view Separator);

// The locale's short date, time of day (with seconds) and both. False when the value is no
// representable date (NaN, out of the calendar).
bool RegionalDateToStr(TDateTime Date, std::string& Text);
bool RegionalTimeToStr(TDateTime Time, std::string& Text);
bool RegionalDateTimeToStr(TDateTime DateTime, std::string& Text);
// Reads a date, a date with a time, or a time alone written in the locale's formats.
bool RegionalStrToDateTime(const std::string& Text, TDateTime& DateTime);
// Reads a time of day in the locale's formats; the result is the fraction of a day.
bool RegionalStrToTime(const std::string& Text, TDateTime& Time);
