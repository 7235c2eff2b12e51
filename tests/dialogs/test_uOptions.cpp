// The option model: names, defaults, text conversions and reading and writing a table through a
// real options file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dialogs/uOptions.h"
#include "expr/uInputFormat.h"
#include "expr/uParserMsg.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

const std::string Bom = "\xEF\xBB\xBF";

// One row of every style that is stored.
enum TTestOption : int {
  toCheckOn, toCheckOff, toSpin, toFloat, toCombo, toButton, toString, toFilename, toDirectory, toStrings,
  toTime, toColor
};
constexpr std::string_view TestOptionNames[] = {"toCheckOn", "toCheckOff", "toSpin",      "toFloat",
                                               "toCombo",   "toButton",   "toString",    "toFilename",
                                               "toDirectory", "toStrings", "toTime",      "toColor"};
const TEnumInfo TestOptionInfo = {"TTestOption", TestOptionNames};

std::array<TOption, 12> MakeTable() {
  std::array<TOption, 12> t = {
      CheckOption(true),
      CheckOption(false),
      SpinOption(14, 1, 365),
      FloatOption(1.5, -10, 10),
      ComboOption(10, 10, 13, "First\tSecond\tThird\tFourth"),
      ButtonOption(),
      TextOption(vsString, "text"),
      TextOption(vsFilename, "Data/LetterWords.csv"),
      TextOption(vsDirectory, "Graphics/"),
      TextOption(vsStrings, "one\ntwo"),
      TimeOption(5000, 100, 3600000),
      ColorOption(clBtnFace),
  };
  InitOptionNames(TestOptionInfo, t);
  return t;
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = MakeTable();
    SetDefaults(table, params);
  }
  std::string Written() {
    TDIniFile ini(dir / "out.ini");
    RWOptionTable(table, params, ini, "Test Options", true);
    EXPECT_TRUE(ini.Save());
    return ReadRaw(dir / "out.ini");
  }
  // Reads the table from a file whose only section holds Lines.
  std::array<TParam, 12> ReadFrom(const std::string& Lines) {
    WriteRaw(dir / "in.ini", "[Test Options]\r\n" + Lines);
    TDIniFile ini(dir / "in.ini");
    std::array<TParam, 12> read;
    for (TParam& p : read) p = {"junk", 12345, 99.0};  // reading must not keep anything of this
    RWOptionTable(table, read, ini, "Test Options", false);
    return read;
  }

  TempFolder dir;
  std::array<TOption, 12> table;
  std::array<TParam, 12> params;
};

}  // namespace

TEST(SplitWordsTest, BlankBeforeACapitalAfterALowerCaseLetter) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"StartMenuIcon", "Start Menu Icon"},
      {"ShowSplashScreenWhenApplicationStarts", "Show Splash Screen When Application Starts"},
      {"CheckForUpdateDaysPeriod", "Check For Update Days Period"},
      {"ABC", "ABC"},            // capitals after capitals stay together
      {"Win32Api", "Win32Api"},  // a digit never splits
      {"a_B", "a_B"},
      {"", ""},
      {"čB", "čB"},  // bytes of a multi-byte letter are no lower-case ASCII letter
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWords(c.text), c.words) << c.text;
}

TEST_F(OptionsTest, NamesComeFromTheEnumerationAndColoursGetTheWholeRange) {
  EXPECT_EQ(table[toCheckOn].Name, "CheckOn");
  EXPECT_EQ(table[toDirectory].Name, "Directory");
  EXPECT_EQ(table[toColor].Min, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(table[toColor].Max, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(table[toSpin].Min, 1);  // other rows keep their limits
  EXPECT_EQ(table[toSpin].Max, 365);
}

TEST_F(OptionsTest, DefaultsOfEveryStyle) {
  EXPECT_EQ(params[toCheckOn].Num, -1);
  EXPECT_EQ(params[toCheckOff].Num, 0);
  EXPECT_EQ(params[toSpin].Num, 14);
  EXPECT_EQ(params[toFloat].Float, 1.5);
  EXPECT_EQ(params[toCombo].Num, 10);
  EXPECT_EQ(params[toStrings].Str, "one\ntwo");
  EXPECT_EQ(params[toColor].Num, std::int32_t(clBtnFace));
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_TRUE(IsDefault(table[i], params[i])) << i;

  // A check counts as default by truth, not by its number; a text exactly, case included.
  params[toCheckOn].Num = 1;
  EXPECT_TRUE(IsDefault(table[toCheckOn], params[toCheckOn]));
  params[toCheckOn].Num = 0;
  EXPECT_FALSE(IsDefault(table[toCheckOn], params[toCheckOn]));
  params[toString].Str = "Text";
  EXPECT_FALSE(IsDefault(table[toString], params[toString]));
  params[toFloat].Float = 1.5000001;
  EXPECT_FALSE(IsDefault(table[toFloat], params[toFloat]));
}

TEST_F(OptionsTest, UnknownStyleIsRefused) {
  TOption bad = SpinOption(0, 0, 0);
  bad.VisualStyle = vsUnknown;
  TParam p;
  EXPECT_THROW(IsDefault(bad, p), EOptionError);
  EXPECT_THROW(SetDefault(bad, p), EOptionError);
  bad.VisualStyle = TVisualStyle(200);
  EXPECT_THROW(SetDefault(bad, p), EOptionError);
}

// The written text is compared with a checked-in file, and reading that file back gives every
// value again.
TEST_F(OptionsTest, EveryStyleRoundTripsThroughAnOptionsFile) {
  params[toCheckOn].Num = 0;
  params[toCheckOff].Num = -1;
  params[toSpin].Num = 365;
  params[toFloat].Float = -2.25;
  params[toCombo].Num = 12;
  params[toString].Str = "héllo = wörld";
  params[toFilename].Str = "/home/user/my file.csv";
  params[toDirectory].Str = "";
  params[toStrings].Str = "line 1\r\nline\t2 \\ \"end\"\n";
  params[toTime].Num = 90250;
  params[toColor].Num = 0x00123456;

  const std::string expected = ReadRaw(std::string(LETTRINO_FIXTURES) + "/dialogs/options_all_styles.ini");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Written(), expected);

  TDIniFile ini(std::string(LETTRINO_FIXTURES) + "/dialogs/options_all_styles.ini");
  std::array<TParam, 12> read;
  RWOptionTable(table, read, ini, "Test Options", false);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i == toButton) continue;
    // A check reads back as 1, not -1: only its truth is kept.
    if (table[i].VisualStyle == vsCheck) {
      EXPECT_EQ(read[i].Num != 0, params[i].Num != 0) << table[i].Name;
    } else {
      EXPECT_EQ(read[i], params[i]) << table[i].Name;
    }
  }
}

TEST_F(OptionsTest, MissingSectionOrKeysGiveDefaults) {
  TDIniFile ini(dir / "missing.ini");
  std::array<TParam, 12> read;
  for (TParam& p : read) p = {"junk", 12345, 99.0};
  RWOptionTable(table, read, ini, "Test Options", false);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i != toButton) EXPECT_TRUE(IsDefault(table[i], read[i])) << table[i].Name;
  }
  EXPECT_EQ(read[toCombo].Num, 10);

  const auto some = ReadFrom("Spin=20\r\n");
  EXPECT_EQ(some[toSpin].Num, 20);
  EXPECT_EQ(some[toTime].Num, 5000);
  EXPECT_EQ(some[toStrings].Str, "one\ntwo");
}

// Values a damaged or hand-edited file may hold: each is brought into its limits or gives the
// default, never kept out of range.
TEST_F(OptionsTest, DamagedValuesAreClampedOrDefaulted) {
  const struct {
    TTestOption row;
    const char* stored;
    std::int32_t num;
  } numbers[] = {
      {toSpin, "999", 365},         {toSpin, "-5", 1},
      {toSpin, "abc", 1},           // no digits read as 0, then clamped
      {toSpin, "99999999999999", 365},
      {toSpin, "12abc", 12},        {toSpin, "1,000", 365},  // commas are dropped
      {toTime, "-1", 100},          {toTime, "4000000000", 3600000},
      {toCheckOn, "2", 0},          {toCheckOn, "3", 1},  // only the lowest bit
      {toCheckOff, "-1", 1},        {toCheckOff, "yes", 0},
      {toCombo, "Third", 12},       {toCombo, "third", 10},  // items compare exactly
      {toCombo, "Fifth", 10},       {toCombo, "", 10},
      {toCombo, "11", 11},          {toCombo, "99", 10},     // a number must lie in the range
      {toCombo, "2*6", 12},         {toCombo, "max", 13},
      {toColor, "-16777201", std::int32_t(clBtnFace)}, {toColor, "$FF", 0},
  };
  for (const auto& c : numbers) {
    const auto read = ReadFrom(table[c.row].Name + "=" + c.stored + "\r\n");
    EXPECT_EQ(read[c.row].Num, c.num) << table[c.row].Name << "=" << c.stored;
  }

  const struct {
    const char* stored;
    double value;
  } floats[] = {
      {"2.5", 2.5}, {"1e999", 10}, {"-1e999", -10}, {"11", 10}, {"abc", 1.5}, {"", 1.5}, {"3,5", 10},  // "," groups digits in the file's style
  };
  for (const auto& c : floats) {
    const auto read = ReadFrom(std::string("Float=") + c.stored + "\r\n");
    EXPECT_EQ(read[toFloat].Float, c.value) << c.stored;
  }

  // After a damaged read, what is written again lies in the limits.
  params = ReadFrom("Spin=999\r\nFloat=1e999\r\nCombo=99\r\n");
  const std::string text = Written();
  EXPECT_NE(text.find("Spin=365\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Float=10\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Combo=First\r\n"), std::string::npos) << text;
}

// A one-line text that holds a line break anyway (set by a program, not typed) is stored on
// one line, so it cannot add keys or sections to the file.
TEST_F(OptionsTest, LineBreakInAOneLineTextCannotForgeKeys) {
  params[toString].Str = "a\r\n[Other]\r\nKey=1";
  params[toFilename].Str = "b\nc\rd";
  params[toStrings].Str = "e\r\nf";
  Written();
  TDIniFile ini(dir / "out.ini");
  EXPECT_LT(ini.FindSection("Other"), 0);
  std::array<TParam, 12> read;
  RWOptionTable(table, read, ini, "Test Options", false);
  EXPECT_EQ(read[toString].Str, "a [Other] Key=1");
  EXPECT_EQ(read[toFilename].Str, "b c d");
  EXPECT_EQ(read[toStrings].Str, "e\r\nf");  // several lines are escaped instead
}

TEST_F(OptionsTest, RowOfUnknownStyleStopsTheTableAfterTheRowsBeforeIt) {
  std::array<TOption, 3> t = {SpinOption(1, 0, 9), SpinOption(0, 0, 0), SpinOption(2, 0, 9)};
  t[1].VisualStyle = vsUnknown;
  t[0].Name = "A";
  t[1].Name = "B";
  t[2].Name = "C";
  std::array<TParam, 3> p;
  WriteRaw(dir / "x.ini", "[S]\r\nA=5\r\nC=6\r\n");
  TDIniFile ini(dir / "x.ini");
  EXPECT_THROW(RWOptionTable(t, p, ini, "S", false), EOptionError);
  EXPECT_EQ(p[0].Num, 5);
  EXPECT_EQ(p[2].Num, 0);
  EXPECT_THROW(RWOptionTable(t, p, ini, "S", true), EOptionError);
}

TEST_F(OptionsTest, OptionTextBothWays) {
  const struct {
    TTestOption row;
    TParam param;
    const char* text;
  } cases[] = {
      {toCheckOn, {"", -1}, "true"},
      {toCheckOn, {"", 0}, "false"},
      {toSpin, {"", 365}, "365"},
      {toTime, {"", 90000}, "90000"},
      {toFloat, {"", 0, -2.5}, "-2.5"},
      {toCombo, {"", 11}, "Second"},
      {toString, {"a\tb", 0}, "a\tb"},
      {toStrings, {"a\nb", 0}, "a\nb"},
      {toColor, {"", 0x00563412}, "00563412"},
  };
  for (const auto& c : cases) {
    const TOption& option = table[c.row];
    EXPECT_EQ(OptionToStr(option, c.param, false), c.text) << option.Name;
    TParam back;
    StrToOption(option, c.text, back);
    EXPECT_TRUE(IsDefault(option, back) == IsDefault(option, c.param) && OptionToStr(option, back, false) == c.text)
        << option.Name << " " << c.text;
  }

  TParam p;
  p.Num = 11;
  EXPECT_EQ(OptionToStr(table[toCombo], p, true), "11");
  p.Num = 20;  // past the items
  EXPECT_EQ(OptionToStr(table[toCombo], p, false), "20");
  EXPECT_EQ(OptionToStr(table[toButton], p, false), "");
  // A system colour is written as what it looks like now.
  p.Num = std::int32_t(clBtnFace);
  EXPECT_EQ(OptionToStr(table[toColor], p, false), [] {
    char t[9];
    std::snprintf(t, sizeof t, "%08X", unsigned(ColorToRGB(clBtnFace)));
    return std::string(t);
  }());
}

TEST_F(OptionsTest, StrToOptionReadsNumbersWithinLimitsAndRefusesBadChecks) {
  TParam p;
  StrToOption(table[toSpin], "", p);
  EXPECT_EQ(p.Num, 14);  // empty gives the default
  StrToOption(table[toSpin], "2*60", p);
  EXPECT_EQ(p.Num, 120);
  StrToOption(table[toCombo], "1+10", p);
  EXPECT_EQ(p.Num, 11);
  EXPECT_THROW(StrToOption(table[toSpin], "1000", p), EConvertError);
  EXPECT_THROW(StrToOption(table[toFloat], "2*(", p), EConvertError);

  p.Num = -1;
  EXPECT_THROW(StrToOption(table[toCheckOn], "True", p), EOptionError);
  EXPECT_EQ(p.Num, 0);
  EXPECT_THROW(StrToOption(table[toCheckOn], "1", p), EOptionError);
  StrToOption(table[toCheckOn], "true", p);
  EXPECT_EQ(p.Num, -1);

  StrToOption(table[toColor], "$FF00000F", p);  // past the Integer range
  EXPECT_EQ(p.Num, std::int32_t(ColorToRGB(clBtnFace)));
  StrToOption(table[toColor], "255", p);
  EXPECT_EQ(p.Num, 255);
}

TEST(ColorTextTest, NamesAndNumbersBothWays) {
  const struct {
    TColor color;
    const char* text;
  } cases[] = {
      {clRed, "clRed"},         {clBtnFace, "clBtnFace"}, {clNone, "clNone"},
      {clMenuBar, "clMenuBar"}, {0x00123456, "$00123456"}, {0xFF000019, "$FF000019"},  // no system colour 25
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToString(c.color), c.text);
    TParserMessages messages;
    TColor back = 7;
    EXPECT_TRUE(StringToColor(c.text, back, messages)) << c.text;
    EXPECT_EQ(back, c.color) << c.text;
    EXPECT_EQ(messages.Count(), 0);
  }
}

TEST(ColorTextTest, TypedColours) {
  const std::string longNumber(10000, '1');
  const struct {
    const char* text;
    bool ok;
    TColor color;
  } cases[] = {
      {" CLBTNFACE ", true, clBtnFace},
      {"$1FFFFFFF", true, clNone},
      {"0xff", true, 0xFF},
      {"255*256", true, 0xFF00},
      {"-1", true, 0xFFFFFFFF},
      {"$FFFFFFFF", true, 0xFFFFFFFF},
      {"", true, 7},  // nothing typed keeps the colour
      {"#GGGGGG", false, 7},
      {"$1FFFFFFFF", false, 7},
      {"1e999", false, 7},
      {"clReddish", false, 7},
      {"max", true, 0xFFFFFFFF},
      {longNumber.c_str(), false, 7},
  };
  for (const auto& c : cases) {
    TParserMessages messages;
    TColor color = 7;
    EXPECT_EQ(StringToColor(c.text, color, messages), c.ok) << c.text;
    EXPECT_EQ(color, c.color) << c.text;
    EXPECT_EQ(messages.Count() > 0, !c.ok) << c.text;
  }
}
