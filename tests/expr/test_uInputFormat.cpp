/*
 * Checks the functions that turn text into numbers, durations, dates and times, mostly with tables
 * of texts, expected values and message counts. The numeric readers take limits, a default and an
 * optional message list: with a list they return a value and report there, without one a message
 * becomes an EConvertError. The date readers return 0 for unreadable text and warn through a log
 * or a dialog. Later tests install regional settings, write values with the output functions and
 * read them back, so both sides must work under the same settings.
 */
#include "expr/uInputFormat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include <QLocale>
#include <QString>

#include <string>
#include <vector>

#include "RegionalFixture.h"
#include "expr/uParserMsg.h"
#include "tests/support/fakes.h"

namespace {

using ::testing::HasSubstr;

// googletest builds a new fixture for each test, so the list starts empty. Within a test it keeps
// growing, hence the Clear() before reads whose messages are counted.
class InputFormat : public RegionalTest {
 protected:
  std::string AllMessages() const { return messages.GetText(); }
  TParserMessages messages;
};

// ---- StrToValF ----

struct ValueCase {
  std::string text;
  bool regional;
  long double expected;
  int messageCount;
};

TEST_F(InputFormat, StrToValFTable) {
  // "1:30" counts in sixties, 60 + 30 = 90, and the long formula is 0.5 * 4 + 1 = 3. The bare
  // words MIN and max stand for the limits, while max with arguments is the function. "2^3^2"
  // stops after 2^3 = 8, and its message is about the leftover.
  const ValueCase cases[] = {
      {"", false, 5, 0},  // the default, quietly
      {"1.5*60", false, 90, 0},
      {"max(3;7)", false, 7, 0},
      {"1:30", false, 90, 0},
      {"50%", false, 0.5L, 0},
      {"1,000", false, 1000, 0},
      {"MIN", false, -100, 0},
      {"max", false, 10000, 0},
      {"2^(-1)*sqrt(16)+sin(pi/2)", false, 3, 0},
      {"2^3^2", false, 8, 1},  // one power operator; the rest is unused
      {"12abc", false, 12, 1},
      {"1,5", true, 1.5L, 0},
      {"1.5", true, 1.5L, 0},  // the point stays a decimal point
      {"1 234,5", true, 1234.5L, 0},  // a blank stands for the no-break space
      {"1\xC2\xA0" "234,5", true, 1234.5L, 0},
      {"25000", false, 10000, 1},
      {"-250", false, -100, 1},
  };
  for (const auto& c : cases) {
    messages.Clear();
    EXPECT_EQ(StrToValF(c.text, c.regional, &messages, -100, 5, 10000), c.expected) << c.text;
    EXPECT_EQ(messages.Count(), c.messageCount) << c.text << ": " << AllMessages();
  }
}

TEST_F(InputFormat, StrToValFReportsWhatItClamped) {
  EXPECT_EQ(StrToValF("250", false, &messages, 0, 5, 100), 100);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages[0].Text, "Value 250 out of range 0..100");
  EXPECT_EQ(messages[0].Level, mlError);
}

TEST_F(InputFormat, StrToValFWithoutAListThrowsOnAnyMessage) {
  EXPECT_EQ(StrToValF("12", false, nullptr, 0, 5, 100), 12);
  // Empty text is no error, so it gives the default 5 even without a list.
  EXPECT_EQ(StrToValF("", false, nullptr, 0, 5, 100), 5);
  try {
    StrToValF("foo", false, nullptr, 0, 5, 100);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Undeclared identifier 'foo'"));
  }
  // The closing message of the parser counts too.
  EXPECT_THROW(StrToValF("12abc", false, nullptr, 0, 5, 100), EConvertError);
}

// NaN fails both limit comparisons, so a plain clamp would let it through. The integer variant
// must replace it with the default 5 and report it.
TEST_F(InputFormat, NotANumberFallsBackToTheDefault) {
  for (const char* text : {"sqrt(-1)", "ln(-1)"}) {
    messages.Clear();
    const long double value = StrToValF(text, false, &messages, 0, 5, 100);
    EXPECT_FALSE(std::isnan(value)) << text;
    messages.Clear();
    EXPECT_EQ(StrToValI(text, false, 0, 5, 100, 1, &messages), 5) << text;
    EXPECT_GE(messages.Count(), 1) << text;
  }
}

// ---- the integer variants ----

TEST_F(InputFormat, StrToValITable) {
  // The factor multiplies the number read, but limits and default are already in result units:
  // empty text gives 7, not 7000. Clamping follows the multiplication, so "1:30" becomes 90 * 1000
  // = 90000 and then 10000.
  const std::tuple<std::string, int, int> cases[] = {
      // text, factor, expected with limits 0, 7, 10000
      {"1.5", 1000, 1500},
      {"", 1000, 7},
      {"MAX", 1000, 10000},
      {"MIN", 1000, 0},
      {"1:30", 1000, 90000 > 10000 ? 10000 : 90000},
      {"2.5", 1, 2},  // ties to even, like the FPU
      {"3.5", 1, 4},
      {"12", 0, 12},  // a zero factor reads as 1
  };
  for (const auto& [text, factor, expected] : cases) {
    messages.Clear();
    EXPECT_EQ(StrToValI(text, false, 0, 7, 10000, factor, &messages), expected) << text;
  }
  EXPECT_EQ(StrToValI("1,5", true, 0, 7, 10000, 1000, &messages), 1500);
}

TEST_F(InputFormat, WideAndNarrowIntegers) {
  constexpr auto I64Min = std::numeric_limits<std::int64_t>::min();
  constexpr auto I64Max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(StrToValI64("9223372036854775807", false, I64Min, 0, I64Max, 1, &messages), I64Max);
  EXPECT_EQ(StrToValI64("-9223372036854775808", false, I64Min, 0, I64Max, 1, &messages), I64Min);
  // This is 2^62 + 1, which needs 63 significant bits; a path through a 53-bit double would round
  // it to 4611686018427387904.
  EXPECT_EQ(StrToValI64("4611686018427387905", false, I64Min, 0, I64Max, 1, &messages),
            4611686018427387905LL);
  EXPECT_EQ(messages.Count(), 0) << AllMessages();
  EXPECT_EQ(StrToValI64("1e30", false, I64Min, 0, I64Max, 1, &messages), I64Max);
  EXPECT_EQ(StrToValI64("-1e30", false, I64Min, 0, I64Max, 1, &messages), I64Min);

  EXPECT_EQ(StrToValU("4294967295", false, 0, 1, 0xFFFFFFFFu, 1, &messages), 0xFFFFFFFFu);
  EXPECT_EQ(StrToValU("-5", false, 0, 1, 0xFFFFFFFFu, 1, &messages), 0u);

  messages.Clear();
  // The byte variant takes a default but no limits and clamps to 0..255. A leading $ marks
  // hexadecimal: $7F is 7 * 16 + 15 = 127.
  EXPECT_EQ(StrToValB("300", false, 5, &messages), 255);
  EXPECT_EQ(messages.Count(), 1);
  EXPECT_EQ(StrToValB("-1", false, 5, &messages), 0);
  EXPECT_EQ(StrToValB("", false, 5, &messages), 5);
  EXPECT_EQ(StrToValB("$7F", false, 5, &messages), 127);
}

// ---- StrToValMs ----

TEST_F(InputFormat, StrToValMsTable) {
  // A plain number means seconds, so "90" and "1:30" both give 90000. One hour equals the upper
  // limit and passes quietly. Empty and unreadable text both give 0, not the default 7, but only
  // the unreadable text is reported.
  const std::tuple<std::string, bool, int, int> cases[] = {
      // text, regional, expected with limits 0, 7, 3600000, messages
      {"1:30", false, 90000, 0},
      {"90", false, 90000, 0},
      {"1.5", false, 1500, 0},
      {"1,5", true, 1500, 0},
      {"", false, 0, 0},
      {"1:00:00", false, 3600000, 0},
      {"2:00:00", false, 3600000, 1},  // clamped
      {"-1", false, 0, 2},  // no number, and unused text
      {"1:30x", false, 90000, 1},
      {"x", false, 0, 2},
  };
  for (const auto& [text, regional, expected, count] : cases) {
    messages.Clear();
    EXPECT_EQ(StrToValMs(text, 0, 7, 3600000, regional, &messages), expected) << text;
    EXPECT_EQ(messages.Count(), count) << text << ": " << AllMessages();
  }
}

TEST_F(InputFormat, StrToValMsReportsUnusedTextOnce) {
  EXPECT_EQ(StrToValMs("1:30 abc", 0, 7, 3600000, false, &messages), 90000);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages[0].Text, "Line too long, unused chars");
  EXPECT_THROW(StrToValMs("1:30 abc", 0, 7, 3600000, false, nullptr), EConvertError);
  EXPECT_EQ(StrToValMs("1:30", 0, 7, 3600000, false, nullptr), 90000);
}

TEST_F(InputFormat, AnyTextGivesAValueWithinTheLimits) {
  // Deep nesting, long runs, huge exponents and invalid UTF-8. The explicit length 6 keeps the
  // zero bytes; without it the constructor would stop at the first one and give an empty string.
  const std::string texts[] = {
      std::string(100000, '('),
      std::string(100000, '(') + "1" + std::string(100000, ')'),
      std::string("\0\xFF\x80\xAC(\0", 6),
      std::string(1 << 16, '-'),
      "1" + std::string(1 << 16, '0'),
      "0." + std::string(1 << 16, '9'),
      std::string(1 << 16, ':') + "1",
      "1:" + std::string(1 << 16, '9'),
      "1e99999",
      "$" + std::string(5000, 'F'),
      "max(" + std::string(1 << 16, ';') + ")",
      ")))",
  };
  for (const std::string& text : texts) {
    for (bool regional : {false, true}) {
      messages.Clear();
      const long double value = StrToValF(text, regional, &messages, -1e6L, 5, 1e6L);
      EXPECT_TRUE(value >= -1e6L && value <= 1e6L) << text.substr(0, 20);
      EXPECT_LE(messages.Count(), 101);
      messages.Clear();
      const int ms = StrToValMs(text, -1000, 0, 1000000, regional, &messages);
      EXPECT_TRUE(ms >= -1000 && ms <= 1000000) << text.substr(0, 20);
      EXPECT_LE(messages.Count(), 101);
    }
  }
}

// ---- dates ----

constexpr TDateTime Dec31of2009 = 40178;

TEST_F(InputFormat, SToDateTable) {
  FakeLog log;
  // The separator decides the field order: dots put the day first, slashes the month, dashes and
  // colons the year, as do six or eight bare digits. Two-digit years from 30 belong to 19xx, those
  // up to 29 to 20xx. Month 62 is 62 - 50 = 12. Dates are day numbers counted from 1899-12-30, so
  // 1.1.1900 is 2.
  const std::pair<std::string, TDateTime> cases[] = {
      {"31.12.2009", Dec31of2009},
      {"2009-12-31", Dec31of2009},
      {"12/31/2009", Dec31of2009},
      {"2009:12:31", Dec31of2009},
      {"091231", Dec31of2009},
      {"20091231", Dec31of2009},
      {" 31. 12. 2009", Dec31of2009},
      {"31.62.2009", Dec31of2009},  // month + 50
      {"991231", 36525},           // 1999
      {"300101", 10959},           // 1930
      {"290101", 47119},           // 2029
      {"29.2.2000", 36585},
      {"1.1.1900", 2},
      {"", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(SToDate(text, nsProgram, &log), expected) << text;
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(InputFormat, ImpossibleDatesWarn) {
  // 1900 was no leap year, month 13 is outside both 1..12 and the shifted months, and five digits
  // fit neither bare form. The result 0 also stands for empty text, so only the warning tells them
  // apart.
  for (const char* text : {"31.02.2009", "29.2.1900", "0.1.2009", "1.13.2009", "31.12.0", "12345",
                           "abcdef", "2009-12", "--"}) {
    FakeLog log;
    EXPECT_EQ(SToDate(text, nsProgram, &log), 0) << text;
    ASSERT_EQ(log.lines.size(), 1u) << text;
    EXPECT_EQ(log.lines[0].first, std::string("Invalid date '") + text + "'.");
    EXPECT_EQ(log.lines[0].second, mlWarning);
  }
  // Without a log the warning is reported.
  FakeLog mainLog;
  // The dialog is not passed in, so it has to exist before the call. It receives the template and
  // its argument apart, while the log gets the finished sentence.
  FakeDialog dialog;
  EXPECT_EQ(SToDate("31.02.2009", nsProgram), 0);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Invalid date %1.");
  EXPECT_EQ(dialog.shown[0].args, TArgs{"31.02.2009"});
  EXPECT_EQ(dialog.shown[0].level, mlWarning);
}

TEST_F(InputFormat, SToMsTable) {
  // The last field is seconds, so "12:00" is twelve minutes. The 1234-hour row fits digits added
  // from the right: 4 hours give 14400000 and 30 more give 122400000, past the stop, so 200 and
  // 1000 are left out. With 123 hours the sum is 82800000 before the last digit, which is still
  // added.
  const std::pair<std::string, std::int64_t> cases[] = {
      {"1:30", 90000},
      {"1:30.25", 90250},
      {"1:30,25", 90250},
      {"1:02:03", 3723000},
      {"1:2", 62000},
      {"5", 5000},
      {"0.5", 500},
      {".123456", 123},
      {"", 0},
      {"a1b:3c0", 90000},  // other characters are skipped
      {"123:00:00", 442800000},
      {"1234:00:00", 122400000},  // reading stops past 100000000
      {"12:00", 720000},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(SToMs(text, nsProgram), expected) << text;
}

TEST_F(InputFormat, TimesAndDateTimes) {
  // Times are fractions of a day, 18 / 24 = 0.75, added to the day number. Reading ends at the
  // line break, so "rest" is ignored.
  EXPECT_EQ(SToTime("12:00:00", nsProgram), 0.5);
  EXPECT_EQ(SToTime("18:00:00", nsEnglish), 0.75);
  EXPECT_EQ(SToDateTime("2009-12-31 18:00:00", nsProgram), Dec31of2009 + 0.75);
  EXPECT_EQ(SToDateTime("31.12.2009 18:00:00\r\nrest", nsProgram), Dec31of2009 + 0.75);
  EXPECT_EQ(SToDateTime("31.12.2009", nsProgram), Dec31of2009);
}

TEST_F(InputFormat, RegionalDatesRoundTripThroughTheLocale) {
  for (const char* locale : {"de_DE", "en_US", "cs_CZ", "fi_FI", "ja_JP", "ko_KR", "ar_EG"}) {
    UseRegionalLocale(locale);
    const std::string date = DToStr(nsRegional, Dec31of2009);
    EXPECT_EQ(SToDate(date, nsRegional), Dec31of2009) << locale << " " << date;
    const std::string both = DTToStr(0, nsRegional, Dec31of2009 + 0.75);
    EXPECT_EQ(SToDateTime(both, nsRegional), Dec31of2009 + 0.75) << locale << " " << both;
    const std::string time = TToStr(0, nsRegional, 0.75);
    EXPECT_EQ(SToTime(time, nsRegional), 0.75) << locale << " " << time;
    // A minute and a half past midnight; a 12-hour clock writes that hour as 12, and the reader
    // has to turn it back into 0.
    EXPECT_EQ(SToMs(TToStr(0, nsRegional, 90000 / 86400000.0), nsRegional), 90000) << locale;
  }
  FakeLog log;
  EXPECT_EQ(SToDate("no date", nsRegional, &log), 0);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(SToMs("no time", nsRegional), 0);
}


TEST_F(InputFormat, RegionalMinusAndTimeSeparatorReadAsWhatTheyStandFor) {
  const std::string Minus = "\xE2\x88\x92";  // U+2212
  const std::string Lrm = "\xE2\x80\x8E";
  // Thousands and time separator are the same character here, so the reader called decides:
  // "1.000" is the number 1000, while "1.30,5" as a duration is 60 + 30.5 seconds.
  TRegionalSettings s = CzechLike();
  s.ThousandSeparator = ".";
  s.TimeSeparator = ".";
  const struct {
    // The sign can be more than one character, as with the left-to-right marks around the hyphen,
    // and it also works between operands: 5 minus 2 is 3.
    std::string sign, text;
    bool regional;
    long double expected;
    int messageCount;
  } cases[] = {
      {Minus, Minus + "1,5", true, -1.5L, 0},
      {Minus, "5" + Minus + "2", true, 3, 0},
      {Minus, "-1,5", true, -1.5L, 0},  // the plain sign still works
      {Lrm + "-" + Lrm, Lrm + "-" + Lrm + "1.234,5", true, -1234.5L, 0},
      {Minus, Minus + "1", false, 5, 1},  // files keep the plain sign
      {Minus, "1.000", true, 1000, 0},  // numbers know no time separator
  };
  for (const auto& c : cases) {
    s.NegativeSign = c.sign;
    SetRegionalSettings(s);
    messages.Clear();
    EXPECT_EQ(StrToValF(c.text, c.regional, &messages, -1e6L, 5, 1e6L), c.expected) << c.text;
    EXPECT_EQ(messages.Count(), c.messageCount) << c.text << ": " << AllMessages();
  }

  // These run under the settings the last case above installed. A colon is accepted beside the
  // regional separator.
  const std::tuple<std::string, bool, int> durations[] = {
      {"1.30,5", true, 90500},
      {"1.02.03", true, 3723000},
      {"1:30", true, 90000},
      {"1.5", false, 1500},
  };
  for (const auto& [text, regional, expected] : durations) {
    messages.Clear();
    EXPECT_EQ(StrToValMs(text, 0, 7, 0x7FFFFFFF, regional, &messages), expected) << text;
    EXPECT_EQ(messages.Count(), 0) << text << ": " << AllMessages();
  }
}

TEST_F(InputFormat, DurationsAvoidATimeSeparatorTheReaderCannotTell) {
  // A separator that equals the decimal one, is empty, a blank or a minus could be misread, so
  // durations use a colon instead.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      // time separator, decimal separator, what durations use
      {".", ",", "."}, {":", ",", ":"}, {".", ".", ":"}, {"", ",", ":"},
      {" ", ",", ":"}, {"-", ",", ":"},
  };
  for (const auto& [time, decimal, expected] : cases) {
    TRegionalSettings s = CzechLike();
    s.TimeSeparator = time;
    s.DecimalSeparator = decimal;
    SetRegionalSettings(s);
    EXPECT_EQ(DurationTimeSeparator(nsRegional), expected) << "[" << time << "]";
    EXPECT_EQ(DurationTimeSeparator(nsProgram), ":");
    const std::string text = MsToStr(1, 3, false, 90500, nsRegional);
    EXPECT_EQ(text, "1" + expected + "30" + decimal + "500");
    EXPECT_EQ(StrToValMs(text, 0, 7, 0x7FFFFFFF, true, &messages), 90500) << text;
  }
  EXPECT_EQ(messages.Count(), 0) << AllMessages();
}

// ---- what the regional style writes reads back ----

// Every locale Qt knows, each by a name that selects the same locale again.
std::vector<std::string> AllLocaleNames() {
  std::vector<std::string> names;
  for (const QLocale& l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                   QLocale::AnyTerritory)) {
    if (l.language() == QLocale::C) continue;
    // The script belongs in the name because some languages, such as Serbian, are written in two;
    // without it only the default script would be selected.
    const QString name = QLocale::languageToCode(l.language()) + QLatin1Char('_') +
                         QLocale::scriptToCode(l.script()) + QLatin1Char('_') +
                         QLocale::territoryToCode(l.territory());
    names.push_back(name.toStdString());
  }
  return names;
}

TEST_F(InputFormat, RegionalTextReadsBackInEveryLocale) {
  // One inside the type's range at both ends, because NToS writes the two extreme values as an
  // out-of-range text.
  constexpr auto I64Min = std::numeric_limits<std::int64_t>::min() + 1;
  constexpr auto I64Max = std::numeric_limits<std::int64_t>::max() - 1;
  // An integer with implied decimals. The factor is ten to the number of decimals and undoes the
  // writing: {-15, 1, 10} is written as minus 1.5 and read as -1.5 * 10. Negative decimals drop
  // trailing zeros, so -1234500 with -3 is written as minus 1234.5.
  struct Fixed {
    std::int64_t value;
    int decimals;
    std::int64_t factor;
  };
  const Fixed fixed[] = {
      {0, 0, 1},           {7, 0, 1},          {-7, 0, 1},          {1234567, 0, 1},
      {-1234567, 0, 1},    {-999999999999, 0, 1}, {1000000000000000, 0, 1},
      {-15, 1, 10},        {-5, 2, 100},       {123456789, 4, 10000}, {-123456789, 4, 10000},
      {-1234500, -3, 1000}, {1000, -3, 1000},
  };
  const long double floats[] = {0.5L,     -0.5L,      1234.5L,      -1234.5L, 392.524L,
                                -0.001L,  1e15L,      -98765.4321L, 1.0L / 3, -2.0L / 3,
                                1e-10L,   -123456789012.25L};
  const std::int64_t durations[] = {0,       5,        999,      59999,    60000,
                                    90500,   3723004,  36000000, 86399999, 359999999};
  struct MsFormat {
    int format, decimals;
    bool pad;
  };
  const MsFormat formats[] = {{0, -3, false}, {1, -3, false}, {1, 3, true}, {2, -3, true},
                              {3, 3, false},  {4, -3, false}};

  const std::vector<std::string> locales = AllLocaleNames();
  // Without this, a Qt with little locale data would let the loops below pass having tested almost
  // nothing.
  ASSERT_GT(locales.size(), 300u);
  std::vector<std::string> faults;
  // Arguments are evaluated before the call, so the list already holds what the read inside them
  // reported. A message counts as a fault even if the values agree. Faults are collected, since
  // one broken rule could fail in hundreds of locales.
  auto check = [&](const std::string& locale, const std::string& text, auto got, auto want) {
    if (got == want && messages.Count() == 0) return;
    std::ostringstream fault;
    fault << locale << ": \"" << text << "\" read " << static_cast<long double>(got) << " not "
          << static_cast<long double>(want) << " " << AllMessages();
    faults.push_back(fault.str());
  };
  for (const std::string& locale : locales) {
    SetRegionalSettings(ReadRegionalSettings(locale));
    for (const Fixed& f : fixed) {
      const std::string text = NToS(f.value, f.decimals, nsRegional);
      messages.Clear();
      check(locale, text, StrToValI64(text, true, I64Min, 0, I64Max, f.factor, &messages), f.value);
    }
    for (long double x : floats) {
      const std::string text = FToS(x, nsRegional);
      messages.Clear();
      // The reference is the program-style text read back, not x itself, because writing rounds
      // values such as 1/3. A message in that reading would throw.
      const long double program = StrToValF(FToS(x, nsProgram), false, nullptr, -1e30L, 0, 1e30L);
      check(locale, text, StrToValF(text, true, &messages, -1e30L, 0, 1e30L), program);
    }
    for (const MsFormat& f : formats) {
      for (std::int64_t ms : durations) {
        if (f.format == 4 && ms >= 86400000) continue;  // days are written as words
        const std::string text = MsToStr(f.format, f.decimals, f.pad, ms, nsRegional);
        messages.Clear();
        check(locale, text, StrToValMs(text, 0, 7, 0x7FFFFFFF, true, &messages), ms);
      }
    }
  }
  std::string shown;
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) shown += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts did not read back over "
                              << locales.size() << " locales, among them:\n" << shown;
}

}  // namespace
