/*
 * Implements the evaluator's arithmetic on vectors of long double, returning a new vector and
 * leaving the operands unchanged. Addition and subtraction pair elements by index, multiplication,
 * division and modulo reduce b to Sum(b), and the bit operations use just First(b). In those last
 * two groups the result has the length of a, so swapping the operands can change the outcome. The
 * bit operations share BitOp, which does the rounding and conversion around a small function on
 * unsigned words.
 */
#include "expr/uVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

long double First(const TVector& v) { return v.empty() ? 0.0L : v[0]; }

long double Sum(const TVector& v) {
  long double s = 0;
  for (long double x : v) s += x;
  return s;
}

long double RoundEven(long double x) {
  // The evaluator never changes the rounding mode, so rint rounds halves to even (one frndint;
  // nearbyint would save and restore the whole floating-point environment each time).
  return __builtin_rintl(x);
}

std::int64_t RoundToInt64(long double x) {
  // NaN would fail both range checks and reach the cast, whose result is then undefined.
  if (std::isnan(x)) return 0;
  long double r = RoundEven(x);
  // 2^63 is exact in long double; anything at or above it saturates.
  if (r >= 9223372036854775808.0L) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9223372036854775808.0L) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::int32_t RoundToInt32(long double x) {
  if (std::isnan(x)) return 0;
  long double r = RoundEven(x);
  // The limits are tested after rounding, so the cast below only sees values that fit.
  if (r >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

TVector VNeg(const TVector& a) {
  TVector r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = -a[i];
  return r;
}

TVector VAdd(const TVector& a, const TVector& b) {
  const TVector& longer = a.size() >= b.size() ? a : b;
  const TVector& shorter = a.size() >= b.size() ? b : a;
  // Copying the longer operand carries its tail over unchanged; the loop then touches only the
  // shared indexes.
  TVector r = longer;
  for (std::size_t i = 0; i < shorter.size(); ++i) r[i] += shorter[i];
  return r;
}

TVector VSub(const TVector& a, const TVector& b) {
  // Subtraction can't simply start from the longer operand, because b's tail must come out
  // negated: [1, 2] minus [5, 0, 3] gives [-4, 2, -3].
  TVector r(std::max(a.size(), b.size()), 0.0L);
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i];
  for (std::size_t i = 0; i < b.size(); ++i) r[i] += -b[i];
  return r;
}

TVector VMul(const TVector& a, const TVector& b) {
  // [1, 2] times [3, 4] is [7, 14], but the other way round it is [9, 12]. An empty b has the sum
  // 0.
  const long double s = Sum(b);
  TVector r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i] * s;
  return r;
}

// The value of x / 0 without a floating-point fault: the sign of x picks the infinity.
static long double DivideByZero(long double x) {
  if (x > 0) return std::numeric_limits<long double>::infinity();
  if (x < 0) return -std::numeric_limits<long double>::infinity();
  // NaN also ends here, as it fails both comparisons.
  return 0;
}

TVector VDiv(const TVector& a, const TVector& b) {
  const long double s = Sum(b);
  TVector r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = s == 0 ? DivideByZero(a[i]) : a[i] / s;
  return r;
}

TVector VMod(const TVector& a, const TVector& b) {
  const long double s = Sum(b);
  TVector r(a.size());
  // Floor rounds towards minus infinity: -7 mod 3 is -7 + 3 * 3 = 2, and 7 mod -3 is 7 - 9 = -2.
  for (std::size_t i = 0; i < a.size(); ++i)
    r[i] = s == 0 ? DivideByZero(a[i]) : a[i] - std::floor(a[i] / s) * s;
  return r;
}

TVector VSqr(const TVector& a) {
  TVector r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i] * a[i];
  return r;
}

TVector VSqrt(const TVector& a) {
  TVector r(a.size());
  // A negative element gives NaN.
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = std::sqrt(a[i]);
  return r;
}

namespace {

using TBitOp = std::uint64_t (*)(std::uint64_t, std::uint64_t);

TVector BitOp(const TVector& a, const TVector& b, TBitOp op) {
  // The second operand is rounded once and applied to every element; an empty b acts as 0.
  const std::uint64_t y = static_cast<std::uint64_t>(RoundToInt64(First(b)));
  TVector r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint64_t x = static_cast<std::uint64_t>(RoundToInt64(a[i]));
    // Going back through the signed type makes a set top bit negative, so NOR of 0 and 0 yields -1
    // rather than 2^64 - 1.
    r[i] = static_cast<long double>(static_cast<std::int64_t>(op(x, y)));
  }
  return r;
}

// Shift counts are taken modulo 256; 64 places and more shift every bit out.
std::uint64_t ShiftLeft(std::uint64_t x, std::uint64_t n) {
  // A count of -1 arrives as all ones and becomes 255, which clears the word, while 256 becomes 0
  // and shifts nothing.
  n &= 255;
  // C++ leaves a shift by the full word width or more undefined, so that case is answered
  // separately.
  return n >= 64 ? 0 : x << n;
}
std::uint64_t ShiftRight(std::uint64_t x, std::uint64_t n) {
  n &= 255;
  // x is unsigned, so zeros enter from the left: -1 shifted right by 1 gives 2^63 - 1, not -1.
  return n >= 64 ? 0 : x >> n;
}

}  // namespace

TVector VShl(const TVector& a, const TVector& b) { return BitOp(a, b, ShiftLeft); }
TVector VShr(const TVector& a, const TVector& b) { return BitOp(a, b, ShiftRight); }
TVector VAnd(const TVector& a, const TVector& b) {
  return BitOp(a, b, [](std::uint64_t x, std::uint64_t y) { return x & y; });
}
TVector VOr(const TVector& a, const TVector& b) {
  return BitOp(a, b, [](std::uint64_t x, std::uint64_t y) { return x | y; });
}
TVector VXor(const TVector& a, const TVector& b) {
  return BitOp(a, b, [](std::uint64_t x, std::uint64_t y) { return x ^ y; });
}
TVector VNor(const TVector& a, const TVector& b) {
  return BitOp(a, b, [](std::uint64_t x, std::uint64_t y) { return ~(x | y); });
}
TVector VXnor(const TVector& a, const TVector& b) {
  return BitOp(a, b, [](std::uint64_t x, std::uint64_t y) { return ~(x ^ y); });
}
