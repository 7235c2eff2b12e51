/*
 * Checks text measuring, fitting, shortening and drawing by looking at the pixels of in-memory
 * bitmaps. Many tests draw the same picture twice, once through the function under test and once
 * through simpler canvas calls at positions worked out by hand, then compare the two images. Box
 * widths are often measured from the expected string, so those results hold whatever font stands
 * in for Arial. Other tests look for a colour, count ink in a region or count measurements. Fonts
 * need a running QGuiApplication, so a surface makes sure of one before it sets up its canvas.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/uColor.h"
#include "graphics/uMath.h"
#include "graphics/uText.h"

namespace {

// Creates the application once per process and leaves it alive to the end, since later tests share
// it.
void EnsureGui() {
  if (QGuiApplication::instance() != nullptr) return;
  // QGuiApplication keeps references to argc and argv, so these must outlive this call; hence
  // static.
  static int Argc = 1;
  static char Name[] = "test_graphics";
  static char* Argv[] = {Name, nullptr};
  new QGuiApplication(Argc, Argv);
}

// A white surface with a canvas set up like the board's: Arial, clear brush, black text.
struct TSurface {
  // Must stay declared before Canvas, which is bound to it: members are built in order of
  // declaration.
  TDBitmap Bitmap;
  TBitmapCanvas Canvas{Bitmap};
  // Both members are already built when EnsureGui runs, so constructing them must not come to need
  // the application.
  TSurface(int W, int H, int FontHeight = -20, TFontStyles Style = 0) {
    EnsureGui();
    Bitmap.SetSize(W, H, clWhite);
    Canvas.Font.Name = "Arial";
    Canvas.Font.Height = FontHeight;
    Canvas.Font.Style = Style;
    Canvas.Font.Color = clBlack;
    Canvas.Brush.Style = bsClear;
  }
};

// Compares whole 32-bit pixels, the unused top byte included; surfaces of different size are never
// equal.
bool SameImage(const TDBitmap& A, const TDBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X)
      if (A.GetPixel(X, Y) != B.GetPixel(X, Y)) return false;
  return true;
}

// Counts pixels that differ from White. Both corners are inclusive and clamped to the bitmap, so
// callers may pass coordinates past its edges; an inverted range counts 0. The top byte is
// ignored.
int InkIn(const TDBitmap& B, int X1, int Y1, int X2, int Y2, std::uint32_t White = 0xFFFFFF) {
  int N = 0;
  for (int Y = std::max(0, Y1); Y <= std::min(Y2, B.Height() - 1); ++Y)
    for (int X = std::max(0, X1); X <= std::min(X2, B.Width() - 1); ++X) N += (B.GetPixel(X, Y) & 0xFFFFFF) != White;
  return N;
}

// Pixel is a raw value in the bitmap's own byte order, not a TColor: convert with ColorToPixel
// unless the colour reads the same both ways, as greys do.
bool HasColor(const TDBitmap& B, std::uint32_t Pixel) {
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if ((B.GetPixel(X, Y) & 0xFFFFFF) == Pixel) return true;
  return false;
}

TEST(TextHelpers, DelAmpersands) {
  // In "&&&x" the first two marks make one literal ampersand and the third is a lone mark that
  // goes, which leaves "&x".
  const std::pair<const char*, const char*> Cases[] = {
      {"", ""}, {"&File", "File"}, {"A&&B", "A&B"}, {"&&&x", "&x"}, {"a&", "a"}, {"&&", "&"}, {"no marks", "no marks"}};
  for (const auto& [In, Out] : Cases) EXPECT_EQ(DelAmpersands(In), Out) << In;
}

TEST(TextHelpers, FontSizeAndCopies) {
  TFont F;
  F.Height = -16;
  // At 96 pixels and 72 points to the inch, 16 pixels are 16 * 72 / 96 = 12 points; below, 9
  // points give 9 * 96 / 72 = 12 pixels.
  EXPECT_EQ(F.Size(), 12);
  F.SetSize(9);
  EXPECT_EQ(F.Height, -12);
  TFont G;
  G.Name = "Times New Roman";
  G.Color = clRed;
  G.Style = fsBold | fsItalic;
  SaveFont(G);
  // Starts with default values, so equality shows that name, colour and style all came back from
  // the saved font.
  TFont H;
  RestoreFont(H);
  EXPECT_EQ(H, G);
}

TEST(TextCanvas, DrawsUprightIntoThePixels) {
  TSurface S(60, 60, -50, fsBold);
  S.Canvas.TextOut(5, 2, "T");
  // The bar of the T is at the top: the upper rows of the ink are wider than the lower ones.
  int Top = -1, Bottom = -1;
  for (int Y = 0; Y < 60; ++Y)
    if (InkIn(S.Bitmap, 0, Y, 59, Y) > 0) {
      if (Top < 0) Top = Y;
      Bottom = Y;
    }
  // Enough rows that the two sampled below, each two rows in from an end of the ink, fall in the
  // bar and in the stem.
  ASSERT_GT(Bottom, Top + 10);
  EXPECT_GT(InkIn(S.Bitmap, 0, Top + 2, 59, Top + 2), 2 * InkIn(S.Bitmap, 0, Bottom - 2, 59, Bottom - 2));
  // The unused byte stays 0.
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 60; ++X) ASSERT_EQ(S.Bitmap.GetPixel(X, Y) >> 24, 0u);
}

TEST(TextCanvas, RGBOrderSurfaceGetsRedFirst) {
  TSurface S(40, 40, -36, fsBold);
  // Switched after the white fill, which is harmless: white has the same bytes in either order.
  S.Bitmap.FRGBOrder = true;
  S.Canvas.Font.Color = clRed;
  S.Canvas.TextOut(2, 0, "I");
  EXPECT_TRUE(HasColor(S.Bitmap, 0x0000FF));  // bytes 255, 0, 0: red first
  EXPECT_FALSE(HasColor(S.Bitmap, 0xFF0000));
}

TEST(TextCanvas, FontHeightSigns) {
  TSurface S(10, 10);
  // Negative: the character height; positive: the whole cell.
  S.Canvas.Font.Height = -40;
  const int Cell = S.Canvas.TextHeight("W");
  EXPECT_GT(Cell, 40);
  S.Canvas.Font.Height = 40;
  EXPECT_NEAR(S.Canvas.TextHeight("W"), 40, 1);
  // Height 0 asks for some default size; it must still give a usable line.
  S.Canvas.Font.Height = 0;
  EXPECT_GT(S.Canvas.TextHeight("W"), 5);
}

TEST(TextCanvas, SolidBrushFillsTheCell) {
  TSurface S(100, 40);
  S.Canvas.Brush.Style = bsSolid;
  S.Canvas.Brush.Color = clYellow;
  S.Canvas.TextOut(10, 5, "ab");
  const TTextSize E = S.Canvas.TextExtent("ab");
  EXPECT_EQ(S.Bitmap.GetPixel(10, 5), S.Bitmap.ColorToPixel(clYellow));
  // The last pixel inside the cell. The next check leaves one column of slack past the right edge.
  EXPECT_EQ(S.Bitmap.GetPixel(10 + E.cx - 1, 5 + E.cy - 1), S.Bitmap.ColorToPixel(clYellow));
  EXPECT_EQ(S.Bitmap.GetPixel(10 + E.cx + 1, 5), S.Bitmap.ColorToPixel(clWhite));
}

// --- FitFontHeight ---------------------------------------------------------------------------

TEST(FitFontHeight, StartsAtSevenEighthsOfTheWidth) {
  TSurface S(10, 10);
  TFont F;
  // The counter runs on across tests, so only the difference means anything.
  const std::uint64_t Before = TextMeasureCount;
  // 80 * 7 / 8 = 70, and the box is so tall that the first try fits: one measurement. The result
  // goes both to F and to the canvas font.
  FitFontHeight("W", S.Canvas, {0, 0, 80, 1000}, F);
  EXPECT_EQ(TextMeasureCount - Before, 1u);
  EXPECT_EQ(F.Height, -70);
  EXPECT_EQ(S.Canvas.Font.Height, -70);
}

TEST(FitFontHeight, NeverBelowFour) {
  TSurface S(10, 10);
  TFont F;
  const std::uint64_t Before = TextMeasureCount;
  // No height fits a box 2 pixels high, so the search tries each height and stops at the floor.
  FitFontHeight("Wide text", S.Canvas, {0, 0, 80, 2}, F);
  EXPECT_EQ(TextMeasureCount - Before, 67u);  // 70 down to 4
  EXPECT_EQ(F.Height, -4);
  // Seven eighths of a width of 1 is already below the floor, yet the result is still 4.
  FitFontHeight("Wide text", S.Canvas, {0, 0, 1, 1}, F);
  EXPECT_EQ(F.Height, -4);
}

TEST(FitFontHeight, GivesTheLargestHeightThatFits) {
  TSurface S(10, 10, -20, fsBold);
  const TRect Box{0, 0, 300, 60};
  for (const char* Text : {"Alphabet", "PRESS LETTER KEY", "ŽLUŤOUČKÝ KŮŇ"}) {
    SCOPED_TRACE(Text);
    TFont F;
    FitFontHeight(Text, S.Canvas, Box, F);
    const int N = -F.Height;
    // The canvas was left at the fitted height, so this measures the result itself.
    TTextSize E = S.Canvas.TextExtent(Text);
    EXPECT_LE(E.cx, 300);
    EXPECT_LE(E.cy, 60);
    // One pixel more must overflow in at least one direction; otherwise the search stopped too
    // low.
    S.Canvas.Font.Height = -(N + 1);
    E = S.Canvas.TextExtent(Text);
    EXPECT_TRUE(E.cx > 300 || E.cy > 60);
  }
}

// --- ShortenText -------------------------------------------------------------------------------

TEST(ShortenText, Cases) {
  TSurface S(10, 10);
  TCanvas& C = S.Canvas;
  std::string R;
  ShortenText(C, "Short", 1000, R);
  EXPECT_EQ(R, "Short");
  // The limit is the exact width of the expected result, so a text as wide as the limit counts as
  // fitting.
  ShortenText(C, "Abcdefghijklmnop", C.TextWidth("Abcdefg..."), R);
  EXPECT_EQ(R, "Abcdefg...");
  ShortenText(C, "Abcdefghijklmnop", 0, R);
  EXPECT_EQ(R, "");
  // Too narrow for even three dots, so the dots are cut as well.
  ShortenText(C, "WWWWWW", C.TextWidth(".."), R);
  EXPECT_EQ(R, "..");
  // Marks do not count.
  ShortenText(C, "&Hello", C.TextWidth("Hello"), R);
  EXPECT_EQ(R, "&Hello");
  // A multi-byte character is dropped whole.
  ShortenText(C, "ŽŽŽŽŽŽŽŽ", C.TextWidth("ŽŽ..."), R);
  EXPECT_EQ(R, "ŽŽ...");
}

// --- DrawTextLine ------------------------------------------------------------------------------

TEST(DrawTextLine, ShadowStepsAreGreyCopiesBehindTheText) {
  TSurface A(120, 50, -30, fsBold), B(120, 50, -30, fsBold);
  A.Canvas.Brush.Style = B.Canvas.Brush.Style = bsSolid;
  A.Canvas.Brush.Color = B.Canvas.Brush.Color = clYellow;
  EXPECT_FALSE(DrawTextLine(A.Canvas, {10, 5, 110, 45}, "H&i", 0, 2));
  EXPECT_EQ(A.Canvas.Font.Color, clBlack);
  EXPECT_EQ(A.Canvas.Brush.Style, bsSolid);
  // The expected picture by hand: grey copies at offsets 2 and 1, the farthest first, with a clear
  // brush so that they do not fill their cells.
  B.Canvas.Brush.Style = bsClear;
  B.Canvas.Font.Color = clGray;
  B.Canvas.DrawPrefixText(12, 7, "H&i");
  B.Canvas.DrawPrefixText(11, 6, "H&i");
  // Solid again for the text itself, whose yellow cell then covers part of the grey copies.
  // Drawing it earlier would give another picture.
  B.Canvas.Brush.Style = bsSolid;
  B.Canvas.Font.Color = clBlack;
  B.Canvas.DrawPrefixText(10, 5, "H&i");
  EXPECT_TRUE(SameImage(A.Bitmap, B.Bitmap));
  EXPECT_TRUE(HasColor(A.Bitmap, 0x808080));
}

TEST(DrawTextLine, AlignmentAndShortening) {
  struct TCase {
    std::uint8_t HAlign;
    int Shadow;
  } Cases[] = {{0, 0}, {1, 0}, {2, 0}, {1, 3}, {7, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.HAlign));
    TSurface A(200, 40), B(200, 40);
    const TRect R{20, 4, 180, 36};
    DrawTextLine(A.Canvas, R, "Ab&c", C.HAlign, C.Shadow);
    const int W = B.Canvas.TextWidth("Abc");
    // The shadow takes its room from the width. With W = 40, right alignment and shadow 3 start at
    // 180 - 3 - 40 + 1 = 138; centred without shadow it is 20 + 121 / 2 = 80.
    const int Left = C.HAlign == 0 ? 20 : C.HAlign == 1 ? 180 - C.Shadow - W + 1 : 20 + (160 - C.Shadow - W + 1) / 2;
    // Counts down so that the black text at offset 0 lands on top of its shadow.
    for (int K = C.Shadow; K >= 0; --K) {
      B.Canvas.Font.Color = K > 0 ? clGray : clBlack;
      B.Canvas.DrawPrefixText(Left + K, 4 + K, "Ab&c");
    }
    EXPECT_TRUE(SameImage(A.Bitmap, B.Bitmap));
  }
  TSurface S(200, 40);
  // True reports that the line had to be shortened to fit.
  EXPECT_TRUE(DrawTextLine(S.Canvas, {0, 0, 30, 30}, "A rather long line", 0, 0));
}

// --- DrawMultiLine -----------------------------------------------------------------------------

// The same picture as drawing each expected line with DrawTextLine, one line height apart.
void ExpectLines(const TRect& R, std::uint8_t VAlign, const std::string& Text, bool Wrap,
                 const std::vector<std::string>& Lines, bool Shortened) {
  TSurface A(220, 160), B(220, 160);
  EXPECT_EQ(DrawMultiLine(A.Canvas, R, 0, VAlign, Text, Wrap, 0), Shortened);
  const int LH = B.Canvas.TextHeight("W");
  const int N = int(Lines.size());
  // With R from 5 to 155 and three lines of 23, bottom alignment starts at 155 - 69 + 1 = 87 and
  // centring at 5 + 82 / 2 = 46.
  int Top = VAlign == 0 ? R.Top : VAlign == 2 ? R.Bottom - LH * N + 1 : R.Top + (R.Bottom - R.Top - LH * N + 1) / 2;
  for (const std::string& L : Lines) {
    // An empty line draws nothing but still takes its height. DrawTextLine shortens what is too
    // wide, so callers list such lines in full.
    if (!L.empty()) DrawTextLine(B.Canvas, {R.Left, Top, R.Right, Top + LH}, L, 0, 0);
    Top += LH;
  }
  EXPECT_TRUE(SameImage(A.Bitmap, B.Bitmap));
}

TEST(DrawMultiLine, LineBreaks) {
  const TRect Big{5, 5, 215, 155};
  for (const char* Text : {"AB\r\nCD", "AB\nCD", "AB\rCD"}) {
    SCOPED_TRACE(Text);
    ExpectLines(Big, 0, Text, false, {"AB", "CD"}, false);
  }
  ExpectLines(Big, 0, "AB\n\nCD", false, {"AB", "", "CD"}, false);
  ExpectLines(Big, 2, "AB\r\n\r\nCD", true, {"AB", "", "CD"}, false);
  // Only "\r\n" in that order is a single break; "\n\r" counts as two and leaves an empty line
  // between.
  ExpectLines(Big, 1, "AB\n\rCD", true, {"AB", "", "CD"}, false);
}

TEST(DrawMultiLine, WordWrap) {
  TSurface S(10, 10);
  const int W = S.Canvas.TextWidth("one two");
  // Box heights below are multiples of this, which sets how many lines fit.
  const int LH = S.Canvas.TextHeight("W");
  // Wide enough for "one two", not for "one two three".
  ExpectLines({0, 0, W + 2, 5 * LH}, 0, "one two three", true, {"one two", "three"}, false);
  // A word longer than the box breaks before the character that does not fit.
  const int WW = S.Canvas.TextWidth("abcd");
  // The box is exactly as wide as "abcd", so a piece that just fills the width stays whole.
  ExpectLines({0, 0, WW, 5 * LH}, 0, "abcdefgh", true, {"abcd", "efgh"}, false);
  // The last line the box can hold takes the rest and is shortened.
  ExpectLines({0, 0, W + 2, 2 * LH}, 0, "one two three four five six", true, {"one two", "three four five six"}, true);
  // Three words in a box one line high: no wrap, one shortened line.
  ExpectLines({0, 0, W + 2, LH + 3}, 0, "one two three", true, {"one two three"}, true);
  // Without WordWrap nothing wraps.
  ExpectLines({0, 0, W + 2, 5 * LH}, 0, "one two three", false, {"one two three"}, true);
}

TEST(DrawMultiLine, AmpersandsDrawAndUnderline) {
  TSurface A(200, 50, -30), B(200, 50, -30);
  DrawMultiLine(A.Canvas, {5, 5, 195, 45}, 0, 0, "A&&B", false, 0);
  // TextOut takes the ampersand literally, so the doubled mark must draw as one character with no
  // underline.
  B.Canvas.TextOut(5, 5, "A&B");
  EXPECT_TRUE(SameImage(A.Bitmap, B.Bitmap));

  // "&Hello" is measured as "Hello": right-aligned, both end in the same place; the mark only
  // adds the underline below the H.
  TSurface C(200, 50, -30), D(200, 50, -30);
  DrawMultiLine(C.Canvas, {5, 5, 195, 45}, 1, 0, "&Hello", false, 0);
  DrawMultiLine(D.Canvas, {5, 5, 195, 45}, 1, 0, "Hello", false, 0);
  // A rough line, three quarters down the cell, that the underline must stay below; a difference
  // above it would mean the letters themselves had moved.
  const int Baseline = 5 + C.Canvas.TextHeight("H") * 3 / 4;
  int Differ = 0, Above = 0;
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 200; ++X)
      if (C.Bitmap.GetPixel(X, Y) != D.Bitmap.GetPixel(X, Y)) {
        ++Differ;
        Above += Y < Baseline;
      }
  EXPECT_GT(Differ, 0);
  EXPECT_EQ(Above, 0);
}

TEST(DrawMultiLine, EmptyTextDrawsNothing) {
  TSurface A(50, 50);
  // Wrapping, centring and a shadow are all asked for, so none of them may draw or fail on empty
  // text.
  EXPECT_FALSE(DrawMultiLine(A.Canvas, {0, 0, 50, 50}, 2, 1, "", true, 2));
  EXPECT_EQ(InkIn(A.Bitmap, 0, 0, 49, 49), 0);
}

// --- Shadows and embossing ------------------------------------------------------------------

TEST(ShadowText, ShadowColours) {
  TSurface A(120, 60, -40, fsBold);
  A.Canvas.Font.SetSize(30);  // 40 pixels: shadow offset 30 div 16 + 1 = 2
  ShadowText(A.Canvas, 5, 5, clNone, clBlack, "I");
  // Black has lightness 0, its shadow 64: a dark grey right of the stem.
  EXPECT_TRUE(HasColor(A.Bitmap, 0x404040));
  EXPECT_EQ(A.Canvas.Font.Color, clBlack);
  EXPECT_EQ(A.Canvas.Brush.Style, bsClear);

  TSurface B(120, 60, -40, fsBold);
  B.Canvas.Font.SetSize(30);
  // With a colour given instead of clNone, the shadow is the mix of that colour and the text
  // colour.
  ShadowText(B.Canvas, 5, 5, clWhite, clBlack, "I");
  EXPECT_TRUE(HasColor(B.Bitmap, B.Bitmap.ColorToPixel(MixColors(clBlack, clWhite))));
}

TEST(EmbossedText, FaceOnTopLightAndShadowAtTheEdges) {
  TSurface A(120, 60, -44, fsBold);
  // The white light edge cannot show on the white surface, so only the red face and black shadow
  // are looked for.
  EmbossedText(A.Canvas, {10, 5, 110, 55}, "I", clBlack, clWhite, clRed, 0, 0);
  EXPECT_TRUE(HasColor(A.Bitmap, A.Bitmap.ColorToPixel(clRed)));
  EXPECT_TRUE(HasColor(A.Bitmap, 0));  // the shadow at the bottom right
  // The font keeps the face colour; the black set by TSurface is not put back.
  EXPECT_EQ(A.Canvas.Font.Color, clRed);
}

// --- The board's caption ----------------------------------------------------------------------

// Fit, red rim and caption as the alphabet board draws them.
TEST(BoardCaption, FitsTheBoxWithARedRim) {
  TSurface S(600, 400, -20, fsBold);
  TCanvas& C = S.Canvas;
  // A ninth of the board: 599 / 3 = 199 and 399 / 3 = 133, which the margins below shrink to 30,
  // 20, 169, 113.
  TRect R{0, 0, 599 / 3, 399 / 3};
  R = {R.Left + 30, R.Top + 20, R.Right - 30, R.Bottom - 20};
  const std::string T = "PRESS LETTER KEY";
  // The canvas font is passed as the result too, so the fitted height is in place for the drawing
  // below.
  FitFontHeight(T, C, R, C.Font);
  // Strictly above the floor, which shows that a fitting height was found rather than the search
  // giving up.
  ASSERT_LT(C.Font.Height, -4);
  C.Font.Color = clRed;
  // Font.Height is negative, so the minus makes the rim's offset positive: -20 gives 1.
  const int D = -RoundDiv(C.Font.Height, 20);
  // Draws the first letter once towards each diagonal. With left and top alignment only the box's
  // Left and Top move it, by -DX and -DY.
  for (const auto [DX, DY] : {std::pair{D, D}, {-D, -D}, {D, -D}, {-D, D}})
    DrawMultiLine(C, {R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY}, 0, 0, T.substr(0, 1), false, 0);
  // The caption must come after the rim, or the red copies would cover its first letter.
  C.Font.Color = clBlack;
  DrawMultiLine(C, R, 0, 0, T, true, 0);
  EXPECT_TRUE(HasColor(S.Bitmap, S.Bitmap.ColorToPixel(clRed)));
  EXPECT_TRUE(HasColor(S.Bitmap, 0));
  // Nothing outside the box but the rim's reach.
  const int M = std::abs(D) + 2;
  EXPECT_EQ(InkIn(S.Bitmap, R.Right + M, 0, 599, 399), 0);
  EXPECT_EQ(InkIn(S.Bitmap, 0, R.Bottom + M, 599, 399), 0);
  // The checks above would pass on a blank board; this one makes sure the caption is there.
  EXPECT_GT(InkIn(S.Bitmap, R.Left, R.Top, R.Right, R.Bottom), 100);
}

}  // namespace
