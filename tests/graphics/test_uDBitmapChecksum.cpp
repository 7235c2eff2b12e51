// A long fixed-seed run of random drawing operations, checked against a stored checksum: any
// drift in a kernel, a clipping rule or the resampler changes it. When a change is intended,
// the new value is printed by the failing assertion.
#include <gtest/gtest.h>

#include "graphics/uDBitmap.h"
#include "graphics/uMath.h"

namespace {

// Hashes all four bytes of each pixel, lowest byte first, row by row in the FNV-1a manner, so a
// change confined to the fourth byte also alters the result.
std::uint64_t Fnv(const TDBitmap& B) {
  std::uint64_t H = 1469598103934665603ull;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) {
      std::uint32_t P = B.GetPixel(X, Y);
      for (int K = 0; K < 4; ++K, P >>= 8) H = (H ^ (P & 0xFF)) * 1099511628211ull;
    }
  return H;
}

// Reaches ten pixels beyond both edges, so clipping is exercised: a Size of 61 gives -10 to 70.
int Coord(int Size) { return Random(Size + 20) - 10; }
TColor AnyColor() { return TColor(Random(0x1000000)); }
TEffect AnyEffect() { return TEffect(Random(EffectCount)); }

}  // namespace

// Every random value is drawn into a named local first, so the order of argument evaluation
// (which differs between compilers) cannot change the run.
TEST(DBitmapChecksum, RandomOperationsFixedSeed) {
  // The order and number of random draws are part of the stored checksum. Adding or removing one
  // shifts every value drawn after it.
  RandSeed = 20240601;
  TDBitmap D, S;
  D.SetSize(61, 47, clNavy);
  S.SetSize(23, 17, clNone);
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X) {
      const std::uint32_t Colour = std::uint32_t(Random(0x1000000));
      const std::uint32_t Fourth = std::uint32_t(Random(4)) << 24;
      *S.PixelAddress(X, Y) = Colour | Fourth;
    }
  for (int I = 0; I < 3000; ++I) {
    const int W = D.Width(), H = D.Height(), SW = S.Width(), SH = S.Height();
    // Calls inside a braced list run from left to right by the language rules, so this line needs
    // no named locals.
    if (Random(10) == 0) D.SetClipRect({Coord(W), Coord(H), Coord(W) + W / 2, Coord(H) + H / 2});
    if (Random(10) == 0) D.ResetClip();
    D.FTransparent = Random(8) == 0;
    D.FTransparentColor = D.FindTransparentColor();
    S.FTransparent = Random(3) == 0;
    const int TX = Random(SW), TY = Random(SH);
    const std::uint32_t T = S.GetPixel(TX, TY);
    // Reorders pixel bytes into a TColor, which holds red lowest: 0x102030 becomes 0x302010.
    // Taking the colour from S itself means that at least one source pixel matches it.
    S.FTransparentColor = TColor((T & 0xFF00) | (T >> 16 & 0xFF) | (T & 0xFF) << 16);
    const int Op = Random(14);
    // These values are drawn whether or not the chosen operation uses them, so changing the
    // arguments of one case does not shift the later draws.
    const int X1 = Coord(W), Y1 = Coord(H), X2 = Coord(W), Y2 = Coord(H);
    const int SX1 = Coord(SW), SY1 = Coord(SH), SX2 = Coord(SW), SY2 = Coord(SH);
    const TColor C1 = AnyColor(), C2 = AnyColor();
    const TEffect E = AnyEffect();
    const int R1 = Random(1 << 30), R2 = Random(1 << 30), R3 = Random(1 << 30);
    switch (Op) {
      case 0: D.Bar(X1, Y1, X2, Y2, C1, E); break;
      case 1: D.Pix(X1, Y1, std::uint32_t(C1), E); break;
      case 2: D.Line(X1, Y1, X2, Y2, C1, E); break;
      case 3: D.LineWidth(X1, Y1, X2, Y2, C1, E, R1 % 5); break;
      case 4: D.Rec(X1, Y1, X2, Y2, C1, E); break;
      case 5: D.Border(X1, Y1, X2, Y2, C1, C2, R1 % 4, E); break;
      case 6: D.BorderF(X1, Y1, X2, Y2, C1, C2, (R1 % 40) / 10.0); break;
      case 7: D.ButtonFace(X1, Y1, X2, Y2, C1, E); break;
      case 8: D.Bmp(X1, Y1, &S, SX1, SY1, SX2, SY2, E); break;
      case 9: D.Texture(&S, TRect{X1, Y1, X2, Y2}, E); break;
      case 10: {
        TDBitmap Small;
        Small.Resize(1 + R1 % 70, 1 + R2 % 50, nullptr, &S);
        D.Bmp(X1, Y1, &Small, E);
        break;
      }
      case 11: D.RotatedBmp(&S, R1 % 16, R2 % 2048 - 1024, E); break;
      case 12: {
        std::uint32_t Row[8];
        // The shift moves random bits into the fourth byte as well.
        for (std::uint32_t& P : Row) P = std::uint32_t(Random(0x1000000)) << 5;
        // The destination is a bare address, so the start column must leave room for eight pixels
        // within the row: at width 61 it is at most 52.
        TDBitmap::PixelsEffect(D.PixelAddress(R1 % (W - 8), R2 % H), Row, 8, E);
        break;
      }
      case 13:
        if (R3 % 20 == 0) {
          D.RotatedBmp(&D, R1 % 15, R2 % 1024, E);
        } else if (R3 % 20 == 1) {
          // The second call restores 61 by 47, so the size does not drift over the run.
          D.Resize(60 + R1 % 3, 46 + R2 % 3, nullptr, nullptr);
          D.Resize(61, 47, nullptr, nullptr);
        } else {
          D.Bmp(X1, Y1, &D, X2, Y2, SX1 + X2, SY1 + Y2, E);
        }
        break;
    }
  }
  EXPECT_EQ(Fnv(D), 5179758658241927281ull);
}
