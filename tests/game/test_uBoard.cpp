#include <gtest/gtest.h>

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
  const TDBitmap* Cached(unsigned char C) const { return pictures_[C - FirstTableChar].get(); }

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
