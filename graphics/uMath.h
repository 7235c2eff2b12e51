// Integer and real helpers shared by the drawing code and many other units. All pure, except
// the random-number routines, which advance RandSeed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

// (A + B div 2) div B for A >= 0, (A - B div 2) div B for A < 0: halves away from zero.
constexpr int RoundDiv(int A, int B) { return A >= 0 ? (A + B / 2) / B : (A - B / 2) / B; }
constexpr std::int64_t RoundDiv64(std::int64_t A, std::int64_t B) {
  return A >= 0 ? (A + B / 2) / B : (A - B / 2) / B;
}
constexpr std::uint32_t RoundDivU(std::uint32_t A, std::uint32_t B) { return (A + B / 2) / B; }

// The same rounding with the divisor first and a 64-bit dividend.
constexpr std::int64_t DivRound64(std::int64_t Divisor, std::int64_t Dividend) {
  return Dividend >= 0 ? (Dividend + Divisor / 2) / Divisor : (Dividend - Divisor / 2) / Divisor;
}

// Division rounding away from zero: 7/2 = 4, -7/2 = -4.
constexpr int DivAway(int A, int B) {
  const int Q = A / B;
  return (A % B != 0) ? ((A < 0) == (B < 0) ? Q + 1 : Q - 1) : Q;
}

// The pseudo-random generator of the whole program, so that a fixed seed replays exactly.
extern std::uint32_t RandSeed;
// A uniform integer in 0 … Range - 1; 0 for Range < 1.
int Random(int Range);
// A uniform real in [0, 1).
double RandomReal();
// Seeds from the clock.
void Randomize();
// Random(2N + 1) - N: uniform in -N … N.
int RandomM(int N);

// A dithered division: the fraction becomes the probability of rounding away from zero.
int RandomDiv(int A, int B);

// Trunc(X) + Trunc(2 * Frac(X)): halves away from zero (not to even). Saturates at the ends of
// the 32-bit range; NaN gives 0.
int RoundReal(double X);
// RoundReal, with 2147483647 above that value and -2147483648 below its negative.
int RoundClamp(double X);

template <class T>
constexpr T Range(T Min, T Value, T Max) {
  return Value < Min ? Min : (Value > Max ? Max : Value);
}

// While W > MaxW or H > MaxH both are halved; true when that happened at least once. False at
// once for W < 1 or H < 1. A bound below 1 stops the halving when both reach 0.
bool FitByHalving(int& W, int& H, int MaxW, int MaxH);

// -1, 0 or 1.
constexpr int Sgn(double X) { return X > 0 ? 1 : (X < 0 ? -1 : 0); }
// The argument of smaller magnitude (the first on a tie).
constexpr int AbsMin(int A, int B) { return (A < 0 ? -std::int64_t(A) : A) <= (B < 0 ? -std::int64_t(B) : B) ? A : B; }

// Division with remainder; Divisor must not be 0.
template <class T>
constexpr void DivMod(T Dividend, T Divisor, T& Quotient, T& Remainder) {
  Quotient = Dividend / Divisor;
  Remainder = Dividend % Divisor;
}
inline void DivModU16(std::uint32_t Dividend, std::uint16_t Divisor, std::uint16_t& Q, std::uint16_t& R) {
  Q = std::uint16_t(Dividend / Divisor);
  R = std::uint16_t(Dividend % Divisor);
}
inline void DivModU32(std::uint64_t Dividend, std::uint32_t Divisor, std::uint32_t& Q, std::uint32_t& R) {
  Q = std::uint32_t(Dividend / Divisor);
  R = std::uint32_t(Dividend % Divisor);
}
inline void DivModU64(std::uint64_t Dividend, std::uint64_t Divisor, std::uint64_t& Q, std::uint64_t& R) {
  Q = Dividend / Divisor;
  R = Dividend % Divisor;
}

// Value - Modulus * Floor(Value / Modulus): the result has the sign of Modulus.
inline double RealMod(double Value, double Modulus) {
  return Value - Modulus * std::floor(Value / Modulus);
}

template <class T>
constexpr void Exchange(T& A, T& B) { std::swap(A, B); }
// Orders the pair so that A <= B.
template <class T>
constexpr void ExchangeIfSmaller(T& A, T& B) {
  if (B < A) std::swap(A, B);
}

void FillIntArray(std::span<int> A, int Value);
// 0, 1, 2, …
void FillOrderArray(std::span<int> A);
void ReverseIntArray(std::span<int> A);
