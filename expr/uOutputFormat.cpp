/*
 * Turns integers, floating values, byte counts, durations and date-times into text. NToS is the
 * core for numbers: FToS and BToStr first scale their value to a whole number and pass it on with
 * a count of decimals. Durations are put together from separate fields in MsToStr, which TToStr
 * also uses for the time of day, while DToStr places its fields with FormatMask. In the regional
 * style, dates and times go to the platform functions instead. NumericBase and
 * UseThousandSeparator are global and read during a call, so a caller that changes one must
 * restore it.
 */
#include "expr/uOutputFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/uTranslate.h"
#include "platform/pLocale.h"

int NumericBase = 10;
bool UseThousandSeparator = true;
const char* const OutOf64BitRange = "Out of 64-bit range";

namespace {

constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
// Longer fixed-point texts than this are no numbers anybody reads; it bounds the work.
constexpr int MaxDecimals = 1000;

int ValidBase(int Base) { return std::clamp(Base, 2, 36); }

// Subtracts in unsigned arithmetic because the smallest 64-bit value has no positive counterpart;
// negating it as signed would overflow, while here it gives 2^63.
std::uint64_t Magnitude(std::int64_t Value) {
  return Value < 0 ? std::uint64_t(0) - std::uint64_t(Value) : std::uint64_t(Value);
}

// Text is built from the right into a reversed buffer; separators may be several UTF-8 bytes.
void PutReversed(std::string& Reversed, const std::string& Text) {
  // A separator goes in backwards, byte by byte, so that the final reversal of the whole buffer
  // restores its byte order.
  Reversed.append(Text.rbegin(), Text.rend());
}

std::string Plain(std::uint64_t Value) { return std::to_string(Value); }

std::string ZeroPadded(std::uint64_t Value, std::size_t Width) {
  std::string text = std::to_string(Value);
  if (text.size() < Width) text.insert(0, Width - text.size(), '0');
  return text;
}

// Rounds to nearest, ties to even, as the FPU does; values that do not fit 64 bits give the
// integer "indefinite" (the smallest value), which NToS writes as out of range.
std::int64_t RoundToInt64(long double X) {
  const long double r = std::nearbyintl(X);
  // The test is written as a negation so that NaN, which fails every comparison, is caught too.
  // 2^63 itself is excluded because it is one more than the largest 64-bit integer.
  if (!(r >= -0x1p63L && r < 0x1p63L)) return Int64Min;
  return static_cast<std::int64_t>(r);
}

// Year, month and day of a day count from 1899-12-30 (proleptic Gregorian calendar).
void DecodeDays(std::int64_t Days, std::int64_t& Year, unsigned& Month, unsigned& Day) {
  // Years are counted from 1 March, which puts the leap day at the end of a year, and are grouped
  // into eras of 400 years or 146097 days. Day 2 gives z = 693901, era 4, doe 109513, yoe 299 and
  // doy 306, which comes out as 1900-01-01.
  const std::int64_t z = Days - 25569 + 719468;  // shift to 0000-03-01
  // Division truncates towards zero, so a negative z is moved down first to get the floor; doe
  // then stays within 0..146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  Day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March = 0, so 10 and 11 are January and February, which belong to the
  // next calendar year.
  Month = mp < 10 ? mp + 3 : mp - 9;
  Year = static_cast<std::int64_t>(yoe) + era * 400 + (Month <= 2 ? 1 : 0);
}

// Whole days and the time of day of a date-time; the fraction is taken without its sign.
bool SplitDateTime(TDateTime Value, std::int64_t& Days, TDateTime& Time) {
  // Rejects NaN, infinities and far-off dates before the cast to an integer. For -1.25 the result
  // is day -1 and time 0.25.
  if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) return false;
  const double whole = std::trunc(Value);
  Days = static_cast<std::int64_t>(whole);
  Time = std::fabs(Value - whole);
  return true;
}

}  // namespace

std::string NToBase(int Base, std::int64_t Value) {
  Base = ValidBase(Base);
  std::uint64_t rest = Magnitude(Value);
  std::string reversed;
  // Digits come out lowest first: 255 in base 16 gives F, then F. Zero never enters the loop, so
  // callers have to supply their own "0".
  while (rest != 0) {
    reversed += Digits[rest % unsigned(Base)];
    rest /= unsigned(Base);
  }
  return {reversed.rbegin(), reversed.rend()};
}

std::string Plural(std::int64_t N) { return N == 1 || N == -1 ? "" : "s"; }

std::string NToS(std::int64_t Value, int Decimals, TNumStyle Style) {
  // Both extremes are treated as markers and not as numbers; RoundToInt64 returns the smallest one
  // for a value that does not fit.
  if (Value == Int64Min || Value == Int64Max) return OutOf64BitRange;
  if (Style == nsProgram && NumericBase == 10 && Decimals == 0) return std::to_string(Value);

  const TRegionalSettings* regional = Style == nsRegional ? &RegionalSettings() : nullptr;
  std::string decimalSeparator = regional ? regional->DecimalSeparator : ".";
  std::string groupSeparator = regional ? regional->ThousandSeparator : Style == nsEnglish ? "," : "";
  const int integerGrouping = regional ? regional->IntegerGrouping() : 3;
  const int fractionGrouping = regional ? regional->FractionGrouping() : 3;
  if (!UseThousandSeparator) groupSeparator.clear();
  const std::string digits = NToBase(NumericBase, Value);

  std::string reversed;
  std::size_t left = digits.size();  // digits of D not yet taken, counted from the left
  // Place of the next digit relative to the decimal point, starting at minus the number of
  // decimals. Widening before abs keeps the smallest int from overflowing.
  int position = -static_cast<int>(std::min<std::int64_t>(std::abs(std::int64_t(Decimals)), MaxDecimals));
  // With negative Decimals, digits stay hidden until the first non-zero one. 150 with -2 skips the
  // 0, writes 5, the point and 1, and reads "1.5".
  bool show = Decimals >= 0;
  for (;;) {
    const char digit = left > 0 ? digits[--left] : '0';
    if (digit != '0') show = true;
    if (show) reversed += digit;
    ++position;
    // Leaves before the grouping test, so no separator ends up in front of the first digit, as in
    // "123".
    if (left == 0 && position > 0) break;
    if (position == 0) {
      if (show) PutReversed(reversed, decimalSeparator);
      // From the point leftwards zeros always count, even if the whole fraction was dropped.
      show = true;
      // The digits ran out within the fraction: 5 with two decimals has become ".05" and gets its
      // leading zero here, unless the regional settings omit it.
      if (left == 0) {
        if (!regional || regional->WantsLeadingZero()) reversed += '0';
        break;
      }
    } else if (position < 0) {
      // Groups in the fraction are counted from the point to the right, so with groups of three a
      // fraction of four digits is split after its third.
      if (fractionGrouping > 0 && show && -position % fractionGrouping == 0)
        PutReversed(reversed, groupSeparator);
    } else if (integerGrouping > 0 && position % integerGrouping == 0) {
      PutReversed(reversed, groupSeparator);
    }
  }
  std::string text(reversed.rbegin(), reversed.rend());
  if (Value >= 0) return text;
  if (!regional) return "-" + text;
  const std::string& sign = regional->NegativeSign;
  // With "-" as the sign, -5 is written "(5)" for 0, "- 5" for 2, "5-" for 3, "5 -" for 4 and "-5"
  // for anything else.
  switch (regional->NegativeFormat()) {
    case 0: return "(" + text + ")";
    case 2: return sign + " " + text;
    case 3: return text + sign;
    case 4: return text + " " + sign;
    default: return sign + text;
  }
}

std::string FToS(long double Value, TNumStyle Style) {
  // NToS drops every group separator while UseThousandSeparator is false.
  const int base = ValidBase(NumericBase);
  // Below this limit x can be multiplied by the base once more and still fit 64 bits.
  const long double limit = static_cast<long double>(Int64Max) / base;
  long double x = Value;
  long double tolerance = 5.6E-18L;
  int decimals = 0;
  for (;;) {
    const long double magnitude = std::fabs(x);
    // Scales until nothing but rounding noise is left after the point: 2.5 becomes 25 with one
    // decimal. The tolerance grows along with x, so it stays the same size relative to the
    // original value. NaN and infinity fail the test at once and end up as out of range.
    if (!(magnitude - std::floor(magnitude) > tolerance && magnitude < limit)) break;
    ++decimals;
    x *= base;
    tolerance *= base;
  }
  std::string text = NToS(RoundToInt64(x), decimals, Style);
  const std::string separator = Style == nsRegional ? RegionalSettings().DecimalSeparator : ".";
  const std::string group = !UseThousandSeparator ? ""
                            : Style == nsRegional ? RegionalSettings().ThousandSeparator
                            : Style == nsEnglish  ? ","
                                                  : "";
  const auto chop = [&text](const std::string& Tail) {
    if (Tail.empty() || !text.ends_with(Tail)) return false;
    text.resize(text.size() - Tail.size());
    return true;
  };
  // Trailing zeros of the fraction go with the group separators between them.
  if (!separator.empty() && text.find(separator) != std::string::npos) {
    // A group separator equal to the decimal one is not removed here; otherwise "10.0" would lose
    // its point and then the zero of the 10.
    while (chop("0") || (group != separator && chop(group))) {
    }
    chop(separator);
  }
  return text;
}

std::string BToStr(std::int64_t Bytes, TNumStyle Style) {
  const std::string sign = Bytes < 0 ? "-" : "";
  const std::uint64_t bytes = Magnitude(Bytes);
  if (bytes < 1024)
    return sign + NToS(static_cast<std::int64_t>(bytes), 0, Style) + " byte" + Plural(static_cast<std::int64_t>(bytes));

  static constexpr char Units[] = "KMGTPE";
  // Finds the largest unit not above the value. The bound of 6 is tested first, which keeps the
  // shift below 64 bits.
  int power = 1;
  while (power < 6 && bytes >= std::uint64_t(1) << (10 * (power + 1))) ++power;
  const std::uint64_t unit = std::uint64_t(1) << (10 * power);
  const std::uint64_t units = bytes / unit;
  // Keeps about three significant digits. 1536 bytes is 1 whole KiB, so two decimals are used:
  // scaled is 150, written as "1.5 KiB".
  int decimals = units < 10 || power == 6 ? 2 : units < 100 ? 1 : 0;
  const unsigned scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
  const auto scaled = static_cast<std::int64_t>(
      (static_cast<unsigned __int128>(bytes) * scale + unit / 2) / unit);
  return sign + NToS(scaled, -decimals, Style) + " " + Units[power - 1] + "iB";
}

std::string DurationTimeSeparator(TNumStyle Style) {
  if (Style != nsRegional) return ":";
  const TRegionalSettings& regional = RegionalSettings();
  const std::string& separator = regional.TimeSeparator;
  if (separator.empty() || separator == regional.DecimalSeparator) return ":";
  for (char c : separator)
    if (c == ' ' || c == '\t' || c == '+' || c == '-' || (c >= '0' && c <= '9')) return ":";
  return separator;
}

std::string MsToStr(int Format, int Decimals, bool Pad, std::int64_t Milliseconds, TNumStyle Style) {
  const TRegionalSettings* regional = Style == nsRegional ? &RegionalSettings() : nullptr;
  const std::string timeSeparator = DurationTimeSeparator(Style);
  const std::string decimalSeparator = regional ? regional->DecimalSeparator : ".";
  const std::string listSeparator = regional ? regional->ListSeparator : "; ";

  std::string text = Milliseconds < 0 ? "-" : "";
  const std::uint64_t total = Magnitude(Milliseconds);
  if (Format < 0 || Format > 4) Format = 1;
  // The automatic format writes bare seconds only below one minute; 65000 ms switches to format 1
  // and reads "1:05".
  if (Format == 0 && total >= 60000) Format = 1;

  if (Format == 4) {
    // A year is taken as 365 days and months are not used: 400 days split into 1 year, 5 weeks and
    // 0 days, and parts that are zero are left out.
    std::uint64_t days = total / 86400000;
    const std::uint64_t years = days / 365;
    days %= 365;
    const std::uint64_t weeks = days / 7;
    days %= 7;
    auto count = [&](std::uint64_t N, const char* Name) {
      if (N == 0) return;
      text += Plain(N) + " " + TranslateCount(static_cast<std::int64_t>(N), Name, Name + std::string("s")) + listSeparator;
    };
    count(years, "year");
    count(weeks, "week");
    count(days, "day");
  }

  // These values stand when the total reaches 4294967295 seconds; below that they are replaced by
  // the real fields.
  std::uint64_t hours = 999, minutes = 59, seconds = 59, ms = 999;
  if (total < 1000 * std::uint64_t(0xFFFFFFFF)) {
    hours = total / 3600000;
    minutes = total / 60000 % 60;
    seconds = total / 1000 % 60;
    ms = total % 1000;
  }
  if (Format == 4) hours %= 24;

  bool hoursWritten = false;
  auto writeHours = [&] {
    text += (Pad && hours < 10 ? " " : "") + Plain(hours) + timeSeparator;
    hoursWritten = true;
  };
  switch (Format) {
    case 1:
      if (hours != 0)
        writeHours();
      else if (Pad)
        text += "   ";
      break;
    case 2:
    case 4:
      writeHours();
      break;
    case 3:
      text += ZeroPadded(hours, 2) + timeSeparator;
      hoursWritten = true;
      break;
    default:
      break;
  }

  if (Format == 0) {
    text += Plain(total / 1000);
  } else {
    // Minutes get a leading zero only after hours: 3725000 ms in format 1 is "1:02:05", but 125000
    // ms is "2:05".
    if (minutes > 9 || hoursWritten)
      text += ZeroPadded(minutes, 2);
    else
      text += (Pad ? " " : "") + Plain(minutes);
    text += timeSeparator + ZeroPadded(seconds, 2);
  }

  const std::int64_t places = std::abs(std::int64_t(Decimals));
  // Nothing is added for an unusable number of places, nor for zero milliseconds unless Decimals
  // is positive.
  if (places < 1 || places > 3 || (Decimals <= 0 && ms == 0)) return text;
  // The fraction is cut and not rounded, so 1999 ms with one decimal shows .9 and never carries
  // into the seconds.
  std::string fraction = ZeroPadded(ms, 3).substr(0, std::size_t(places));
  if (Decimals < 0) {
    // Trailing zeros go when Decimals is negative, except that padded text with two or three
    // places keeps them for alignment.
    if (places == 1 || !Pad)
      while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (fraction.empty()) return text;
  }
  return text + decimalSeparator + fraction;
}

std::string FormatMask(const std::string& Mask, std::int64_t Value) {
  if (Value == Int64Min || Value == Int64Max) return OutOf64BitRange;
  const std::string digits = NToBase(NumericBase, Value);
  const std::size_t point = Mask.find('.');
  std::string text = Mask;
  std::size_t left = digits.size();
  bool written = false;
  // Runs from the right, so each place takes the lowest digit still left: 5 in "#0.00" gives "
  // 0.05". The text keeps the mask's length, and digits that find no place are not written.
  for (std::size_t i = Mask.size(); i-- > 0;) {
    char& out = text[i];
    switch (Mask[i]) {
      case '0':
        out = left > 0 ? digits[--left] : '0';
        written = true;
        break;
      case '#':
        if (left == 0) {
          out = ' ';
        } else {
          out = digits[--left];
          // Trailing zeros of the fraction stay blank until a digit shows.
          if (out == '0' && !written && point != std::string::npos && i > point)
            out = ' ';
          else
            written = true;
        }
        break;
      case '.': out = written ? '.' : ' '; break;
      // A comma appears only while digits remain for the places to its left.
      case ',': out = left > 0 ? ',' : ' '; break;
      case '+': out = Value < 0 ? '-' : '+'; break;
      case '-': out = Value < 0 ? '-' : ' '; break;
      default: break;
    }
  }
  return text;
}

std::string DToStr(TNumStyle Style, TDateTime Date) {
  std::int64_t days = 0;
  TDateTime time = 0;
  if (!SplitDateTime(Date, days, time)) return "unknown";
  // Day 0 stands for no date, so 1899-12-30 itself cannot be written.
  if (days == 0) return "";
  if (Style == nsRegional) {
    std::string text;
    return RegionalDateToStr(static_cast<TDateTime>(days), text) ? text : "unknown";
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  DecodeDays(days, year, month, day);
  return FormatMask("0000", year) + "-" + FormatMask("00", month) + "-" + FormatMask("00", day);
}

std::string TToStr(int Decimals, TNumStyle Style, TDateTime Time) {
  if (Style == nsRegional) {
    std::string text;
    return RegionalTimeToStr(Time, text) ? text : "unknown";
  }
  const long double ms = std::nearbyintl(static_cast<long double>(Time) * 86400000.0L);
  // Bounds the value before the cast and, being negated, also turns NaN away. A time of 0.5 is
  // 43200000 ms and reads "12:00:00".
  if (!(std::fabs(ms) < 0x1p62L)) return "unknown";
  return MsToStr(3, Decimals, false, static_cast<std::int64_t>(ms), Style);
}

std::string DTToStr(int Decimals, TNumStyle Style, TDateTime DateTime) {
  if (DateTime == 0) return "";
  if (Style == nsRegional) {
    std::string text;
    return RegionalDateTimeToStr(DateTime, text) ? text : "unknown";
  }
  std::int64_t days = 0;
  TDateTime time = 0;
  if (!SplitDateTime(DateTime, days, time)) return "unknown";
  // Date and time are formatted separately from the split value: 2.25 gives "1900-01-01 06:00:00".
  return DToStr(Style, static_cast<TDateTime>(days)) + " " + TToStr(Decimals, Style, time);
}
