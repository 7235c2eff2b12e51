// The board and the image control on a desktop scaled by two (a 200 % display): bitmaps are
// sized in screen pixels and shown one to one, and mouse positions land on the bitmap pixel
// under the pointer.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <cstdlib>

#include "GameFixture.h"
#include "controls/uDImage.h"
#include "game/uMain.h"
#include "storage/uDIniFile.h"

namespace {

// Before the application exists: the scale is read when it starts.
const bool ScaledDesktop = (setenv("QT_SCALE_FACTOR", "2", 1), true);

class Scaled : public GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    ASSERT_TRUE(ScaledDesktop);
    LocalIniFileName = (root_ / "state.ini").string();
    MainIniFileName = (root_ / "main.ini").string();
    CreateIniFiles();
  }
  void TearDown() override {
    form_.reset();
    FreeIniFiles();
    GameFolder::TearDown();
  }
  // A main form whose board is W x H logical pixels, shown and painted.
  void ShowForm(int W, int H) {
    form_ = std::make_unique<TfMain>();
    form_->resize(W, H + form_->menuBar()->sizeHint().height());
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ASSERT_EQ(form_->DImage->devicePixelRatioF(), 2.0);
    ASSERT_EQ(form_->DImage->size(), QSize(W, H));
    Flush();
  }
  void Flush() {
    QApplication::processEvents();
    form_->DImage->repaint();
    QApplication::processEvents();
  }
  // The board as the window shows it, in screen pixels.
  QImage Shown() const {
    auto* screen = dynamic_cast<QImage*>(form_->backingStore()->paintDevice());
    if (screen == nullptr) return {};
    const QPoint at = form_->DImage->mapTo(form_.get(), QPoint(0, 0)) * 2;
    return screen->copy(QRect(at, form_->DImage->size() * 2));
  }

  std::unique_ptr<TfMain> form_;
};

// Pixels that differ from their right or lower neighbour, in the columns X1..X2: the edges of
// what is drawn there. A picture drawn at half resolution and doubled has about half as many.
int EdgePixels(const QImage& Image, int X1, int X2) {
  int n = 0;
  for (int y = 0; y + 1 < Image.height(); ++y)
    for (int x = X1; x <= X2 && x + 1 < Image.width(); ++x) {
      const QRgb p = Image.pixel(x, y) & 0xFFFFFF;
      n += p != (Image.pixel(x + 1, y) & 0xFFFFFF) || p != (Image.pixel(x, y + 1) & 0xFFFFFF);
    }
  return n;
}

int DifferingPixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return A.width() * A.height() + 1;
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += (A.pixel(x, y) & 0xFFFFFF) != (B.pixel(x, y) & 0xFFFFFF);
  return n;
}

QImage ToImage(const TDBitmap& B) {
  QImage image(B.Width(), B.Height(), QImage::Format_RGB32);
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) image.setPixel(x, y, B.GetPixel(x, y) & 0xFFFFFF);
  return image;
}

}  // namespace

TEST_F(Scaled, TheCaptionIsAsSharpAsOnAnUnscaledBoardOfTheSameScreenSize) {
  ShowForm(300, 200);
  const TDBitmap& b = form_->DImage->Bitmap();
  EXPECT_EQ(b.Width(), 600);
  EXPECT_EQ(b.Height(), 400);

  // The same board drawn straight into 600 x 400 pixels, as an unscaled desktop shows it.
  TLetterTable words;
  words.LoadWords();
  TDBitmap reference;
  reference.SetSize(600, 400, clBlack);
  TBitmapCanvas canvas(reference);
  TPictureCache pictures;
  for (const Qt::Key k : {Qt::Key_unknown, Qt::Key_A, Qt::Key_C}) {
    if (k != Qt::Key_unknown) {
      QTest::keyClick(form_->DImage, k);
      Flush();
    }
    DrawBoard(reference, canvas, form_->CurrentChar(), words, pictures);
    const QImage shown = Shown();
    ASSERT_EQ(shown.size(), QSize(600, 400));
    const QImage expected = ToImage(reference);
    const int edges = EdgePixels(expected, 0, 199);
    ASSERT_GT(edges, 200) << "a caption with edges to count";
    EXPECT_EQ(EdgePixels(shown, 0, 199), edges) << "key " << k;
    EXPECT_EQ(DifferingPixels(shown, expected), 0) << "key " << k;
  }
}

TEST_F(Scaled, OnlyTheChangedPartsAreShownAgainAndTheScreenStillHoldsTheWholeBoard) {
  ShowForm(300, 200);
  for (const Qt::Key k : {Qt::Key_A, Qt::Key_C, Qt::Key_W, Qt::Key_E, Qt::Key_Q, Qt::Key_A}) {
    QTest::keyClick(form_->DImage, k);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(form_->DImage->NeedFill());
    EXPECT_EQ(DifferingPixels(Shown(), ToImage(form_->DImage->Bitmap())), 0) << "after key " << k;
  }
}

TEST(ScaledImage, MousePositionsHitTheBitmapPixelUnderThePointer) {
  TestApp();
  TDImage image;
  image.resize(100, 100);
  image.SetArea({0, 0, 999, 999});
  image.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
  ASSERT_EQ(image.devicePixelRatioF(), 2.0);
  image.repaint();
  ASSERT_EQ(image.Bitmap().Width(), 200);
  // The style's bar width is logical: twice as many bitmap pixels.
  const int extent = image.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &image);
  EXPECT_EQ(image.ScrollBarWidth(), 2 * extent);
  ASSERT_TRUE(image.VScrollBar());

  // Logical (98, 50) is bitmap (196, 100): on the vertical bar, below its thumb.
  ASSERT_GT(100, image.VThumbEnd());
  ASSERT_LT(100, image.VisibleHeight() - image.ScrollBarHeight());
  EXPECT_EQ(image.HitTest(196, 100), haPageDown);
  QTest::mousePress(&image, Qt::LeftButton, Qt::NoModifier, QPoint(98, 50));
  EXPECT_EQ(image.PressedArea(), haPageDown);
  EXPECT_EQ(image.OffsetY(), image.VisibleHeight()) << "one page of bitmap pixels";
  QTest::mouseRelease(&image, Qt::LeftButton, Qt::NoModifier, QPoint(98, 50));

  // A line is 24 logical pixels: 48 bitmap pixels.
  const int y = image.OffsetY();
  image.ScrollLine(1);
  EXPECT_EQ(image.OffsetY(), y + 48);
}
