/*
 * Supplies the evaluator's arithmetic, comparisons, conditional choice and variable x as small
 * handlers that write their result to r. Handlers calling a V... helper pass it whole vectors,
 * while those using Set and First work on one value and return one value. RegisterMathFunctions
 * ties each handler to its name, and the digit in AddFunction0 to AddFunction3 matches the number
 * of arguments the handler takes.
 */
#include "expr/uMathFunctions.h"

#include <cmath>
#include <limits>

#include "expr/GammaF.h"
#include "expr/uNamespace.h"

namespace {

using V = const TVector&;

const std::string Wiki = "https://en.wikipedia.org/wiki/";

TVector One(long double x) { return TVector{x}; }
void Set(TVector& r, long double x) { r.assign(1, x); }

// VariableX is read at each call, so the same expression can be evaluated again for another x.
void VariableXProc(TVector& r) { r = VariableX; }
// Both branches arrive as computed values, so this only selects and does not skip any evaluation.
// The chosen vector is kept whole, and a NaN condition counts as true because NaN differs from 0.
void IfElse(V a, V b, V c, TVector& r) { r = First(a) != 0 ? b : c; }

// The five comparisons give 0 as soon as one side is NaN, so Equal of NaN with itself is 0 too.
// Equality is exact, with no tolerance for rounding errors.
void Equal(V a, V b, TVector& r) { Set(r, First(a) == First(b) ? 1 : 0); }
void Greater(V a, V b, TVector& r) { Set(r, First(a) > First(b) ? 1 : 0); }
void Less(V a, V b, TVector& r) { Set(r, First(a) < First(b) ? 1 : 0); }
void GreaterOrEqual(V a, V b, TVector& r) { Set(r, First(a) >= First(b) ? 1 : 0); }
void LessOrEqual(V a, V b, TVector& r) { Set(r, First(a) <= First(b) ? 1 : 0); }

void EConst(TVector& r) { Set(r, 2.7182818284590452354L); }
void Neg(V a, TVector& r) { r = VNeg(a); }
// The 1 is wrapped in a vector because VDiv takes vectors on both sides.
void Inv(V a, TVector& r) { r = VDiv(One(1), a); }
void Plus(V a, V b, TVector& r) { r = VAdd(a, b); }
void Minus(V a, V b, TVector& r) { r = VSub(a, b); }
void Mul(V a, V b, TVector& r) { r = VMul(a, b); }
void Div(V a, V b, TVector& r) { r = VDiv(a, b); }
void Mod(V a, V b, TVector& r) { r = VMod(a, b); }
// A negative base with a fractional exponent gives NaN, as std::pow defines it.
void Power(V a, V b, TVector& r) { Set(r, std::pow(First(a), First(b))); }
// The base comes first: log(2;8) is ln 8 / ln 2 = 3. A base of 1 makes the divisor 0, so the
// result is infinite or NaN.
void Log(V a, V b, TVector& r) { Set(r, std::log(First(b)) / std::log(First(a))); }
void Ln(V a, TVector& r) { Set(r, std::log(First(a))); }
void Sqr(V a, TVector& r) { r = VSqr(a); }
void Sqrt(V a, TVector& r) { r = VSqrt(a); }
// Trunc cuts toward zero and Floor goes down, so they differ below zero: -1.5 gives -1 here and -2
// there.
void Trunc(V a, TVector& r) { Set(r, std::trunc(First(a))); }
void Floor(V a, TVector& r) { Set(r, std::floor(First(a))); }
void Round(V a, TVector& r) { Set(r, RoundEven(First(a))); }
void Ceil(V a, TVector& r) { Set(r, std::ceil(First(a))); }
// The fraction keeps the sign of the argument: -1.25 gives -0.25. The whole part is discarded, but
// modf needs a place to store it.
void Frac(V a, TVector& r) {
  long double whole;
  Set(r, std::modf(First(a), &whole));
}
void Abs(V a, TVector& r) { Set(r, std::fabs(First(a))); }
// The complement is taken on a signed 64-bit integer, so 6 gives -7.
void Not(V a, TVector& r) { Set(r, static_cast<long double>(~RoundToInt64(First(a)))); }
void Inc(V a, TVector& r) { r = VAdd(a, One(1)); }
void Dec(V a, TVector& r) { r = VAdd(a, One(-1)); }
void Exp(V a, TVector& r) { Set(r, std::exp(First(a))); }

// Whole numbers are multiplied out and everything else goes through the gamma function, since x!
// equals Gamma(x + 1): 0.5 gives about 0.886.
void Fact(V a, TVector& r) {
  const long double x = First(a);
  long double whole;
  if (std::isnan(x) || std::modf(x, &whole) != 0) {
    Set(r, Gamma(x + 1));
  } else if (x > 1754) {
    // Infinity also ends here, because modf reports a fraction of 0 for it. The cutoff bounds the
    // loop below and keeps the cast to int in range.
    Set(r, std::numeric_limits<long double>::infinity());
  } else if (x < 2) {
    Set(r, 1);  // 0, 1 and the negative whole numbers
  } else {
    long double product = 1;
    // x is whole and between 2 and 1754 here, so the cast loses nothing; 5 gives 2 * 3 * 4 * 5 =
    // 120.
    for (int i = 2; i <= static_cast<int>(x); ++i) product *= i;
    Set(r, product);
  }
}

void GammaProc(V a, TVector& r) { Set(r, Gamma(First(a))); }

}  // namespace

// A new function needs a handler above and a line here whose AddFunction digit fits the handler's
// parameters. The first argument is the group, so x and IfElse stand apart from the arithmetic.
void RegisterMathFunctions() {
  AddFunction0("Variable", "x", VariableXProc, "Variable X.");

  AddFunction3("Conditional Tests", "IfElse", IfElse,
               "(Condition;Then;Else) Then when Condition is not 0, else Else. " + Wiki +
                   "Conditional_(computer_programming)");

  const std::string g = "Arithmetic";
  AddFunction2(g, "Equal", Equal, "1 when both values are equal, else 0. " + Wiki + "Equality_(mathematics)");
  AddFunction2(g, "Greater", Greater, "1 when the first value is greater, else 0. " + Wiki + "Inequality_(mathematics)");
  AddFunction2(g, "Less", Less, "1 when the first value is less, else 0. " + Wiki + "Inequality_(mathematics)");
  AddFunction2(g, "GreaterOrEqual", GreaterOrEqual,
               "1 when the first value is greater or equal, else 0. " + Wiki + "Inequality_(mathematics)");
  AddFunction2(g, "LessOrEqual", LessOrEqual,
               "1 when the first value is less or equal, else 0. " + Wiki + "Inequality_(mathematics)");
  AddFunction0(g, "E", EConst, "Euler's number. " + Wiki + "E_(mathematical_constant)");
  AddFunction1(g, "neg", Neg, "Negation. " + Wiki + "Additive_inverse");
  AddFunction1(g, "inv", Inv, "Reciprocal value. " + Wiki + "Multiplicative_inverse");
  AddFunction2(g, "plus", Plus, "Addition. " + Wiki + "Addition");
  AddFunction2(g, "minus", Minus, "Subtraction. " + Wiki + "Subtraction");
  AddFunction2(g, "mul", Mul, "Multiplication. " + Wiki + "Multiplication");
  AddFunction2(g, "div", Div, "(Dividend;Divisor) Division. " + Wiki + "Division_(mathematics)");
  AddFunction2(g, "mod", Mod, "(Dividend;Divisor) Remainder after division. " + Wiki + "Modulo_operation");
  AddFunction2(g, "power", Power, "(Base;Exponent) Exponentiation. " + Wiki + "Exponentiation");
  AddFunction2(g, "log", Log, "(Base;Exponent) Logarithm. " + Wiki + "Logarithm");
  AddFunction1(g, "ln", Ln, "Natural logarithm. " + Wiki + "Natural_logarithm");
  AddFunction1(g, "sqr", Sqr, "Square. " + Wiki + "Square_(algebra)");
  AddFunction1(g, "sqrt", Sqrt, "Square root. " + Wiki + "Square_root");
  AddFunction1(g, "trunc", Trunc, "Integer part. " + Wiki + "Truncation");
  AddFunction1(g, "floor", Floor, "Largest integer not greater. " + Wiki + "Floor_and_ceiling_functions");
  AddFunction1(g, "round", Round, "Nearest integer. " + Wiki + "Rounding");
  AddFunction1(g, "ceil", Ceil, "Smallest integer not less. " + Wiki + "Floor_and_ceiling_functions");
  AddFunction1(g, "frac", Frac, "Fractional part. " + Wiki + "Fractional_part");
  AddFunction1(g, "abs", Abs, "Absolute value. " + Wiki + "Absolute_value");
  AddFunction1(g, "not", Not, "Bitwise complement. " + Wiki + "Bitwise_operation#NOT");
  AddFunction1(g, "inc", Inc, "Increment by 1. " + Wiki + "Increment_and_decrement_operators");
  AddFunction1(g, "dec", Dec, "Decrement by 1. " + Wiki + "Increment_and_decrement_operators");
  AddFunction1(g, "exp", Exp, "Exponential function. " + Wiki + "Exponential_function");
  AddFunction1(g, "fact", Fact, "Factorial. " + Wiki + "Factorial");
  AddFunction1(g, "gamma", GammaProc, "Gamma function. " + Wiki + "Gamma_function");
}
