/*
 * Checks the generated colour patterns, the standard background and the arrow button by drawing
 * onto small bitmaps and reading the pixels back. Expected values come from hand calculation,
 * stored checksums or a second drawing made under the same conditions. Some patterns draw on the
 * shared random seed, so tests that need repeatable pixels set RandSeed immediately before the
 * call. The texture bitmap is shared as well, and the test that fills it empties it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "graphics/uColor.h"
#include "tests/graphics/PinnedSystemColor.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"

namespace {

using Pixels = std::vector<std::vector<std::uint32_t>>;  // [y][x], colour bytes only

// Drops the fourth byte, so these tests say nothing about it. The result is indexed row first,
// like the expected tables.
Pixels Read(const TDBitmap& B) {
  Pixels P(B.Height(), std::vector<std::uint32_t>(B.Width()));
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) P[y][x] = B.GetPixel(x, y) & 0xFFFFFF;
  return P;
}

// Stored bytes b0, b1, b2 (blue, green, red in the normal order).
constexpr std::uint32_t Px(int b0, int b1, int b2) {
  return std::uint32_t(b0) | std::uint32_t(b1) << 8 | std::uint32_t(b2) << 16;
}

// In the normal byte order k = 0 is blue, 1 is green and 2 is red.
int Byte(std::uint32_t P, int k) { return int(P >> (8 * k) & 0xFF); }

// FNV-1a over the colour bytes, row by row.
std::uint32_t Checksum(const TDBitmap& B) {
  std::uint32_t H = 2166136261u;
  for (const auto& Row : Read(B))
    for (std::uint32_t P : Row)
      for (int k = 0; k < 3; ++k) H = (H ^ std::uint32_t(Byte(P, k))) * 16777619u;
  return H;
}

// As TColor values these hold red in the lowest byte, so 0x3080C0 has red C0, green 80 and blue
// 30. All four differ, so mixing them up changes the pattern.
const TGenColors Mixed = {0x3080C0, 0x10E020, 0xF04060, 0x205090};

}  // namespace

TEST(GenerateRGB, HandComputedPatterns) {
  struct Case {
    int style, w, h;
    TGenColors colors;
    Pixels want;
  };
  // Each want is a list of rows in stored bytes. In the style 15 case the first pixel is 174: (100
  // + 200) / 2 = 150 from C0 and C1, plus (16 + 32) / 2 = 24 from C2 and C3.
  const Case cases[] = {
      // A horizontal spectrum: blue, cyan, green, yellow, red, magenta in stored bytes.
      {0, 6, 1, Mixed,
       {{Px(255, 0, 0), Px(255, 255, 0), Px(0, 255, 0), Px(0, 255, 255), Px(0, 0, 255), Px(255, 0, 255)}}},
      {1, 1, 3, Mixed, {{Px(255, 0, 0)}, {Px(0, 255, 0)}, {Px(0, 0, 255)}}},
      {2, 2, 2, Mixed, {{Px(255, 128, 227), Px(227, 128, 255)}, {Px(227, 255, 99), Px(99, 255, 227)}}},
      {3, 2, 2, Mixed, {{Px(255, 192, 227), Px(227, 255, 99)}, {Px(227, 64, 255), Px(99, 192, 227)}}},
      {4, 3, 2, Mixed, {{Px(0, 0, 128), Px(0, 8, 128), Px(0, 16, 128)}, {Px(8, 0, 0), Px(8, 8, 0), Px(8, 16, 0)}}},
      {5, 2, 2, Mixed, {{Px(0, 0, 128), Px(8, 0, 0)}, {Px(0, 8, 128), Px(8, 8, 0)}}},
      // Red 100 for C0, red 200 for C1: stored byte 2.
      {13, 2, 2, {0x000064, 0x0000C8, 0, 0}, {{Px(0, 0, 150), Px(0, 0, 50)}, {Px(0, 0, 100), Px(0, 0, 0)}}},
      {14, 2, 2, {0, 0, 0x000064, 0x0000C8}, {{Px(0, 0, 150), Px(0, 0, 250)}, {Px(0, 0, 200), Px(0, 0, 255)}}},
      {15, 2, 2, {0x000064, 0x0000C8, 0x000010, 0x000020},
       {{Px(0, 0, 174), Px(0, 0, 90)}, {Px(0, 0, 132), Px(0, 0, 48)}}},
      {16, 2, 1, {0x102030, 0, 0, 0}, {{Px(0x10, 0x20, 0x30), Px(0x10, 0x20, 0x30)}}},
      {17, 2, 1, Mixed, {{0, 0}}},  // no such style: black
  };
  for (const Case& c : cases) {
    TDBitmap B;
    // The grey start colour exposes pixels that were not drawn. Even the unknown style has to
    // overwrite it with black.
    B.SetSize(c.w, c.h, clGray);
    GenerateRGB(B, c.style, c.colors, ef16, nullptr);
    EXPECT_EQ(Read(B), c.want) << "style " << c.style;
  }
}

TEST(GenerateRGB, EveryStyleMatchesItsStoredChecksum) {
  // Fixed seed, so the random styles replay too; any drift in a formula changes its sum. The
  // sums were checked against a separate model of the style table.
  const std::uint32_t want[] = {
      0xB5DA4C78, 0xA88F8C7E, 0x75405B22, 0x4DE0D1FA, 0x2CB4DA13, 0x9819F71F,
      0x9132987D, 0x3EEBC631, 0x5D54EF41, 0x937DFFCD, 0x76C9EC77, 0x961E14A7,
      0x08B8CDD7, 0xE365EB56, 0xF753E2D4, 0xC962DFA8, 0x3934D9F7};
  // want is indexed by style, so it needs an entry for each style up to GenerateStyleCount. A new
  // style needs a new sum here.
  for (int style = 0; style < GenerateStyleCount; ++style) {
    TDBitmap B;
    B.SetSize(11, 7, clBlack);
    // Seeding inside the loop makes each sum independent of how many random numbers the earlier
    // styles used.
    RandSeed = 20261215;
    // The rectangle leaves a black border of one pixel. The checksum covers the border too, so
    // drawing outside the rectangle fails.
    GenerateRGB(B, 1, 1, 9, 5, style, Mixed, ef16, 0, nullptr);
    EXPECT_EQ(Checksum(B), want[style]) << "style " << style;
  }
}

TEST(GenerateRGB, WideFlatCustomLinearSaturates) {
  // Style 7 scales its x term by the height, so a wide flat strip runs far past 255.
  TDBitmap B;
  B.SetSize(300, 1, clBlack);
  GenerateRGB(B, 7, {0, 0, 0x0000FF, 0}, ef16, nullptr);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, Px(0, 0, 255));
  EXPECT_EQ(B.GetPixel(298, 0) & 0xFFFFFF, Px(0, 0, 255));
  EXPECT_EQ(B.GetPixel(299, 0) & 0xFFFFFF, 0u);
  GenerateRGB(B, 7, {0, 0, 0x000001, 0}, ef16, nullptr);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, Px(0, 0, 255));
  // At height 1 the red value is (299 - x) times the red of C2, limited to 255. With a red of 1,
  // pixel 100 gives 199, while pixel 0 would give 299 and is held at 255. A byte that wrapped
  // instead would give 43.
  EXPECT_EQ(B.GetPixel(100, 0) & 0xFFFFFF, Px(0, 0, 199));
}

TEST(GenerateRGB, OnePixelWideFadeGivesTheFirstColour) {
  TDBitmap B;
  B.SetSize(5, 4, clBlack);
  for (std::uint32_t Seed : {1u, 77u, 123456u}) {
    RandSeed = Seed;
    // Columns 2 to 2 give the fade a span of zero, so there is no distance to divide by and the
    // first colour must come out unmixed. Several seeds show that dithering does not affect it.
    GenerateRGB(B, 2, 0, 2, 3, 10, {0x123456, clWhite, 0, 0}, ef16, 0, nullptr);
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(B.GetPixel(2, y) & 0xFFFFFF, B.ColorToPixel(0x123456));
      EXPECT_EQ(B.GetPixel(1, y) & 0xFFFFFF, 0u);
      EXPECT_EQ(B.GetPixel(3, y) & 0xFFFFFF, 0u);
    }
  }
}

TEST(GenerateRGB, FadesHitTheirEndColoursAndDitherBetween) {
  TDBitmap B;
  // With 300 rows the middle column gets enough random draws to show both neighbours of 127.5.
  B.SetSize(5, 300, clBlack);
  RandSeed = 99;
  GenerateRGB(B, 10, {clBlack, clWhite, 0, 0}, ef16, nullptr);
  std::set<int> middle;
  for (int y = 0; y < 300; ++y) {
    EXPECT_EQ(B.GetPixel(0, y) & 0xFFFFFF, 0u);
    EXPECT_EQ(B.GetPixel(4, y) & 0xFFFFFF, 0xFFFFFFu);
    middle.insert(Byte(B.GetPixel(2, y), 1));  // 2 * 255 / 4 = 127.5
  }
  EXPECT_EQ(middle, (std::set<int>{127, 128}));

  // The vertical fade runs C2 -> C3 down the rectangle.
  B.SetSize(3, 4, clBlack);
  GenerateRGB(B, 11, {0, 0, clWhite, clBlack}, ef16, nullptr);
  EXPECT_EQ(B.GetPixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(B.GetPixel(1, 3) & 0xFFFFFF, 0u);
  // Row 1 is one third of the way down, leaving 255 * 2 / 3 = 170. With no fraction there is
  // nothing to dither, so one exact value can be expected.
  EXPECT_EQ(Byte(B.GetPixel(1, 1), 0), 170);  // 2/3 of 255 is exact
}

TEST(GenerateRGB, DoubleFadeIsTheMeanOfTwoGradients) {
  TDBitmap B;
  B.SetSize(9, 6, clBlack);
  // Red channels: C0 200, C1 16, C2 100, C3 0.
  GenerateRGB(B, 12, {0x0000C8, 0x000010, 0x000064, 0x000000}, ef16, nullptr);
  // C0 to C1 runs across and C2 to C3 runs down, and each pixel is their mean. The corners are
  // (200 + 100) / 2 = 150, (16 + 100) / 2 = 58, (200 + 0) / 2 = 100 and (16 + 0) / 2 = 8.
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, Px(0, 0, 150));
  EXPECT_EQ(B.GetPixel(8, 0) & 0xFFFFFF, Px(0, 0, 58));
  EXPECT_EQ(B.GetPixel(0, 5) & 0xFFFFFF, Px(0, 0, 100));
  EXPECT_EQ(B.GetPixel(8, 5) & 0xFFFFFF, Px(0, 0, 8));
  // Monotone along both axes, whatever the dither.
  for (int y = 0; y < 6; ++y)
    for (int x = 1; x < 9; ++x) EXPECT_LE(Byte(B.GetPixel(x, y), 2), Byte(B.GetPixel(x - 1, y), 2) + 1);
}

TEST(GenerateRGB, ClippedGradientSpansTheVisiblePart) {
  TDBitmap B;
  B.SetSize(8, 2, clGray);
  // The fade is fitted to the visible columns 2 to 5, not to the requested 0 to 7. Otherwise
  // column 2 would already be about 73 instead of black.
  B.SetClipRect({2, 0, 5, 1});
  GenerateRGB(B, 0, 0, 7, 1, 10, {clBlack, clWhite, 0, 0}, ef16, 0, nullptr);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(B.GetPixel(1, y) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(B.GetPixel(2, y) & 0xFFFFFF, 0u);
    EXPECT_EQ(B.GetPixel(5, y) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(B.GetPixel(6, y) & 0xFFFFFF, 0x808080u);
  }
}

TEST(GenerateRGB, PhaseShiftsThePatternAndWraps) {
  TDBitmap Plain, Shifted;
  Plain.SetSize(7, 5, clBlack);
  GenerateRGB(Plain, 0, 0, 6, 4, 2, Mixed, ef16, 0, nullptr);
  const Pixels P = Read(Plain);
  for (int Phase : {3, -2, 12}) {
    Shifted.SetSize(7, 5, clBlack);
    GenerateRGB(Shifted, 0, 0, 6, 4, 2, Mixed, ef16, Phase, nullptr);
    const Pixels S = Read(Shifted);
    // The remainder in C++ keeps the sign of a negative number, so the size is added and the
    // remainder taken again: -2 gives -2 + 7 = 5 across and -2 + 5 = 3 down.
    const int dx = ((Phase % 7) + 7) % 7, dy = ((Phase % 5) + 5) % 5;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(S[y][x], P[(y + dy) % 5][(x + dx) % 7]) << Phase << " " << x << "," << y;
  }
}

TEST(GenerateRGB, BlendsWithThePixelKernels) {
  TDBitmap B;
  B.SetSize(2, 1, clBlack);
  B.Clear(0x0A0A0A, ef16);
  // ef01 gives the new colour a weight of one sixteenth. Without the rounding term of 8 the result
  // would be 346 / 16, truncated to 21, so this case tells the two apart.
  GenerateRGB(B, 16, {0xC4C4C4, 0, 0, 0}, ef01, nullptr);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0x161616u);  // (15 * 10 + 196 + 8) div 16 = 22, rounded
  B.Clear(0xC8C8C8, ef16);
  GenerateRGB(B, 16, {0x0F0F0F, 0, 0, 0}, ef08, nullptr);
  EXPECT_EQ(B.GetPixel(1, 0) & 0xFFFFFF, 0x6B6B6Bu);  // (200 + 15) div 2 = 107
  B.Clear(0x404040, ef16);
  GenerateRGB(B, 17, Mixed, efAdd, nullptr);  // a black pattern adds nothing
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0x404040u);
}

TEST(GenerateRGB, ChannelsFollowTheSurfaceByteOrder) {
  TDBitmap B;
  B.SetSize(2, 1, clBlack);
  GenerateRGB(B, 16, {0x0000FF, 0, 0, 0}, ef16, nullptr);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, Px(0, 0, 255));  // red is stored third
  // Only the packing of the bytes changes. The same colour argument now has its red in the lowest
  // byte.
  B.FRGBOrder = true;
  GenerateRGB(B, 16, {0x0000FF, 0, 0, 0}, ef16, nullptr);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, Px(255, 0, 0));
}

TEST(GenerateRGB, LeavesTheTransparentColourAlone) {
  for (TEffect Effect : {ef16, ef08, efXor}) {
    TDBitmap B;
    B.SetSize(4, 2, clBlack);
    // The white pixels are placed before transparency is switched on, so they are ordinary writes.
    // They are the ones that must survive.
    B.Pix(1, 0, B.ColorToPixel(clWhite), ef16);
    B.Pix(3, 1, B.ColorToPixel(clWhite), ef16);
    B.FTransparent = true;
    B.FTransparentColor = clWhite;
    GenerateRGB(B, 16, {clRed, 0, 0, 0}, Effect, nullptr);
    TDBitmap Opaque;
    Opaque.SetSize(1, 1, clBlack);
    // Drawing the same colour and effect on an opaque black pixel yields the expected value, so
    // the test does not repeat the arithmetic of each effect.
    GenerateRGB(Opaque, 16, {clRed, 0, 0, 0}, Effect, nullptr);
    const std::uint32_t Drawn = Opaque.GetPixel(0, 0) & 0xFFFFFF;
    const Pixels want = {{Drawn, 0xFFFFFF, Drawn, Drawn}, {Drawn, Drawn, Drawn, 0xFFFFFF}};
    EXPECT_EQ(Read(B), want) << int(Effect);
  }
}

TEST(GenerateRGB, ReportsProgressByPatternRowAndStops) {
  // Static because the callback is passed as a plain function pointer, and a lambda that converts
  // to one cannot capture locals.
  static std::vector<int> Seen;
  static int StopAt;
  auto Progress = +[](int P) {
    Seen.push_back(P);
    return int(Seen.size()) == StopAt;
  };
  TDBitmap B;
  B.SetSize(3, 4, clBlack);
  Seen.clear();
  // The list size never equals -1, so this run is not stopped.
  StopAt = -1;
  GenerateRGB(B, 0, 0, 2, 3, 16, {clWhite, 0, 0, 0}, ef16, 1, Progress);
  // The value follows the pattern row, not the screen row. With a phase of 1 and four rows it
  // starts at 1 * 1024 / 4 = 256 and wraps to 0 on the last row.
  EXPECT_EQ(Seen, (std::vector<int>{256, 512, 768, 0}));

  B.Clear(clBlack, ef16);
  Seen.clear();
  StopAt = 2;
  GenerateRGB(B, 16, {clWhite, 0, 0, 0}, ef16, Progress);
  // The callback runs before its row is drawn, so stopping at the second call leaves row 0 drawn
  // and row 1 black.
  EXPECT_EQ(Seen, (std::vector<int>{0, 256}));
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(B.GetPixel(0, 1) & 0xFFFFFF, 0u);
}

TEST(GenerateRGB, RandomStylesStayWithinTheirColour) {
  TDBitmap B;
  B.SetSize(16, 16, clGray);
  GenerateRGB(B, 8, {clBlack, 0, 0, 0}, ef16, nullptr);  // a walk of zero steps stays at 127
  for (const auto& Row : Read(B))
    for (std::uint32_t P : Row) EXPECT_EQ(P, 0x7F7F7Fu);
  RandSeed = 5;
  // C0 has red 16 and no green or blue, so the other two bytes must stay zero and red may range
  // from 0 to 16.
  GenerateRGB(B, 9, {0x000010, 0, 0, 0}, ef16, nullptr);
  std::set<int> Red;
  for (const auto& Row : Read(B))
    for (std::uint32_t P : Row) {
      EXPECT_EQ(P & 0x00FFFF, 0u);
      Red.insert(Byte(P, 2));
    }
  EXPECT_EQ(*Red.rbegin(), 16);
  // More than eight distinct values among 256 pixels shows that the pattern really varies.
  EXPECT_GT(Red.size(), 8u);
}

TEST(GenerateRGB, NothingOnAnEmptyBitmapOrOutsideTheClip) {
  TDBitmap Empty;
  GenerateRGB(Empty, 12, Mixed, ef16, nullptr);
  TDBitmap B;
  B.SetSize(4, 4, clGray);
  // The rectangle from (10, 20) to (12, 30) lies wholly outside the 4 by 4 bitmap, so no pixel may
  // change.
  GenerateRGB(B, 10, 20, 12, 30, 16, {clWhite, 0, 0, 0}, ef16, 0, nullptr);
  for (const auto& Row : Read(B))
    for (std::uint32_t P : Row) EXPECT_EQ(P, 0x808080u);
}

TEST(GenerateStyleNames, KeepTheirListTexts) {
  EXPECT_EQ(GenerateStyleNames[0], "Spectrum");
  EXPECT_EQ(GenerateStyleNames[7], "Custom Linear -  Rotated (C012)");
  // Two styles share one text, so a name alone does not identify a style. Use the index.
  EXPECT_EQ(GenerateStyleNames[12], GenerateStyleNames[15]);
  EXPECT_EQ(GenerateStyleNames[16], "None (C0)");
}

TEST(StandardBackground, WhiteShadesFromWhiteToLightGrey) {
  TDBitmap B;
  B.SetSize(6, 5, clBlack);
  StandardBackground(B, clWhite);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(B.GetPixel(5, 4) & 0xFFFFFF, 0xBFBFBFu);  // lightness 191
  // (255 + 191) / 2 = 223, which is DF.
  EXPECT_EQ(B.GetPixel(5, 0) & 0xFFFFFF, 0xDFDFDFu);  // mean of light and dark
}

TEST(StandardBackground, ResolvesSystemColours) {
  // Pinned before the call so that the result does not depend on the desktop's colours. From 128
  // the corners are 64 lighter and 64 darker, 192 and 64. White cannot get lighter, so it runs
  // from 255 to 191.
  PinnedSystemColor face(clBtnFace, 0x808080);
  TDBitmap B;
  B.SetSize(3, 3, clBlack);
  StandardBackground(B, clBtnFace);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(B.GetPixel(2, 2) & 0xFFFFFF, 0x404040u);
}

TEST(StandardBackground, LaysTheTextureOverAtAQuarter) {
  TDBitmap& Texture = TextureBitmap();
  // Each call has to return the same object, since the test changes the texture through this
  // reference and expects StandardBackground to use it.
  EXPECT_EQ(&Texture, &TextureBitmap());
  EXPECT_TRUE(Texture.Empty());  // no texture picture is read

  TDBitmap Plain, B;
  for (TDBitmap* Surface : {&Plain, &B}) {
    Surface->SetSize(5, 3, clBlack);
    // The clip leaves out column 4, which must stay black.
    Surface->SetClipRect({0, 0, 3, 2});
  }
  RandSeed = 7;
  StandardBackground(Plain, clWhite);  // the gradient alone

  Texture.SetSize(2, 2, clBlack);
  Texture.Pix(1, 1, Texture.ColorToPixel(clWhite), ef16);
  // The same seed as for Plain makes both gradients dither alike, so the only difference between
  // the surfaces is the texture.
  RandSeed = 7;
  StandardBackground(B, clWhite);
  // The texture is shared, so leaving it filled would change each later StandardBackground call in
  // the same run.
  Texture.FreeImage();

  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0xBFBFBFu);  // (12 * 255 + 4 * 0) div 16, truncated
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const int Tile = (x % 2 == 1 && y % 2 == 1) ? 255 : 0;  // tiles start at the origin
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Byte(B.GetPixel(x, y), k), (12 * Byte(Plain.GetPixel(x, y), k) + 4 * Tile) / 16)
            << x << "," << y;
    }
  for (int y = 0; y < 3; ++y) EXPECT_EQ(B.GetPixel(4, y) & 0xFFFFFF, 0u);  // outside the clip
}

namespace {

using PointSet = std::set<std::pair<int, int>>;

// Collects the pixels that exactly match the arrow colour. This works only while the frame and
// face do not use that colour, which the small-box test checks by expecting an empty set.
PointSet ArrowPixels(const TDBitmap& B) {
  PointSet S;
  const std::uint32_t A = B.ColorToPixel(ArrowColor);
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if ((B.GetPixel(x, y) & 0xFFFFFF) == A) S.insert({x, y});
  return S;
}

PointSet DrawArrowButton(int Size, int Direction, bool Pressed, bool Highlighted = false) {
  TDBitmap B;
  // The surface is two pixels larger than the box, so an arrow that strays past the right or
  // bottom edge is still seen.
  B.SetSize(Size + 2, Size + 2, clBlack);
  ArrowButton(B, 0, 0, Size - 1, Size - 1, Direction, Highlighted, Pressed, ef16);
  return ArrowPixels(B);
}

}  // namespace

TEST(ArrowButton, SmallBoxHasFrameAndFaceButNoArrow) {
  TDBitmap B;
  B.SetSize(6, 6, clBlack);
  // The 6 by 6 box divides into rings: 0 and 5 are left alone, 1 and 4 are the frame, and 2 to 3
  // are the face.
  ArrowButton(B, 0, 0, 5, 5, adUp, false, false, ef16);
  EXPECT_TRUE(ArrowPixels(B).empty());
  EXPECT_EQ(B.GetPixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);  // frame
  EXPECT_EQ(B.GetPixel(4, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(B.GetPixel(2, 4) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(B.GetPixel(2, 2) & 0xFFFFFF, B.ColorToPixel(0xFFE6D6));  // face, top-left colour
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0u);  // the outer ring is the caller's
  EXPECT_EQ(B.GetPixel(1, 5) & 0xFFFFFF, 0u);

  ArrowButton(B, 0, 0, 5, 5, adUp, true, true, ef16);
  EXPECT_EQ(B.GetPixel(1, 1) & 0xFFFFFF, 0xC0C0C0u);  // pressed frame is silver
  EXPECT_EQ(B.GetPixel(2, 2) & 0xFFFFFF, B.ColorToPixel(0xFFFFFD));  // highlighted face
}

TEST(ArrowButton, TinyBoxKeepsItsFaceInside) {
  TDBitmap B;
  B.SetSize(5, 5, clBlack);
  // Inside the outer ring only pixel (2, 2) remains, and it goes to the frame. A face drawn here
  // would have its corners crossed over.
  ArrowButton(B, 1, 1, 3, 3, adUp, false, false, ef16);  // no room for a face
  EXPECT_EQ(B.GetPixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(B.GetPixel(1, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(B.GetPixel(3, 3) & 0xFFFFFF, 0u);
}

TEST(ArrowButton, UpArrowIsASolidCentredTriangle) {
  // Even and odd sizes are both needed, because centring differs between them.
  for (int Size : {7, 12, 13, 17}) {
    const PointSet Up = DrawArrowButton(Size, adUp, false);
    ASSERT_FALSE(Up.empty()) << Size;
    int Top = Size, Bottom = -1, PrevWidth = 0;
    for (int y = 0; y < Size; ++y) {
      std::vector<int> Xs;
      for (auto [px, py] : Up)
        if (py == y) Xs.push_back(px);
      if (Xs.empty()) continue;
      Top = std::min(Top, y);
      Bottom = std::max(Bottom, y);
      // The set is ordered by x first, so Xs is ascending and its ends are the leftmost and
      // rightmost pixels of the row.
      const int L = Xs.front(), R = Xs.back();
      EXPECT_EQ(int(Xs.size()), R - L + 1) << "solid row " << y;
      EXPECT_EQ(L - 3, (Size - 4) - R) << "centred row " << y;  // box shrunk by 3 each side
      EXPECT_GE(int(Xs.size()), PrevWidth) << "widens downwards";
      PrevWidth = int(Xs.size());
    }
    EXPECT_GE(Top, 3);
    EXPECT_LE(Bottom, Size - 4);
    // The space for the arrow is Size - 6 pixels wide, and the widest row may fall one short of
    // that: at size 12, at least 5 of 6. Smaller boxes are exempt.
    if (Size >= 12) {
      EXPECT_GE(PrevWidth, Size - 7) << "reaches across the box";
    }
  }
}

TEST(ArrowButton, OtherDirectionsAreTurnedAndPressedIsShifted) {
  const int Size = 13;
  const PointSet Up = DrawArrowButton(Size, adUp, false);
  PointSet Down, Left, Right, Pressed;
  // Turns each point within the square box. A point at (6, 3) in a box of 13 goes to (6, 9) for
  // down, (3, 6) for left, (9, 6) for right, and (7, 4) when pressed.
  for (auto [x, y] : Up) {
    Down.insert({x, Size - 1 - y});
    Left.insert({y, x});
    Right.insert({Size - 1 - y, x});
    Pressed.insert({x + 1, y + 1});
  }
  EXPECT_EQ(DrawArrowButton(Size, adDown, false), Down);
  EXPECT_EQ(DrawArrowButton(Size, adLeft, false), Left);
  EXPECT_EQ(DrawArrowButton(Size, adRight, false), Right);
  EXPECT_EQ(DrawArrowButton(Size, adUp, true), Pressed);
  // Highlighting must leave the arrow's shape and position unchanged.
  EXPECT_EQ(DrawArrowButton(Size, adUp, false, true), Up);
}
