/*
 * Checks the functions that write numbers, byte counts, durations, masks and dates as text, mostly
 * with tables of arguments and exact expected strings. A style argument selects the fixed program
 * form, the English form with groups, or the regional form taken from the current settings. Those
 * settings, NumericBase and UseThousandSeparator are shared state that a test sets before the
 * calls it affects. Some results are also read back with StrToValF, and the last tests cover how
 * regional settings are read from a locale and how their grouping text is interpreted.
 */
#include "expr/uOutputFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "RegionalFixture.h"
#include "expr/uInputFormat.h"

namespace {

constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
const std::string Nbsp = "\xC2\xA0";

class OutputFormat : public RegionalTest {};

// ---- NToS ----

struct NToSCase {
  std::int64_t value;
  // Number of decimals implied in value: 5 with 2 is 0.05. A negative count has the same size but
  // drops trailing zeros, so 1230 with -2 is 12.3 and 1200 is 12.
  int decimals;
  TNumStyle style;
  std::string expected;
};

TEST_F(OutputFormat, NToSTable) {
  // Both ends of the 64-bit range are refused, so Int64Min + 1 and Int64Max - 1 are the outermost
  // numbers written. The smallest int as decimals cannot be negated without overflow; its row
  // shows it limited to 1000 decimals, 999 zeros and the 7.
  const NToSCase cases[] = {
      {1234567, 0, nsEnglish, "1,234,567"},
      {5, 2, nsProgram, "0.05"},
      {1230, -2, nsProgram, "12.3"},
      {1200, -2, nsProgram, "12"},
      {0, 0, nsEnglish, "0"},
      {0, 2, nsProgram, "0.00"},
      {0, -2, nsProgram, "0"},
      {123, 0, nsEnglish, "123"},
      {123456, 0, nsEnglish, "123,456"},
      {1234, 0, nsProgram, "1234"},
      {1234567, 2, nsProgram, "12345.67"},
      {-1234567, 2, nsEnglish, "-12,345.67"},
      {-7, 0, nsProgram, "-7"},
      {-5, 3, nsProgram, "-0.005"},
      {1005, -3, nsProgram, "1.005"},
      {1000, -3, nsProgram, "1"},
      // English groups the fraction by three as well.
      {1234567, 6, nsEnglish, "1.234,567"},
      {Int64Min, 0, nsProgram, "Out of 64-bit range"},
      {Int64Max, 2, nsEnglish, "Out of 64-bit range"},
      {Int64Min + 1, 0, nsProgram, "-9223372036854775807"},
      {Int64Max - 1, 0, nsEnglish, "9,223,372,036,854,775,806"},
      {7, std::numeric_limits<int>::min(), nsProgram, "0." + std::string(999, '0') + "7"},
      {1234567, 0, nsRegional, "1" + Nbsp + "234" + Nbsp + "567"},
      {-1234567, 2, nsRegional, "-12" + Nbsp + "345,67"},
      {5, 2, nsRegional, "0,05"},
      {5, -2, nsRegional, "0,05"},
      {50, -2, nsRegional, "0,5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NToS(c.value, c.decimals, c.style), c.expected)
        << c.value << " with " << c.decimals << " decimals, style " << int(c.style);
}

TEST_F(OutputFormat, NToSRegionalNegativeFormats) {
  // The code places the sign of negative numbers: parentheses, before, before with a blank, after,
  // after with a blank. Text that is no number acts like 1.
  const std::pair<std::string, std::string> cases[] = {
      {"0", "(1,5)"}, {"1", "-1,5"}, {"2", "- 1,5"}, {"3", "1,5-"}, {"4", "1,5 -"}, {"x", "-1,5"},
  };
  for (const auto& [format, expected] : cases) {
    TRegionalSettings s = CzechLike();
    s.NegativeNumberFormat = format;
    SetRegionalSettings(s);
    EXPECT_EQ(NToS(-15, 1, nsRegional), expected) << "format " << format;
    EXPECT_EQ(NToS(15, 1, nsRegional), "1,5") << "format " << format;
  }
}

TEST_F(OutputFormat, NToSRegionalLeadingZeroAndGrouping) {
  TRegionalSettings s = CzechLike();
  // "0" leaves out the zero before the decimal separator, so 0.05 starts with the comma. A value
  // of zero still keeps its one digit.
  s.LeadingZero = "0";
  SetRegionalSettings(s);
  EXPECT_EQ(NToS(5, 2, nsRegional), ",05");
  EXPECT_EQ(NToS(0, 0, nsRegional), "0");

  s = CzechLike();
  s.ThousandSeparator = ".";
  // The first field groups the integer part and the second the fraction, so 12345.6789 splits into
  // 12.345 and 67.89.
  s.Grouping = "3;2";  // fraction grouped by two
  SetRegionalSettings(s);
  EXPECT_EQ(NToS(123456789, 4, nsRegional), "12.345,67.89");

  // Grouping "0": no groups; a field that is no number: groups of three.
  s.Grouping = "0";
  SetRegionalSettings(s);
  EXPECT_EQ(NToS(123456789, 0, nsRegional), "123456789");
  s.Grouping = "x;y";
  SetRegionalSettings(s);
  EXPECT_EQ(NToS(123456789, 0, nsRegional), "123.456.789");
}

TEST_F(OutputFormat, NToSBaseAndSeparatorSwitches) {
  // The base applies to the magnitude, with the sign in front, and grouping counts digits of that
  // base: 15 is 1111 and then 1,111.
  NumericBase = 16;
  EXPECT_EQ(NToS(255, 0, nsProgram), "FF");
  EXPECT_EQ(NToS(-255, 0, nsProgram), "-FF");
  NumericBase = 2;
  EXPECT_EQ(NToS(5, 0, nsProgram), "101");
  EXPECT_EQ(NToS(15, 0, nsEnglish), "1,111");
  NumericBase = 10;
  UseThousandSeparator = false;
  EXPECT_EQ(NToS(1234567, 0, nsEnglish), "1234567");
  EXPECT_EQ(NToS(1234567, 2, nsRegional), "12345,67");
}

// ---- FToS ----

struct FToSCase {
  long double value;
  TNumStyle style;
  std::string expected;
};

TEST_F(OutputFormat, FToSTable) {
  // The L suffix matters: 0.1L and the double 0.1 are different values, and both must give 0.1.
  // Near 2^62 a long double with 64 significant bits still holds halves, so 2^62 + 0.5 goes down
  // to the even neighbour and 2^62 + 1.5 up to the next even one.
  const FToSCase cases[] = {
      {0.1L, nsProgram, "0.1"},
      {0.1, nsProgram, "0.1"},  // the double nearest to 0.1 as well
      {2.5L, nsProgram, "2.5"},
      {1000, nsProgram, "1000"},
      {1000, nsEnglish, "1,000"},
      {0, nsProgram, "0"},
      {-0.5L, nsProgram, "-0.5"},
      {0.05L, nsProgram, "0.05"},
      {123.456L, nsProgram, "123.456"},
      {-1234.5L, nsEnglish, "-1,234.5"},
      {1234.5L, nsRegional, "1" + Nbsp + "234,5"},
      {1e-30L, nsProgram, "0"},
      {1.0L / 3, nsProgram, "0.33333333333333333"},
      // Extended precision near 2^63: integers stay exact, halves round to even.
      {0x1p63L - 1024, nsProgram, "9223372036854774784"},
      {0x1p62L + 0.5L, nsProgram, "4611686018427387904"},
      {0x1p62L + 1.5L, nsProgram, "4611686018427387906"},
      {-(0x1p63L - 1), nsProgram, "-9223372036854775807"},
      {0x1p63L, nsProgram, "Out of 64-bit range"},
      {-0x1p63L, nsProgram, "Out of 64-bit range"},
      {1e30L, nsProgram, "Out of 64-bit range"},
      {std::numeric_limits<long double>::infinity(), nsProgram, "Out of 64-bit range"},
      {std::numeric_limits<long double>::quiet_NaN(), nsProgram, "Out of 64-bit range"},
  };
  for (const auto& c : cases) EXPECT_EQ(FToS(c.value, c.style), c.expected) << double(c.value);
}

TEST_F(OutputFormat, FToSNeverEndsWithASeparator) {
  TRegionalSettings s = CzechLike();
  s.Grouping = "3;3";  // groups in the fraction too, as the English style has them
  SetRegionalSettings(s);
  // The double nearest to 392.524 differs from it far behind the point, which makes a fraction of
  // 15 digits and so five full groups.
  EXPECT_EQ(FToS(392.524, nsEnglish), "392.524,000,000,000,001");
  EXPECT_EQ(FToS(392.524, nsRegional), "392,524" + Nbsp + "000" + Nbsp + "000" + Nbsp + "000" + Nbsp + "001");
  // Doubles whose fractions run to many digits, some ending in a whole group of zeros.
  int checked = 0;
  for (int i = 1; i <= 20000; ++i) {
    const double x = i * 0.0137;
    // The program text read back is the reference, because writing may round x. A null list makes
    // any message throw.
    const long double program = StrToValF(FToS(x, nsProgram), false, nullptr, -1e30L, 0, 1e30L);
    for (TNumStyle style : {nsEnglish, nsRegional}) {
      const std::string text = FToS(x, style);
      const bool endsWithSeparator = text.back() == ',' || text.back() == '.' ||
                                     text.ends_with(Nbsp);
      const long double back = StrToValF(text, style == nsRegional, nullptr, -1e30L, 0, 1e30L);
      if (endsWithSeparator || back != program) {
        ADD_FAILURE() << x << " written " << text;
        // checked counts failures, not values; the loop gives up at the eleventh.
        if (++checked > 10) return;
      }
    }
  }
}

TEST_F(OutputFormat, FToSWithoutThousandSeparator) {
  UseThousandSeparator = false;
  EXPECT_EQ(FToS(1234.5L, nsRegional), "1234,5");
  EXPECT_EQ(FToS(1234567, nsEnglish), "1234567");
  EXPECT_EQ(RegionalSettings().ThousandSeparator, Nbsp);  // only for the call
}

TEST_F(OutputFormat, FToSInAnotherBase) {
  NumericBase = 16;
  // The fraction is converted as well: 0.5 is 8/16, and 0.75 is 1/2 + 1/4, hence 0.11 in binary.
  EXPECT_EQ(FToS(255.5L, nsProgram), "FF.8");
  NumericBase = 2;
  EXPECT_EQ(FToS(0.75L, nsProgram), "0.11");
}

// ---- BToStr, Plural ----

TEST_F(OutputFormat, BToStrTable) {
  // The unit is chosen before rounding: 1048575 is just below 1 MiB, so it stays in KiB and rounds
  // to 1024. Int64Min has a magnitude of 2^63, which does not fit in the signed type; divided by
  // 2^60 it must still give 8.
  const std::tuple<std::int64_t, TNumStyle, std::string> cases[] = {
      {0, nsProgram, "0 bytes"},
      {1, nsProgram, "1 byte"},
      {2, nsProgram, "2 bytes"},
      {1023, nsProgram, "1023 bytes"},
      {1023, nsEnglish, "1,023 bytes"},
      {1024, nsProgram, "1 KiB"},
      {1536, nsProgram, "1.5 KiB"},
      {1536, nsRegional, "1,5 KiB"},
      {10240, nsProgram, "10 KiB"},
      {12345, nsProgram, "12.1 KiB"},  // 12.055…: one decimal from 10 units
      {1048575, nsProgram, "1024 KiB"},
      {1048576, nsProgram, "1 MiB"},
      {1073741824LL * 3 / 2, nsProgram, "1.5 GiB"},
      {1099511627776LL * 999, nsProgram, "999 TiB"},
      {1125899906842624LL * 5, nsProgram, "5 PiB"},
      {1152921504606846976LL, nsProgram, "1 EiB"},
      {Int64Max, nsProgram, "8 EiB"},
      {-1536, nsProgram, "-1.5 KiB"},
      {-1, nsProgram, "-1 byte"},
      {Int64Min, nsProgram, "-8 EiB"},
  };
  for (const auto& [bytes, style, expected] : cases) EXPECT_EQ(BToStr(bytes, style), expected) << bytes;
}

TEST(Plural, OnlyOneIsSingular) {
  EXPECT_EQ(Plural(1), "");
  EXPECT_EQ(Plural(-1), "");
  EXPECT_EQ(Plural(0), "s");
  EXPECT_EQ(Plural(2), "s");
  EXPECT_EQ(Plural(Int64Min), "s");
}

// ---- MsToStr ----

struct MsCase {
  // Format 0 writes seconds alone below a minute, 2 shows the hour even when it is 0, 3 gives it
  // two digits, and 4 splits off days, weeks and years.
  int format;
  // Digits of the second's fraction, cut off and not rounded: 123456 ms with 2 ends in .45.
  // Negative counts drop trailing zeros.
  int decimals;
  // In formats 1 and 2 it fills with leading blanks to eight characters, so 2:03 gets four. With
  // format 0 and decimals -2 it keeps the zero of 1.50.
  bool pad;
  std::int64_t ms;
  TNumStyle style;
  std::string expected;
};

constexpr std::int64_t Day = 86400000;

TEST_F(OutputFormat, MsToStrTable) {
  // In format 4 a year is 365 days and a week 7: 745 days are 2 years, 2 weeks and 1 day. At the
  // upper end 4294967295 whole seconds already become 999:59:59.999, while one millisecond less is
  // written in full as 1193046:28:14.999.
  const MsCase cases[] = {
      {4, -3, false, 90000, nsRegional, "0:01:30"},
      {4, -3, false, Day + 2 * 3600000 + 3 * 60000 + 4005, nsProgram, "1 day; 2:03:04.005"},
      {0, -3, false, 59999, nsProgram, "59.999"},
      {0, -3, false, 60000, nsProgram, "1:00"},
      {0, 3, false, 60000, nsProgram, "1:00.000"},
      {0, -3, false, 0, nsProgram, "0"},
      {0, -3, false, 1500, nsProgram, "1.5"},
      {0, 1, false, 1050, nsProgram, "1.0"},
      {0, -1, false, 1050, nsProgram, "1"},
      {0, -1, true, 1050, nsProgram, "1"},
      {0, -2, false, 1500, nsProgram, "1.5"},
      {0, -2, true, 1500, nsProgram, "1.50"},
      {0, -2, true, 1003, nsProgram, "1.00"},
      {0, -2, true, 1000, nsProgram, "1"},
      {0, -2, false, 1003, nsProgram, "1"},
      {0, 0, false, 1500, nsProgram, "1"},
      {1, -3, false, 3723000, nsProgram, "1:02:03"},
      {1, -3, false, 123000, nsProgram, "2:03"},
      {1, -3, true, 123000, nsProgram, "    2:03"},
      {1, -3, true, 3723000, nsProgram, " 1:02:03"},
      {1, -3, false, 603000, nsProgram, "10:03"},
      {1, -3, false, 100 * 3600000LL, nsProgram, "100:00:00"},
      {2, -3, false, 123000, nsProgram, "0:02:03"},
      {2, -3, true, 123000, nsProgram, " 0:02:03"},
      {3, -3, false, 123000, nsProgram, "00:02:03"},
      {3, 2, false, 123456, nsProgram, "00:02:03.45"},
      {3, -3, false, 123 * 3600000LL, nsProgram, "123:00:00"},
      {1, -3, false, -90500, nsProgram, "-1:30.5"},
      {1, -3, false, 3723500, nsRegional, "1:02:03,5"},
      {4, 0, false, 2 * 365 * Day + 15 * Day + 3600000, nsProgram, "2 years; 2 weeks; 1 day; 1:00:00"},
      {4, 0, false, 7 * Day, nsProgram, "1 week; 0:00:00"},
      {4, 0, false, 370 * Day, nsRegional, "1 year;5 days;0:00:00"},
      // Whole seconds beyond 32 bits are shown as the largest time.
      {1, 3, false, 1000 * 4294967295LL, nsProgram, "999:59:59.999"},
      {1, 3, false, 1000 * 4294967295LL - 1, nsProgram, "1193046:28:14.999"},
      {1, -3, false, Int64Min, nsProgram, "-999:59:59.999"},
      {0, std::numeric_limits<int>::min(), false, 1500, nsProgram, "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MsToStr(c.format, c.decimals, c.pad, c.ms, c.style), c.expected)
        << "format " << c.format << ", decimals " << c.decimals << ", pad " << c.pad << ", " << c.ms;
}

// ---- FormatMask, NToBase ----

TEST_F(OutputFormat, FormatMaskTable) {
  // Both 0 and # take a digit, filled from the right; 0 writes unused places as zero, # as blank.
  // A comma with no digit before it becomes blank too, so 12 in #,### has three blanks. After the
  // point # blanks trailing zeros, so 50 in #.## ends in .5 and a blank. A + shows either sign, a
  // - just the minus.
  const std::tuple<std::string, std::int64_t, std::string> cases[] = {
      {"0000", 2009, "2009"},
      {"00", 5, "05"},
      {"00", 12345, "45"},  // digits that do not fit are dropped
      {"####", 12, "  12"},
      {"####", 0, "    "},
      {"#,###", 1234, "1,234"},
      {"#,###", 12, "   12"},
      {"0.00", 5, "0.05"},
      {"#.##", 50, " .5 "},
      {"#.##", 5, " . 5"},
      {"#.##", 105, "1.05"},
      {"+000", -5, "-005"},
      {"+000", 5, "+005"},
      {"-###", -5, "-  5"},
      {"-###", 5, "   5"},
      {"a 0", 7, "a 7"},
      {"0000", Int64Min, "Out of 64-bit range"},
      {"0000", Int64Max, "Out of 64-bit range"},
  };
  for (const auto& [mask, value, expected] : cases)
    EXPECT_EQ(FormatMask(mask, value), expected) << mask << " " << value;
  NumericBase = 16;
  EXPECT_EQ(FormatMask("0000", 255), "00FF");
}

TEST(NToBase, DigitsOfTheMagnitude) {
  EXPECT_EQ(NToBase(16, 255), "FF");
  EXPECT_EQ(NToBase(2, -5), "101");
  EXPECT_EQ(NToBase(8, 8), "10");
  EXPECT_EQ(NToBase(36, 35), "Z");
  // Zero has no digits here, so a caller that wants "0" must supply it.
  EXPECT_EQ(NToBase(10, 0), "");
  EXPECT_EQ(NToBase(16, Int64Min), "8000000000000000");
  EXPECT_EQ(NToBase(10, Int64Max), "9223372036854775807");
  // A base outside 2..36 is taken as the nearest valid one instead of looping or dividing by 0.
  EXPECT_EQ(NToBase(0, 5), "101");
  EXPECT_EQ(NToBase(99, 35), "Z");
}

// ---- dates and times ----

constexpr TDateTime Dec31of2009 = 40178;

TEST_F(OutputFormat, DatesInProgramStyle) {
  EXPECT_EQ(DToStr(nsProgram, Dec31of2009), "2009-12-31");
  EXPECT_EQ(DToStr(nsEnglish, Dec31of2009 + 0.75), "2009-12-31");
  // Day 0 is 1899-12-30, but 0 also means no date and is written as empty text; its neighbours 1
  // and -1 are ordinary dates. 1900 had no 29 February, so 60 and 61 are 28 February and 1 March.
  EXPECT_EQ(DToStr(nsProgram, 1), "1899-12-31");
  EXPECT_EQ(DToStr(nsProgram, -1), "1899-12-29");
  EXPECT_EQ(DToStr(nsProgram, 60), "1900-02-28");
  EXPECT_EQ(DToStr(nsProgram, 61), "1900-03-01");
  EXPECT_EQ(DToStr(nsProgram, 36585), "2000-02-29");
  EXPECT_EQ(DToStr(nsProgram, 0), "");
  EXPECT_EQ(DToStr(nsProgram, std::nan("")), "unknown");

  EXPECT_EQ(TToStr(0, nsProgram, 0.5), "12:00:00");
  EXPECT_EQ(TToStr(3, nsProgram, 0.5), "12:00:00.000");
  EXPECT_EQ(TToStr(-3, nsProgram, (3600000 + 2500) / 86400000.0), "01:00:02.5");
  EXPECT_EQ(TToStr(0, nsProgram, std::nan("")), "unknown");

  EXPECT_EQ(DTToStr(-3, nsProgram, Dec31of2009 + 0.75), "2009-12-31 18:00:00");
  EXPECT_EQ(DTToStr(-3, nsProgram, 0), "");
  // The fraction counts forward from the start of the day even when the number is negative: -1.25
  // is day -1, 29 December, plus 0.25, which is 6:00.
  EXPECT_EQ(DTToStr(-3, nsProgram, -1.25), "1899-12-29 06:00:00");
}

TEST_F(OutputFormat, DatesInRegionalStyleComeFromTheLocale) {
  // The exact text depends on Qt's locale data, so the checks look just for the parts that must
  // occur.
  UseRegionalLocale("en_US");
  std::string date = DToStr(nsRegional, Dec31of2009);
  EXPECT_NE(date.find("31"), std::string::npos) << date;
  EXPECT_NE(date.find("12"), std::string::npos) << date;
  // This is 18:00:01: a 12-hour clock shows the 6, and the single second proves that seconds are
  // written.
  std::string time = TToStr(0, nsRegional, 0.75 + 1.0 / 86400);
  EXPECT_NE(time.find("6"), std::string::npos) << time;
  EXPECT_NE(time.find("01"), std::string::npos) << time;  // seconds are shown
  EXPECT_EQ(DTToStr(0, nsRegional, 0), "");
  EXPECT_EQ(DToStr(nsRegional, 0), "");
  EXPECT_EQ(DToStr(nsRegional, 1e12), "unknown");
  EXPECT_EQ(DTToStr(0, nsRegional, std::nan("")), "unknown");

  UseRegionalLocale("de_DE");
  EXPECT_EQ(DTToStr(0, nsRegional, Dec31of2009 + 0.75), DToStr(nsRegional, Dec31of2009) + " 18:00:00");
}

TEST(RegionalSettings, ReadFromNamedLocales) {
  // Kept to show at the end that ReadRegionalSettings returns what it read and does not install
  // it.
  const TRegionalSettings saved = RegionalSettings();
  const TRegionalSettings cs = ReadRegionalSettings("cs_CZ");
  EXPECT_EQ(cs.DecimalSeparator, ",");
  EXPECT_TRUE(IsNoBreakSpace(cs.ThousandSeparator)) << cs.ThousandSeparator;
  EXPECT_EQ(cs.IntegerGrouping(), 3);
  EXPECT_EQ(cs.FractionGrouping(), 0);
  EXPECT_EQ(cs.NegativeFormat(), 1);
  EXPECT_TRUE(cs.WantsLeadingZero());
  EXPECT_EQ(cs.ListSeparator, ";");
  EXPECT_EQ(cs.TimeSeparator, ":");

  const TRegionalSettings en = ReadRegionalSettings("en_US");
  EXPECT_EQ(en.DecimalSeparator, ".");
  EXPECT_EQ(en.ThousandSeparator, ",");
  EXPECT_EQ(en.IntegerGrouping(), 3);
  EXPECT_EQ(en.ListSeparator, ",");

  // The locale's own minus and time separator; none where words stand between the fields.
  EXPECT_EQ(ReadRegionalSettings("sv_SE").NegativeSign, "\xE2\x88\x92");
  EXPECT_EQ(ReadRegionalSettings("da_DK").TimeSeparator, ".");
  EXPECT_EQ(ReadRegionalSettings("fi_FI").TimeSeparator, ".");
  EXPECT_EQ(ReadRegionalSettings("fr_CA").TimeSeparator, ":");  // "HH 'h' mm"
  EXPECT_EQ(ReadRegionalSettings("nds_DE").TimeSeparator, ".");  // "'Kl'. H.mm"

  // The C locale writes no groups.
  EXPECT_EQ(ReadRegionalSettings("C").IntegerGrouping(), 0);
  EXPECT_EQ(RegionalSettings().DecimalSeparator, saved.DecimalSeparator);  // reading changes nothing
}

TEST(RegionalSettings, GroupingTextDefaults) {
  TRegionalSettings s;
  EXPECT_EQ(s.IntegerGrouping(), 0);  // the default text "0"
  EXPECT_EQ(s.FractionGrouping(), 0);
  // An empty text means groups of three, unlike the default "0". A second field that is missing or
  // no number turns fraction grouping off, and the third field in "3;2;0" has no effect on the
  // second.
  s.Grouping = "";
  EXPECT_EQ(s.IntegerGrouping(), 3);
  s.Grouping = "3;2;0";
  EXPECT_EQ(s.FractionGrouping(), 2);
  s.Grouping = "4; x";
  EXPECT_EQ(s.IntegerGrouping(), 4);
  EXPECT_EQ(s.FractionGrouping(), 0);
  EXPECT_FALSE(s.WantsLeadingZero());
  EXPECT_TRUE(IsNoBreakSpace("\xE2\x80\xAF"));
  EXPECT_FALSE(IsNoBreakSpace(" "));
}

}  // namespace
