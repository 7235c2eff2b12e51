/*
 * Rounds reals, draws pseudo-random numbers, halves sizes until they fit and fills integer arrays.
 * The random routines share RandSeed and advance it on each draw, so replaying a seed needs the
 * same calls in the same order.
 */
#include "graphics/uMath.h"

#include <algorithm>
#include <chrono>
#include <numeric>

std::uint32_t RandSeed = 0;

// A 32-bit linear congruential generator; the high word of Seed * Range is the result, so every
// range is served evenly and quickly.
int Random(int Range) {
  RandSeed = RandSeed * 0x08088405u + 1u;
  // The seed has already moved, so an empty range still uses up one step of the sequence.
  if (Range < 1) return 0;
  return int((std::uint64_t(RandSeed) * std::uint32_t(Range)) >> 32);
}

double RandomReal() {
  RandSeed = RandSeed * 0x08088405u + 1u;
  return RandSeed / 4294967296.0;
}

void Randomize() {
  RandSeed = std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

int RandomM(int N) { return Random(2 * N + 1) - N; }

int RandomDiv(int A, int B) {
  return A >= 0 ? (A + Random(B)) / B : (A - Random(B)) / B;
}

int RoundReal(double X) {
  if (std::isnan(X)) return 0;
  if (X >= 2147483647.0) return 2147483647;
  if (X <= -2147483648.0) return -2147483647 - 1;
  const double T = std::trunc(X);
  // For 2.5, T is 2 and 2 * 0.5 adds 1, giving 3; -2.5 gives -3.
  const double R = T + std::trunc(2.0 * (X - T));
  return int(Range(-2147483648.0, R, 2147483647.0));
}

int RoundClamp(double X) { return RoundReal(X); }

bool FitByHalving(int& W, int& H, int MaxW, int MaxH) {
  if (W < 1 || H < 1) return false;
  bool Halved = false;
  // 100 x 30 within 40 x 40 becomes 50 x 15, then 25 x 7.
  while ((W > MaxW || H > MaxH) && (W > 0 || H > 0)) {
    W /= 2;
    H /= 2;
    Halved = true;
  }
  return Halved;
}

void FillIntArray(std::span<int> A, int Value) { std::fill(A.begin(), A.end(), Value); }
void FillOrderArray(std::span<int> A) { std::iota(A.begin(), A.end(), 0); }
void ReverseIntArray(std::span<int> A) { std::reverse(A.begin(), A.end()); }
