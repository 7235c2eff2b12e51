/*
 * Checks how whole bitmaps are copied, tiled, resized, rotated and exchanged with Qt images. Most
 * tests paint a source whose pixel values encode their own coordinates, draw it, and compare the
 * result with values worked out by hand, so a misplaced pixel reveals where it came from. Resizing
 * is also compared with a slow reference filter, and single-threaded output with split work.
 * Rectangles are inclusive at both ends, and most comparisons cover the fourth byte of a pixel as
 * well as its colour.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "graphics/uDBitmap.h"
#include "graphics/uMath.h"
#include "platform/pImage.h"

namespace {

// Packs blue into the lowest byte, then green, red and the fourth byte: Px(1, 2, 3, 4) is
// 0x04010203.
constexpr std::uint32_t Px(int R, int G, int B, int Fourth = 0) {
  return std::uint32_t(B) | std::uint32_t(G) << 8 | std::uint32_t(R) << 16 | std::uint32_t(Fourth) << 24;
}
constexpr std::uint32_t Grey(int V) { return Px(V, V, V); }

// A bitmap whose pixel (X, Y) is Value(X, Y).
template <class F>
void Paint(TDBitmap& B, int W, int H, F Value) {
  // The size must be set first, because PixelAddress points into the block. The loop then
  // overwrites all four bytes of each pixel, so the fill colour does not survive.
  B.SetSize(W, H, clNone);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) *B.PixelAddress(X, Y) = Value(X, Y);
}

// Flattens top row first, so pixel (X, Y) sits at index Y * Width + X. The fourth byte is kept and
// takes part in comparisons.
std::vector<std::uint32_t> Pixels(const TDBitmap& B) {
  std::vector<std::uint32_t> P;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) P.push_back(B.GetPixel(X, Y));
  return P;
}

// The box filter straight from its definition: every unit of the common grid on its own.
std::vector<std::uint32_t> SlowResize(const TDBitmap& S, int NW, int NH, bool HasT, std::uint32_t T) {
  const int SW = S.Width(), SH = S.Height();
  std::vector<std::uint32_t> Out;
  for (int R = 0; R < NH; ++R)
    for (int C = 0; C < NW; ++C) {
      std::uint64_t Sum[3] = {0, 0, 0}, TW = 0;
      // The common grid is SW * NW units wide and SH * NH high. A target pixel covers SW by SH
      // units and a source pixel NW by NH. From 2x1 to 3x1, target column 1 covers units 2 and 3,
      // and U / 3 maps them to source columns 0 and 1, half of each.
      for (int V = R * SH; V < R * SH + SH; ++V)
        for (int U = C * SW; U < C * SW + SW; ++U) {
          const std::uint32_t P = S.GetPixel(U / NW, V / NH);
          // Transparent pixels are summed too, so their colour still counts in the mean when they
          // are in the minority.
          for (int K = 0; K < 3; ++K) Sum[K] += P >> (8 * K) & 0xFF;
          if (HasT && (P & 0xFFFFFF) == T) ++TW;
        }
      const std::int64_t Total = std::int64_t(SW) * SH;
      // Total / 2 is an integer division, so with an odd total slightly less than half is enough:
      // 17 units of 35.
      if (HasT && TW >= std::uint64_t(Total / 2)) {
        Out.push_back(T);
      } else {
        std::uint32_t P = 0;
        // The divisor comes first in DivRound64. The fourth byte of the result stays zero.
        for (int K = 0; K < 3; ++K) P |= std::uint32_t(DivRound64(Total, std::int64_t(Sum[K]))) << (8 * K);
        Out.push_back(P);
      }
    }
  return Out;
}

}  // namespace

TEST(DBitmapBmp, CutToTheDestinationClip) {
  TDBitmap Source, D;
  Paint(Source, 20, 3, [](int X, int Y) { return Px(X, Y, 0); });
  D.SetSize(30, 5, clBlack);
  D.Bmp(-10, 1, &Source, ef16);
  for (int X = 0; X < 30; ++X) {
    EXPECT_EQ(D.GetPixel(X, 0), Grey(0));
    // Drawn at -10, the source loses its first ten columns, so target column 0 shows source column
    // 10. Row 2 shows source row 1 because drawing starts at row 1.
    EXPECT_EQ(D.GetPixel(X, 2), X < 10 ? Px(X + 10, 1, 0) : Grey(0)) << X;
  }
  // The destination clip cuts the right and bottom.
  D.Clear(clBlack, ef16);
  D.SetClipRect({0, 0, 24, 2});
  D.Bmp(20, 1, &Source, ef16);
  // The clip includes its right edge: column 24 still gets source column 24 - 20 = 4, while column
  // 25 stays black.
  EXPECT_EQ(D.GetPixel(24, 2), Px(4, 1, 0));
  EXPECT_EQ(D.GetPixel(25, 2), Grey(0));
  EXPECT_EQ(D.GetPixel(24, 3), Grey(0));
}

TEST(DBitmapBmp, CutToTheSourceClipMovesTheTarget) {
  TDBitmap Source, D;
  Paint(Source, 6, 6, [](int X, int Y) { return Px(X, Y, 9); });
  Source.SetClipRect({2, 3, 4, 4});
  D.SetSize(10, 10, clBlack);
  D.Bmp(1, 1, &Source, 0, 0, 5, 5, ef16);
  std::vector<std::uint32_t> Want(100, Grey(0));
  // Cutting the source must not slide the picture back to (1, 1). Each pixel keeps its offset of
  // one, so source (2, 3) lands on (3, 4), index 43.
  for (int Y = 3; Y <= 4; ++Y)
    for (int X = 2; X <= 4; ++X) Want[std::size_t((Y + 1) * 10 + X + 1)] = Px(X, Y, 9);
  EXPECT_EQ(Pixels(D), Want);
  D.Bmp(0, 0, &Source, 5, 5, 5, 5, ef16);  // wholly outside the source clip
  EXPECT_EQ(Pixels(D), Want);
}

TEST(DBitmapBmp, TransparentSourceSkipsItsColour) {
  TDBitmap Source, D;
  Paint(Source, 3, 1, [](int X, int) { return X == 1 ? Px(255, 255, 255, 9) : Px(10, 20, 30, 5); });
  Source.FTransparent = true;
  // The white source pixel has 9 in its fourth byte and is still skipped, so only the colour bytes
  // are matched against this value.
  Source.FTransparentColor = clWhite;
  D.SetSize(3, 1, clBlue);
  D.Bmp(0, 0, &Source, ef16);
  EXPECT_EQ(Pixels(D), (std::vector<std::uint32_t>{Px(10, 20, 30, 5), Px(0, 0, 255), Px(10, 20, 30, 5)}));
}

// Full-width rows of both bitmaps are drawn as one span.
TEST(DBitmapBmp, WholeRowsAsOneSpan) {
  TDBitmap Source, D;
  Paint(Source, 5, 4, [](int X, int Y) { return Px(X * 10, Y * 10, 100); });
  Paint(D, 5, 6, [](int X, int Y) { return Px(200, X + Y, 0, 9); });
  D.Bmp(0, 1, &Source, 0, 1, 4, 3, ef08);
  for (int Y = 0; Y < 6; ++Y)
    for (int X = 0; X < 5; ++X) {
      const std::uint32_t Old = Px(200, X + Y, 0, 9);
      // ef08 takes the mean, truncated, and keeps the fourth byte of the target. At (1, 1) red is
      // (200 + 10) / 2 = 105 and green (2 + 10) / 2 = 6.
      const std::uint32_t Want = Y >= 1 && Y <= 3 ? Px((200 + X * 10) / 2, (X + Y + Y * 10) / 2, 50, 9) : Old;
      ASSERT_EQ(D.GetPixel(X, Y), Want) << X << "," << Y;
    }
}

TEST(DBitmapBmp, OntoItselfReadsTheOldPixels) {
  TDBitmap B;
  Paint(B, 4, 4, [](int X, int Y) { return Px(X, Y, 0); });
  // Source and target overlap. A plain forward copy would overwrite (1, 1) before reading it for
  // (2, 2), and would spread the first pixel down the diagonal.
  B.Bmp(1, 1, &B, 0, 0, 2, 2, ef16);
  for (int Y = 1; Y < 4; ++Y)
    for (int X = 1; X < 4; ++X) EXPECT_EQ(B.GetPixel(X, Y), Px(X - 1, Y - 1, 0));
}

TEST(DBitmapTexture, TilesFromTheOriginInsideTheRect) {
  TDBitmap Tile, D;
  Paint(Tile, 30, 30, [](int X, int Y) { return Px(X, Y, 1); });
  D.SetSize(100, 100, clBlack);
  const TRect Clip{0, 0, 99, 99};
  // The pattern is anchored at the bitmap's origin, not the rectangle's corner, so target (25, 35)
  // shows tile pixel (25, 5). The clip must be the same after the call as before it.
  D.Texture(&Tile, TRect{25, 35, 95, 64}, ef16);
  EXPECT_EQ(D.ClipRect(), Clip);
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 100; ++X) {
      const bool Inside = X >= 25 && X <= 95 && Y >= 35 && Y <= 64;
      ASSERT_EQ(D.GetPixel(X, Y), Inside ? Px(X % 30, Y % 30, 1) : Grey(0)) << X << "," << Y;
    }
  D.Texture(&Tile, ef16);  // the whole clip: 4 x 4 tiles, the last ones cut
  EXPECT_EQ(D.GetPixel(99, 99), Px(9, 9, 1));
  // An empty tile must leave the clip untouched too.
  TDBitmap Empty;
  D.SetClipRect({1, 1, 2, 2});
  D.Texture(&Empty, ef16);
  EXPECT_EQ(D.ClipRect(), (TRect{1, 1, 2, 2}));
}

TEST(DBitmapResize, RoundsHalvesUpAndRepeatsPixels) {
  TDBitmap S, D;
  Paint(S, 2, 2, [](int X, int Y) { return Grey(X == Y ? 0 : 255); });
  D.Resize(1, 1, nullptr, &S);
  // Two of the four pixels are 255, so the mean is 510 / 4 = 127.5, rounded to 128.
  EXPECT_EQ(Pixels(D), std::vector<std::uint32_t>{Grey(128)});

  Paint(S, 1, 1, [](int, int) { return Px(1, 2, 3); });
  D.Resize(3, 3, nullptr, &S);
  EXPECT_EQ(Pixels(D), std::vector<std::uint32_t>(9, Px(1, 2, 3)));

  // 2x1 to 3x1: the middle target pixel takes half of each.
  Paint(S, 2, 1, [](int X, int) { return Grey(X ? 100 : 0); });
  D.Resize(3, 1, nullptr, &S);
  EXPECT_EQ(Pixels(D), (std::vector<std::uint32_t>{Grey(0), Grey(50), Grey(100)}));
}

TEST(DBitmapResize, TransparentMajority) {
  TDBitmap S, D;
  // Exactly half transparent gives the transparent colour; less than half the mean.
  Paint(S, 4, 1, [](int X, int) { return X < 2 ? Px(255, 0, 255) : Grey(100); });
  S.FTransparent = true;
  S.FTransparentColor = clFuchsia;
  D.Resize(1, 1, nullptr, &S);
  EXPECT_EQ(Pixels(D), std::vector<std::uint32_t>{Px(255, 0, 255)});
  // The target also takes over the source's transparency flag and colour.
  EXPECT_TRUE(D.FTransparent);
  EXPECT_EQ(D.FTransparentColor, clFuchsia);
  *S.PixelAddress(1, 0) = Grey(100);
  D.Resize(1, 1, nullptr, &S);
  EXPECT_EQ(Pixels(D), std::vector<std::uint32_t>{Px(139, 75, 139)});  // (255 + 300) / 4 = 138.75
}

TEST(DBitmapResize, MatchesTheDefinitionForAnyRatio) {
  std::mt19937 Rng(7);
  struct Case { int SW, SH, NW, NH; bool T; };
  for (const Case& C : std::vector<Case>{{7, 5, 3, 2, false}, {3, 4, 8, 9, false}, {13, 11, 5, 7, true},
                                         {5, 9, 7, 4, true}, {1, 6, 4, 1, false}, {16, 16, 3, 3, true}}) {
    TDBitmap S, D;
    // About a third of the pixels are the transparent colour with a nonzero fourth byte, which the
    // match has to ignore. The others have random fourth bytes, which must not reach the result.
    Paint(S, C.SW, C.SH, [&](int, int) { return Rng() % 3 == 0 ? Px(0, 255, 0, 3) : std::uint32_t(Rng()); });
    S.FTransparent = C.T;
    S.FTransparentColor = clLime;
    D.Resize(C.NW, C.NH, nullptr, &S);
    const std::vector<std::uint32_t> Want = SlowResize(S, C.NW, C.NH, C.T, Px(0, 255, 0));
    EXPECT_EQ(Pixels(D), Want) << C.SW << "x" << C.SH << " -> " << C.NW << "x" << C.NH;
    // In place, the same.
    S.Resize(C.NW, C.NH, nullptr, nullptr);
    EXPECT_EQ(Pixels(S), Want);
  }
}

namespace {
// Global because the callback is a plain function and cannot carry state. Reset it before each
// use.
int ProgressCalls = 0;
bool StopAtHalf(int Progress) {
  ++ProgressCalls;
  return Progress >= 512;
}
}  // namespace

bool NeverStop(int) { return false; }

// Large jobs without a progress function run on several threads; the pixels must not change.
TEST(DBitmapResize, SplitWorkGivesTheSamePixels) {
  std::mt19937 Rng(11);
  TDBitmap S, A, B;
  Paint(S, 1100, 1000, [&](int, int) { return std::uint32_t(Rng()); });
  for (bool T : {false, true}) {
    S.FTransparent = T;
    S.FTransparentColor = TColor(S.GetPixel(5, 5) & 0xFF00) | (S.GetPixel(5, 5) >> 16 & 0xFF);
    A.Resize(97, 89, nullptr, &S);
    // Passing a progress function, even one that never stops, keeps the work on one thread. B is
    // therefore the reference for the split result in A.
    B.Resize(97, 89, &NeverStop, &S);
    EXPECT_EQ(Pixels(A), Pixels(B));
  }
}

TEST(DBitmapResize, ProgressCanStopAndEdgeCases) {
  TDBitmap S, D;
  Paint(S, 4, 4, [](int, int) { return Grey(200); });
  ProgressCalls = 0;
  D.Resize(4, 8, &StopAtHalf, &S);
  // The callback is asked before each row is drawn, with 0, 128, 256, 384 and then 512. Rows not
  // reached stay zero.
  EXPECT_EQ(ProgressCalls, 5);  // rows 0..3 done, stopped at row 4 (4 * 1024 / 8 = 512)
  EXPECT_EQ(D.Height(), 8);
  EXPECT_EQ(D.GetPixel(0, 3), Grey(200));
  EXPECT_EQ(D.GetPixel(0, 4), 0u);

  // A width of zero or less leaves the target as it was, whereas an empty source still gives it
  // the new size.
  D.Resize(0, 5, nullptr, &S);
  EXPECT_EQ(D.Height(), 8);
  D.Resize(-3, 5, nullptr, &S);
  EXPECT_EQ(D.Height(), 8);
  TDBitmap Empty;
  D.Resize(6, 2, nullptr, &Empty);
  EXPECT_EQ(D.Width(), 6);
  EXPECT_EQ(D.Height(), 2);
  D.Resize(4, 4, nullptr, &S);  // same size as the source: a copy
  EXPECT_EQ(Pixels(D), Pixels(S));
}

TEST(DBitmapRotate, SineTable) {
  // A full turn has 1024 steps and the amplitude is 32767. Step 128 is 45 degrees: 32767 * 0.70711
  // rounds to 23170.
  const auto& T = SinTable();
  EXPECT_EQ(T[0], 0);
  EXPECT_EQ(T[128], 23170);
  EXPECT_EQ(T[256], 32767);
  EXPECT_EQ(T[512], 0);
  EXPECT_EQ(T[768], -32767);
  EXPECT_EQ(T[1], 201);
}

TEST(DBitmapRotate, KindsAndAngles) {
  TDBitmap S;
  Paint(S, 3, 2, [](int X, int Y) { return Px(X + 1, Y + 1, 7); });
  // Each call draws on a fresh black surface, so results can be compared between angles and kinds.
  auto Draw = [&](int Kind, int Angle) {
    TDBitmap D;
    D.SetSize(8, 8, clBlack);
    D.RotatedBmp(&S, Kind, Angle, ef16);
    return Pixels(D);
  };
  // Unturned: centred at (4, 4); offsets are scaled by 32767/32768, so the column right of the
  // centre falls one pixel short and shares its target with the centre column.
  const std::vector<std::uint32_t> D = Draw(0, 0);
  std::vector<std::uint32_t> Want(64, Grey(0));
  Want[3 * 8 + 3] = Px(1, 1, 7);
  Want[3 * 8 + 4] = Px(3, 1, 7);
  Want[4 * 8 + 3] = Px(1, 2, 7);
  Want[4 * 8 + 4] = Px(3, 2, 7);
  EXPECT_EQ(D, Want);
  // A quarter turn, and -768 is the same angle.
  EXPECT_EQ(Draw(0, 256), Draw(0, -768));
  EXPECT_NE(Draw(0, 256), D);
  // Kind 15 draws nothing, and neither does ef00 below.
  EXPECT_EQ(Draw(15, 0), std::vector<std::uint32_t>(64, Grey(0)));
  TDBitmap Off;
  Off.SetSize(8, 8, clBlack);
  Off.RotatedBmp(&S, 0, 0, ef00);
  for (std::uint32_t P : Pixels(Off)) EXPECT_EQ(P, Grey(0));
}

TEST(DBitmapRotate, InPlaceLeavesPurpleWhereNothingLanded) {
  TDBitmap B;
  Paint(B, 4, 4, [](int X, int Y) { return Px(10 * X, 10 * Y, 0); });
  TDBitmap Copy;
  Copy.CopyFrom(&B);
  TDBitmap Other;
  Other.SetSize(4, 4, clPurple);
  // Builds the expected picture separately: an untouched copy is rotated onto a purple surface.
  // The copy is needed because the in-place call overwrites B.
  Other.RotatedBmp(&Copy, 0, 128, ef16);
  B.RotatedBmp(&B, 0, 128, ef16);  // an eighth of a turn: the corners stay uncovered
  EXPECT_EQ(Pixels(B), Pixels(Other));
  EXPECT_EQ(B.GetPixel(0, 0), Px(128, 0, 128));
  int Purple = 0;
  for (std::uint32_t P : Pixels(B)) Purple += P == Px(128, 0, 128);
  EXPECT_GT(Purple, 0);
  EXPECT_LT(Purple, 16);
}

TEST(DBitmapQt, ImagesAreUprightBothWays) {
  TDBitmap B;
  Paint(B, 3, 2, [](int X, int Y) { return Px(X * 100, Y * 100, 7, 0); });
  QImage I;
  B.ToBitmap(I);
  ASSERT_EQ(I.width(), 3);
  EXPECT_EQ(I.pixel(2, 1), qRgb(200, 100, 7));
  EXPECT_EQ(I.pixel(0, 0), qRgb(0, 0, 7));
  TDBitmap C;
  // The detour through a three-byte format checks that FromBitmap also accepts images that are not
  // 32 bits per pixel.
  C.FromBitmap(I.convertToFormat(QImage::Format_RGB888));
  EXPECT_EQ(Pixels(C), Pixels(B));
  C.FRGBOrder = true;
  C.FromBitmap(I);
  // With FRGBOrder set, red goes in the lowest byte: 200 is C8, 100 is 64 and 7 is 07.
  EXPECT_EQ(C.GetPixel(2, 1), 0x000764C8u);

  QImage Screen(5, 5, QImage::Format_RGB32);
  Screen.fill(Qt::black);
  {
    // The painter lives in its own block so that it has finished before the image is read.
    QPainter P(&Screen);
    B.DrawToDC(P, 1, 2);
  }
  EXPECT_EQ(Screen.pixel(3, 3), qRgb(200, 100, 7));
  EXPECT_EQ(Screen.pixel(0, 0), qRgb(0, 0, 0));
}

// The canvas path: Qt paints straight into the pixel block through a flipped painter.
TEST(DBitmapQt, WrappedBlockPaintsUpright) {
  TDBitmap B;
  B.SetSize(4, 3, clBlack);
  QImage Wrapped = WrapPixels(B.Block(), B.Width(), B.Height(), B.ByteX());
  // Equal addresses show that the image wraps the block without copying it. Otherwise the painting
  // would never reach B.
  ASSERT_EQ(Wrapped.constBits(), B.Block());
  {
    QPainter P(&Wrapped);
    FlipPainter(P, B.Height());
    P.fillRect(1, 0, 2, 1, QColor(255, 0, 0));
  }
  // The mask leaves out the fourth byte, which Qt may write. Row 2 is checked below because an
  // upside-down result would put the red there.
  EXPECT_EQ(B.GetPixel(1, 0) & 0xFFFFFF, Px(255, 0, 0));
  EXPECT_EQ(B.GetPixel(2, 0) & 0xFFFFFF, Px(255, 0, 0));
  EXPECT_EQ(B.GetPixel(1, 2), Px(0, 0, 0));
  EXPECT_EQ(B.GetPixel(0, 0), Px(0, 0, 0));
}
