/*
 * Draws on small bitmaps and compares stored pixels with hand-worked values or with Reference, a
 * slow per-byte form of the blending rules. Changed reports the pixels that differ from a known
 * background, so shape tests start from a plain surface. Two encodings are in play: Px builds
 * stored pixels and Rgb builds colours with red and blue the other way round, ColorToPixel being
 * the bridge. Overridden system colours outlive a test and have to be put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graphics/uDBitmap.h"
#include "graphics/uMath.h"
#include "tests/support/fakes.h"

namespace {

// A stored pixel (blue, green, red from the low byte) and a colour (red from the low byte).
constexpr std::uint32_t Px(int R, int G, int B, int Fourth = 0) {
  return std::uint32_t(B) | std::uint32_t(G) << 8 | std::uint32_t(R) << 16 | std::uint32_t(Fourth) << 24;
}
// Rgb(255, 0, 0) is 0x0000FF where Px(255, 0, 0) is 0xFF0000. Passing one for the other swaps red
// and blue, which a grey test value would not reveal.
constexpr TColor Rgb(int R, int G, int B) { return TColor(R | G << 8 | B << 16); }

using TPoints = std::set<std::pair<int, int>>;

// Pixels that differ from Background.
TPoints Changed(const TDBitmap& B, std::uint32_t Background) {
  // Whole 32-bit pixels are compared, so a changed fourth byte counts, while a pixel redrawn with
  // the background value does not show.
  TPoints P;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if (B.GetPixel(X, Y) != Background) P.insert({X, Y});
  return P;
}

// Writes the rows directly, past clip rectangle and effects, so a test can also plant a fourth
// byte.
void Fill(TDBitmap& B, std::uint32_t Pixel) {
  for (int Y = 0; Y < B.Height(); ++Y) std::fill_n(B.ScanLine(Y), B.Width(), Pixel);
}

// The families share the effect names but differ in three places: rounding of the sixteenths,
// whether xor reaches the fourth byte, and which side efNeg tests.
enum TFamily { fPixel, fBar, fBmp, fBmpTransparent };

// The effect table written out byte by byte, as plainly as it reads.
std::uint32_t Reference(TFamily F, int E, std::uint32_t D, std::uint32_t S) {
  // Both leave the destination alone, so no byte needs computing.
  if (E == ef00 || E == efDif) return D;
  if (E == ef16) return S;
  // Only the pixel kernels xor all 32 bits. The other families fall through to the loop, which
  // works on three bytes.
  if (E == efXor && F == fPixel) return D ^ S;
  // Blending effects keep the destination's fourth byte. Only the copy and the pixel family's xor
  // return before this point.
  std::uint32_t R = D & 0xFF000000u;
  for (int I = 0; I < 3; ++I) {
    const int d = int(D >> (8 * I) & 0xFF), s = int(S >> (8 * I) & 0xFF);
    int V = 0;
    // E is the source's share in sixteenths. The pixel family adds 8 to round, except at ef08,
    // where it truncates: 0 and 255 give 127, not 128. The other families truncate throughout.
    if (E <= ef15)
      V = F == fPixel ? (E == ef08 ? (d + s) / 2 : ((16 - E) * d + E * s + 8) / 16) : ((16 - E) * d + E * s) / 16;
    else if (E == efAdd) V = std::min(d + s, 255);
    else if (E == efSub) V = std::max(d - s, 0);
    else if (E == efAdd127) V = std::clamp(d + s - 127, 0, 255);
    else if (E == efSub127) V = std::clamp(d - s + 127, 0, 255);
    else if (E == efXor) V = d ^ s;
    else if (E == efNeg) V = (F == fBmp ? s : d) < 127 ? 255 : 0;
    R |= std::uint32_t(V) << (8 * I);
  }
  return R;
}

}  // namespace

TEST(DBitmapLayout, BottomUpRowsAndFields) {
  TDBitmap B;
  B.SetSize(3, 4, clRed);
  EXPECT_EQ(B.Width(), 3);
  EXPECT_EQ(B.Height(), 4);
  EXPECT_EQ(B.ByteX(), 12u);
  // Rows are stored bottom-up: Block is the lowest address and holds row 3, while Data points at
  // row 0, three rows of 12 bytes further on.
  EXPECT_EQ(B.Data() - B.Block(), 12 * 3);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(B.PixelAddress(0, 3)), B.Block());
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(B.PixelAddress(2, 0)), B.Data() + 8);
  // The rectangle is inclusive, so a 3 x 4 surface ends at 2 and 3.
  EXPECT_EQ(B.ClipRect(), (TRect{0, 0, 2, 3}));
  // Stored blue, green, red: red is byte 2.
  EXPECT_EQ(B.Data()[2], 255);
  EXPECT_EQ(B.Data()[0], 0);
  EXPECT_EQ(B.GetPixel(1, 2), Px(255, 0, 0));
}

TEST(DBitmapLayout, SetSizeKeepsSameSizeAndClampsNegative) {
  TDBitmap B;
  B.SetSize(4, 4, clBlue);
  B.Pix(1, 1, Px(1, 2, 3), ef16);
  B.SetClipRect({1, 1, 2, 2});
  // Asking for the present size is not a clear: the white is ignored and the pixels stay.
  B.SetSize(4, 4, clWhite);
  EXPECT_EQ(B.GetPixel(1, 1), Px(1, 2, 3));
  EXPECT_EQ(B.GetPixel(0, 0), Px(0, 0, 255));

  B.SetSize(-5, 10, clWhite);
  EXPECT_EQ(B.Width(), 0);
  EXPECT_EQ(B.Data(), nullptr);
  EXPECT_EQ(B.Block(), nullptr);
  // The inclusive right edge becomes 0 - 1 = -1, left of the left edge, so the clip holds no
  // pixel. The height is kept at 10.
  EXPECT_EQ(B.ClipRect(), (TRect{0, 0, -1, 9}));
  EXPECT_TRUE(B.Empty());
  // Nothing draws on it.
  B.Bar(0, 0, 5, 5, clRed, ef16);
  B.Line(0, 0, 5, 5, clRed, ef16);
  B.Pix(0, 0, 0, ef16);
}

TEST(DBitmapLayout, FailedAllocationLeavesEmptyAndLogs) {
  FakeLog Log;
  FakeDialog Dialog;
  TDBitmap B;
  B.SetSize(4, 4, clBlack);
  // This needs nearly 2^64 bytes, which no allocation can supply. The earlier 4 x 4 picture is
  // given up as well, and the size falls to 0 x 0.
  B.SetSize(0x7FFFFFFF, 0x7FFFFFFF, clWhite);
  EXPECT_EQ(B.Width(), 0);
  EXPECT_EQ(B.Height(), 0);
  EXPECT_EQ(B.Data(), nullptr);
  EXPECT_EQ(B.ClipRect(), (TRect{0, 0, -1, -1}));
  ASSERT_EQ(Log.lines.size(), 1u);
  EXPECT_EQ(Log.lines[0].second, mlFatalError);
  EXPECT_NE(Log.lines[0].first.find("Out of memory"), std::string::npos);
  // The failure goes to the log as one line and must not open a dialog.
  EXPECT_TRUE(Dialog.shown.empty());
  B.Clear(clRed, ef16);
  TDBitmap Other;
  Other.SetSize(2, 2, clRed);
  // Drawing a real source onto the empty surface has to do nothing.
  B.Bmp(0, 0, &Other, ef16);
  B.Resize(3, 3, nullptr, &Other);  // a fresh size works again
  EXPECT_EQ(B.GetPixel(2, 2), Px(255, 0, 0));
}

TEST(DBitmapLayout, ClipNeverLeavesTheSurface) {
  TDBitmap B;
  B.SetSize(5, 5, clBlack);
  B.SetClipRect({-3, -3, 100, 100});
  EXPECT_EQ(B.ClipRect(), (TRect{0, 0, 4, 4}));
  B.Bar(-10, -10, 10, 10, clWhite, ef16);
  // The background passed here is white, so an empty set means that all 25 pixels were painted.
  EXPECT_EQ(Changed(B, Px(255, 255, 255)).size(), 0u);
}

TEST(DBitmapLayout, ClipRectTestCutsAndOrders) {
  TDBitmap B;
  B.SetSize(10, 10, clNone);
  B.SetClipRect({2, 2, 7, 7});
  // The arguments are changed in place. X 9..5 is put in order as 5..9 and cut to 5..7, and Y 0..4
  // is cut to 2..4. False means that something is left to draw.
  int X1 = 9, Y1 = 0, X2 = 5, Y2 = 4;
  EXPECT_FALSE(B.ClipRectTest(X1, Y1, X2, Y2));
  EXPECT_EQ(std::vector<int>({X1, Y1, X2, Y2}), std::vector<int>({5, 2, 7, 4}));
  // Columns 8..9 lie right of the clip's 7, so nothing is left and the answer is true. The next
  // case misses it vertically.
  int A1 = 8, B1 = 0, A2 = 9, B2 = 9;
  EXPECT_TRUE(B.ClipRectTest(A1, B1, A2, B2));
  int C1 = 0, D1 = 0, C2 = 9, D2 = 1;
  EXPECT_TRUE(B.ClipRectTest(C1, D1, C2, D2));
}

TEST(DBitmapColor, ColorToPixelByteOrderAndSystemColours) {
  TDBitmap B;
  EXPECT_EQ(B.ColorToPixel(Rgb(1, 2, 3)), Px(1, 2, 3));
  // With this flag red is stored in the low byte, so the pixel equals the colour value.
  B.FRGBOrder = true;
  EXPECT_EQ(B.ColorToPixel(Rgb(1, 2, 3)), 0x00030201u);
  B.FRGBOrder = false;
  // The fourth byte is always 0; clNone is no system colour.
  EXPECT_EQ(B.ColorToPixel(clNone), 0x00FFFFFFu);
  OverrideSystemColor(15, Rgb(10, 20, 30));
  EXPECT_EQ(B.ColorToPixel(clBtnFace), Px(10, 20, 30));
  // ~0u ends the override. Without it later tests in the same process would still see this colour,
  // and the classic value expected below would not appear.
  OverrideSystemColor(15, ~0u);
  // Without a GUI application the classic scheme answers.
  EXPECT_EQ(ColorToRGB(clBtnFace), Rgb(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindowText), Rgb(0, 0, 0));
}

// Every effect of every family against the table written out per byte, over rows long enough
// for the blocked loops and their tails.
TEST(DBitmapEffects, AllFamiliesMatchTheTable) {
  // The fixed seed gives the same pixels on every run, so a failing index can be reproduced.
  // Fourth bytes are random too.
  std::mt19937 Rng(42);
  // 37 is not a multiple of 4, 8 or 16, so a loop working in blocks of those sizes is left with a
  // tail.
  const int N = 37;
  for (int E = 0; E < EffectCount; ++E) {
    SCOPED_TRACE(EffectNames[std::size_t(E)]);
    std::vector<std::uint32_t> D(N), S(N);
    for (int I = 0; I < N; ++I) {
      D[std::size_t(I)] = Rng();
      S[std::size_t(I)] = Rng();
    }
    // Pixel kernels.
    std::vector<std::uint32_t> Out = D;
    TDBitmap::PixelsEffect(Out.data(), S.data(), N, TEffect(E));
    for (int I = 0; I < N; ++I)
      ASSERT_EQ(Out[std::size_t(I)], Reference(fPixel, E, D[std::size_t(I)], S[std::size_t(I)])) << I;

    TDBitmap Dest, Source;
    Dest.SetSize(N, 2, clNone);
    Source.SetSize(N, 2, clNone);
    // Each drawing call overwrites the destination, so both rows are refilled before the next
    // family is tried.
    auto Load = [&] {
      for (int Y = 0; Y < 2; ++Y) std::copy(D.begin(), D.end(), Dest.ScanLine(Y));
    };
    // Bar fill: a colour has fourth byte 0.
    Load();
    const TColor C = Rgb(200, 15, 126);
    Dest.Bar(0, 1, N - 1, 1, C, TEffect(E));
    for (int I = 0; I < N; ++I) {
      ASSERT_EQ(Dest.GetPixel(I, 1), Reference(fBar, E, D[std::size_t(I)], Px(200, 15, 126))) << I;
      // Row 0 lies outside the bar and must be untouched, which catches a fill that runs over its
      // row.
      ASSERT_EQ(Dest.GetPixel(I, 0), D[std::size_t(I)]);
    }
    // Bitmap drawing, opaque source.
    Load();
    std::copy(S.begin(), S.end(), Source.ScanLine(0));
    // The source rectangle is inclusive: columns 0..N - 1 of row 0 go to row 1 of the destination.
    Dest.Bmp(0, 1, &Source, 0, 0, N - 1, 0, TEffect(E));
    for (int I = 0; I < N; ++I)
      ASSERT_EQ(Dest.GetPixel(I, 1), Reference(fBmp, E, D[std::size_t(I)], S[std::size_t(I)])) << I;
    // Bitmap drawing, source with a transparent colour: every third source pixel is that colour
    // (with any fourth byte) and is skipped.
    Load();
    Source.FTransparent = true;
    Source.FTransparentColor = Rgb(9, 8, 7);
    std::vector<std::uint32_t> ST = S;
    // The fourth byte is set to the index, so a comparison of whole pixels would miss most of
    // these and draw them.
    for (int I = 0; I < N; I += 3) ST[std::size_t(I)] = Px(9, 8, 7, I);
    std::copy(ST.begin(), ST.end(), Source.ScanLine(0));
    Dest.Bmp(0, 1, &Source, 0, 0, N - 1, 0, TEffect(E));
    for (int I = 0; I < N; ++I) {
      // Pixels between the skipped ones use the transparent family, in which efNeg looks at the
      // destination.
      const std::uint32_t Want =
          I % 3 == 0 ? D[std::size_t(I)] : Reference(fBmpTransparent, E, D[std::size_t(I)], ST[std::size_t(I)]);
      ASSERT_EQ(Dest.GetPixel(I, 1), Want) << I;
    }
  }
}

TEST(DBitmapEffects, RoundingDiffersBetweenFamilies) {
  struct Case { TEffect E; int D, S; int WantPix, WantBar; };
  // In the second case 15 * 10 + 196 = 346. Pix adds 8 and gets 354 / 16 = 22, while Bar gets 346
  // / 16 = 21. At ef08 both truncate 215 / 2 to 107.
  for (const Case& C : std::vector<Case>{{ef08, 200, 15, 107, 107},
                                         {ef01, 10, 196, 22, 21},
                                         {efAdd127, 0, 0, 0, 0},
                                         {efSub127, 0, 0, 127, 127},
                                         {efAdd, 200, 100, 255, 255},
                                         {efSub, 100, 200, 0, 0}}) {
    TDBitmap B;
    B.SetSize(2, 1, Rgb(C.D, C.D, C.D));
    B.Pix(0, 0, B.ColorToPixel(Rgb(C.S, C.S, C.S)), C.E);
    B.Bar(1, 0, 1, 0, Rgb(C.S, C.S, C.S), C.E);
    EXPECT_EQ(B.GetPixel(0, 0), Px(C.WantPix, C.WantPix, C.WantPix)) << EffectNames[C.E];
    EXPECT_EQ(B.GetPixel(1, 0), Px(C.WantBar, C.WantBar, C.WantBar)) << EffectNames[C.E];
  }
}

TEST(DBitmapEffects, NegTestsTheRightBytes) {
  TDBitmap B;
  B.SetSize(2, 1, clNone);
  // Each channel below 127 becomes 255 and the rest 0, so 100, 200, 126 turn into 255, 0, 255. The
  // colour passed in has no influence: white and black give the same result.
  Fill(B, Px(126, 200, 100));  // stored bytes 100, 200, 126
  B.Pix(0, 0, B.ColorToPixel(clWhite), efNeg);
  B.Bar(1, 0, 1, 0, clBlack, efNeg);
  EXPECT_EQ(B.GetPixel(0, 0), Px(255, 0, 255));
  EXPECT_EQ(B.GetPixel(1, 0), Px(255, 0, 255));

  // Through Bmp the source decides; with transparency in force, the destination.
  TDBitmap Source;
  Source.SetSize(2, 1, clNone);
  *Source.PixelAddress(0, 0) = Px(0, 0, 0);
  *Source.PixelAddress(1, 0) = Px(255, 255, 255);
  TDBitmap D;
  D.SetSize(2, 1, Rgb(100, 100, 100));
  // The destination is 100 everywhere, which would give 255 in both pixels. The second becomes 0
  // because its source is white.
  D.Bmp(0, 0, &Source, efNeg);
  EXPECT_EQ(D.GetPixel(0, 0), Px(255, 255, 255));
  EXPECT_EQ(D.GetPixel(1, 0), Px(0, 0, 0));
  // No source pixel is red, so nothing is skipped. Having the flag set is enough to move the test
  // to the destination, where 100, 100, 200 gives 255, 255, 0.
  Source.FTransparent = true;
  Source.FTransparentColor = clRed;
  D.Clear(Rgb(100, 100, 200), ef16);
  D.Bmp(0, 0, &Source, efNeg);
  EXPECT_EQ(D.GetPixel(0, 0), Px(255, 255, 0));
  EXPECT_EQ(D.GetPixel(1, 0), Px(255, 255, 0));
}

TEST(DBitmapEffects, XorAndTheFourthByte) {
  std::uint32_t Dest = Px(1, 2, 3, 0x40), Source = Px(0, 0, 0, 0x05);
  // Here the fourth byte takes part: 0x40 ^ 0x05 = 0x45.
  TDBitmap::PixelsEffect(&Dest, &Source, 1, efXor);
  EXPECT_EQ(Dest, Px(1, 2, 3, 0x45));

  TDBitmap B;
  B.SetSize(2, 1, clNone);
  Fill(B, Px(1, 2, 3, 0x40));
  // ColorToPixel leaves the fourth byte at 0, so the xor keeps 0x40 even though Pix covers all 32
  // bits.
  B.Pix(0, 0, B.ColorToPixel(Rgb(0xF, 0xF, 0xF)), efXor);
  B.Bar(1, 0, 1, 0, Rgb(0xF, 0xF, 0xF), efXor);
  EXPECT_EQ(B.GetPixel(0, 0), Px(0xE, 0xD, 0xC, 0x40));
  EXPECT_EQ(B.GetPixel(1, 0), Px(0xE, 0xD, 0xC, 0x40));
  // Bar's copy writes the colour's zero fourth byte.
  B.Bar(0, 0, 0, 0, clWhite, ef16);
  EXPECT_EQ(B.GetPixel(0, 0), Px(255, 255, 255, 0));
}

TEST(DBitmapBar, TransparentPixelsStay) {
  for (int E = 1; E < EffectCount; ++E) {
    TDBitmap B;
    B.SetSize(3, 1, clWhite);
    *B.PixelAddress(1, 0) = Px(10, 20, 30);
    *B.PixelAddress(2, 0) = Px(255, 255, 255, 7);  // white colour bytes, odd fourth byte
    B.FTransparent = true;
    B.FTransparentColor = clWhite;
    B.Bar(0, 0, 2, 0, Rgb(40, 50, 60), TEffect(E));
    EXPECT_EQ(B.GetPixel(0, 0), Px(255, 255, 255)) << EffectNames[std::size_t(E)];
    // The copy compares whole pixels, the others colour bytes only.
    EXPECT_EQ(B.GetPixel(2, 0) == Px(255, 255, 255, 7), E != ef16) << EffectNames[std::size_t(E)];
  }
}

TEST(DBitmapBar, NothingForNoneOrNoColour) {
  TDBitmap B;
  B.SetSize(2, 2, clBlack);
  B.Bar(0, 0, 1, 1, clNone, ef16);
  B.Bar(0, 0, 1, 1, clWhite, ef00);
  B.Bar(0, 0, 1, 1, clWhite, efDif);
  EXPECT_TRUE(Changed(B, Px(0, 0, 0)).empty());
  B.Bar(TRect{1, 1, 0, 0}, clWhite, ef16);  // corners in any order
  EXPECT_EQ(Changed(B, Px(0, 0, 0)).size(), 4u);
}

// The first two cases are one line drawn from either end and must give the same pixels. The lines
// that leave the 9 x 9 surface keep just their pixels inside it.
TEST(DBitmapLines, BresenhamPixelLists) {
  struct Case { int X1, Y1, X2, Y2; TPoints Want; };
  const std::vector<Case> Cases = {
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {5, 5, 5, 5, {{5, 5}}},
      {1, 0, 0, 3, {{1, 0}, {1, 1}, {0, 2}, {0, 3}}},
      {0, 3, 4, 1, {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 1}}},
      {2, 7, 2, 9, {{2, 7}, {2, 8}}},   // cut to the surface
      {-3, 1, 1, 1, {{0, 1}, {1, 1}}},
      {-1, -1, 1, 1, {{0, 0}, {1, 1}}},
  };
  for (const Case& C : Cases) {
    TDBitmap B;
    B.SetSize(9, 9, clBlack);
    B.Line(C.X1, C.Y1, C.X2, C.Y2, clWhite, ef16);
    EXPECT_EQ(Changed(B, Px(0, 0, 0)), C.Want) << C.X1 << "," << C.Y1 << " " << C.X2 << "," << C.Y2;
  }
}

TEST(DBitmapLines, LineWidthLengthensOuterLines) {
  TDBitmap B;
  B.SetSize(12, 12, clBlack);
  // Width 3 draws rows at offsets -1, 0 and 1. The middle row keeps 3..6 and the outer rows grow
  // by one pixel at each end, to 2..7.
  B.LineWidth(3, 5, 6, 5, clWhite, ef16, 3);
  TPoints Want;
  for (int X = 3; X <= 6; ++X) Want.insert({X, 5});
  for (int X = 2; X <= 7; ++X) Want.insert({X, 4}), Want.insert({X, 6});
  EXPECT_EQ(Changed(B, Px(0, 0, 0)), Want);

  TDBitmap V;
  V.SetSize(12, 12, clBlack);
  // The ends come in reverse order and 6.5 rounds to 7, so column 5 covers 3..7. Column 6, at
  // offset 1, is lengthened to 2..8.
  V.LineF(clWhite, ef16, 5.0, 6.5, 5.0, 3.0, 1.5);  // width 2: offsets 0 and 1
  TPoints WantV;
  for (int Y = 3; Y <= 7; ++Y) WantV.insert({5, Y});
  for (int Y = 2; Y <= 8; ++Y) WantV.insert({6, Y});
  EXPECT_EQ(Changed(V, Px(0, 0, 0)), WantV);
  V.LineWidth(0, 0, 3, 3, clRed, ef16, 2);  // slanted: nothing
  EXPECT_EQ(Changed(V, Px(0, 0, 0)), WantV);
}

TEST(DBitmapLines, RecSharesNoPixel) {
  TDBitmap B;
  B.SetSize(4, 4, clBlack);
  // A frame with no width, both columns being 1, draws nothing at all.
  B.Rec(1, 1, 1, 3, clWhite, ef16);
  EXPECT_TRUE(Changed(B, Px(0, 0, 0)).empty());
  // Adding 1 counts how often each pixel is drawn.
  B.Rec(1, 1, 0, 0, Rgb(1, 1, 1), efAdd);
  EXPECT_EQ(Changed(B, Px(0, 0, 0)), (TPoints{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  for (auto [X, Y] : Changed(B, Px(0, 0, 0))) EXPECT_EQ(B.GetPixel(X, Y), Px(1, 1, 1));
  B.Clear(clBlack, ef16);
  B.Rec(0, 0, 3, 2, Rgb(1, 1, 1), efAdd);
  // A 4 x 3 frame has 12 - 2 = 10 border pixels. A corner shared by two sides would hold 2 instead
  // of 1.
  EXPECT_EQ(Changed(B, Px(0, 0, 0)).size(), 10u);
  for (auto [X, Y] : Changed(B, Px(0, 0, 0))) EXPECT_EQ(B.GetPixel(X, Y), Px(1, 1, 1));
}

TEST(DBitmapLines, BorderRings) {
  TDBitmap B;
  B.SetSize(10, 10, clBlack);
  const TColor TL = Rgb(200, 100, 0), BR = Rgb(0, 50, 255);
  // M is the mean of the two colours, truncated per channel: 200 and 0 give 100, 100 and 50 give
  // 75, 0 and 255 give 127. It belongs to the two corners of each ring where the colours meet.
  const std::uint32_t PTL = Px(200, 100, 0), PBR = Px(0, 50, 255), M = Px(100, 75, 127);
  B.Border(0, 0, 9, 9, TL, BR, 2, ef16);
  for (auto [X, Y] : std::vector<std::pair<int, int>>{{0, 9}, {9, 0}, {1, 8}, {8, 1}}) EXPECT_EQ(B.GetPixel(X, Y), M);
  for (auto [X, Y] : std::vector<std::pair<int, int>>{{0, 0}, {8, 0}, {0, 8}, {1, 1}, {7, 1}, {1, 7}})
    EXPECT_EQ(B.GetPixel(X, Y), PTL) << X << "," << Y;
  for (auto [X, Y] : std::vector<std::pair<int, int>>{{9, 9}, {1, 9}, {9, 1}, {8, 8}, {2, 8}, {8, 2}})
    EXPECT_EQ(B.GetPixel(X, Y), PBR) << X << "," << Y;
  EXPECT_EQ(B.GetPixel(2, 2), Px(0, 0, 0));
  // The outer ring of a 10 x 10 square has 36 pixels and the next one, 8 x 8, has 28.
  EXPECT_EQ(Changed(B, Px(0, 0, 0)).size(), 36u + 28u);

  // BorderAll only when the width fits.
  TDBitmap S;
  S.SetSize(3, 3, clBlack);
  S.BorderAll(clWhite, clWhite, 3, ef16);
  EXPECT_TRUE(Changed(S, Px(0, 0, 0)).empty());
  S.BorderAll(clWhite, clWhite, 1, ef16);
  EXPECT_EQ(Changed(S, Px(0, 0, 0)).size(), 8u);
}

TEST(DBitmapLines, BorderFDrawsTheFractionInSixteenths) {
  TDBitmap B;
  B.SetSize(6, 6, clBlack);
  // One full ring, then a second for the remaining 0.5, drawn with 8 sixteenths: 255 over black
  // gives 127.
  B.BorderF(0, 0, 5, 5, clWhite, clWhite, 1.5);
  EXPECT_EQ(B.GetPixel(0, 0), Px(255, 255, 255));
  EXPECT_EQ(B.GetPixel(1, 1), Px(127, 127, 127));  // ef08 of the pixel kernels truncates
  EXPECT_EQ(B.GetPixel(4, 4), Px(127, 127, 127));
  EXPECT_EQ(B.GetPixel(2, 2), Px(0, 0, 0));
  // 0.5 * 16 = 8; 0.03 * 16 rounds to 0 and draws nothing.
  B.Clear(clBlack, ef16);
  B.BorderF(0, 0, 5, 5, clWhite, clWhite, 0.03);
  EXPECT_TRUE(Changed(B, Px(0, 0, 0)).empty());
}

TEST(DBitmapFills, ButtonFaceIsSunkenAtHalfStrength) {
  TDBitmap B;
  B.SetSize(4, 4, Rgb(100, 100, 100));
  B.ButtonFace(0, 0, 3, 3, Rgb(200, 200, 200), ef16);  // frame with ef08
  EXPECT_EQ(B.GetPixel(1, 1), Px(200, 200, 200));
  // The frame blends over the old surface of 100, not over the new face of 200: black gives 50,
  // and white below gives 355 / 2 = 177.
  EXPECT_EQ(B.GetPixel(0, 0), Px(50, 50, 50));
  EXPECT_EQ(B.GetPixel(3, 3), Px(177, 177, 177));
  EXPECT_EQ(B.GetPixel(3, 0), Px(113, 113, 113));  // mean colour 127 over 100
}

TEST(DBitmapWhole, SwapRBCopyFrom) {
  TDBitmap B;
  B.SetSize(2, 3, Rgb(1, 2, 3));
  // The clip covers column 0 of row 1 alone, yet column 1 of that row is swapped too, as only the
  // rows of the clip count here.
  B.SetClipRect({0, 1, 0, 1});
  B.SwapRB();  // whole rows of the clip's rows
  EXPECT_EQ(B.GetPixel(1, 1), Px(3, 2, 1));
  EXPECT_EQ(B.GetPixel(1, 0), Px(1, 2, 3));
  B.FTransparent = true;
  B.FTransparentColor = clLime;
  TDBitmap C;
  // Size, pixels and the transparency settings are all taken over.
  C.CopyFrom(&B);
  EXPECT_EQ(C.Width(), 2);
  EXPECT_EQ(C.GetPixel(0, 1), Px(3, 2, 1));
  EXPECT_TRUE(C.FTransparent);
  EXPECT_EQ(C.FTransparentColor, clLime);
  // A null source is ignored and the bitmap keeps its picture.
  C.CopyFrom(nullptr);
  EXPECT_EQ(C.Width(), 2);
}

TEST(DBitmapWhole, FindTransparentColorVotes) {
  struct Case { std::vector<TColor> Corners; TColor Want; };  // (0,0), (1,0), (1,1), (0,1)
  // Three equal corners of four decide. Two against two, or four different ones, give clNone on a
  // 2 x 2 picture.
  for (const Case& C : std::vector<Case>{{{clRed, clRed, clBlue, clBlue}, clNone},
                                         {{clRed, clRed, clBlue, clRed}, clRed},
                                         {{clRed, clBlue, clLime, clWhite}, clNone}}) {
    TDBitmap B;
    B.SetSize(2, 2, clNone);
    for (int I = 0; I < 4; ++I) {
      // Turns the index into the corner order given above: 1 and 2 are on the right, 2 and 3 at
      // the bottom.
      const int X = I == 1 || I == 2, Y = I >= 2;
      *B.PixelAddress(X, Y) = B.ColorToPixel(C.Corners[std::size_t(I)]);
    }
    EXPECT_EQ(B.FindTransparentColor(), C.Want);
    B.UseBorderTransparency();
    EXPECT_EQ(B.FTransparent, C.Want != clNone);
    EXPECT_EQ(B.FTransparentColor, C.Want);
  }
  // A tie among the corners is settled by the pixels next to them.
  TDBitmap B;
  // Two red corners stand against two blue ones, and the green pixels beside them outvote both.
  B.SetSize(5, 5, clGreen);
  *B.PixelAddress(0, 0) = *B.PixelAddress(4, 0) = B.ColorToPixel(clRed);
  *B.PixelAddress(4, 4) = *B.PixelAddress(0, 4) = B.ColorToPixel(clBlue);
  EXPECT_EQ(B.FindTransparentColor(), clGreen);
  TDBitmap Thin;
  // A picture one pixel wide yields no colour, even though all its pixels agree.
  Thin.SetSize(1, 5, clRed);
  EXPECT_EQ(Thin.FindTransparentColor(), clNone);
}

TEST(DBitmapWhole, ColorCount) {
  TDBitmap B;
  EXPECT_EQ(B.ColorCount(10), 0);
  B.SetSize(64, 64, clBlack);
  // The argument is a limit: counting ends one past it, so the answer is at most limit + 1.
  EXPECT_EQ(B.ColorCount(0), 1);
  EXPECT_EQ(B.ColorCount(10), 1);
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 64; ++X) *B.PixelAddress(X, Y) = std::uint32_t(Y * 64 + X) % 2000;
  // The 4096 pixels hold the values 0..1999, so 2000 colours exist. A limit of 100 stops at 101,
  // and the largest limit gives the true count.
  EXPECT_EQ(B.ColorCount(100), 101);
  EXPECT_EQ(B.ColorCount(1500), 1501);  // past the sorted list
  EXPECT_EQ(B.ColorCount(100000), 2000);
  // The sorted list sees the fourth byte; the table does not.
  *B.PixelAddress(0, 0) = 0x01000000;
  // Another pixel still holds 0, so counting the fourth byte would have made this 2001.
  EXPECT_EQ(B.ColorCount(100000), 2000);
  B.SetSize(2, 1, clBlack);
  *B.PixelAddress(1, 0) = 0x01000000;
  // With few colours the sorted list answers, and there 0 and 0x01000000 are different.
  EXPECT_EQ(B.ColorCount(100), 2);
}

// Whole rows are filled as one span, large ones with stores that bypass the cache; the span
// here starts off the 16-byte grid and ends with a partial block.
TEST(DBitmapBar, LargeWholeRowFills) {
  TDBitmap B;
  // A row takes 1101 * 4 = 4404 bytes, 4 more than a multiple of 16, so successive rows start at
  // different offsets on that grid.
  B.SetSize(1101, 1000, clBlack);
  B.Bar(0, 1, 1100, 998, Rgb(1, 2, 3), ef16);
  std::size_t Filled = 0;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) {
      const bool Inside = Y >= 1 && Y <= 998;
      // Rows 0 and 999 must stay black, which shows that the single long span neither starts early
      // nor runs past its end.
      ASSERT_EQ(B.GetPixel(X, Y), Inside ? Px(1, 2, 3) : Px(0, 0, 0)) << X << "," << Y;
      Filled += Inside;
    }
  EXPECT_EQ(Filled, 1101u * 998u);
  B.Bar(0, 0, 1100, 999, Rgb(3, 3, 3), ef08);
  // Row 0 was still black, so (0 + 3) / 2 truncates to 1. Inside the earlier fill 1, 2, 3 mixed
  // with 3 gives 2, 2, 3.
  EXPECT_EQ(B.GetPixel(0, 0), Px(1, 1, 1));
  EXPECT_EQ(B.GetPixel(1100, 500), Px(2, 2, 3));
}
