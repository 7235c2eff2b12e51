#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/uStrings.h"

namespace {

std::vector<std::string> AllLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) lines.push_back(ReadToNewLine(text, pos));
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ReadToNewLine, SplitsAtEachKindOfLineEnd) {
  struct Case {
    std::string_view text;
    Lines expected;
  };
  const Case cases[] = {
      {"a\r\nb", {"a", "b"}},             // CR LF is one line end
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},        // LF CR is two
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\r\n", {"a"}},                   // a final line end gives no extra empty line
      {"\n", {""}},
      {"abc", {"abc"}},
      {"", {}},
      {std::string_view("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AllLines(c.text), c.expected) << c.text;
}

TEST(ReadToNewLine, PositionLandsAfterTheLineEnd) {
  std::size_t pos = 0;
  EXPECT_EQ(ReadToNewLine("ab\r\ncd", pos), "ab");
  EXPECT_EQ(pos, 4u);
  pos = 3;  // starting on the LF of a pair: the LF alone ends an empty line
  EXPECT_EQ(ReadToNewLine("ab\r\ncd", pos), "");
  EXPECT_EQ(pos, 4u);
  pos = 100;  // past the end: nothing, and the position is brought back to the end
  EXPECT_EQ(ReadToNewLine("ab", pos), "");
  EXPECT_EQ(pos, 2u);
}

TEST(ReadToChar, ReadsFieldsAndStepsOverTheSeparator) {
  const std::string_view text = "a;;bc;";
  std::size_t pos = 0;
  EXPECT_EQ(ReadToChar(text, pos, ';'), "a");
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(ReadToChar(text, pos, ';'), "");
  EXPECT_EQ(ReadToChar(text, pos, ';'), "bc");
  EXPECT_EQ(pos, text.size());
  EXPECT_EQ(ReadToChar(text, pos, ';'), "");
  EXPECT_EQ(pos, text.size());

  pos = 0;  // no separator: the rest
  EXPECT_EQ(ReadToChar("rest", pos, ','), "rest");
  EXPECT_EQ(pos, 4u);
}

TEST(DelChars, RemovesEveryOccurrence) {
  EXPECT_EQ(DelChars("&File &&x&", '&'), "File x");
  EXPECT_EQ(DelChars("", '&'), "");
  EXPECT_EQ(DelChars("&&&", '&'), "");
  EXPECT_EQ(DelChars("Čáp", 'p'), "Čá");  // bytes of a multi-byte letter are kept
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    std::string_view text, from, to, expected;
  };
  const Case cases[] = {
      {"a.b.c", ".", "/", "a/b/c"},
      {"aaa", "aa", "b", "ba"},        // non-overlapping, from the left
      {"abc", "b", "bb", "abbc"},      // inserted text is not scanned again
      {"abc", "", "x", "abc"},         // empty pattern changes nothing
      {"abc", "abc", "", ""},
      {"", "a", "b", ""},
      {"%HOME%/x", "%HOME%", "/home/u", "/home/u/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(EnsureTrailingSlash, AppendsOnlyWhereMissing) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"/", "/"}, {"Data", "Data/"}, {"/usr/lib/", "/usr/lib/"}, {"a\\", "a\\/"}};
  for (auto [dir, expected] : cases) {
    EnsureTrailingSlash(dir);
    EXPECT_EQ(dir, expected);
  }
}

TEST(ReadDecimal, SignsBlanksAndDigits) {
  struct Case {
    std::string_view text;
    std::int64_t value;
    std::size_t end;
  };
  const Case cases[] = {
      {"123", 123, 3},
      {" \t 42x", 42, 5},
      {"--7x", 7, 3},         // two signs cancel
      {"-+-+-5", -5, 6},
      {"+-0", 0, 3},
      {"", 0, 0},
      {"x", 0, 0},            // no digits: 0, nothing read
      {"  -", 0, 3},          // blanks and signs are read even without digits
      {"- 5", 0, 1},          // a blank after the sign ends the number
      {"007", 7, 3},
      {"\n5", 0, 0},          // only blanks and tabs are skipped
      {"12 34", 12, 2},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 19},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 20},
      {"99999999999999999999999", std::numeric_limits<std::int64_t>::max(), 23},
      {"-99999999999999999999999", std::numeric_limits<std::int64_t>::min(), 24},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(ReadDecimal(c.text, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(ReadDecimal, StartsAtThePosition) {
  std::size_t pos = 3;
  EXPECT_EQ(ReadDecimal("ab 17,5", pos), 17);
  EXPECT_EQ(pos, 5u);
  pos = 9;  // past the end: nothing, and the position is brought back to the end
  EXPECT_EQ(ReadDecimal("ab", pos), 0);
  EXPECT_EQ(pos, 2u);
}

TEST(DecimalToInt, SaturatesIntoInt) {
  EXPECT_EQ(DecimalToInt(" -+-12x"), 12);
  EXPECT_EQ(DecimalToInt("2147483647"), std::numeric_limits<int>::max());
  EXPECT_EQ(DecimalToInt("2147483648"), std::numeric_limits<int>::max());
  EXPECT_EQ(DecimalToInt("-2147483648"), std::numeric_limits<int>::min());
  EXPECT_EQ(DecimalToInt("-99999999999999999999"), std::numeric_limits<int>::min());
  EXPECT_EQ(DecimalToInt("abc"), 0);
}

TEST(BeginsWith, ComparesBytes) {
  EXPECT_TRUE(BeginsWith("Error Code 2", "Error Code"));
  EXPECT_TRUE(BeginsWith("abc", ""));
  EXPECT_TRUE(BeginsWith("", ""));
  EXPECT_FALSE(BeginsWith("ab", "abc"));
  EXPECT_FALSE(BeginsWith("error code", "Error"));  // case matters
}

TEST(EnumToDisplayName, CutsThePrefixAndSplitsWords) {
  EXPECT_EQ(EnumToDisplayName("mlFatalError", 2), "Fatal Error");
  EXPECT_EQ(EnumToDisplayName("goStartMenuIcon", 2), "Start Menu Icon");
  EXPECT_EQ(EnumToDisplayName("piURLAddress", 2), "URLAddress");  // only lower→upper splits
  EXPECT_EQ(EnumToDisplayName("ml", 2), "");
  EXPECT_EQ(EnumToDisplayName("m", 5), "");
}
