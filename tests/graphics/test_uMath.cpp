/*
 * Checks the integer rounding, clamping, scaling and random helpers of the graphics code against
 * worked results. The table tests make one call per row and print the inputs when a row fails. The
 * random test sets the global RandSeed before it draws, so that a run can be repeated; the other
 * tests need no set-up and may run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "graphics/uMath.h"

TEST(RoundDiv, HalvesGoAwayFromZero) {
  struct Case { int A, B, Want; };
  for (const Case& C : std::vector<Case>{{7, 2, 4}, {-7, 2, -4}, {5, 3, 2}, {-5, 3, -2}, {4, 3, 1},
                                         {-4, 3, -1}, {0, 5, 0}, {510, 4, 128}, {-510, 4, -128}})
    EXPECT_EQ(RoundDiv(C.A, C.B), C.Want) << C.A << "/" << C.B;
  // The divisor comes first here, unlike in RoundDiv: 510 / 4 = 127.5 gives 128. The third
  // quotient, 3,333,333,333, does not fit in a 32-bit int.
  EXPECT_EQ(DivRound64(4, 510), 128);
  EXPECT_EQ(DivRound64(4, -510), -128);
  EXPECT_EQ(DivRound64(3, 10'000'000'000LL), 3'333'333'333LL);
  EXPECT_EQ(DivAway(7, 2), 4);
  EXPECT_EQ(DivAway(-7, 2), -4);
  EXPECT_EQ(DivAway(6, 2), 3);
}

TEST(RoundReal, HalvesAwayFromZeroAndClamps) {
  struct Case { double X; int Want; };
  for (const Case& C : std::vector<Case>{{2.5, 3},
                                         {-2.5, -3},
                                         {0.5, 1},
                                         {1.49999, 1},
                                         {-1.5, -2},
                                         {3.0, 3},
                                         {-0.4, 0},
                                         {1e12, 2147483647},
                                         {-1e12, -2147483647 - 1},
                                         {std::numeric_limits<double>::quiet_NaN(), 0}})
    EXPECT_EQ(RoundReal(C.X), C.Want) << C.X;
  EXPECT_EQ(RoundClamp(3e9), 2147483647);
  EXPECT_EQ(RoundClamp(-3e9), -2147483647 - 1);
  EXPECT_EQ(RoundClamp(-7.5), -8);
}

TEST(Range, ClampsBothWays) {
  EXPECT_EQ(Range(0, -5, 10), 0);
  EXPECT_EQ(Range(0, 15, 10), 10);
  EXPECT_EQ(Range(0, 7, 10), 7);
  EXPECT_EQ(Range(2u, 1u, 9u), 2u);
}

TEST(FitByHalving, HalvesBothUntilBothFit) {
  struct Case { int W, H, MaxW, MaxH; bool Want; int WantW, WantH; };
  // Both sides are halved together: 801x601 becomes 400x300, still too wide for 300, then 200x150.
  // A side of zero or less gives false and changes nothing. With limits of 0 the sides run 5, 2,
  // 1, 0.
  for (const Case& C : std::vector<Case>{{800, 600, 1000, 1000, false, 800, 600},
                                         {800, 600, 400, 1000, true, 400, 300},
                                         {801, 601, 300, 300, true, 200, 150},
                                         {0, 600, 10, 10, false, 0, 600},
                                         {100, -1, 10, 10, false, 100, -1},
                                         {5, 5, 0, 0, true, 0, 0}}) {
    int W = C.W, H = C.H;
    EXPECT_EQ(FitByHalving(W, H, C.MaxW, C.MaxH), C.Want) << C.W << "x" << C.H;
    EXPECT_EQ(W, C.WantW);
    EXPECT_EQ(H, C.WantH);
  }
}

TEST(RandomDiv, FractionIsTheChanceOfRoundingUp) {
  RandSeed = 12345;
  int Ups = 0, Downs = 0;
  for (int I = 0; I < 4000; ++I) {
    // Each draw is 1 or 2, so Ups gains 0 or 1. The expected sum is 1000 with a standard deviation
    // near 27, so the allowed 120 is more than four deviations.
    Ups += RandomDiv(5, 4) - 1;     // 1.25: up a quarter of the time
    Downs += RandomDiv(-5, 4) + 1;  // -1.25: away from zero a quarter of the time
  }
  EXPECT_NEAR(Ups, 1000, 120);
  EXPECT_NEAR(Downs, -1000, 120);
  for (int I = 0; I < 100; ++I) EXPECT_EQ(RandomDiv(8, 4), 2);

  // A fixed seed replays the same numbers.
  RandSeed = 7;
  std::vector<int> First;
  for (int I = 0; I < 10; ++I) First.push_back(Random(1000));
  RandSeed = 7;
  for (int I = 0; I < 10; ++I) EXPECT_EQ(Random(1000), First[std::size_t(I)]);
  for (int I = 0; I < 1000; ++I) {
    const int M = RandomM(3);
    EXPECT_GE(M, -3);
    EXPECT_LE(M, 3);
  }
}

TEST(MathHelpers, Mechanical) {
  EXPECT_EQ(Sgn(-0.1), -1);
  EXPECT_EQ(Sgn(0.0), 0);
  EXPECT_EQ(Sgn(3.0), 1);
  EXPECT_EQ(AbsMin(-3, 5), -3);
  EXPECT_EQ(AbsMin(7, -2), -2);
  // A negative dividend still gives a result from 0 up to the divisor: -1 becomes 2, where
  // std::fmod would return -1.
  EXPECT_DOUBLE_EQ(RealMod(-1.0, 3.0), 2.0);
  EXPECT_DOUBLE_EQ(RealMod(7.0, 3.0), 1.0);
  std::vector<int> A(5);
  FillOrderArray(A);
  ReverseIntArray(A);
  EXPECT_EQ(A, (std::vector<int>{4, 3, 2, 1, 0}));
  FillIntArray(A, 9);
  EXPECT_EQ(A, (std::vector<int>(5, 9)));
  int X = 5, Y = 2;
  ExchangeIfSmaller(X, Y);
  EXPECT_EQ(X, 2);
  EXPECT_EQ(Y, 5);
}
