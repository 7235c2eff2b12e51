/*
 * Checks how the label paints its face, bevels, borders and caption, and how it handles focus
 * letters, clicks and repaint marks. Look tests set properties, call FillBitmap and read pixels:
 * Rgb gives the drawn colour, Px the expected one in the same byte order, and TextBox finds the
 * caption by its dark pixels. They share a fixture with pinned system colours. Display settings
 * and Ctrl+A in the edit and memo have tests of their own.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "AppFixture.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "graphics/uColor.h"
#include "tests/graphics/PinnedSystemColor.h"

namespace {

// A TColor keeps red in the low byte and the bitmap keeps blue there, hence the swap: red 0x0000FF
// becomes 0xFF0000. ColorToRGB first turns system colours such as clBtnFace into plain ones.
std::uint32_t Px(TColor C) { return SwapRBBytes(ColorToRGB(C)); }
std::uint32_t Rgb(TDLabel& L, int X, int Y) { return L.Bitmap().GetPixel(X, Y) & 0xFFFFFF; }

class LabelLook : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }

  PinnedSystemColor face_{clBtnFace, MakeRGB(200, 200, 200)};
  PinnedSystemColor light_{clBtnHighlight, MakeRGB(255, 255, 255)};
  PinnedSystemColor shadow_{clBtnShadow, MakeRGB(128, 128, 128)};
  PinnedSystemColor dark_{cl3DDkShadow, MakeRGB(10, 10, 10)};
  PinnedSystemColor light3D_{cl3DLight, MakeRGB(230, 230, 230)};
  PinnedSystemColor text_{clWindowText, MakeRGB(0, 0, 0)};
};

// Bounding box of the text: pixels much darker than any face here.
struct TBox {
  // The start values lose against the first dark pixel found. With none, right stays -1 and Width
  // comes out negative, so missing text can be told apart.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};
// The black text passes the limit of 0x60, or 96, and the shadow grey of 128 does not. The pinned
// cl3DDkShadow of 10 would pass too, so a label measured by TextBox must not have a single border.
bool Dark(std::uint32_t P) { return (P & 0xFF) < 0x60 && (P >> 8 & 0xFF) < 0x60 && (P >> 16 & 0xFF) < 0x60; }
TBox TextBox(TDLabel& L) {
  TBox b;
  for (int y = 0; y < L.Bitmap().Height(); ++y)
    for (int x = 0; x < L.Bitmap().Width(); ++x)
      if (Dark(Rgb(L, x, y))) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

}  // namespace

TEST_F(LabelLook, StartsAsARaisedShadedPanel) {
  TDLabel l;
  EXPECT_EQ(l.width(), 64);
  EXPECT_EQ(l.height(), 64);
  l.FillBitmap();
  // A raised bevel is light on the left and top and dark on the right and bottom. Position 30
  // avoids the corners where the sides meet.
  EXPECT_EQ(Rgb(l, 0, 30), Px(clBtnHighlight));
  EXPECT_EQ(Rgb(l, 30, 0), Px(clBtnHighlight));
  EXPECT_EQ(Rgb(l, 63, 30), Px(clBtnShadow));
  EXPECT_EQ(Rgb(l, 30, 63), Px(clBtnShadow));
  // The shaded face: lighter than the colour at the top left, darker at the bottom right.
  EXPECT_EQ(Rgb(l, 1, 1), Px(LighterColor(clBtnFace)));
  EXPECT_EQ(Rgb(l, 62, 62), Px(DarkerColor(clBtnFace)));
}

TEST_F(LabelLook, BordersAndBevelsFromTheOutsideIn) {
  struct Case {
    TBorderStyle border;
    TBevelCut outer, inner;
    int bevelWidth, borderWidth;
    // Columns follow from the widths. In the last case the single border takes x 0 and 1, the
    // outer bevel x 2, the border width of 2 plain face at x 3 and 4, and the inner bevel x 5,
    // dark because it is lowered.
    std::vector<std::pair<int, TColor>> leftColumn;  // x along row 30 → colour
  } cases[] = {
      {bsNone, bvLowered, bvNone, 1, 0, {{0, clBtnShadow}}},
      {bsNone, bvRaised, bvNone, 2, 0, {{0, clBtnHighlight}, {1, clBtnHighlight}}},
      {bsSingle, bvNone, bvNone, 1, 0, {{0, clBtnShadow}, {1, cl3DDkShadow}}},
      {bsSingle, bvRaised, bvLowered, 1, 2,
       {{0, clBtnShadow}, {1, cl3DDkShadow}, {2, clBtnHighlight}, {3, clBtnFace}, {4, clBtnFace}, {5, clBtnShadow}}},
  };
  for (const Case& c : cases) {
    TDLabel l;
    l.SetBorderStyle(c.border);
    l.SetBevelOuter(c.outer);
    l.SetBevelInner(c.inner);
    l.SetBevelWidth(c.bevelWidth);
    l.SetBorderWidth(c.borderWidth);
    l.FillBitmap();
    for (auto [x, colour] : c.leftColumn) EXPECT_EQ(Rgb(l, x, 30), Px(colour)) << int(c.border) << " x " << x;
  }
}

TEST_F(LabelLook, NoColourDrawsNoFaceAndNoBorderRings) {
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette p = window.palette();
  p.setColor(QPalette::Window, QColor(1, 2, 3));
  window.setPalette(p);
  window.resize(100, 100);
  // Declared after its parent, the label is destroyed first and takes itself out of the window's
  // children; otherwise the window would delete an object on the stack.
  TDLabel l(&window);
  l.move(10, 10);
  l.SetColor(clNone);
  l.SetBevelOuter(bvNone);
  l.SetBorderWidth(3);
  l.FillBitmap();
  // The corner lies in the 3-pixel border and 32, 32 in the face; both must show the window's
  // palette colour.
  EXPECT_EQ(Rgb(l, 0, 0), Px(MakeRGB(1, 2, 3)));
  EXPECT_EQ(Rgb(l, 32, 32), Px(MakeRGB(1, 2, 3)));
}

TEST_F(LabelLook, CaptionAlignedInTheBox) {
  struct Case {
    TAlignment align;
    TTextLayout layout;
    bool textLeft, textTop;
  } cases[] = {{taLeftJustify, tlTop, true, true}, {taRightJustify, tlBottom, false, false}};
  for (const Case& c : cases) {
    TDLabel l("Label1", "Ab");
    l.resize(100, 60);
    l.SetBevelOuter(bvNone);
    l.SetColor(clWhite);
    l.SetAlignment(c.align);
    l.SetLayout(c.layout);
    l.FillBitmap();
    const TBox text = TextBox(l);
    // An empty box has a negative width, so this stops the test before positions of missing text
    // are compared.
    ASSERT_GT(text.Width(), 3);
    EXPECT_EQ(text.left < 20, c.textLeft);
    EXPECT_EQ(text.right > 80, !c.textLeft);
    EXPECT_EQ(text.top < 15, c.textTop);
    EXPECT_EQ(text.bottom > 45, !c.textTop);
  }
}

TEST_F(LabelLook, TurnedCaptionStandsUp) {
  TDLabel l("Label1", "Wide caption");
  l.resize(120, 120);
  l.SetColor(clWhite);
  l.SetAlignment(taCenter);
  l.FillBitmap();
  const TBox flat = TextBox(l);
  l.SetFontAngle(90);
  l.FillBitmap();
  const TBox turned = TextBox(l);
  ASSERT_GT(flat.Width(), flat.Height());
  EXPECT_GT(turned.Height(), turned.Width());
  EXPECT_NEAR(turned.Height(), flat.Width(), 3);
}

TEST_F(LabelLook, BlendedCaptionIsHalfStrength) {
  TDLabel l("Label1", "Ab");
  l.SetColor(clWhite);  // the face shades from white to a darker white
  l.FillBitmap();
  // The darkest text pixel at full strength, and the face below it.
  int darkX = 0, darkY = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((Rgb(l, x, y) & 0xFF) < (Rgb(l, darkX, darkY) & 0xFF)) darkX = x, darkY = y;
  const int text = int(Rgb(l, darkX, darkY) & 0xFF);
  ASSERT_LT(text, 0x20);
  // The face is shaded and differs from place to place, so its colour is read at the very pixel
  // the text covered.
  l.SetCaption("");
  l.FillBitmap();
  const int face = int(Rgb(l, darkX, darkY) & 0xFF);
  l.SetCaption("Ab");
  l.SetFontEffect(ef08);
  l.FillBitmap();
  EXPECT_EQ(TextBox(l).right, -1);  // nothing keeps the full text colour
  // Text at 0 on a face of 240 would give 120, above the limit of 96 that Dark uses.
  EXPECT_NEAR(int(Rgb(l, darkX, darkY) & 0xFF), (text + face) / 2, 3);
}

TEST_F(LabelLook, EveryPropertyChangeRepaints) {
  TDLabel l;
  l.FillBitmap();
  ASSERT_FALSE(l.NeedFill());
  l.SetCaption("x");
  EXPECT_TRUE(l.NeedFill());
  l.FillBitmap();
  l.SetCaption("x");
  EXPECT_FALSE(l.NeedFill());  // the same value
  l.SetFontShadow(2);
  EXPECT_TRUE(l.NeedFill());
  l.FillBitmap();
  TDispl d;
  d.SetFormat("88");
  l.SetDispl(d);
  EXPECT_TRUE(l.NeedFill());
  EXPECT_EQ(l.Displ().Format(), "88");
}

TEST(LabelAccelerator, MovesTheFocusToItsControl) {
  TestApp();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new TDLabel("LabelName", "&Name", &window);
  auto* edit = new TDEdit("EditName", &window);
  auto* other = new TDEdit("EditOther", &window);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addWidget(other);
  window.show();
  QApplication::setActiveWindow(&window);
  // hasFocus is true only in the active window, so the focus checks need this first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus();
  QTest::keyClick(other, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(other->hasFocus());  // no focus control yet: the letter is not taken
  label->SetFocusControl(edit);
  QTest::keyClick(other, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(edit->hasFocus());
  other->setFocus();
  label->setEnabled(false);
  QTest::keyClick(other, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(other->hasFocus());
}

TEST(LabelEvents, ClickAndDoubleClick) {
  TestApp();
  TDLabel l;
  l.show();
  int clicks = 0, doubles = 0;
  l.OnClick = [&](TDLabel*) { ++clicks; };
  l.OnDblClick = [&](TDLabel*) { ++doubles; };
  QTest::mouseClick(&l, Qt::LeftButton);
  QTest::mouseDClick(&l, Qt::LeftButton);
  // The double click does not count as a click as well.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 1);
}

TEST(Displ, PresetsAndNotifications) {
  TDispl d;
  int changes = 0;
  d.OnChange = [&] { ++changes; };
  EXPECT_EQ(d.SizeX(), 4);
  EXPECT_EQ(d.ColorA(), 0x0000FFu);
  EXPECT_EQ(d.ColorD(), 0x000080u);
  d.SetSizeX(7);  // size fields are quiet while the display is off
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(d.SizeX(), 7);
  d.SetEnabled(true);
  EXPECT_EQ(changes, 1);
  struct Case {
    int size, sizeT, spacing, sizeX;
  } cases[] = {{2, 2, 5, 1}, {4, 4, 10, 3}, {1, 1, 3, 1}, {3, 3, 6, 2}};
  for (const Case& c : cases) {
    d.SetSize(c.size);
    EXPECT_EQ(d.SizeT(), c.sizeT) << c.size;
    EXPECT_EQ(d.Spacing(), c.spacing) << c.size;
    EXPECT_EQ(d.SizeX(), c.sizeX) << c.size;
  }
  d.SetSize(0);
  EXPECT_EQ(d.SizeT() + d.Spacing() + d.SizeX() + d.SizeY() + d.SpaceSX() + d.SpaceSY(), 0);
  // One from SetEnabled, four from the presets in the table and one from SetSize(0): a preset that
  // changes several fields notifies once.
  EXPECT_EQ(changes, 6);
  // A copy carries the settings, not the notification.
  TDispl copy = d;
  EXPECT_FALSE(copy.OnChange);
  EXPECT_TRUE(copy.SameSettings(d));
}

TEST(Edits, CtrlASelectsAll) {
  TestApp();
  TDEdit edit;
  edit.SetText("alpha beta");
  edit.setCursorPosition(3);
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.selectedText().toStdString(), "alpha beta");
  TDMemo memo;
  memo.SetText("one\ntwo");
  QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
  // selectedText puts a paragraph separator in place of the newline, so the length is compared: 3
  // + 1 + 3.
  EXPECT_EQ(memo.textCursor().selectedText().size(), 7);
}
