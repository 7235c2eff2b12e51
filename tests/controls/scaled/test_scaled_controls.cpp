// Buttons and labels on a desktop scaled by two (a 200 % display): faces are drawn in screen
// pixels, lines and insets twice as wide, text twice as high, and shown one to one.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>

#include "AppFixture.h"
#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "graphics/uColor.h"
#include "tests/graphics/PinnedSystemColor.h"

namespace {

// Before the application exists: the scale is read when it starts.
const bool ScaledDesktop = (setenv("QT_SCALE_FACTOR", "2", 1), true);

std::uint32_t Px(TColor C) { return SwapRBBytes(ColorToRGB(C)); }

class Scaled : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ScaledDesktop);
    TestApp();
    WindowBackgroundTexture = false;
  }
  void TearDown() override { WindowBackgroundTexture = true; }

  PinnedSystemColor face_{clBtnFace, MakeRGB(200, 200, 200)};
  PinnedSystemColor light_{clBtnHighlight, MakeRGB(255, 255, 255)};
  PinnedSystemColor shadow_{clBtnShadow, MakeRGB(128, 128, 128)};
  PinnedSystemColor text_{clBtnText, MakeRGB(0, 0, 0)};
  PinnedSystemColor windowText_{clWindowText, MakeRGB(0, 0, 0)};
};

// Rows holding text colour (dark) in a bitmap.
int TextRows(const TDBitmap& B) {
  int first = -1, last = -1;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if ((B.GetPixel(x, y) & 0xFF) < 0x40) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

}  // namespace

TEST_F(Scaled, ButtonFaceInScreenPixelsWithEdgesTwoPixelsWide) {
  QWidget window;
  TDButton b("Button1", "&Go", &window);
  b.setFocusPolicy(Qt::NoFocus);  // no focus tint over the face
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(b.devicePixelRatioF(), 2.0);
  QEvent leave(QEvent::Leave);  // the pointer may rest over the new window
  QApplication::sendEvent(&b, &leave);
  b.FillFace();
  const TDBitmap& face = b.Face();
  ASSERT_EQ(face.Width(), 150);
  ASSERT_EQ(face.Height(), 50);
  EXPECT_EQ(b.CornerDiameter(), 25);
  EXPECT_FALSE(b.Square());  // 75 x 25 logical, whatever the screen pixels
  const std::pair<int, TColor> column[] = {
      {0, clBtnHighlight}, {1, clBtnHighlight}, {2, clBtnShadow}, {3, clBtnShadow}, {4, clBtnFace}};
  for (auto [y, colour] : column) EXPECT_EQ(face.GetPixel(75, y) & 0xFFFFFF, Px(colour)) << y;
  EXPECT_EQ(face.GetPixel(0, 0), 0u);  // the cut corner
  // The text is drawn at twice the height, not scaled up from a small face.
  EXPECT_GE(TextRows(face), 14);

  // What the window shows is the face, pixel for pixel.
  const QImage shown = b.grab().toImage();
  ASSERT_EQ(shown.width(), 150);
  for (auto [x, y] : {std::pair{75, 1}, std::pair{75, 3}, std::pair{75, 25}, std::pair{1, 25}})
    EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, face.GetPixel(x, y) & 0xFFFFFF) << x << "," << y;
}

TEST_F(Scaled, IconSizedButtonStaysSquareAndFlat) {
  QWidget window;
  TDButton b("Button1", "X", &window);
  b.resize(20, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  b.FillFace();
  EXPECT_TRUE(b.Square());
  EXPECT_EQ(b.Face().Width(), 40);
  EXPECT_EQ(b.Face().GetPixel(0, 0) >> 24, 0xFFu);
  EXPECT_EQ(b.Face().GetPixel(0, 20) & 0xFFFFFF, Px(clBtnFace));
}

TEST_F(Scaled, LabelBevelTwoPixelsWideAndTextTwiceAsHigh) {
  QWidget window;
  TDLabel l("Label1", "Caption", &window);
  l.resize(100, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  l.FillBitmap();
  const TDBitmap& b = l.Bitmap();
  ASSERT_EQ(b.Width(), 200);
  EXPECT_EQ(b.GetPixel(0, 40) & 0xFFFFFF, Px(clBtnHighlight));
  EXPECT_EQ(b.GetPixel(1, 40) & 0xFFFFFF, Px(clBtnHighlight));
  EXPECT_NE(b.GetPixel(2, 40) & 0xFFFFFF, Px(clBtnHighlight));
  EXPECT_EQ(b.GetPixel(199, 40) & 0xFFFFFF, Px(clBtnShadow));
  EXPECT_EQ(b.GetPixel(198, 40) & 0xFFFFFF, Px(clBtnShadow));
  EXPECT_GE(TextRows(b), 14);
}
