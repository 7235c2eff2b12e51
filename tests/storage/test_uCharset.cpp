/*
 * Checks conversions between the 8-bit code pages, ASCII, UTF-8 and UTF-16, plus the UTF-8
 * validity checks. Expected bytes come from written tables, from round trips that must return the
 * starting text, and from a slow reference validator that random texts are compared against. Text
 * without a mark may fall back to windows-1250, while marked text stays UTF-8 and gets replacement
 * characters for what is broken.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "storage/uCharset.h"

namespace {

// The windows-1250 to ASCII table as published: "=" the byte unchanged, "sp" a space, "bar" a
// vertical bar, "14h"/"15h" those control bytes.
const char* const AsciiRows[8] = {
    "E | = | ' | = | \" | . | + | + | = | % | S | < | S | T | Z | Z",
    "= | ' | ' | \" | \" | . | - | - | = | t | s | > | s | t | z | z",
    "sp | sp | sp | L | o | A | bar | 15h | sp | c | S | < | - | - | R | Z",
    "~ | + | sp | l | ' | u | 14h | . | sp | a | s | > | L | sp | l | z",
    "R | A | A | A | A | L | C | C | C | E | E | E | E | I | I | D",
    "D | N | N | O | O | O | O | x | R | U | U | U | U | Y | T | b",
    "r | a | a | a | a | l | c | c | c | e | e | e | e | i | i | d",
    "d | n | n | o | o | o | o | / | r | u | u | u | u | y | t | sp",
};

// Turns one table entry into the byte it stands for. A space and a bar need words of their own
// because the rows are split at whitespace and use the bar as separator; another token counts by
// its first character.
unsigned char Expected(const std::string& token, unsigned char source) {
  if (token == "=") return source;
  if (token == "sp") return ' ';
  if (token == "bar") return '|';
  if (token == "14h") return 0x14;
  if (token == "15h") return 0x15;
  return static_cast<unsigned char>(token[0]);
}

// Building from numbers avoids a trap of string literals, where a hex escape swallows the hex
// digits that follow it.
std::string Bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s += static_cast<char>(v);
  return s;
}

}  // namespace

TEST(Charset, Windows1250ToAsciiFollowsEveryRowOfTheTable) {
  std::string all;
  // Byte b lands at index b - 128, so the lookup by source - 128 below also relies on the
  // conversion keeping one byte per character.
  for (int b = 128; b < 256; ++b) all += static_cast<char>(b);
  std::string converted = all;
  ConvertCharset(converted, csWindows1250, csASCII);

  for (int row = 0; row < 8; ++row) {
    std::istringstream tokens(AsciiRows[row]);
    std::string token;
    for (int column = 0; column < 16; ++column) {
      tokens >> token;
      // The last column has no bar after it. Checking the other bars stops the test at a row that
      // has slipped out of step.
      if (column < 15) {
        std::string bar;
        tokens >> bar;
        ASSERT_EQ(bar, "|");
      }
      // Row 2, column 3 gives 0x80 + 32 + 3 = 0xA3, whose token is L.
      const auto source = static_cast<unsigned char>(0x80 + row * 16 + column);
      const unsigned char expected = Expected(token, source);
      // The single-byte call and the whole-string call are both held to the table, so they cannot
      // drift apart.
      EXPECT_EQ(ConvertByte(source, csWindows1250, csASCII), expected) << std::hex << int(source);
      EXPECT_EQ(static_cast<unsigned char>(converted[source - 128]), expected) << std::hex << int(source);
    }
  }
}

TEST(Charset, BytesBelow128AndSameCodePageAreNeverConverted) {
  // The loops walk the enum by number, so a code page placed outside the range from csASCII to
  // csISO88592 would not be covered.
  for (int from = csASCII; from <= csISO88592; ++from)
    for (int to = csASCII; to <= csISO88592; ++to)
      for (int b = 0; b < 128; ++b)
        EXPECT_EQ(ConvertByte(static_cast<unsigned char>(b), TCharset(from), TCharset(to)), b);
  // Starts at csWindows1250 because ASCII defines no bytes from 128 up.
  for (int cs = csWindows1250; cs <= csISO88592; ++cs)
    for (int b = 128; b < 256; ++b)
      EXPECT_EQ(ConvertByte(static_cast<unsigned char>(b), TCharset(cs), TCharset(cs)), b);
}

TEST(Charset, EightBitCodePagesConvertThroughTheCommonCharacter) {
  struct Case {
    TCharset from, to;
    unsigned char source, expected;
    const char* what;
  };
  // A character the target lacks falls back to a look-alike, so these pairs are not always
  // reversible: the dagger 0x86 goes to 0xC5 in IBM852, but 0xC5 comes back to windows-1250 as a
  // bar. A byte the source page leaves undefined keeps its value.
  const Case cases[] = {
      {csWindows1250, csIBM852, 0x86, 0xC5, "dagger becomes the box-drawing cross"},
      {csWindows1250, csIBM852, 0x87, 0xC5, "double dagger becomes the box-drawing cross"},
      {csWindows1250, csISO88592, 0x86, '+', "dagger has its look-alike"},
      {csWindows1250, csISO88592, 0x87, '+', "double dagger has its look-alike"},
      {csWindows1250, csIBM852, 0xE8, 0x9F, "c caron"},
      {csWindows1250, csISO88592, 0xE8, 0xE8, "c caron"},
      {csWindows1250, csISO88592, 0x8A, 0xA9, "S caron"},
      {csWindows1250, csISO88592, 0x80, 'E', "euro sign"},
      {csWindows1250, csISO88592, 0x81, 0x81, "undefined byte passes"},
      {csWindows1250, csIBM852, 0x98, 0x98, "undefined byte passes"},
      {csWindows1250, csIBM852, 0xF9, 0x85, "u ring"},
      {csIBM852, csWindows1250, 0x85, 0xF9, "u ring"},
      {csIBM852, csWindows1250, 0xC4, '-', "box horizontal"},
      {csIBM852, csWindows1250, 0xC5, '|', "box cross"},
      {csIBM852, csISO88592, 0xB0, ' ', "light shade"},
      {csIBM852, csISO88592, 0xAE, '<', "left guillemet lacks in ISO-8859-2"},
      {csIBM852, csISO88592, 0xA6, 0xAE, "Z caron"},
      {csISO88592, csWindows1250, 0x80, 0x80, "control bytes pass"},
      {csISO88592, csIBM852, 0x9F, 0x9F, "control bytes pass"},
      {csISO88592, csWindows1250, 0xA9, 0x8A, "S caron"},
      {csISO88592, csIBM852, 0xB9, 0xE7, "s caron"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertByte(c.source, c.from, c.to), c.expected) << c.what << " " << std::hex << int(c.source);
}

TEST(Charset, CzechLettersSurviveARoundTripBetweenCodePages) {
  // Fifteen lower case letters followed by the same fifteen in upper case.
  const std::string czech = Windows1250ToUTF8(Bytes({0xE1, 0xE8, 0xEF, 0xE9, 0xEC, 0xED, 0xF2, 0xF3, 0xF8, 0x9A,
                                                     0x9D, 0xFA, 0xF9, 0xFD, 0x9E, 0xC1, 0xC8, 0xCF, 0xC9, 0xCC,
                                                     0xCD, 0xD2, 0xD3, 0xD8, 0x8A, 0x8D, 0xDA, 0xD9, 0xDD, 0x8E}));
  for (TCharset cs : {csWindows1250, csIBM852, csISO88592}) {
    std::string s = czech;
    ConvertCharset(s, csUTF8, cs);
    // One byte per letter; in UTF-8 the same text takes 60.
    EXPECT_EQ(s.size(), 30u) << CharsetNames[cs];
    for (TCharset other : {csWindows1250, csIBM852, csISO88592}) {
      std::string t = s;
      // When both pages are the same this step must change nothing, and the text still has to come
      // back from UTF-8 intact.
      ConvertCharset(t, cs, other);
      ConvertCharset(t, other, csUTF8);
      EXPECT_EQ(t, czech) << CharsetNames[cs] << " via " << CharsetNames[other];
    }
  }
}

TEST(Charset, IntoAsciiFromIbm852AndIso88592) {
  struct Case {
    TCharset from;
    unsigned char source, expected;
  };
  // The same byte can mean different things by source: 0x9F is c caron in IBM852 and becomes c,
  // but is a control byte in ISO-8859-2 and passes unchanged.
  const Case cases[] = {
      {csIBM852, 0xB3, '|'}, {csIBM852, 0xB4, '|'}, {csIBM852, 0xB9, '|'}, {csIBM852, 0xBA, '|'},
      {csIBM852, 0xC3, '|'}, {csIBM852, 0xC5, '|'}, {csIBM852, 0xCC, '|'}, {csIBM852, 0xCE, '|'},
      {csIBM852, 0xBB, '+'}, {csIBM852, 0xBC, '+'}, {csIBM852, 0xBF, '+'}, {csIBM852, 0xC0, '+'},
      {csIBM852, 0xC1, '+'}, {csIBM852, 0xC2, '+'}, {csIBM852, 0xC8, '+'}, {csIBM852, 0xC9, '+'},
      {csIBM852, 0xD9, '+'}, {csIBM852, 0xDA, '+'}, {csIBM852, 0xC4, '-'}, {csIBM852, 0xCA, '='},
      {csIBM852, 0xCB, '='}, {csIBM852, 0xCD, '='}, {csIBM852, 0xB0, ' '}, {csIBM852, 0xB1, ' '},
      {csIBM852, 0xB2, ' '}, {csIBM852, 0xDB, ' '}, {csIBM852, 0xDC, ' '}, {csIBM852, 0xDF, ' '},
      {csIBM852, 0xFE, ' '}, {csIBM852, 0x9F, 'c'}, {csIBM852, 0xA6, 'Z'}, {csIBM852, 0xF5, 0x15},
      {csIBM852, 0xFF, ' '}, {csISO88592, 0x80, 0x80}, {csISO88592, 0x9F, 0x9F}, {csISO88592, 0xA9, 'S'},
      {csISO88592, 0xE8, 'c'}, {csISO88592, 0xFF, ' '},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertByte(c.source, c.from, csASCII), c.expected) << CharsetNames[c.from] << std::hex << " " << int(c.source);
}

TEST(Charset, ConvertToAsciiWorksOnUtf8) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Unlike a conversion into a code page, which puts a question mark for ж, this one leaves such
  // characters as they are. The literal after \xFF is split because the b would be read as another
  // hex digit.
  const Case cases[] = {
      {"Čáp", "Cap"},
      {"Žluťoučký kůň úpěl ďábelské ódy", "Zlutoucky kun upel dabelske ody"},
      {"śŁ€", "sLE"},
      {"plain", "plain"},
      {"ж→😀", "ж→😀"},  // characters windows-1250 lacks stay
      {"a\xFF" "b", "a\xFF" "b"},  // bytes that are not UTF-8 stay
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertToASCII(c.text), c.expected) << c.text;
}

TEST(Charset, UpperCaseCzCapitalisesCzechLettersOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The letters ś, ź, ľ, ä and ô exist in windows-1250 but are not Czech, so they stay lower case
  // even beside letters that change.
  const Case cases[] = {
      {"čáp", "ČÁP"},
      {"ś", "ś"},
      {"ěščřžýáíéúů ďťňó", "ĚŠČŘŽÝÁÍÉÚŮ ĎŤŇÓ"},
      {"źľäô", "źľäô"},
      {"abc xyz 09", "ABC XYZ 09"},
      {"ж", "ж"},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperCaseCz(c.text), c.expected) << c.text;
}

TEST(Charset, Utf8ConversionsPivotOnWindows1250) {
  std::string s = "Čáp";
  ConvertCharset(s, csUTF8, csIBM852);
  EXPECT_EQ(s, Bytes({0xAC, 0xA0, 'p'}));
  ConvertCharset(s, csIBM852, csUTF8);
  EXPECT_EQ(s, "Čáp");

  // The two UTF-8 bytes of ж become one question mark, not two.
  s = "ж a";
  ConvertCharset(s, csUTF8, csWindows1250);
  EXPECT_EQ(s, "? a");

  s = "Čáp";
  ConvertCharset(s, csUTF8, csASCII);
  EXPECT_EQ(s, "Cap");
}

TEST(Charset, TextWithoutMarkIsUtf8WhenValidElseWindows1250) {
  EXPECT_EQ(DecodeSystemText("čáp"), "čáp");
  // E8 announces a three-byte character and E1 cannot continue it, so the bytes fail as UTF-8 and
  // are read as windows-1250.
  EXPECT_EQ(DecodeSystemText(Bytes({0xE8, 0xE1, 'p'})), "čáp");
  EXPECT_EQ(DecodeSystemText(""), "");
  // 0x81 has no character in windows-1250; it travels as U+0081, which lets the reverse conversion
  // restore the same byte.
  EXPECT_EQ(Windows1250ToUTF8(Bytes({0x80, 0x81})), "€\xC2\x81");
  EXPECT_EQ(UTF8ToWindows1250("€\xC2\x81"), Bytes({0x80, 0x81}));
}

TEST(Charset, MarkedTextLosesOnlyItsIllFormedSequences) {
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  // A started character that breaks off counts as one part: F0 9F 98 before A gives one
  // replacement and the A survives. In ED A0 80 the A0 may not follow ED, so the three bytes are
  // replaced one by one.
  struct Case {
    std::string bytes, text;
  };
  // One replacement per maximal ill-formed part, as Unicode recommends (and Python does).
  const Case cases[] = {
      {"Word=Čáp", "Word=Čáp"},
      {"caf" + Bytes({0xE9}), "caf" + R},
      {Bytes({0xE9, 0x80}), R},                          // a character cut short
      {Bytes({0xC0, 0xAF}), R + R},                      // overlong
      {Bytes({0xE0, 0x80, 0xAF}), R + R + R},            // overlong
      {Bytes({0xED, 0xA0, 0x80}), R + R + R},            // surrogate
      {Bytes({0xF4, 0x90, 0x80, 0x80}), R + R + R + R},  // above U+10FFFF
      {Bytes({0xF0, 0x9F, 0x98, 'A'}), R + "A"},
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), "😀"},
      {Bytes({'a', 0xC4}), "a" + R},
      {Bytes({0xFF, 0xFE}), R + R},
      {"čáp " + Bytes({0x9A}) + " špína 😀", "čáp " + R + " špína 😀"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceInvalidUTF8(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
    std::string text = c.bytes;
    // The text can grow in place: caf plus E9 is 4 bytes before and 6 after, as the replacement
    // takes three.
    ReplaceInvalidUTF8InPlace(text);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(IsValidUTF8(text));
  }
}

TEST(Charset, Utf8Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // The last case puts the stray byte behind eight plain ones, so a check that takes eight bytes
  // at a time must still look at the remainder.
  const Case cases[] = {
      {"", true},
      {"plain ascii text longer than eight", true},
      {"čáp 😀", true},
      {Bytes({0xC0, 0xAF}), false},              // overlong
      {Bytes({0xE0, 0x80, 0xAF}), false},        // overlong
      {Bytes({0xED, 0xA0, 0x80}), false},        // surrogate
      {Bytes({0xF4, 0x90, 0x80, 0x80}), false},  // above U+10FFFF
      {Bytes({'a', 0xC4}), false},               // cut short
      {Bytes({0x80}), false},
      {std::string("12345678") + Bytes({0xE8}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUTF8(c.bytes), c.valid) << c.bytes;
}

TEST(Charset, WideStringsRoundTrip) {
  const std::string text = "Čáp 😀 a";
  std::u16string wide = UTF8ToWide(text);
  // Four units for Čáp and the space, two for the emoji, two for the space and the a.
  EXPECT_EQ(wide.size(), 8u);  // the emoji is a surrogate pair
  EXPECT_EQ(WideToUTF8(wide), text);
  // Half of a surrogate pair has no UTF-8 form, so it turns into U+FFFD.
  EXPECT_EQ(WideToUTF8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(CharsetNames[csISO88592], "ISO-8859-2");
  EXPECT_EQ(CharsetNames[csUTF8], "utf-8");
}

namespace {

// The rules of well-formed UTF-8, written out byte by byte as a reference for the fast check.
bool ReferenceValid(const std::string& s) {
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    const unsigned char b = at(i);
    std::size_t n;
    // These limits apply to the second byte only. E0 needs at least A0 and F0 at least 90, or the
    // form would be overlong; ED stops at 9F before the surrogates, and F4 at 8F so that nothing
    // passes U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) { ++i; continue; }
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b == 0xE0) { n = 3; lo = 0xA0; }
    else if (b == 0xED) { n = 3; hi = 0x9F; }
    else if (b >= 0xE1 && b <= 0xEF) n = 3;
    else if (b == 0xF0) { n = 4; lo = 0x90; }
    else if (b == 0xF4) { n = 4; hi = 0x8F; }
    else if (b >= 0xF1 && b <= 0xF3) n = 4;
    else return false;
    // Must come before the reads below, which index up to i + n - 1.
    if (i + n > s.size()) return false;
    if (at(i + 1) < lo || at(i + 1) > hi) return false;
    for (std::size_t k = 2; k < n; ++k)
      if (at(i + k) < 0x80 || at(i + k) > 0xBF) return false;
    i += n;
  }
  return true;
}

}  // namespace

TEST(Charset, FastUtf8CheckAgreesWithTheRules) {
  // Pieces that meet the block edges of the vector check in every position.
  const std::vector<std::string> pieces = {
      "a", "plain text ", "č", "Ž", "€", "😀", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
      "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\x80", "\xBF", "\xC0\x80", "\xC1", "\xC4", "\xE0\x80\x80",
      "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5", "\xFF", "\xE8", "\xE1\x80", "\r\n", "0123456789abcdef"};
  unsigned seed = 2024;
  // A linear congruential generator with a fixed seed, so a failing text turns up again on the
  // next run. Unsigned overflow wraps by definition, and the higher bits are used because the low
  // ones repeat after short cycles.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = static_cast<int>(next() % 40);
    // Texts of randomly mixed pieces are mostly invalid, so without this half the valid answer
    // would hardly be tested on long input.
    const bool clean = next() % 2 == 0;  // half of the texts only from valid pieces
    for (int k = 0; k < count; ++k) {
      const std::string& piece = pieces[next() % pieces.size()];
      if (clean && !ReferenceValid(piece)) continue;
      text += piece;
    }
    // The whole text is judged, not its pieces, since two invalid pieces can join into a valid
    // character: C4 followed by 80 is Ā.
    ASSERT_EQ(IsValidUTF8(text), ReferenceValid(text)) << ::testing::PrintToString(text);
  }
}

TEST(Charset, BlockCheckAllowsCutCharactersAtItsEdges) {
  // skip is the number of continuation bytes at the start that belong to the previous block. At
  // most three can, so in a run of four the last one makes the block invalid.
  struct Case {
    std::string bytes;
    bool atEnd;
    bool valid;
    std::size_t skip;
  };
  const Case cases[] = {
      {"\x8D" "abc", false, true, 1},          // the end of a character begun before the block
      {"ab\xC4", false, true, 0},              // a character the next block completes
      {"ab\xC4", true, false, 0},              // ... unless the text ends there
      {"ab\xF0\x9F\x98", false, true, 0},
      {"a\x80" "b", false, false, 0},
      {"\x8D\x8D\x8D\x8D" "a", false, false, 3},
  };
  for (const Case& c : cases) {
    // The odd start value shows that skip is written even when the answer is 0 or the block is
    // invalid.
    std::size_t skip = 99;
    EXPECT_EQ(IsValidUTF8Block(c.bytes, c.atEnd, skip), c.valid) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(skip, c.skip) << ::testing::PrintToString(c.bytes);
  }
}
