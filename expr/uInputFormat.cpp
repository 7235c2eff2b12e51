/*
 * Reads numbers, durations, dates and times from text by two separate routes. Numbers and
 * StrToValMs run a TDParser, whose messages go to the caller's list or, through TMessageTarget,
 * into an exception. The integer readers all pass through StrToValInteger, which scales, rounds
 * and clamps what StrToValF returns. Dates and times of day are instead picked apart by hand in
 * program style, or handed to the regional routines. On that route bad text yields 0 rather than
 * an exception.
 */
#include "expr/uInputFormat.h"

#include <cmath>
#include <limits>
#include <optional>

#include "common/uMsg.h"
#include "expr/uDParser.h"
#include "expr/uParserMsg.h"
#include "platform/pLocale.h"

namespace {

// Call it before the parser reads a value. An empty regional decimal separator or negative sign
// leaves the parser's own setting in place, but an empty thousand separator is taken over as it
// is.
void SetSeparators(TDParser& Parser, bool Regional) {
  if (Regional) {
    const TRegionalSettings& regional = RegionalSettings();
    if (!regional.DecimalSeparator.empty()) Parser.FDecimalSeparator = regional.DecimalSeparator;
    Parser.FThousandSeparator = regional.ThousandSeparator;
    if (!regional.NegativeSign.empty()) Parser.FNegativeSign = regional.NegativeSign;
  } else {
    Parser.FDecimalSeparator = ".";
    Parser.FThousandSeparator = ",";
  }
}

// Messages go to the caller's list, or to a temporary one that becomes an exception.
class TMessageTarget {
 public:
  // Without a caller's list FList points into this same object, so a copied target would still
  // refer to the original's FOwn.
  explicit TMessageTarget(TParserMessages* Messages) : FList(Messages ? Messages : &FOwn) {}
  TParserMessages* List() { return FList; }
  // Messages in a caller's list never throw here; reading them is left to the caller.
  void ThrowIfOwnHasMessages() const {
    if (FList == &FOwn && FOwn.Count() > 0) throw EConvertError(FOwn.GetText());
  }

 private:
  TParserMessages FOwn;
  TParserMessages* FList;
};

// The parser lives only inside this function, so its closing messages are already in the list when
// StrToValF checks it after the return.
long double ParseValue(const std::string& Text, bool Regional, TParserMessages* Messages,
                       long double Min, long double Default, long double Max) {
  TDParser parser(Text);
  SetSeparators(parser, Regional);
  parser.FMessages = Messages;
  // The parser reports a value that is no number and falls back to the default.
  const long double value = parser.GetValue(Min, Default, Max);
  return std::isnan(value) ? Default : value;  // the parser's closing messages follow here
}

template <class T>
T StrToValInteger(const std::string& Text, bool Regional, T Min, T Default, T Max, T Factor,
                  TParserMessages* Messages) {
  // A Factor of 0 counts as 1, which avoids dividing the limits by zero. Having the factor as long
  // double also keeps fractions: a Min of 500 with Factor 1000 becomes 0.5, not 0.
  const long double factor = Factor == 0 ? 1.0L : static_cast<long double>(Factor);
  // With Factor 1000 and limits 0 and 60000, the text "1.5" is checked against 0..60 and comes
  // back as 1500.
  const long double value =
      StrToValF(Text, Regional, Messages, Min / factor, Default / factor, Max / factor) * factor;
  const long double rounded = std::nearbyintl(value);
  // The limits divided and multiplied again may land a hair outside them.
  if (std::isnan(rounded)) return Default;
  // Comparing before the cast keeps the cast within the range of T. Where long double is no wider
  // than double, the largest 64-bit value rounds up to 2^63, so reaching the limit must return Max
  // itself.
  if (rounded <= static_cast<long double>(Min)) return Min;
  if (rounded >= static_cast<long double>(Max)) return Max;
  return static_cast<T>(rounded);
}

// Optional blanks and tabs, any run of signs (each "-" flips), then decimal digits up to the
// first other character; no digits give 0. Absurdly long digit runs saturate.
std::int64_t ReadField(std::string_view Text) {
  std::size_t i = 0;
  while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  bool negative = false;
  for (; i < Text.size() && (Text[i] == '+' || Text[i] == '-'); ++i)
    if (Text[i] == '-') negative = !negative;
  // Above 100000000 further digits are consumed but no longer added, so the value stops at
  // 1000000009 at most and cannot overflow.
  std::int64_t value = 0;
  for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
    value = value > 100000000 ? value : value * 10 + (Text[i] - '0');
  return negative ? -value : value;
}

bool IsLeapYear(std::int64_t Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

// Month must be 1..12, as it indexes the table directly.
int DaysInMonth(std::int64_t Year, std::int64_t Month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

// Day number counted from 1899-12-30, or nothing for an impossible date.
std::optional<TDateTime> EncodeDate(std::int64_t Year, std::int64_t Month, std::int64_t Day) {
  // The month is tested before DaysInMonth is called, and the short circuit keeps a bad month away
  // from its table.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return std::nullopt;
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at its very end.
  const std::int64_t y = Month <= 2 ? Year - 1 : Year;
  const std::int64_t era = y / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (Month + 9) % 12;
  // The days before a month come from a formula with March as 0: April gives (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * mp + 2) / 5 + Day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0, and the function
  // returns 25569.
  const std::int64_t unixDays = era * 146097 + doe - 719468;
  return static_cast<TDateTime>(unixDays + 25569);
}

void InvalidDate(const std::string& Text, TLogger* Log) {
  static const char* const Message = "Invalid date %1.";
  if (Log)
    Log->Add(ReplaceArgs(Message, {Text}), mlWarning);
  else
    Warning(Message, {Text});
}

// The fields of a separated date: up to three pieces between the separators.
void SplitFields(std::string_view Text, char Separator, std::int64_t (&Fields)[3]) {
  // Missing pieces are read as 0, which EncodeDate refuses, so "31.12" is an invalid date.
  // Anything after a third separator is ignored.
  for (std::int64_t& field : Fields) {
    const std::size_t end = Text.find(Separator);
    field = ReadField(Text.substr(0, end));
    Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end + 1);
  }
}

}  // namespace

long double StrToValF(const std::string& Text, bool Regional, TParserMessages* Messages,
                      long double Min, long double Default, long double Max) {
  TMessageTarget target(Messages);
  const long double value = ParseValue(Text, Regional, target.List(), Min, Default, Max);
  target.ThrowIfOwnHasMessages();
  return value;
}

int StrToValI(const std::string& Text, bool Regional, int Min, int Default, int Max, int Factor,
              TParserMessages* Messages) {
  return StrToValInteger(Text, Regional, Min, Default, Max, Factor, Messages);
}

std::uint32_t StrToValU(const std::string& Text, bool Regional, std::uint32_t Min,
                        std::uint32_t Default, std::uint32_t Max, std::uint32_t Factor,
                        TParserMessages* Messages) {
  return StrToValInteger(Text, Regional, Min, Default, Max, Factor, Messages);
}

std::int64_t StrToValI64(const std::string& Text, bool Regional, std::int64_t Min,
                         std::int64_t Default, std::int64_t Max, std::int64_t Factor,
                         TParserMessages* Messages) {
  return StrToValInteger(Text, Regional, Min, Default, Max, Factor, Messages);
}

std::uint8_t StrToValB(const std::string& Text, bool Regional, std::uint8_t Default,
                       TParserMessages* Messages) {
  // T is named because the int limits and the byte Default would deduce different types. The
  // limits make the narrowing lossless.
  return static_cast<std::uint8_t>(StrToValInteger<int>(Text, Regional, 0, Default, 255, 1, Messages));
}

int StrToValMs(const std::string& Text, int Min, int Default, int Max, bool Regional,
               TParserMessages* Messages) {
  TMessageTarget target(Messages);
  int value = Default;
  {
    // The inner block destroys the parser before ThrowIfOwnHasMessages runs, so the messages of
    // its closing are not missed.
    TDParser parser(Text);
    SetSeparators(parser, Regional);
    parser.FTimeSeparator = DurationTimeSeparator(Regional ? nsRegional : nsProgram);
    parser.FMessages = target.List();
    value = parser.GetMs(Min, Default, Max);
    // Text after the time is reported as unused when the parser closes.
  }
  target.ThrowIfOwnHasMessages();
  return value;
}

TDateTime SToDate(const std::string& Text, TNumStyle Style, TLogger* Log) {
  // Empty text gives 0 without a warning, unlike an impossible date.
  if (Text.empty()) return 0;
  if (Style == nsRegional) {
    TDateTime value = 0;
    if (RegionalStrToDateTime(Text, value)) return value;
    InvalidDate(Text, Log);
    return 0;
  }

  // Text that fits none of the forms below leaves these at 0, which EncodeDate rejects, so it ends
  // in the same warning.
  std::int64_t year = 0, month = 0, day = 0;
  std::int64_t fields[3] = {0, 0, 0};
  // The first separator found in this order fixes the field order, so "01/02/2009" is 2 January
  // and "01.02.2009" is 1 February.
  if (Text.find('/') != std::string::npos) {
    SplitFields(Text, '/', fields);
    month = fields[0], day = fields[1], year = fields[2];
  } else if (Text.find('-') != std::string::npos) {
    SplitFields(Text, '-', fields);
    year = fields[0], month = fields[1], day = fields[2];
  } else if (Text.find(':') != std::string::npos) {
    SplitFields(Text, ':', fields);
    year = fields[0], month = fields[1], day = fields[2];
  } else if (Text.find('.') != std::string::npos) {
    SplitFields(Text, '.', fields);
    day = fields[0], month = fields[1], year = fields[2];
  } else if (Text.size() == 6) {
    const std::string_view text(Text);
    year = ReadField(text.substr(0, 2));
    // Two-digit years 30 to 99 fall in the 1900s and 0 to 29 in the 2000s: "09" is 2009, "30" is
    // 1930.
    year += year > 29 ? 1900 : 2000;
    month = ReadField(text.substr(2, 2));
    day = ReadField(text.substr(4, 2));
  } else if (Text.size() == 8) {
    const std::string_view text(Text);
    year = ReadField(text.substr(0, 4));
    month = ReadField(text.substr(4, 2));
    day = ReadField(text.substr(6, 2));
  }
  // Personal identification numbers add 50 to the month.
  if (month > 50) month -= 50;
  if (auto date = EncodeDate(year, month, day)) return *date;
  InvalidDate(Text, Log);
  return 0;
}

TDateTime SToDateTime(const std::string& Text, TNumStyle Style) {
  if (Style == nsRegional) {
    TDateTime value = 0;
    if (RegionalStrToDateTime(Text, value)) return value;
    if (!Text.empty()) InvalidDate(Text, nullptr);
    return 0;
  }
  // With a leading blank the date part is empty and counts as 0, so only the time remains. Without
  // a blank, substr takes the whole text as the date.
  const std::size_t blank = Text.find(' ');
  const TDateTime date = SToDate(Text.substr(0, blank), Style);
  if (blank == std::string::npos) return date;
  const std::string rest = Text.substr(blank + 1);
  // Text from a carriage return on is cut off, because SToMs reads from the right and digits there
  // would shift the weights.
  return date + SToTime(rest.substr(0, rest.find('\r')), Style);
}

std::int64_t SToMs(const std::string& Text, TNumStyle Style) {
  if (Style == nsRegional) {
    TDateTime time = 0;
    if (!RegionalStrToTime(Text, time)) return 0;
    // Rounding is needed because a binary fraction of a day may land just below the whole
    // millisecond.
    return static_cast<std::int64_t>(std::llround(time * 86400000.0));
  }
  constexpr std::int64_t Limit = 100000000;
  std::int64_t sum = 0;
  // The last comma or dot starts the fraction, whose digits weigh 100, 10 and 1. ".25" adds 250,
  // and digits after the third are dropped.
  std::size_t end = Text.find_last_of(",.");
  if (end != std::string::npos) {
    std::int64_t weight = 100;
    for (std::size_t i = end + 1; i < Text.size() && weight > 0; ++i) {
      if (Text[i] < '0' || Text[i] > '9') continue;
      sum += (Text[i] - '0') * weight;
      weight /= 10;
    }
  } else {
    end = Text.size();
  }
  std::int64_t weight = 1000;
  bool colonSeen = false;
  // The whole part is read from right to left, so "1:02:03" adds 3000, 120000 and 3600000.
  // Stopping once sum passes Limit, together with the cap on weight, keeps long digit runs from
  // overflowing.
  for (std::size_t i = end; i-- > 0 && sum <= Limit;) {
    const char c = Text[i];
    if (c >= '0' && c <= '9') {
      sum += (c - '0') * weight;
      if (weight < Limit) weight *= 10;
    } else if (c == ':') {
      // A colon sets the weight afresh instead of multiplying it, so fields of one digit work too.
      // Two fields are minutes and seconds: "12:00" is twelve minutes.
      weight = colonSeen ? 3600000 : 60000;
      colonSeen = true;
    }
  }
  return sum;
}

TDateTime SToTime(const std::string& Text, TNumStyle Style) {
  if (Style == nsRegional) {
    TDateTime time = 0;
    return RegionalStrToTime(Text, time) ? time : 0;
  }
  // The result may exceed 1: "36:00:00" gives 1.5.
  return static_cast<TDateTime>(SToMs(Text, Style)) / 86400000.0;
}
