// The colour dialog on a desktop scaled by two (a 200 % display): the bars are filled in screen
// pixels, twice as many columns, the marker twice as wide, and a mouse position picks the same
// colour as on a plain desktop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>

#include "AppFixture.h"
#include "controls/uDButton.h"
#include "dialogs/uGColor.h"
#include "graphics/uColor.h"

namespace {

// Before the application exists: the scale is read when it starts.
const bool ScaledDesktop = (setenv("QT_SCALE_FACTOR", "2", 1), true);

void Press(QWidget* Bar, int X) {
  const QPointF at(X, Bar->height() / 2);
  QMouseEvent event(QEvent::MouseButtonPress, at, Bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Bar, &event);
}

std::vector<TColor> BarRow(TColorBar* Bar) {
  Bar->FillBitmap();
  TDBitmap& b = Bar->Bitmap();
  std::vector<TColor> row;
  for (int x = 0; x < b.Width(); ++x) row.push_back(SwapRBBytes(b.ScanLine(0)[x] & 0xFFFFFF));
  return row;
}

}  // namespace

TEST(ScaledColorDialog, BarsInScreenPixelsPickLikeAPlainDesktop) {
  ASSERT_TRUE(ScaledDesktop);
  TestApp();
  TColor color = 0x336699;
  ASSERT_TRUE(GetColor("Color", color, clBlack, [](TColor) {}));
  TfGColor& d = *fGColor;
  d.show();
  ASSERT_EQ(d.ImageR->PixelRatio(), 2.0);
  ASSERT_EQ(d.ImageR->DeviceSize().width(), 500);

  const std::vector<TColor> red = BarRow(d.ImageR);
  ASSERT_EQ(red.size(), 500u);
  EXPECT_EQ(red[0], 0x336600u);
  EXPECT_EQ(red[499], 0x3366FFu);
  // The marker: 0x99 * 500 / 255 = 300, two screen pixels wide.
  EXPECT_EQ(red[299], 0x336699u);
  EXPECT_EQ(red[300], clWhite);
  EXPECT_EQ(red[301], clWhite);
  EXPECT_NE(red[302], clWhite);

  // Logical mouse positions as on a plain desktop (125 of 250 is the middle).
  const std::pair<int, TColor> picks[] = {{0, 0x336600}, {125, 0x336680}, {249, 0x3366FF}, {400, 0x3366FF}};
  for (const auto& [x, want] : picks) {
    Press(d.ImageR, x);
    EXPECT_EQ(d.FCurrent, want) << x;
  }
  d.ButtonCancel->Click();
  EXPECT_EQ(d.FCurrent, 0x336699u);
  FreeColorDialog();
}
