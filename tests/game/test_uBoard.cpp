#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "GameFixture.h"
#include "game/uBoard.h"
#include "graphics/uText.h"
#include "storage/uCharset.h"

namespace {

class Board : public GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    words_.LoadWords();
    board_.SetSize(600, 400, clBlack);
  }
  void Draw(unsigned char C) { DrawBoard(board_, canvas_, C, words_, pictures_); }
  int Count(int X1, int Y1, int X2, int Y2, const std::function<bool(std::uint32_t)>& Test) const {
    int n = 0;
    for (int y = Y1; y <= Y2; ++y)
      for (int x = X1; x <= X2; ++x) n += Test(Rgb(board_, x, y)) ? 1 : 0;
    return n;
  }
  const TBoardPicture* Cached(unsigned char C) const { return pictures_[C - FirstTableChar].get(); }

  TLetterTable words_;
  TDBitmap board_;
  TBitmapCanvas canvas_{board_};
  TPictureCache pictures_;
};

bool NotWhite(std::uint32_t P) { return P != PixWhite; }

}  // namespace

TEST_F(Board, BeforeAnyKeyThePromptWithARedRimInTheLeftThird) {
  Draw(0);
  const TRect r = CaptionRect(board_);
  EXPECT_EQ(r, (TRect{30, 20, 169, 379}));
  EXPECT_GT(Count(0, 0, 199, 399, PixRedish), 0);
  EXPECT_GT(Count(0, 0, 199, 399, PixDark), 0);
  // The caption stays in its box, give or take the rim; the rest of the board is white.
  EXPECT_EQ(Count(200, 0, 599, 399, NotWhite), 0);
  EXPECT_EQ(Count(0, 0, 599, 15, NotWhite), 0);
  for (const auto& p : pictures_) EXPECT_EQ(p, nullptr);
}

TEST_F(Board, APictureIsDoubledWhileItFitsThreeQuartersAndCentred) {
  Draw('A');
  ASSERT_NE(Cached('A'), nullptr);
  EXPECT_EQ(Cached('A')->Width(), 200);
  EXPECT_EQ(Cached('A')->Height(), 160);
  EXPECT_EQ(Rgb(board_, 200, 120), PixBlue);
  EXPECT_EQ(Rgb(board_, 399, 279), PixBlue);
  EXPECT_EQ(Rgb(board_, 400, 200), PixWhite);
  EXPECT_EQ(Rgb(board_, 300, 119), PixWhite);
  EXPECT_EQ(Rgb(board_, 300, 280), PixWhite);
  EXPECT_EQ(Count(0, 0, 599, 399, [](std::uint32_t p) { return p == PixBlue; }), 200 * 160);
  // The caption "AUTO" with its red-rimmed A.
  EXPECT_GT(Count(0, 0, 199, 119, PixRedish), 0);
  EXPECT_GT(Count(0, 0, 199, 119, PixDark), 0);
}

TEST_F(Board, ALargePictureIsHalvedUntilItFits) {
  Draw('W');
  ASSERT_NE(Cached('W'), nullptr);
  EXPECT_EQ(Cached('W')->Width(), 250);
  EXPECT_EQ(Cached('W')->Height(), 125);
  EXPECT_EQ(Rgb(board_, 175, 137), PixGreen);
  EXPECT_EQ(Rgb(board_, 424, 261), PixGreen);
  EXPECT_EQ(Rgb(board_, 425, 200), PixWhite);
}

TEST_F(Board, AnEmptyWordShowsTheCharacterAndLooksForDotNames) {
  EXPECT_EQ(words_.Word('E'), "");
  EXPECT_EQ(PictureFileName("", "png"), GraphDir + "Pictures/.png");
  Draw('E');
  ASSERT_NE(Cached('E'), nullptr);
  EXPECT_EQ(Cached('E')->Width(), 20);
  EXPECT_EQ(Rgb(board_, 290, 190), 0xFF00FFu);
  EXPECT_GT(Count(0, 0, 199, 399, PixDark), 0);
}

TEST_F(Board, CzechWordsUpperCasedWhileTheFileUsesLookAlikes) {
  EXPECT_EQ(PictureFileName("Čáp", "png"), GraphDir + "Pictures/Cap.png");
  Draw('C');
  ASSERT_NE(Cached('C'), nullptr);
  EXPECT_EQ(Cached('C')->Width(), 80);
  EXPECT_EQ(Rgb(board_, 260, 160), 0xFF0000u);  // the red picture
}

TEST_F(Board, AMissingPictureLeavesAnEmptyCacheEntry) {
  Draw('Q');
  ASSERT_NE(Cached('Q'), nullptr);
  EXPECT_TRUE(Cached('Q')->Empty());
  EXPECT_EQ(Count(200, 0, 599, 399, NotWhite), 0);
  EXPECT_GT(Count(0, 0, 199, 399, PixDark), 0);
}

TEST_F(Board, AnEmptyBoardDrawsNothing) {
  TDBitmap empty;
  TBitmapCanvas canvas(empty);
  DrawBoard(empty, canvas, 'A', words_, pictures_);
  EXPECT_EQ(Cached('A'), nullptr);
}

TEST_F(Board, TheCaptionGetsTheHeightFitFontHeightFinds) {
  struct Case {
    int w, h;
    unsigned char c;
  } cases[] = {{259, 263, 0}, {259, 263, 'A'}, {600, 400, 'C'}, {600, 400, 'E'},
               {1920, 1050, 0}, {1920, 1050, 'W'}, {100, 40, 'A'}, {20, 20, 0}};
  for (const Case& c : cases) {
    board_.SetSize(c.w, c.h, clWhite);
    Draw(c.c);
    const int drawn = canvas_.Font.Height;
    const std::string text = c.c == 0 ? BoardPrompt : (words_.Word(c.c).empty() ? std::string(1, char(c.c)) : UpperCaseCz(words_.Word(c.c)));
    TBitmapCanvas other(board_);
    other.Font = canvas_.Font;
    TFont font = other.Font;
    FitFontHeight(text, other, CaptionRect(board_), font);
    EXPECT_EQ(drawn, font.Height) << c.w << "x" << c.h << " " << text;
  }
}

// --- The compact picture ---------------------------------------------------------------------

namespace {

// Every pixel, fourth byte included.
int DifferentPixels(const TDBitmap& A, const TDBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return -1;
  if (std::memcmp(A.Block(), B.Block(), std::size_t(A.ByteX()) * std::size_t(A.Height())) == 0) return 0;
  int n = 0;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x) n += A.GetPixel(x, y) != B.GetPixel(x, y) ? 1 : 0;
  return n;
}

// A board of W x H in a pattern that shows which pixels a draw left alone.
void PatternBoard(TDBitmap& B, int W, int H) {
  B.SetSize(W, H, clNone);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) *B.PixelAddress(x, y) = std::uint32_t(x * 7 + y * 131) * 2654435761u;
}

// The picture drawn as a bitmap and through its compact form at (X, Y) inside Clip; the count
// of pixels where the two boards differ.
int CompactVersusBitmap(const TDBitmap& Picture, const TDBitmap* Source, int X, int Y, const TRect& Clip,
                        int W = 64, int H = 48) {
  TDBitmap expected, actual;
  PatternBoard(expected, W, H);
  PatternBoard(actual, W, H);
  expected.SetClipRect(Clip);
  actual.SetClipRect(Clip);
  TBoardPicture compact;
  compact.Assign(Picture, Source, actual);
  expected.Bmp(X, Y, &Picture, ef16);
  compact.Draw(actual, X, Y);
  return DifferentPixels(expected, actual);
}

// A picture of W x H with a transparent frame and hole, an opaque body in varying colours.
void HolePicture(TDBitmap& P, int W, int H, bool Transparent, std::uint32_t Fourth) {
  P.SetSize(W, H, clNone);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool clear = x == 0 || y == 0 || x == W - 1 || (x > W / 3 && x < W / 2 && y > H / 3);
      *P.PixelAddress(x, y) = clear ? 0xFFFFFFu : ((std::uint32_t(x * 40 + y * 3) & 0xFFFFFF) ^ 0x123456) | Fourth;
    }
  P.FTransparent = Transparent;
  P.FTransparentColor = Transparent ? clWhite : clNone;
}

}  // namespace

TEST(BoardPicture, DrawsWhatTheBitmapDrawsWhereverItLandsAndHowEverItIsClipped) {
  struct Case {
    const char* Name;
    bool Transparent;
    std::uint32_t Fourth;
    int X, Y;
    TRect Clip;
  } cases[] = {
      {"transparent, inside", true, 0, 10, 8, {0, 0, 63, 47}},
      {"opaque, inside", false, 0, 10, 8, {0, 0, 63, 47}},
      {"fourth byte set", true, 0x5A000000u, 10, 8, {0, 0, 63, 47}},
      {"off the top left", true, 0, -7, -5, {0, 0, 63, 47}},
      {"off the bottom right", true, 0, 50, 40, {0, 0, 63, 47}},
      {"clipped inside", true, 0, 3, 2, {9, 6, 20, 17}},
      {"clip across a hole", false, 0, 0, 0, {11, 0, 13, 47}},
      {"wholly outside", true, 0, 70, 10, {0, 0, 63, 47}},
  };
  for (const Case& c : cases) {
    TDBitmap picture;
    HolePicture(picture, 30, 20, c.Transparent, c.Fourth);
    EXPECT_EQ(CompactVersusBitmap(picture, nullptr, c.X, c.Y, c.Clip), 0) << c.Name;
  }
}

TEST(BoardPicture, FourthBytesThatDifferKeepThePictureWhole) {
  TDBitmap picture;
  HolePicture(picture, 30, 20, true, 0);
  *picture.PixelAddress(5, 5) |= 0x01000000u;
  TBoardPicture compact;
  compact.Assign(picture, nullptr, picture);
  EXPECT_GE(compact.Bytes(), std::size_t(30 * 20 * 4));
  EXPECT_EQ(CompactVersusBitmap(picture, nullptr, 4, 3, {0, 0, 63, 47}), 0);
}

// A picture that is its source doubled pixel for pixel is kept at the source's size and
// enlarged while drawing; one that merely has the doubled size is not.
TEST(BoardPicture, AnExactEnlargementKeepsOnlyItsSource) {
  TDBitmap source;
  HolePicture(source, 15, 10, true, 0);
  for (const int k : {1, 2}) {
    TDBitmap doubled;
    doubled.SetSize(15 << k, 10 << k, clNone);
    for (int y = 0; y < doubled.Height(); ++y)
      for (int x = 0; x < doubled.Width(); ++x) *doubled.PixelAddress(x, y) = source.GetPixel(x >> k, y >> k);
    doubled.FTransparent = true;
    doubled.FTransparentColor = clWhite;
    TBoardPicture compact;
    compact.Assign(doubled, &source, doubled);
    EXPECT_EQ(compact.Scale(), 1 << k);
    EXPECT_EQ(compact.Width(), 15 << k);
    for (const TRect clip : {TRect{0, 0, 99, 99}, TRect{7, 5, 40, 33}})
      for (const auto& [x, y] : {std::pair{3, 2}, std::pair{-5, -3}, std::pair{70, 60}})
        EXPECT_EQ(CompactVersusBitmap(doubled, &source, x, y, clip, 100, 100), 0)
            << "x" << (1 << k) << " at " << x << "," << y << " clip " << clip.Left;

    *doubled.PixelAddress(1, 1) ^= 0x010101;
    TBoardPicture unlike;
    unlike.Assign(doubled, &source, doubled);
    EXPECT_EQ(unlike.Scale(), 1);
    EXPECT_EQ(CompactVersusBitmap(doubled, &source, 3, 2, {0, 0, 99, 99}, 100, 100), 0);
  }
}

// Points the program folder at the shipped content and loads its word table; false where the
// content's pictures are not there.
static bool LoadShippedWords(TLetterTable& Words) {
  const std::string content = std::string(LETTRINO_SOURCE_DIR) + "/content/";
  if (!FileExists(content + "Graphics/Pictures/Auto.png")) return false;
  TPathsSource source = SystemPathsSource();
  source.ModuleFileName = content + "lettrino";
  source.CommandLine = source.ModuleFileName;
  InitPathsFrom(source);
  Words.LoadWords();
  return true;
}

// The shipped pictures on the board, drawn from the cache as it was (whole bitmaps) and as it
// is: not one pixel differs, at the designed size, at full HD and at 4K, and the cache is far
// smaller than the bitmaps were.
TEST(BoardPicture, ShippedPicturesLookTheSameAndTakeLessMemory) {
  TestApp();
  TLetterTable words;
  if (!LoadShippedWords(words)) GTEST_SKIP() << "no shipped pictures";
  struct Case {
    int W, H;
    int Scale;  // what the 512 px pictures are enlarged by
  } cases[] = {{1920, 1080, 1}, {3840, 2160, 2}, {259, 263, 1}};
  for (const Case& c : cases) {
    TDBitmap reference, board;
    reference.SetSize(c.W, c.H, clWhite);
    board.SetSize(c.W, c.H, clWhite);
    TPictureCache pictures;
    std::size_t bitmapBytes = 0, compactBytes = 0;
    int shown = 0;
    for (unsigned char ch = FirstTableChar; ch < FirstTableChar + TableSlotCount; ++ch) {
      if (!IsBoardChar(ch)) continue;
      TDBitmap whole;
      LoadBoardPicture(whole, words.Word(ch), reference);
      const TBoardPicture& compact = BoardPicture(pictures, ch, words, board);
      if (whole.Empty()) continue;
      ++shown;
      EXPECT_EQ(compact.Scale(), c.Scale) << words.Word(ch) << " at " << c.W;
      reference.Clear(0xFFFFFF, ef16);
      board.Clear(0xFFFFFF, ef16);
      reference.Bmp((c.W - whole.Width()) / 2, (c.H - whole.Height()) / 2, &whole, ef16);
      compact.Draw(board, (c.W - compact.Width()) / 2, (c.H - compact.Height()) / 2);
      EXPECT_EQ(DifferentPixels(reference, board), 0) << words.Word(ch) << " at " << c.W << "x" << c.H;
      bitmapBytes += std::size_t(whole.ByteX()) * std::size_t(whole.Height());
      compactBytes += compact.Bytes();
    }
    EXPECT_EQ(shown, 36);
    // Three bytes a pixel at most, and no more than the opaque part of each picture.
    EXPECT_LT(compactBytes, bitmapBytes / (c.Scale == 1 ? 2 : 8)) << c.W << "x" << c.H;
    std::printf("[ pictures ] %dx%d: bitmaps %zu KiB, compact %zu KiB\n", c.W, c.H, bitmapBytes / 1024,
                compactBytes / 1024);
  }
}

// A key redraws only the parts where the old and the new board differ (both pictures, both
// captions) on the board as the old key left it; what it ends with must be, byte for byte, the
// board drawn whole. The shipped content at the designed size, on a narrow board whose caption
// wraps, at full HD and at 4K.
TEST(BoardParts, RedrawingTheChangedPartsEndsWithTheWholeBoard) {
  TestApp();
  TLetterTable words;
  if (!LoadShippedWords(words)) GTEST_SKIP() << "no shipped pictures";
  const unsigned char keys[] = {0, 'A', 'B', 'M', '5', 'Z', 'Z', 'I', 'A', 0};
  for (const auto& [W, H] : {std::pair{259, 263}, std::pair{60, 300}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    TDBitmap parts, whole;
    parts.SetSize(W, H, clBlack);
    whole.SetSize(W, H, clBlack);
    TBitmapCanvas partsCanvas(parts), wholeCanvas(whole);
    TPictureCache pictures;
    DrawBoard(parts, partsCanvas, keys[0], words, pictures);
    for (std::size_t i = 1; i < std::size(keys); ++i) {
      const unsigned char old = keys[i - 1], key = keys[i];
      // Overlapping rectangles, as they come; the same picture twice when a key repeats.
      std::vector<TRect> dirty = {CaptionExtent(parts, partsCanvas, old, words),
                                  CaptionExtent(parts, partsCanvas, key, words)};
      for (const unsigned char c : {old, key})
        if (IsBoardChar(c)) dirty.push_back(PictureRect(parts, BoardPicture(pictures, c, words, parts)));
      DrawBoard(parts, partsCanvas, key, words, pictures, dirty);
      DrawBoard(whole, wholeCanvas, key, words, pictures);
      EXPECT_EQ(DifferentPixels(parts, whole), 0) << W << "x" << H << " from " << int(old) << " to " << key;
      EXPECT_EQ(parts.ClipRect(), whole.ClipRect()) << "the clip as it was";
    }
  }
}

// Dirty parts that leave out the caption still get a caption drawn on fresh pixels, never on
// the one it replaces.
TEST_F(Board, ACaptionOutsideTheDirtyPartsIsDrawnAfreshAllTheSame) {
  Draw('A');
  const TRect picture = PictureRect(board_, *Cached('A'));
  const TRect none[] = {{picture.Left, picture.Top, picture.Left, picture.Top}};
  DrawBoard(board_, canvas_, 'A', words_, pictures_, none);
  TDBitmap whole;
  whole.SetSize(600, 400, clBlack);
  TBitmapCanvas canvas(whole);
  DrawBoard(whole, canvas, 'A', words_, pictures_);
  EXPECT_EQ(DifferentPixels(board_, whole), 0);
}
