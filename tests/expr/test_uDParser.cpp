// The expression parser: values, messages with their places, limits, tokens and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "expr/uDParser.h"
#include "expr/uNamespace.h"
#include "RegionalFixture.h"

namespace {

// As limits the two infinities leave the range open, so a division by zero comes back as infinity
// without a range message.
constexpr long double Inf = std::numeric_limits<long double>::infinity();
// A value that no row computes, so falling back to the default can be told from a computed 0. It
// ends in .5 and is held exactly, which lets EXPECT_EQ compare it.
constexpr long double Default = -12345.5L;

// The tree is kept as text because ExprTree is shared by the whole program and the next parser
// empties it.
struct TParsed {
  long double value;
  std::vector<std::string> messages;
  std::string tree;
};

// Runs one parser over the text and gathers the value, the messages and the dumped tree. Nothing
// is cleared at the end: ExprTree still holds the tree after the return, and TreeStatistics and
// LongChainsAreBounded read it there.
TParsed Parse(const std::string& text, long double min = -Inf, long double max = Inf,
              const std::string& decimal = ".", const std::string& thousand = ",") {
  TParsed r;
  TParserMessages messages;
  {
    TDParser parser(text);
    // The parser gets a pointer to a list it does not own, so the list is declared outside the
    // block and outlives the parser.
    parser.FMessages = &messages;
    parser.FDecimalSeparator = decimal;
    parser.FThousandSeparator = thousand;
    r.value = parser.GetValue(min, Default, max);
    // Larger trees, such as those of the long chains, are not turned into text; the tree string
    // then stays empty.
    if (ExprTree.NodeCount() < 1000) r.tree = ExprTree.Dump(ExprTree.Root);
  }
  messages.ToStrings(r.messages);
  return r;
}

class ParserTest : public RegionalTest {};

// Values are compared exactly. The less obvious rows: "1:02:03" is (1*60+2)*60+3 = 3723. "3=1+2"
// is 2, since "=" ranks with "+" and (3=1) gives 0. "-7 mod 3" is -(7 mod 3) = -1, while "(-7) mod
// 3" is 2. "max(1,2)" is 12 because a comma between digits groups them, and the blank in "max(1,
// 2)" makes it separate arguments. "017" is decimal. "x" gives the default because VariableX is
// empty.
struct TValueCase {
  const char* text;
  long double value;
};

// Inputs that are read without any message.
const TValueCase ValueCases[] = {
    {"", Default},
    {"1.5*60", 90},
    {"max(3;7)", 7},
    {"1:30", 90},
    {"1:02:03", 3723},
    {"1,000", 1000},
    {"50%", 0.5},
    {"2+3*4", 14},
    {"2*3^2", 18},
    {"2**3", 8},
    {"-2^2", -4},
    {"+3", 3},
    {"3=1+2", 2},
    {"1<2", 1},
    {"2<=2", 1},
    {"3>=4", 0},
    {"3 > 4 = 0", 1},
    {"max(1 2 3)", 3},
    {"max(1,2)", 12},
    {"max(1, 2)", 2},
    {"(1+2]", 3},
    {"{2*[3+1)}", 8},
    {"$FF", 255},
    {"$ff", 255},
    {"#101", 5},
    {"0x1E5", 485},
    {"0o17", 15},
    {"017", 17},
    {"1.5E3", 1500},
    {"15e-1", 1.5},
    {"5!", 120},
    {"7 mod 3", 1},
    {"(-7) mod 3", 2},
    {"mod(7;-3)", -2},
    {"-7 mod 3", -1},
    {"1 shl 4", 16},
    {"3 MAX 9", 9},
    {"2^(-1)*sqrt(16)+sin(pi/2)", 3},
    {"2 ^ (1 + 1)", 4},
    {"Avg(1;2;6)", 3},
    {"Min(5;2;8)", 2},
    {"Count(1;1;1)", 3},
    {"Count()", 0},
    {"Avg()", Default},
    {"x", Default},
    {"7/0", Inf},
    {"-7/0", -Inf},
    {"0/0", 0},
    {"fact(5)", 120},
    {"fact(0)", 1},
    {"not(0)", -1},
    {"\xC2\xAC" "0", -1},
    {"\xAC" "5", -6},
    {"and(12;10)", 8},
    {"shl(1;4)", 16},
    {"Elo(0.75)", 193},
    {"ArcElo(0)", 0.5},
    {"EloPerfo(2000;2100;1;1900;0)", 2000},
    {"IfElse(0;1;2)", 2},
    {"IfElse(3;1;2)", 1},
    {"SIN(0)+pI-PI", 0},
    {"Sum(1;2;3)*2", 12},
    {"1 +\n 2", 3},
    {"1 +\r\n 2\r\n", 3},
    {"\t7\t", 7},
};

TEST_F(ParserTest, ValuesWithoutMessages) {
  for (const TValueCase& c : ValueCases) {
    const TParsed r = Parse(c.text);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_TRUE(r.messages.empty()) << c.text << ": " << (r.messages.empty() ? "" : r.messages[0]);
  }
}

// In a dump "-" stands for an absent operand, so a sign is a binary node without its left side.
// "2^-1" becomes Minus(Power(2;-);1): the exponent takes no sign, the power stays without its
// right operand and the minus goes on as a subtraction. An empty argument, as in "max(1;;2)",
// leaves no node.
struct TTreeCase {
  const char* text;
  const char* tree;
};

// The shape the grammar gives: precedence, absent operands, infix names, postfix "!".
const TTreeCase TreeCases[] = {
    {"-3", "Minus(-;3)"},
    {"+3", "Plus(-;3)"},
    {"2+3*4", "Plus(2;Mul(3;4))"},
    {"1-2-3", "Minus(Minus(1;2);3)"},
    {"8/4/2", "Div(Div(8;4);2)"},
    {"3=1+2", "Plus(Equal(3;1);2)"},
    {"1<=2", "LessOrEqual(1;2)"},
    {"1>=2", "GreaterOrEqual(1;2)"},
    {"-2^2", "Minus(-;Power(2;2))"},
    {"2^-1", "Minus(Power(2;-);1)"},
    {"7 mod 3", "mod(7;3)"},
    {"-7 mod 3", "Minus(-;mod(7;3))"},
    {"5!", "fact(5)"},
    {"(1+2)!", "fact(Plus(1;2))"},
    {"\xC2\xAC" "0", "not(0)"},
    {"pi", "pi"},
    {"max(1;;2)", "max(1;2)"},
    {"Count()", "Count"},
    {"sin(1;2)", "sin(1;2)"},
};

// Messages are not looked at here; "2^-1" and "sin(1;2)" build these trees and also report an
// error, which the message table checks.
TEST_F(ParserTest, TreeShape) {
  for (const TTreeCase& c : TreeCases) EXPECT_EQ(Parse(c.text).tree, c.tree) << c.text;
}

// The value is what the caller still gets next to the messages: the part that could be read, or
// the default when nothing could.
struct TMessageCase {
  const char* text;
  long double value;
  std::vector<std::string> messages;
};

// A place is (line, from..to), counted from 1, with the end one past the last byte: "foo" is 1..4,
// and the two-byte letter is 1..3. An empty place such as 9..9 is the end of the text, where
// faults found while evaluating are put. "2^3^2" stops after one power, so 8 is returned and the
// second "^" is reported. In "2^-1" the incomplete power counts as 1, and 1-1 gives 0. An
// undeclared name adds no value, so "max(foo;4)" is 4.
const TMessageCase MessageCases[] = {
    {"foo", Default, {"[Error] (1, 1..4): Undeclared identifier 'foo'"}},
    {"1+\n foo", 1, {"[Error] (2, 2..5): Undeclared identifier 'foo'"}},
    {"sin(1;2)", Default, {"[Error] (1, 9..9): Illegal number of parameters (2)"}},
    {"2^3^2", 8, {"[Error] (1, 4..5): Line too long, unused chars"}},
    {"1)", 1, {"[Error] (1, 2..3): Line too long, unused chars"}},
    {"1.2.3", 1.2L, {"[Error] (1, 4..5): Line too long, unused chars"}},
    {"1E5000", 1E4932L, {"[Error] (1, 1..7): Exponent out of range."}},
    {"9E4932", 9, {"[Error] (1, 1..7): Value out of range."}},
    {"2^-1", 0, {"[Error] (1, 3..4): Expression expected but '-' found"}},
    {"3+", 3, {"[Error] (1, 3..3): Expression expected but '' found"}},
    {"()", Default, {"[Error] (1, 2..3): Expression expected but ')' found"}},
    {"(1+2", 3, {"[Error] (1, 5..5): ')' expected but '' found"}},
    {"max(3;", 3, {"[Error] (1, 7..7): '')', ',' or expression' expected but '' found"}},
    {"max(3;*)", 3, {"[Error] (1, 7..8): Expression expected but '*' found"}},
    {"max(foo;4)", 4, {"[Error] (1, 5..8): Undeclared identifier 'foo'"}},
    {"*5", Default, {"[Error] (1, 1..2): Line too long, unused chars"}},
    {"2 pi", 2, {"[Error] (1, 3..5): Line too long, unused chars"}},
    {"5!!", 120, {"[Error] (1, 3..4): Line too long, unused chars"}},
    {"1?", 1, {"[Error] (1, 2..3): Line too long, unused chars"}},
    {"\xC3\xA9", Default, {"[Error] (1, 1..3): Line too long, unused chars"}},
    {"(\xC3\xA9)", Default,
     {"[Error] (1, 2..4): Expression expected but '\xC3\xA9' found",
      "[Error] (1, 2..4): ')' expected but '\xC3\xA9' found",
      "[Error] (1, 2..4): Line too long, unused chars"}},
    {"sqrt(-1)", Default, {"[Error] (1, 9..9): Value NAN out of range -INF..INF"}},
};

TEST_F(ParserTest, Messages) {
  for (const TMessageCase& c : MessageCases) {
    const TParsed r = Parse(c.text);
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(r.value)) << c.text;
    else
      EXPECT_EQ(r.value, c.value) << c.text;
    // Whole lists are compared, so an extra, lacking or reordered message fails the row too.
    EXPECT_EQ(r.messages, c.messages) << c.text;
  }
}

// With the range 0..100 a bare "min" or "max" in any case means the limit itself, while a
// following parenthesis, even after a blank, makes it the function. A value outside is moved to
// the nearer limit and reported: 150 gives 100, and -0.5 gives 0.
TEST_F(ParserTest, LimitsAndKeywords) {
  struct {
    const char* text;
    long double value;
    std::vector<std::string> messages;
  } const cases[] = {
      {"MIN", 0, {}},
      {"max", 100, {}},
      {" Max \n", 100, {}},
      {"mIn", 0, {}},
      {"max(30;70)", 70, {}},
      {"min(30;70)", 30, {}},
      {"max (30;70)", 70, {}},
      // The keyword with more text is the limit, and the rest is reported, never dropped.
      {"max-1", 100, {"[Error] (1, 4..5): Line too long, unused chars"}},
      {"max*2", 100, {"[Error] (1, 4..5): Line too long, unused chars"}},
      {"MIN+1", 0, {"[Error] (1, 4..5): Line too long, unused chars"}},
      {"min 7", 0, {"[Error] (1, 5..6): Line too long, unused chars"}},
      {"150", 100, {"[Error] (1, 4..4): Value 150 out of range 0..100"}},
      {"-0.5", 0, {"[Error] (1, 5..5): Value -0.5 out of range 0..100"}},
      {"1E20", 100, {"[Error] (1, 5..5): Value 1E20 out of range 0..100"}},
      {"1/0", 100, {"[Error] (1, 4..4): Value INF out of range 0..100"}},
      {"ln(0)", 0, {"[Error] (1, 6..6): Value -INF out of range 0..100"}},
  };
  for (const auto& c : cases) {
    const TParsed r = Parse(c.text, 0, 100);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.messages, c.messages) << c.text;
  }
}

// Digit grouping comes before argument separation: one blank in "max(1 2)" joins the digits to 12,
// two blanks leave two arguments and the result 2. A plain blank groups as well when the style's
// separator is a no-break space, and a period is still a decimal point beside a decimal comma
// unless it is the thousand separator, as in "1.000,5".
TEST_F(ParserTest, SeparatorsOfTheStyles) {
  struct {
    // Literals are split after an escape such as "\xA0" because a hex escape takes in all hex
    // digits that follow it; "\xA0234" would be read as one escape that is too large.
    const char* text;
    const char* decimal;
    const char* thousand;
    long double value;
  } const cases[] = {
      {"1 234,5", ",", "\xC2\xA0", 1234.5L},
      {"1\xC2\xA0" "234,5", ",", "\xC2\xA0", 1234.5L},
      {"1\xE2\x80\xAF" "234,5", ",", "\xE2\x80\xAF", 1234.5L},
      {"1.5", ",", "\xC2\xA0", 1.5L},
      {"1,5*2", ",", "\xC2\xA0", 3},
      {"1.000,5", ",", ".", 1000.5L},
      {"max(1,2)", ".", ",", 12},
      {"1'000.25", ".", "'", 1000.25L},
      {"max(1 2)", ",", "\xC2\xA0", 12},
      {"max(1  2)", ",", "\xC2\xA0", 2},
  };
  for (const auto& c : cases) {
    const TParsed r = Parse(c.text, -Inf, Inf, c.decimal, c.thousand);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_TRUE(r.messages.empty()) << c.text;
  }
}

TEST_F(ParserTest, PeriodIsNoDecimalPointWhenSwitchedOff) {
  TParserMessages messages;
  {
    TDParser parser("1.5");
    parser.FMessages = &messages;
    parser.FDecimalSeparator = ",";
    // The thousand separator is not a period here either, so the period has no meaning left:
    // reading stops after 1 and the rest is reported.
    parser.FThousandSeparator = " ";
    parser.FPeriodDecimal = false;
    EXPECT_EQ(parser.GetValue(-Inf, Default, Inf), 1);
  }
  // ASSERT leaves the test at once, so the next line does not index into a list that is too short.
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages[0].Text, "Line too long, unused chars");
}

TEST_F(ParserTest, MessagesStopAfterAHundred) {
  std::string text = "max(";
  // The blank separates arguments, so this makes 150 undeclared names with one error apiece, well
  // above the limit.
  for (int i = 0; i < 150; ++i) text += "foo ";
  text += ")";
  TParserMessages messages;
  {
    TDParser parser(text);
    parser.FMessages = &messages;
    parser.GetValue(0, 1, 2);
  }
  // The list holds the first hundred errors, at 0 to 99, and then one fatal message at 100; the
  // remaining errors are not added.
  ASSERT_EQ(messages.Count(), 101);
  EXPECT_EQ(messages[99].Text, "Undeclared identifier 'foo'");
  EXPECT_EQ(messages[99].Level, mlError);
  EXPECT_EQ(messages[100].Text, "Compilation terminated; too many errors");
  EXPECT_EQ(messages[100].Level, mlFatalError);
}

// FMessages is left unset. Both unread words then cost nothing but their messages, and the default
// 7 comes back.
TEST_F(ParserTest, WithoutListMessagesAreDropped) {
  TDParser parser("foo bar");
  EXPECT_EQ(parser.GetValue(0, 7, 9), 7);
}

TEST_F(ParserTest, MessageTextAndList) {
  TParserMessages list;
  list.Add(0, 0, 2, 5, "First", mlError);
  list.Add(0, 1233, 0, 0, "Second", mlFatalError);
  EXPECT_EQ(list.GetText(), "[Error] (1, 3..6): First\r\n[Fatal Error] (1\xC2\xA0" "234, 1..1): Second");
  // Starts with more lines than the list has, to show that ToStrings replaces the old content and
  // neither appends to it nor leaves a remainder.
  std::vector<std::string> lines = {"old", "lines", "here"};
  list.ToStrings(lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[Error] (1, 3..6): First");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetText(), "");
}

// AddMessage picks a text by its index in this table, so inserting or removing an entry would
// shift the messages after it. The entries checked here pin those places.
TEST_F(ParserTest, ParserMessageTable) {
  EXPECT_STREQ(ParserMessageTexts[14], "Illegal number of parameters (%1)");
  EXPECT_STREQ(ParserMessageTexts[19], "Expression expected but '%1' found");
  EXPECT_STREQ(ParserMessageTexts[23], "'%1' expected but '%2' found");
  EXPECT_STREQ(ParserMessageTexts[26], "Undeclared identifier '%1'");
  EXPECT_STREQ(ParserMessageTexts[43], "Line too long, unused chars");
  EXPECT_STREQ(ParserMessageTexts[49], "Compilation terminated; too many errors");
  EXPECT_STREQ(ParserMessageTexts[50], "Compile terminated by user");
}

// Arguments are put in one pass: a "%2" inside the first stays as it is.
TEST_F(ParserTest, MessageArgumentsInOnePass) {
  TParserMessages messages;
  {
    TDParser parser("");
    parser.FMessages = &messages;
    parser.NextToken();
    // Replacing in two passes would put "x" into the "%2" that came in as the first argument and
    // give "'x' expected but 'x' found".
    parser.AddMessage(23, "%2", "x");
    // Text 10 has no placeholder, so the argument is dropped without notice.
    parser.AddMessage(10, "unused");
    // Text 9 wants two arguments and gets one; the unfilled "%2" stays in the message.
    parser.AddMessage(9, "a");
  }
  ASSERT_EQ(messages.Count(), 3);
  EXPECT_EQ(messages[0].Text, "'%2' expected but 'x' found");
  EXPECT_EQ(messages[1].Text, "Empty command");
  EXPECT_EQ(messages[2].Text, "Identifier 'a' case mishmash '%2'");
}

// The limits and the result are in milliseconds, while the text is read as seconds.
struct TMsCase {
  const char* text;
  int min, max;
  int value;
  std::vector<std::string> messages;
};

// The number is multiplied by 1000 and rounded, then held to the limits. "1 : 1 : 0 : 0" is a day
// and an hour, 90000 s; of the five parts in the next longer row just the last four count, which
// makes 86400 s. "$0.1" is 1/16 s, or 62.5 ms. 1E4932 overflows in the multiplication, which is
// why its message says INF.
TEST_F(ParserTest, GetMs) {
  const TMsCase cases[] = {
      {"1:30", 0, 1000000000, 90000, {}},
      {"1.5", 0, 1000000000, 1500, {}},
      {"", 0, 1000000000, 0, {}},
      {"", 10, 20, 10, {"[Error] (1, 1..1): Value 0 out of range 10..20"}},
      {"1 :30", 0, 1000000000, 90000, {}},
      {"2 : 1 : 0 : 0 : 0", 0, 1000000000, 86400000, {}},
      {"1 : 1 : 0 : 0", 0, 1000000000, 90000000, {}},
      {"$0.1", 0, 1000, 62, {}},     // 62.5 ms, halves to even
      {"$0.3", 0, 1000, 188, {}},    // 187.5 ms
      {"100", 0, 5000, 5000, {"[Error] (1, 4..4): Value 100000 out of range 0..5000"}},
      {"abc", 0, 100, 0,
       {"[Error] (1, 1..4): Expression expected but '' found",
        "[Error] (1, 1..4): Line too long, unused chars"}},
      {"1E4932", 0, 100, 100, {"[Error] (1, 7..7): Value INF out of range 0..100"}},
  };
  for (const TMsCase& c : cases) {
    TParserMessages messages;
    int value;
    {
      TDParser parser(c.text);
      parser.FMessages = &messages;
      // The -1 would show up if it were used for an empty text; those rows expect 0 instead, moved
      // to 10 where the range starts there.
      value = parser.GetMs(c.min, -1, c.max);
    }
    std::vector<std::string> lines;
    messages.ToStrings(lines);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(lines, c.messages) << c.text;
  }
}

TEST_F(ParserTest, ReadInt) {
  // Read step by step from one text. The two minus signs cancel, so "--7" gives 7 and the position
  // stops at 3, before the "x".
  TDParser parser("--7x\n  +12 -3 99999999999999999999");
  EXPECT_EQ(parser.ReadInt(-100, 0, 100), 7);
  EXPECT_EQ(parser.Pos(), 3u);
  parser.Skip(1);
  EXPECT_EQ(parser.ReadInt(-5, 0, 5), 0);  // at the line end: nothing read
  EXPECT_EQ(parser.Pos(), 4u);
  // ReadInt passes blanks but does not cross a line end, so the line end has to be skipped here
  // before +12 can be read. That number is then held to the limit 10.
  parser.SkipBlanks();
  EXPECT_EQ(parser.ReadInt(0, 0, 10), 10);
  EXPECT_EQ(parser.ReadInt(-100, 0, 100), -3);
  // Twenty digits do not fit an int; the result is the upper limit, not a wrapped number.
  EXPECT_EQ(parser.ReadInt(0, 0, 2000000000), 2000000000);
  EXPECT_TRUE(parser.AtEnd());
  // Skipping further than the text reaches stops at its end.
  parser.Skip(100);
  EXPECT_TRUE(parser.AtEnd());
  parser.FInput = itEOI;  // read on purpose no further
}

// The kinds are compared in the order of the text. A character with no meaning, such as "?" or
// "@", comes out as itNone and scanning goes on. "%" has a kind of its own when it stands alone,
// though directly after digits it belongs to the number.
TEST_F(ParserTest, TokenKinds) {
  TDParser parser(
      "+ - * / ^ ** ( ) [ ] { } < > = , ; . : ! \" \xC2\xAC := % ? abc_1 _x 12 $1F #11 @");
  const TInputType expected[] = {
      itPlus,   itMinus,  itMul,    itDiv,    itPower,       itDoubleStar, itLBracket, itRBracket,
      itLSquare, itRSquare, itLBrace, itRBrace, itLess,     itGreater,    itEqual,    itComma,
      itSemicolon, itPeriod, itColon, itExclamation, itQuote, itNot,     itAssign,   itPercent,
      itNone,   itIdent,  itIdent,  itNumber, itNumber,      itNumber,     itNone,     itEOI};
  std::vector<TInputType> kinds;
  std::vector<std::string> texts;
  // The end token is recorded too, hence the test at the bottom. The cap of 100 ends the loop if
  // the scanner stops moving forward.
  do {
    parser.NextToken();
    kinds.push_back(parser.FInput);
    texts.push_back(parser.FText);
  } while (parser.FInput != itEOI && kinds.size() < 100);
  EXPECT_EQ(kinds, std::vector<TInputType>(std::begin(expected), std::end(expected)));
  EXPECT_EQ(texts[5], "**");
  EXPECT_EQ(texts[21], "\xC2\xAC");
  EXPECT_EQ(texts[22], ":=");
  EXPECT_EQ(texts[25], "abc_1");
  EXPECT_EQ(texts[28], "$1F");
}

TEST_F(ParserTest, NumberTokens) {
  struct {
    const char* text;
    long double number;
    std::int32_t integer;
  } const cases[] = {
      {"2.5", 2.5L, 2},  {"3.5", 3.5L, 4},         {"1E10", 1E10L, 2147483647},
      {"0x7fffffff", 2147483647, 2147483647},      {"$A.8", 10.5L, 10},
      {"#1.1", 1.5L, 2}, {"1:30:00", 5400, 5400},  {"12.5%", 0.125L, 0},
      {"0", 0, 0},       {"$", 0, 0},
  };
  for (const auto& c : cases) {
    TDParser parser(c.text);
    parser.NextToken();
    EXPECT_EQ(parser.FInput, itNumber) << c.text;
    EXPECT_EQ(parser.FNumber, c.number) << c.text;
    EXPECT_EQ(parser.FInteger, c.integer) << c.text;
    EXPECT_EQ(parser.FText, c.text);
    // The end must follow at once, which proves that the whole text was taken as a single token.
    parser.NextToken();
    EXPECT_EQ(parser.FInput, itEOI) << c.text;
  }
}

TEST_F(ParserTest, CommentsForThePictureReader) {
  TParserMessages messages;
  {
    TDParser parser("P3\n# a comment 7\n2 {three} 4 (* 5\n *) 6\r\n# end");
    parser.FMessages = &messages;
    parser.FComments = true;
    // With this set, "#" opens a comment up to the line end; otherwise it introduces binary
    // digits, as in "#101".
    parser.FLineComment = "#";
    std::vector<std::string> texts;
    std::vector<int> lines;
    for (parser.NextToken(); parser.FInput != itEOI; parser.NextToken()) {
      texts.push_back(parser.FText);
      lines.push_back(parser.Line());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"P3", "2", "4", "6"}));
    EXPECT_EQ(lines, (std::vector<int>{0, 2, 2, 3}));
    EXPECT_EQ(parser.Line(), 4);
  }
  EXPECT_EQ(messages.Count(), 0);
}

TEST_F(ParserTest, OpenCommentIsReported) {
  TParserMessages messages;
  {
    TDParser parser("1\n{ open");
    parser.FMessages = &messages;
    parser.FComments = true;
    parser.NextToken();
    // The first call takes the 1; this one runs into the open comment and reaches the end of the
    // text. The message names the line where the comment began, counted from 1.
    parser.NextToken();
    EXPECT_EQ(parser.FInput, itEOI);
  }
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages[0].Text, "Unexpected end of file in comment started on line 2");
}

TEST_F(ParserTest, QuotedStringsWhenSwitchedOn) {
  TParserMessages messages;
  {
    TDParser parser("'a' 'it''s' 'open");
    parser.FMessages = &messages;
    // Needed because an apostrophe may also group digits, as in "1'000.25". With strings on, one
    // character gives itChar and more give itString, and a doubled apostrophe stands for one.
    parser.FStrings = true;
    parser.NextToken();
    EXPECT_EQ(parser.FInput, itChar);
    EXPECT_EQ(parser.FText, "a");
    parser.NextToken();
    EXPECT_EQ(parser.FInput, itString);
    EXPECT_EQ(parser.FText, "it's");
    parser.NextToken();
    EXPECT_EQ(parser.FText, "open");
    parser.NextToken();
  }
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages[0].Text, "Unterminated string");
}

// The five nodes are 1, 2, their Plus, 3 and the Mul; brackets make none. MaxDepth 2 is the
// nesting of the brackets, MaxEvalDepth 3 the path from Mul over Plus to a number.
TEST_F(ParserTest, TreeStatistics) {
  Parse("((1+2)*[3])");
  EXPECT_EQ(ExprTree.MaxDepth, 2);
  EXPECT_EQ(ExprTree.NodeCount(), 5u);
  EXPECT_EQ(ExprTree.MaxEvalDepth, 3);
  EXPECT_GT(ExprTree.NodeBytes, 0u);
  TDParser next("");
  EXPECT_EQ(ExprTree.NodeCount(), 0u);  // a new parser frees the last tree
}

// Bad input of any size gives a value and messages, never a crash, a hang or a huge tree.
TEST_F(ParserTest, DeepNestingIsAMessage) {
  // The 257th bracket crosses the limit, hence column 257. The 256 levels already open add no
  // messages about their missing closing brackets.
  const TParsed r = Parse(std::string(1 << 20, '('));
  EXPECT_EQ(r.value, Default);
  EXPECT_EQ(r.messages, (std::vector<std::string>{
                            "[Error] (1, 257..258): Expression nested too deeply (more than 256 levels)",
                            "[Error] (1, 257..258): Line too long, unused chars"}));
  EXPECT_EQ(Parse(std::string(200, '(') + "1" + std::string(200, ')')).value, 1);
  // Minus signs in an expression do not cancel as they do in ReadInt: an even number of them still
  // gives -1.
  EXPECT_EQ(Parse(std::string(50000, '-') + "1").value, -1);
  std::string nots;
  for (int i = 0; i < 100000; ++i) nots += "\xC2\xAC";
  EXPECT_EQ(Parse(nots + "0").value, Default);
}

TEST_F(ParserTest, LongChainsAreBounded) {
  std::string sum;
  for (int i = 0; i < 20000; ++i) sum += "1+";
  sum += "1";
  EXPECT_EQ(Parse(sum).value, 20001);  // evaluated without recursion

  std::string huge;
  // A million factors need more nodes than MaxNodes allows. Building stops there, the unread rest
  // is reported and the default is returned, not a partial product.
  for (int i = 0; i < 1000000; ++i) huge += "1*";
  huge += "1";
  const TParsed r = Parse(huge);
  EXPECT_EQ(r.value, Default);
  ASSERT_EQ(r.messages.size(), 2u);
  // Matches just the beginning of the limit, so the way the rest of the number is written is left
  // open.
  EXPECT_NE(r.messages[0].find("Expression too long (more than 100"), std::string::npos);
  EXPECT_NE(r.messages[1].find("Line too long, unused chars"), std::string::npos);
  EXPECT_LE(ExprTree.NodeCount(), MaxNodes);
}

TEST_F(ParserTest, BinaryAndHugeInputs) {
  std::string bytes;
  // 7919 is odd, so each run of 256 steps yields all 256 byte values once, in a mixed order. The
  // largest product, 65535*7919, still fits an int.
  for (int i = 0; i < 1 << 16; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
  const TParsed r = Parse(bytes, 0, 10);
  // Nothing is expected of the value; the bound is the hundred errors plus the final fatal one.
  EXPECT_LE(r.messages.size(), 101u);

  // Megabytes of one number: its sum overflows or its digits underflow, quickly.
  EXPECT_EQ(Parse(std::string(1 << 20, '9'), 0, 10).value, 10);
  EXPECT_EQ(Parse("$" + std::string(1 << 20, 'F'), 0, 10).value, 10);
  EXPECT_EQ(Parse("0." + std::string(1 << 20, '0') + "1").value, 0);
  // The tolerance is finer than the spacing of doubles near 1/3, so after the cast the two have to
  // be equal.
  EXPECT_NEAR(static_cast<double>(Parse("0." + std::string(1 << 20, '3')).value), 1.0 / 3, 1e-18);
  std::string colons;
  for (int i = 0; i < 1 << 19; ++i) colons += "1:";
  EXPECT_EQ(Parse(colons, 0, 10).value, 10);
  EXPECT_EQ(Parse(std::string(10 << 20, ' ') + "5").value, 5);
  // The length is given because a string made from the bare literal would end at the zero byte.
  // That byte must be reported, not taken for the end of the text.
  EXPECT_EQ(Parse(std::string("7\0", 2)).messages.size(), 1u);
}

}  // namespace
