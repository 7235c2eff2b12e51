#include "expr/GammaF.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr long double P[] = {
    1.60119522476751861407E-4L, 1.19135147006586384913E-3L, 1.04213797561761569935E-2L,
    4.76367800457137231464E-2L, 2.07448227648435975150E-1L, 4.94214826801497100753E-1L,
    9.99999999999999996796E-1L,
};
constexpr long double Q[] = {
    -2.31581873324120129819E-5L, 5.39605580493303397842E-4L, -4.45641913851797240494E-3L,
    1.18139785222060435552E-2L,  3.58236398605498653373E-2L, -2.34591795718243348568E-1L,
    7.14304917030273074085E-2L,  1.00000000000000000320E0L,
};
constexpr long double Stir[] = {
    7.87311395793093628397E-4L,  -2.29549961613378126380E-4L, -2.68132617805781232825E-3L,
    3.47222221605458667310E-3L,  8.33333333333482257126E-2L,
};
constexpr long double MaxStir = 143.01608L;
constexpr long double SqrtTwoPi = 2.50662827463100050242E0L;
constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr long double Infinity = std::numeric_limits<long double>::infinity();

template <std::size_t N>
long double Polynomial(long double x, const long double (&c)[N]) {
  long double r = c[0];
  for (std::size_t i = 1; i < N; ++i) r = r * x + c[i];
  return r;
}

// Stirling's formula, valid for x > 33.
long double Stirling(long double x) {
  // The value leaves the extended range at about 1755.548, where the product below overflows
  // by itself. Far beyond it the parts would give inf / inf.
  if (x > 1800.0L) return Infinity;
  long double w = 1.0L / x;
  w = 1.0L + w * Polynomial(w, Stir);
  long double y = std::exp(x);
  if (x > MaxStir) {
    // The power in two halves, as the double routine does to stay finite.
    const long double v = std::pow(x, 0.5L * x - 0.25L);
    y = v * (v / y);
  } else {
    y = std::pow(x, x - 0.5L) / y;
  }
  return SqrtTwoPi * y * w;
}

}  // namespace

long double Gamma(long double x) {
  if (std::isnan(x)) return x;
  if (x == Infinity) return x;
  if (x == -Infinity) return std::numeric_limits<long double>::quiet_NaN();
  const long double q = std::fabs(x);
  if (q > 33.0L) {
    if (x >= 0) return Stirling(x);
    long double p = std::floor(q);
    if (p == q) return Infinity;
    // Reflection; the sign comes from the parity of the integer part.
    const int sign = std::fmod(p, 2.0L) == 0 ? -1 : 1;
    long double z = q - p;
    if (z > 0.5L) {
      p += 1.0L;
      z = q - p;
    }
    z = q * std::sin(Pi * z);
    if (z == 0) return sign * Infinity;
    z = std::fabs(z);
    z = Pi / z / Stirling(q);  // q × Stirling(q) alone may overflow
    return sign * z;
  }
  long double z = 1.0L;
  while (x >= 3.0L) {
    x -= 1.0L;
    z *= x;
  }
  while (x < 0.0L) {
    if (x > -1.0E-9L) goto small;
    z /= x;
    x += 1.0L;
  }
  while (x < 2.0L) {
    if (x < 1.0E-9L) goto small;
    z /= x;
    x += 1.0L;
  }
  if (x == 2.0L) return z;
  x -= 2.0L;
  return z * Polynomial(x, P) / Polynomial(x, Q);

small:
  if (x == 0) return Infinity;
  return z / ((1.0L + 0.5772156649015329L * x) * x);
}
