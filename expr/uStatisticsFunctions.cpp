/*
 * Computes means, spreads, extremes and random numbers over a span of vector arguments and
 * registers them in one group. Each function writes its result into r; for the means and extremes,
 * an empty argument list leaves r as the caller passed it. Arguments are added element by element,
 * while multiplying and dividing reduce the right operand to its sum, which is why counts are
 * wrapped in one-element vectors.
 */
#include "expr/uStatisticsFunctions.h"

#include <cmath>
#include <random>

#include "expr/uNamespace.h"

namespace {

using TArgs = std::span<const TVector>;
const std::string Wiki = "https://en.wikipedia.org/wiki/";

// Every argument is a whole vector, combined across arguments by the vector rules.
TVector SumOf(TArgs args) {
  TVector s;
  // The empty start vector is neutral, because VAdd keeps the longer operand's length.
  for (const TVector& a : args) s = VAdd(s, a);
  return s;
}

// Vectors of different length share one divisor: for [1, 2] and [3] the sum [4, 2] divided by 2
// gives [2, 1].
TVector AvgOf(TArgs args) { return VDiv(SumOf(args), TVector{static_cast<long double>(args.size())}); }

// Mean of the squares of (argument - Avg); needs two arguments.
bool Variance0Of(TArgs args, TVector& r) {
  // r is left untouched here, so callers must test the result before using it.
  if (args.size() < 2) return false;
  const TVector avg = AvgOf(args);
  TVector s;
  for (const TVector& a : args) s = VAdd(s, VSqr(VSub(a, avg)));
  r = VDiv(s, TVector{static_cast<long double>(args.size())});
  return true;
}

void Avg(TArgs args, TVector& r) {
  if (!args.empty()) r = AvgOf(args);
}

void AvgG(TArgs args, TVector& r) {
  if (args.empty()) return;
  TVector p = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) p = VMul(p, args[i]);
  // Later arguments enter the product by their sums, and only its first element is used: 2 and 8
  // give the square root of 16, which is 4.
  r.assign(1, std::pow(First(p), 1.0L / static_cast<long double>(args.size())));
}

void AvgH(TArgs args, TVector& r) {
  if (args.empty()) return;
  long double s = 0;
  // An argument whose sum is 0 contributes +inf, which brings the final quotient to 0. Without
  // one, 2 and 6 give 2 / (1/2 + 1/6) = 3.
  for (const TVector& a : args) s += First(VDiv(TVector{1}, a));
  r = VDiv(TVector{static_cast<long double>(args.size())}, TVector{s});
}

void Count(TArgs args, TVector& r) { r.assign(1, static_cast<long double>(args.size())); }

// The argument with the smallest (or largest) Sum; the first of equal ones.
template <bool Largest>
void Extreme(TArgs args, TVector& r) {
  if (args.empty()) return;
  std::size_t best = 0;
  long double bestSum = Sum(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const long double s = Sum(args[i]);
    // A NaN sum compares false both ways, so a later one is never chosen, but one in first place
    // stays.
    if (Largest ? s > bestSum : s < bestSum) {
      best = i;
      bestSum = s;
    }
  }
  r = args[best];
}

void Ex(TArgs args, TVector& r) {
  TVector v;
  if (Variance0Of(args, v)) r = VSqrt(v);
}

void Skew(TArgs args, TVector& r) {
  if (args.empty()) return;
  const long double n = static_cast<long double>(args.size());
  long double cubes = 0, squares = 0;
  for (const TVector& a : args) {
    const long double x = First(a);
    cubes += x * x * x;
    squares += x * x;
  }
  TVector ex;
  Ex(args, ex);
  const long double e = First(ex);
  const TVector numerator{cubes / n - (squares / n) * (squares / n)};
  r = VDiv(numerator, TVector{e * e * e});
}

void SumProc(TArgs args, TVector& r) {
  if (!args.empty()) r = SumOf(args);
}

void Dx(TArgs args, TVector& r) {
  if (args.size() < 2) return;
  const TVector avg = AvgOf(args);
  TVector s;
  for (const TVector& a : args) {
    TVector d = VSub(a, avg);
    // Signed deviations would cancel out; with absolute values, 1, 2 and 6 around their mean 3
    // give (2 + 1 + 3) / 3 = 2.
    for (long double& x : d) x = std::fabs(x);
    s = VAdd(s, d);
  }
  r = VDiv(s, TVector{static_cast<long double>(args.size())});
}

void Variance0(TArgs args, TVector& r) { Variance0Of(args, r); }

void VarianceCoef(TArgs args, TVector& r) {
  TVector v;
  if (Variance0Of(args, v)) r = VSqrt(VDiv(v, AvgOf(args)));
}

std::mt19937& Generator() {
  // Seeded once, on first use; later calls continue the same sequence.
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

void Random(TArgs args, TVector& r) {
  if (args.empty()) {
    // The largest draw is one below the divisor, so the quotient stays under 1.
    std::uniform_int_distribution<std::int32_t> d(0, 2147483646);
    r.assign(1, static_cast<long double>(d(Generator())) / 2147483647.0L);
    return;
  }
  const std::int64_t range = RoundToInt64(First(args[0]));
  // Zero, negative, NaN and empty ranges end here too, since the distribution below needs an upper
  // bound not less than 0.
  if (range <= 1) {
    r.assign(1, 0);
    return;
  }
  // Both bounds are inclusive, hence range - 1.
  std::uniform_int_distribution<std::int64_t> d(0, range - 1);
  r.assign(1, static_cast<long double>(d(Generator())));
}

}  // namespace

void RegisterStatisticsFunctions() {
  const std::string g = "Statistics";
  AddFunctionN(g, "Avg", Avg, "Arithmetic mean. " + Wiki + "Arithmetic_mean");
  AddFunctionN(g, "AvgG", AvgG, "Geometric mean. " + Wiki + "Geometric_mean");
  AddFunctionN(g, "AvgH", AvgH, "Harmonic mean. " + Wiki + "Harmonic_mean");
  AddFunctionN(g, "Count", Count, "Number of arguments. " + Wiki + "Counting");
  // Min and Max are the two instantiations of one template and differ only in the direction of the
  // comparison.
  AddFunctionN(g, "Min", Extreme<false>, "The smallest argument. " + Wiki + "Maxima_and_minima");
  AddFunctionN(g, "Max", Extreme<true>, "The largest argument. " + Wiki + "Maxima_and_minima");
  AddFunctionN(g, "Skew", Skew, "Skewness. " + Wiki + "Skewness");
  AddFunctionN(g, "Sum", SumProc, "Sum of the arguments. " + Wiki + "Summation");
  AddFunctionN(g, "dx", Dx, "Mean absolute deviation. " + Wiki + "Average_absolute_deviation");
  AddFunctionN(g, "Variance0", Variance0, "Population variance. " + Wiki + "Variance");
  AddFunctionN(g, "ex", Ex, "Standard deviation. " + Wiki + "Standard_deviation");
  AddFunctionN(g, "VarianceCoef", VarianceCoef, "");
  AddFunctionN(g, "Random", Random,
               "([Range]) Random number 0 <= r < 1, or a random integer 0 <= r < Range. " + Wiki +
                   "Random_number_generation");
}
