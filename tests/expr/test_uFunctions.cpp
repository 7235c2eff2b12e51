// Built-in functions and the vector rules they rest on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "expr/GammaF.h"
#include "expr/uDParser.h"
#include "expr/uEloFunctions.h"
#include "expr/uNamespace.h"
#include "expr/uVector.h"

namespace {

constexpr long double Inf = std::numeric_limits<long double>::infinity();
constexpr long double Pi = std::numbers::pi_v<long double>;

// The whole vector an expression evaluates to.
// GetValue keeps only the first element; the tree it leaves holds the whole vector.
TVector Eval(const std::string& text) {
  TDParser parser(text);
  parser.GetValue(-Inf, 0, Inf);
  // Evaluates the tree again after GetValue. It has to happen before another parser is made, since
  // that one empties ExprTree.
  return Evaluate(ExprTree.Root);
}

// Returns the first element, or -999 when the expression has no value. A row that expects -999
// therefore means an empty result or a refused call, as with "Avg()" or "Gravity(0)".
long double Value(const std::string& text) {
  TDParser parser(text);
  return parser.GetValue(-Inf, -999, Inf);
}

// Serves the exact and the near table. Some exact rows worked out: "not(2.5)" rounds to 2 and
// inverts to -3. "Variance0(1;2;3)" is (1+0+1)/3. "Elo(1000;3000;0.75)" is the mean 2000 plus half
// of 193. "EloPerfo(2000;2100;1)" is 2100+765, and a rating of 0 is left out together with its
// score, which makes the row with 1900 and 0.5 come to 1900. "IfElse(x;5;6)" takes 6 because x is
// empty.
struct TCase {
  const char* text;
  long double value;
};

// Exact results.
const TCase ExactCases[] = {
    {"Equal(2;2)", 1},      {"Equal(2;3)", 0},           {"Greater(3;2)", 1},
    {"Less(3;2)", 0},       {"GreaterOrEqual(2;2)", 1},  {"LessOrEqual(3;2)", 0},
    {"neg(3)", -3},         {"inv(4)", 0.25},            {"inv(0)", Inf},
    {"plus(2;3)", 5},       {"minus(2;3)", -1},          {"mul(2;3)", 6},
    {"div(3;2)", 1.5},      {"mod(7;3)", 1},             {"mod(-7;3)", 2},
    {"mod(7;-3)", -2},      {"mod(7;0)", Inf},           {"mod(0;0)", 0},
    {"power(2;10)", 1024},  {"log(2;8)", 3},             {"ln(1)", 0},
    {"sqr(3)", 9},          {"sqrt(16)", 4},             {"trunc(-1.5)", -1},
    {"floor(-1.5)", -2},    {"ceil(1.2)", 2},            {"round(2.5)", 2},
    {"round(3.5)", 4},      {"round(-2.5)", -2},         {"round(2.4)", 2},
    {"frac(-1.25)", -0.25}, {"abs(-3)", 3},              {"not(0)", -1},
    {"not(5)", -6},         {"not(2.5)", -3},            {"inc(1)", 2},
    {"dec(1)", 0},          {"exp(0)", 1},               {"fact(5)", 120},
    {"fact(0)", 1},         {"fact(1)", 1},              {"fact(-3)", 1},
    {"fact(20)", 2432902008176640000.0L},                {"fact(1755)", Inf},
    {"gamma(5)", 24},       {"E", 2.7182818284590452354L},
    {"IfElse(1;5;6)", 5},   {"IfElse(0;5;6)", 6},        {"IfElse(x;5;6)", 6},
    {"C", 299792458},       {"Gravity", 9.80665L},       {"Gravity(6378000)", 9.80665L},
    {"Gravity(0)", -999},   {"Gravity(-5)", -999},
    {"false", 0},           {"true", 1},                 {"shl(1;4)", 16},
    {"shl(1;4;2)", 64},     {"shl(1;64)", 0},            {"shl(1;260)", 16},
    {"shr(-1;60)", 15},     {"shr(256;4)", 16},          {"and(12;10)", 8},
    {"and(15;6;3)", 2},     {"or(12;10)", 14},           {"xor(12;10)", 6},
    {"nor(0;0)", -1},       {"xnor(5;3)", -7},           {"and(7)", 7},
    {"and()", -999},        {"PI", 3.1415926535897932385L}, {"Sin(0)", 0},
    {"Cos(0)", 1},          {"Avg(1;2;6)", 3},           {"Avg()", -999},
    {"AvgG(2;8)", 4},       {"AvgH(1;4;4)", 2},          {"Count(1;1;1)", 3},
    {"Count()", 0},         {"Min(5;2;8)", 2},           {"Max(5;2;8)", 8},
    {"Sum(1;2;3)", 6},      {"Sum()", -999},             {"dx(1;2;3)", 2.0L / 3},
    {"dx(1)", -999},        {"Variance0(1;2;3)", 2.0L / 3}, {"Variance0(1)", -999},
    {"Random(1)", 0},       {"Random(0)", 0},
    {"Elo(0.75)", 193},     {"Elo(0.5)", 0},             {"Elo(0.99)", 677},
    {"Elo(0)", -765},       {"Elo(1)", 765},             {"Elo(0.25)", -193},
    {"Elo(2000;0.5)", 2000}, {"Elo(1000;3000;0.75)", 2096.5L},
    {"ArcElo(0)", 0.5},     {"ArcElo(300)", 0.85L},      {"ArcElo(100;200)", 0.85L},
    {"ArcElo(3.5)", 0.5},   {"ArcElo(10000)", 1},        {"ArcElo(-10000)", 0},
    {"EloPerfo(2000;2100;1;1900;0)", 2000},             {"EloPerfo(2000;2100;1)", 2865},
    {"EloPerfo(2000;0;1;1900;0.5)", 1900},              {"EloPerfo(2000;0;1)", -999},
    {"EloC(20;2000)", -999},
};

TEST(Functions, ExactValues) {
  // Exact comparison suits this table because its results are whole numbers, plain fractions or
  // constants; a formula with rounding error belongs in the near table.
  for (const TCase& c : ExactCases) EXPECT_EQ(Value(c.text), c.value) << c.text;
}

// Results of floating-point formulas, to a relative 1e-15.
const TCase NearCases[] = {
    {"EloC(20;2000;1500;1)", 3},
    {"EloDif(20;2000;1500;1)", 3},
    {"EloC(10;2000;2000;0.5;2000;1)", 5},
    {"Skew(1;2;3)", -17.962924780409972L},
    {"ex(1;2;3)", 0.81649658092772603273L},
    {"VarianceCoef(1;2;3)", 0.57735026918962576451L},
    {"sin(pi/2)", 1},
    {"ArcSin(1)", Pi / 2},
    {"ArcCos(0)", Pi / 2},
    {"Tan(pi/4)", 1},
    {"Sinh(1)", 1.1752011936438014569L},
    {"Cosh(1)", 1.5430806348152437785L},
    {"Tanh(1)", 0.76159415595576488812L},
    {"ArcSinh(1)", 0.88137358701954302523L},
    {"ArcCosh(2)", 1.3169578969248167086L},
    {"ArcTanh(0.5)", 0.54930614433405484570L},
    {"ln(E)", 1},
    {"log(10;1000)", 3},
    {"fact(0.5)", 0.88622692545275801365L},
    {"1.5!", 1.3293403881791370205L},
};

TEST(Functions, NearValues) {
  for (const TCase& c : NearCases) {
    const long double v = Value(c.text);
    // The bound grows with the expected value, and the added 1e-17 keeps it above zero.
    // "EloC(10;2000;2000;0.5;2000;1)" is 10*((0.5-0.5)+(1-0.5)) = 5.
    EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value),
                1e-15 * std::fabs(static_cast<double>(c.value)) + 1e-17)
        << c.text;
  }
}

// The rows show the units by a quarter turn: 100 for unit 1, 0.25 for unit 2 and 90 for unit 3.
// Inverse functions return their angle in the same unit.
TEST(Functions, AngleUnits) {
  struct {
    int unit;
    const char* text;
    long double value;
  } const cases[] = {
      {1, "Sin(100)", 1}, {2, "Sin(0.25)", 1},     {3, "Sin(90)", 1},     {3, "Cos(180)", -1},
      {3, "ArcSin(1)", 90}, {1, "ArcCos(0)", 100}, {2, "ArcSin(1)", 0.25}, {3, "Sinh(0)", 0},
  };
  for (const auto& c : cases) {
    AngleUnit = c.unit;
    const long double v = Value(c.text);
    // AngleUnit is shared by the whole program. It goes back to 0, the radians that "sin(pi/2)" in
    // the other tables relies on, before the result is checked.
    AngleUnit = 0;
    EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value), 1e-15) << c.text;
  }
}

// Addition works by position and treats a lacking element as 0, so "x+1" changes the first element
// alone. Multiplication and division use the sum of the right side: "x*x" is 1, 2 and 3 times 6.
// "sin(x)" reduces the vector to one element.
TEST(Functions, WholeVectors) {
  VariableX = {1, 2, 3};
  EXPECT_EQ(Eval("x"), (TVector{1, 2, 3}));
  EXPECT_EQ(Eval("x+1"), (TVector{2, 2, 3}));
  EXPECT_EQ(Eval("x*x"), (TVector{6, 12, 18}));
  EXPECT_EQ(Eval("x/2"), (TVector{0.5, 1, 1.5}));
  EXPECT_EQ(Eval("-x"), (TVector{-1, -2, -3}));
  EXPECT_EQ(Eval("sqr(x)"), (TVector{1, 4, 9}));
  EXPECT_EQ(Eval("inc(x)"), (TVector{2, 2, 3}));
  EXPECT_EQ(Eval("x mod 2"), (TVector{1, 0, 1}));
  EXPECT_EQ(Eval("shl(x;1)"), (TVector{2, 4, 6}));
  EXPECT_EQ(Eval("IfElse(1;x;0)"), (TVector{1, 2, 3}));
  EXPECT_EQ(Eval("Max(x;5)"), (TVector{1, 2, 3}));  // Sum 6 beats 5
  EXPECT_EQ(Eval("Min(x;5)"), (TVector{5}));
  EXPECT_EQ(Eval("Avg(x;x)"), (TVector{1, 2, 3}));
  EXPECT_EQ(Eval("Sum(x;1)"), (TVector{2, 2, 3}));
  EXPECT_EQ(Eval("sin(x)").size(), 1u);
  // VariableX is global too. Other tests read "x" as empty, for example "IfElse(x;5;6)", so it
  // must not keep its elements after this one.
  VariableX.clear();
  EXPECT_EQ(Eval("x"), TVector{});
  EXPECT_EQ(Eval("inc(x)"), TVector{1});
}

// The operand order matters even for VMul: the result has as many elements as the left side, and
// the right side counts by its sum, so {1,2} times {3,4} is {7,14}. An empty right side sums to 0.
// Dividing by 0 gives an infinity with the sign of the element, and 0 by 0 gives 0. A remainder
// takes the sign of the divisor: -7 by 3 is 2, and 7 by -3 is -2.
TEST(VectorRules, Arithmetic) {
  EXPECT_EQ(First({}), 0);
  EXPECT_EQ(Sum({}), 0);
  EXPECT_EQ(Sum({1, 2, 3}), 6);
  EXPECT_EQ(VAdd({1, 2}, {10}), (TVector{11, 2}));
  EXPECT_EQ(VAdd({1}, {10, 20}), (TVector{11, 20}));
  EXPECT_EQ(VSub({1}, {10, 20}), (TVector{-9, -20}));
  EXPECT_EQ(VSub({}, {4}), (TVector{-4}));
  EXPECT_EQ(VMul({1, 2}, {3, 4}), (TVector{7, 14}));
  EXPECT_EQ(VMul({}, {3}), TVector{});
  EXPECT_EQ(VDiv({1, -2, 0}, {1, -1}), (TVector{Inf, -Inf, 0}));
  EXPECT_EQ(VDiv({6, 3}, {1, 2}), (TVector{2, 1}));
  EXPECT_EQ(VMod({7, -7}, {3}), (TVector{1, 2}));
  EXPECT_EQ(VMod({7, -7}, {-3}), (TVector{-2, -1}));
  EXPECT_EQ(VMod({5, -5, 0}, {}), (TVector{Inf, -Inf, 0}));
  EXPECT_EQ(VNeg({1, -2}), (TVector{-1, 2}));
  EXPECT_EQ(VSqr({-3, 2}), (TVector{9, 4}));
  EXPECT_EQ(VSqrt({9, 4}), (TVector{3, 2}));
}

// Elements are rounded to 64-bit integers first. A shift count of 64 or 100 gives different
// results by design of the rows: {3} has no part in the second element's count.
TEST(VectorRules, BitOperations) {
  EXPECT_EQ(VShl({1, 3}, {2, 100}), (TVector{4, 12}));  // First(b) only
  // The bit lands in the sign position, so the result is the lowest 64-bit integer.
  EXPECT_EQ(VShl({1}, {63}), (TVector{-9223372036854775808.0L}));
  // Counts wrap at 256, so this shifts by 0; "shl(1;260)" shifts by 4 for the same reason.
  EXPECT_EQ(VShl({1}, {256}), (TVector{1}));
  // The right shift fills with zeros, not with the sign: -1 leaves a single bit after 63 places.
  EXPECT_EQ(VShr({-1}, {63}), (TVector{1}));
  EXPECT_EQ(VShr({-1}, {64}), (TVector{0}));
  EXPECT_EQ(VAnd({2.5}, {3}), (TVector{2}));  // 2.5 rounds to 2
  EXPECT_EQ(VOr({3.5}, {0}), (TVector{4}));
  EXPECT_EQ(VXor({1e30}, {0}), (TVector{9223372036854775807.0L}));  // saturated
  EXPECT_EQ(VNor({1}, {2}), (TVector{-4}));
  EXPECT_EQ(VXnor({1}, {1}), (TVector{-1}));
}

TEST(VectorRules, Rounding) {
  EXPECT_EQ(RoundEven(0.5), 0);
  EXPECT_EQ(RoundEven(1.5), 2);
  // Zero and minus zero compare equal, so the sign of this result is left open.
  EXPECT_EQ(RoundEven(-0.5), 0);
  EXPECT_EQ(RoundToInt32(1e20), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
  // applied to it afterwards.
  EXPECT_EQ(RoundToInt32(-1e20), -2147483647 - 1);
  // Not-a-number has a fixed result, 0; values too large for the type go to its nearest end.
  EXPECT_EQ(RoundToInt32(std::nanl("")), 0);
  EXPECT_EQ(RoundToInt64(-Inf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(RoundToInt64(4.5), 4);
}

TEST(GammaF, AgreesWithTheLibrary) {
  const long double points[] = {0.001L, 0.1L, 0.5L, 1,     1.5L,  2.5L,   3.7L,   10,    20.5L,
                                33,     33.5L, 50,   100.25L, 143,  144,   170.5L, 500,   1000.5L,
                                -0.5L,  -1.5L, -2.7L, -10.3L, -33.5L, -40.25L, -150.5L};
  for (long double x : points) {
    const long double expected = std::tgamma(x);
    // The ratio is formed in long double and then cast. Gamma(500) is far beyond the range of
    // double, so casting the two sides first would compare infinities.
    EXPECT_NEAR(static_cast<double>(Gamma(x) / expected), 1.0, 1e-14) << static_cast<double>(x);
  }
}

// Extended precision holds Gamma up to about 1755.548; the library's own routine agrees.
TEST(GammaF, FiniteUpToTheEndOfTheExtendedRange) {
  const long double points[] = {1700.25L, 1755, 1755.5L, 1755.54L, 1755.545L, 1755.548L};
  for (long double x : points) {
    const long double expected = std::tgammal(x);
    // An infinite reference would turn the ratio into infinity by infinity, which is not a number
    // and says nothing about the limit. This needs a long double with the extended exponent range.
    ASSERT_TRUE(std::isfinite(expected)) << static_cast<double>(x);
    EXPECT_NEAR(static_cast<double>(Gamma(x) / expected), 1.0, 1e-13) << static_cast<double>(x);
  }
  EXPECT_EQ(Gamma(1755.5485L), Inf);
  EXPECT_EQ(Gamma(1800), Inf);
  EXPECT_EQ(Gamma(1e6L), Inf);
  EXPECT_EQ(Gamma(1e4000L), Inf);
  // Reflection of those values stays a tiny number of the right sign.
  EXPECT_GT(Gamma(-1755.25L), 0);
  // The sign changes between neighbouring poles: -1755.25 lies above the even pole -1756 and is
  // positive, -1754.25 lies above the odd pole -1755 and is negative.
  EXPECT_LT(Gamma(-1754.25L), 0);
}

TEST(GammaF, SpecialPoints) {
  EXPECT_EQ(Gamma(1), 1);
  EXPECT_EQ(Gamma(2), 1);
  EXPECT_EQ(Gamma(5), 24);
  EXPECT_NEAR(static_cast<double>(Gamma(0.5L) / std::sqrt(Pi)), 1.0, 1e-16);
  // Zero and the negative whole numbers give plain infinity here, where the library function may
  // give not-a-number for the negative ones.
  EXPECT_EQ(Gamma(0), Inf);
  EXPECT_EQ(Gamma(-1), Inf);
  EXPECT_EQ(Gamma(-40), Inf);
  EXPECT_EQ(Gamma(1756), Inf);
  EXPECT_TRUE(std::isfinite(Gamma(1755)));
  EXPECT_TRUE(std::isnan(Gamma(std::nanl(""))));
  EXPECT_TRUE(std::isnan(Gamma(-Inf)));
  EXPECT_EQ(Gamma(Inf), Inf);
  // Within 1e-9 of a pole the small-argument form takes over.
  const long double tiny = 1e-10L;
  // Compared exactly, so the expected value is written as the reciprocal of (1+c*x)*x with the
  // same constant; another arrangement could differ in the last bit.
  EXPECT_EQ(Gamma(tiny), 1 / ((1 + 0.5772156649015329L * tiny) * tiny));
  EXPECT_LT(Gamma(-1 + tiny), 0);
  EXPECT_GT(Gamma(-2 + tiny), 0);
  EXPECT_LT(Gamma(-40.5L), 0);
  EXPECT_GT(Gamma(-41.5L), 0);
  EXPECT_EQ(Gamma(-2000.5L), 0);  // underflows, by reflection of an overflowing Stirling value
  // The 0.5 survives at this size in extended precision. In double the argument would round to a
  // whole number and hit a pole.
  EXPECT_EQ(Gamma(-1e18L - 0.5L), 0);
}

// Shares outside 0..1 are treated as the nearer end, and 0.004 already counts as 0. The table is
// symmetric: 0.25 gives -193 and 0.75 gives 193. The inverse takes the nearest entry, so 300 finds
// 296 and returns 0.85, while 3.5 lies midway between 0 and 7.
TEST(Elo, Table) {
  struct {
    long double p, diff;
  } const cases[] = {{-1, -765}, {0, -765}, {0.004L, -765}, {0.01L, -677}, {0.25L, -193},
                     {0.49L, -7}, {0.5L, 0}, {0.75L, 193}, {0.85L, 296}, {0.99L, 677},
                     {0.995L, 765}, {1, 765}, {7, 765}};
  for (const auto& c : cases) EXPECT_EQ(EloDiff(c.p), c.diff) << static_cast<double>(c.p);
  EXPECT_EQ(ArcEloDiff(0), 0.5L);
  EXPECT_EQ(ArcEloDiff(300), 0.85L);
  EXPECT_EQ(ArcEloDiff(3.5), 0.5L);  // a tie picks the smaller result
  EXPECT_EQ(ArcEloDiff(-2000), 0);
  EXPECT_EQ(ArcEloDiff(Inf), 1);
}

}  // namespace
