/*
 * Drives the image control with direct calls and synthetic Qt events and reads its offsets, zoom,
 * hit areas and bitmap pixels back. Each test builds a 200 x 100 control through TImageCase with a
 * content area of its own. When both 16-pixel bars show, 184 x 84 is left for the content, and
 * much of the expected arithmetic starts from that pair.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>
#include <stdexcept>

#include "AppFixture.h"
#include "controls/uDImage.h"
#include "tests/support/fakes.h"

namespace {

// A W x H control with 16-pixel bars and a content area of CW x CH, its bitmap filled.
struct TImageCase {
  // The area's right and bottom are inclusive, so 50 x 50 content is passed as {0, 0, 49, 49}.
  TImageCase(int W, int H, int CW, int CH) {
    image.resize(W, H);
    image.SetScrollBarSize(16, 16);
    image.SetArea({0, 0, CW - 1, CH - 1});
    image.FillBitmap();
  }
  // Members are constructed in declaration order and Qt aborts on a widget made without an
  // application, so this must stay above image.
  QApplication& app = TestApp();  // before the widget
  TDImage image;
};

}  // namespace

TEST(ImageScrollBars, AppearWhereTheContentNeedsThem) {
  // One bar can force the other. At 190 x 300 the height needs the vertical bar, which leaves 200
  // - 16 = 184, less than 190, so the horizontal bar follows; at 300 x 90 the height left is 84,
  // less than 90.
  struct Case {
    int cw, ch;
    bool h, v;
    int visibleW, visibleH;
  } cases[] = {
      {50, 50, false, false, 200, 100},
      {200, 100, false, false, 200, 100},   // exactly fits
      {300, 50, true, false, 200, 84},      // too wide
      {50, 300, false, true, 184, 100},     // too high
      {190, 300, true, true, 184, 84},      // width fits only without the vertical bar
      {190, 90, false, false, 200, 100},    // fits when neither bar is shown
      {300, 90, true, true, 184, 84},       // the horizontal bar takes the height the content needed
  };
  for (const Case& c : cases) {
    TImageCase t(200, 100, c.cw, c.ch);
    EXPECT_EQ(t.image.HScrollBar(), c.h) << c.cw << "x" << c.ch;
    EXPECT_EQ(t.image.VScrollBar(), c.v) << c.cw << "x" << c.ch;
    EXPECT_EQ(t.image.VisibleWidth(), c.visibleW) << c.cw << "x" << c.ch;
    EXPECT_EQ(t.image.VisibleHeight(), c.visibleH) << c.cw << "x" << c.ch;
  }
}

TEST(ImageScrollBars, SmallContentKeepsTheOffsetsAtZero) {
  TImageCase t(200, 100, 50, 50);
  t.image.SetOffset(30, 40);
  EXPECT_EQ(t.image.OffsetX(), 0);
  EXPECT_EQ(t.image.OffsetY(), 0);
}

TEST(ImageScrollBars, HitTestNamesEveryPart) {
  TImageCase t(200, 100, 400, 300);
  // Visible 184 x 84; at offset 0 both thumbs start right after their arrows.
  const int hs = t.image.HThumbStart(), he = t.image.HThumbEnd();
  const int vs = t.image.VThumbStart(), ve = t.image.VThumbEnd();
  ASSERT_EQ(hs, 16);
  ASSERT_EQ(vs, 16);
  // The vertical bar covers x 184 to 199, with arrows at y 0 to 15 and 68 to 83; the horizontal
  // bar lies likewise at y 84 to 99. Thumb ends are inclusive, so paging starts at end + 1. The
  // corner between the bars and points outside count as content.
  struct Case {
    int x, y, area;
  } cases[] = {
      {10, 10, haContent},    {-1, 5, haContent},       {200, 5, haContent},
      {195, 5, haUpArrow},    {195, vs, haVThumb},      {195, ve, haVThumb},
      {195, ve + 1, haPageDown}, {195, 84 - 16, haDownArrow}, {195, 90, haContent},
      {5, 95, haLeftArrow},   {hs, 95, haHThumb},      {he, 95, haHThumb},
      {he + 1, 95, haPageRight}, {184 - 16, 95, haRightArrow}, {190, 95, haContent},
  };
  for (const Case& c : cases) EXPECT_EQ(t.image.HitTest(c.x, c.y), c.area) << c.x << "," << c.y;
  // At the far end the thumbs leave free track before them, so 20, just past the 16-pixel arrows,
  // now pages back instead of hitting a thumb.
  t.image.SetOffset(t.image.MaxOffsetX(), t.image.MaxOffsetY());
  EXPECT_EQ(t.image.HThumbEnd(), 184 - 16 - 1);
  EXPECT_EQ(t.image.HitTest(20, 95), haPageLeft);
  EXPECT_EQ(t.image.HitTest(195, 20), haPageUp);
}

TEST(ImageZoom, ZoomToKeepsTheCentreAndAssignZoomToTheSameValueDoesNothing) {
  TImageCase t(200, 100, 1000, 1000);
  t.image.SetOffset(100 - 92, 0);  // content x = 100 at the centre of the 184-pixel view
  t.image.ZoomTo(2);
  // Content x 100 lies at 200 after doubling; minus half the view, 92, the offset becomes 108.
  EXPECT_EQ(t.image.OffsetX(), 2 * (8 + 92) - 92);
  EXPECT_EQ(t.image.Zoom(), 2);

  t.image.FillBitmap();
  ASSERT_FALSE(t.image.NeedFill());
  t.image.AssignZoom(2);
  EXPECT_FALSE(t.image.NeedFill());
  t.image.AssignZoom(0);  // zoom 0 counts as 1 when zooming
  t.image.ZoomTo(0);
  EXPECT_EQ(t.image.Zoom(), 1);
}

TEST(ImageZoom, DisplayModesFollowTheWindow) {
  TImageCase t(200, 100, 400, 400);
  t.image.SetDisplayMode(dmFitImage);
  t.image.FillBitmap();
  // The smaller ratio wins: 200 / 400 is 0.5 and 100 / 400 is 0.25. The content then measures 100
  // x 100, so neither bar is needed.
  EXPECT_DOUBLE_EQ(t.image.Zoom(), 0.25);
  EXPECT_FALSE(t.image.HScrollBar() || t.image.VScrollBar());
}

TEST(ImageWheel, CtrlZoomsOnlyWhenEnabledAndAltAloneDoesNothing) {
  TImageCase t(200, 100, 1000, 1000);
  const auto wheel = [&](Qt::KeyboardModifiers mods) {
    QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&t.image, &event);
  };
  wheel(Qt::ControlModifier);
  EXPECT_EQ(t.image.Zoom(), 1);
  wheel(Qt::AltModifier);
  EXPECT_EQ(t.image.OffsetY(), 0);
  t.image.EnableZoom = true;
  wheel(Qt::ControlModifier | Qt::AltModifier);
  // One notch, an angle delta of 120, multiplies the zoom by the fourth root of two; Alt held with
  // Ctrl does not prevent it.
  EXPECT_NEAR(t.image.Zoom(), 1.189207115002721066, 1e-12);
  EXPECT_EQ(t.image.DisplayMode(), dmCustom);
  wheel(Qt::NoModifier);  // scrolls up: already at the top
  EXPECT_EQ(t.image.OffsetY(), 0);
  QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&t.image, &down);
  // Each wheel line moves 24 pixels, so a platform setting of three lines gives 72.
  EXPECT_EQ(t.image.OffsetY(), 24 * QApplication::wheelScrollLines());
}

TEST(ImageMouse, JitterBelowEightPixelsDoesNotDragTheContent) {
  TImageCase t(200, 100, 1000, 1000);
  t.image.HandScroll = true;
  t.image.SetOffset(100, 100);
  QTest::mousePress(&t.image, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  QTest::mouseMove(&t.image, QPoint(57, 57));
  EXPECT_EQ(t.image.OffsetX(), 100);
  QTest::mouseMove(&t.image, QPoint(70, 60));
  // Past the threshold the whole way from the press counts: 20 right and 10 down give 100 - 20 and
  // 100 - 10, the content following the pointer.
  EXPECT_EQ(t.image.OffsetX(), 80);
  EXPECT_EQ(t.image.OffsetY(), 90);
  QTest::mouseRelease(&t.image, Qt::LeftButton, Qt::NoModifier, QPoint(70, 60));
}

TEST(ImageMouse, PagingStopsWhenTheThumbReachesThePointer) {
  TImageCase t(200, 100, 200, 2000);
  // Content 200 wide does not fit beside the vertical bar, so both bars show, the down arrow
  // starts at y 68 and y 60 is still track.
  const QPoint point(195, 60);
  ASSERT_EQ(t.image.HitTest(point.x(), point.y()), haPageDown);
  QTest::mousePress(&t.image, Qt::LeftButton, Qt::NoModifier, point);
  EXPECT_EQ(t.image.OffsetY(), t.image.VisibleHeight());  // the first page at once
  // Waiting runs the event loop, which the repeated paging needs, while the button stays down.
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.image.HitTest(point.x(), point.y()) != haPageDown; }, 10000));
  QTest::qWait(100);  // two more repeat periods: nothing moves any more
  const int stopped = t.image.OffsetY();
  EXPECT_GE(t.image.VThumbEnd(), point.y());
  EXPECT_LE(t.image.VThumbStart(), point.y());
  EXPECT_EQ(t.image.PressedArea(), haNone) << "released with the repeat, not with the button";
  QTest::mouseRelease(&t.image, Qt::LeftButton, Qt::NoModifier, point);
  EXPECT_EQ(t.image.OffsetY(), stopped);
  EXPECT_EQ(t.image.PressedArea(), haNone);
}

TEST(ImageMouse, APageThatReachesTheThumbAtOnceLeavesNothingPressed) {
  TImageCase t(200, 100, 200, 2000);
  // Just below the thumb: the first page moves the thumb over the pointer.
  const QPoint point(195, t.image.VThumbEnd() + 1);
  ASSERT_EQ(t.image.HitTest(point.x(), point.y()), haPageDown);
  QTest::mousePress(&t.image, Qt::LeftButton, Qt::NoModifier, point);
  EXPECT_EQ(t.image.OffsetY(), t.image.VisibleHeight());
  ASSERT_EQ(t.image.HitTest(point.x(), point.y()), haVThumb);
  EXPECT_EQ(t.image.PressedArea(), haNone);
  // Drawn released: the page track below the thumb as after the release, not highlighted.
  t.image.OnFill = [](TDImage* Sender) { Sender->Bitmap().Clear(0xFFFFFF, ef16); };
  t.image.FillBitmap();
  // Taken with the button still down; an equal colour after the release means no pressed highlight
  // was drawn.
  const std::uint32_t below = t.image.Bitmap().GetPixel(195, t.image.VThumbEnd() + 2) & 0xFFFFFF;
  QTest::mouseRelease(&t.image, Qt::LeftButton, Qt::NoModifier, point);
  t.image.FillBitmap();
  EXPECT_EQ(below, t.image.Bitmap().GetPixel(195, t.image.VThumbEnd() + 2) & 0xFFFFFF);
}

TEST(ImageKeys, ScrollByLinePageHomeAndEnd) {
  TImageCase t(200, 100, 1000, 1000);
  QTest::keyClick(&t.image, Qt::Key_Down);
  EXPECT_EQ(t.image.OffsetY(), 24);
  QTest::keyClick(&t.image, Qt::Key_PageDown);
  EXPECT_EQ(t.image.OffsetY(), 24 + 84);
  QTest::keyClick(&t.image, Qt::Key_Right);
  EXPECT_EQ(t.image.OffsetX(), 24);
  QTest::keyClick(&t.image, Qt::Key_End);
  EXPECT_EQ(t.image.OffsetY(), t.image.MaxOffsetY());
  QTest::keyClick(&t.image, Qt::Key_Home);
  EXPECT_EQ(t.image.OffsetY(), 0);
}

TEST(ImagePaint, AnExceptionInOnFillIsLoggedAndTheBarsStillDrawn) {
  FakeLog log;
  TImageCase t(200, 100, 1000, 1000);
  t.image.Color = clWhite;
  t.image.OnFill = [](TDImage* Sender) {
    Sender->Bitmap().Clear(0x00FF00, ef16);
    throw std::runtime_error("fill failed");
  };
  // TImageCase filled the bitmap before the handler was set, so a new fill has to be asked for.
  t.image.Invalidate();
  t.image.FillBitmap();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].first.find("fill failed"), std::string::npos);
  EXPECT_EQ(log.lines[0].second, mlFatalError);
  const TDBitmap& b = t.image.Bitmap();
  EXPECT_EQ(b.GetPixel(10, 10) & 0xFFFFFF, 0x00FF00u);  // blue, green, red bytes: pure green
  EXPECT_NE(b.GetPixel(195, 50) & 0xFFFFFF, 0x00FF00u);  // the vertical bar over it
  EXPECT_NE(b.GetPixel(50, 95) & 0xFFFFFF, 0x00FF00u);   // the horizontal bar

  // One paint shows exactly the bitmap.
  t.image.OnFill = [](TDImage* Sender) {
    Sender->Bitmap().Clear(0x0000FF, ef16);
    Sender->Bitmap().Bar(0, 0, 9, 0, 0xFF0000, ef16);  // the top row starts blue
  };
  t.image.Invalidate();
  const QImage shown = t.image.grab().toImage();
  // The bitmap calls take red in the low byte while QImage::pixel has blue there, so 0x0000FF goes
  // in and 0xFF0000 comes out.
  EXPECT_EQ(shown.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);  // red on screen
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);    // upright
  EXPECT_EQ(shown.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
}

TEST(ImageOptions, ZoomOffsetsAndModeRoundTrip) {
  TestApp();
  const std::string file = std::string(LETTRINO_BINARY_DIR) + "/testhome/image-options.ini";
  TDIniFile ini(file);
  {
    TImageCase t(200, 100, 1000, 1000);
    t.image.setObjectName("DView");
    t.image.SetOffset(40, 50);
    // AssignZoom leaves the offsets alone, where ZoomTo would move them to keep the centre, so 40
    // and 50 are what is saved.
    t.image.AssignZoom(1.5);
    t.image.RWOptions(ini, true);
  }
  EXPECT_EQ(ini.ReadString("DView", "DisplayMode", ""), "dmCustom");
  TImageCase t(200, 100, 1000, 1000);
  t.image.setObjectName("DView");
  t.image.RWOptions(ini, false);
  EXPECT_EQ(t.image.OffsetX(), 40);
  EXPECT_EQ(t.image.OffsetY(), 50);
  EXPECT_EQ(t.image.Zoom(), 1.5);

  // A fitted mode read back fits at once: the offsets follow the new zoom.
  ini.WriteString("DView", "DisplayMode", "dmFitWidth");
  // The file still holds 40 for the horizontal offset; with the width fitted nothing can scroll
  // sideways, so it has to end at 0.
  t.image.RWOptions(ini, false);
  EXPECT_EQ(t.image.DisplayMode(), dmFitWidth);
  EXPECT_EQ(t.image.OffsetX(), 0);
}
