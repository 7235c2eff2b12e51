/*
 * Checks buttons by what they draw, what they do on input and what is heard. The look tests set a
 * state, call FillFace and read the pixels back from Face(), with system colours pinned and the
 * background texture off so that the values are exact. The key and click tests send events to a
 * small window that records the names of the clicked buttons in order. The sound tests write wave
 * files of one constant value, register the button sounds and look for those values in the
 * captured output. Paths, frame colours, the texture switch and the sound list are program-wide,
 * so tests set what they depend on before building or painting a button.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <algorithm>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "AppFixture.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDForm.h"
#include "graphics/uColor.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uPictureFiles.h"
#include "sound/uSounds.h"
#include "storage/uFiles.h"
#include "tests/graphics/PinnedSystemColor.h"
#include "tests/sound/capture.h"
#include "tests/support/fakes.h"

namespace {

// Stored pixel (blue in the low byte) of a colour.
std::uint32_t Px(TColor C) { return SwapRBBytes(ColorToRGB(C)); }
// Reads the face as it was last drawn, so FillFace must run after a change of state and before
// this. The top byte is alpha: 0xFF is opaque, and a whole value of 0 is a cut corner.
std::uint32_t At(const TDButton& B, int X, int Y) { return B.Face().GetPixel(X, Y); }
// Without alpha the value compares directly with Px.
std::uint32_t Rgb(const TDButton& B, int X, int Y) { return At(B, X, Y) & 0xFFFFFF; }

// Classic colours pinned, the plain (untextured) face: the pixels below are exact.
class ButtonLook : public ::testing::Test {
 protected:
  // The application must exist before a test body builds its first widget.
  void SetUp() override {
    TestApp();
    WindowBackgroundTexture = false;
  }
  // The switch is global. Tests that do not use this fixture expect the texture to be on.
  void TearDown() override { WindowBackgroundTexture = true; }

  // The pins are members, so they are in place before SetUp and last until after TearDown. Their
  // values differ from each other, so a pixel tells which colour drew it.
  PinnedSystemColor face_{clBtnFace, MakeRGB(200, 200, 200)};
  PinnedSystemColor light_{clBtnHighlight, MakeRGB(255, 255, 255)};
  PinnedSystemColor shadow_{clBtnShadow, MakeRGB(128, 128, 128)};
  PinnedSystemColor text_{clBtnText, MakeRGB(0, 0, 0)};
  // The two borders differ from each other and from the face. InitFrameColors needs that to use
  // them; otherwise it takes its fallback colours.
  PinnedSystemColor active_{clActiveBorder, MakeRGB(10, 20, 30)};
  PinnedSystemColor inactive_{clInactiveBorder, MakeRGB(40, 50, 60)};
};

}  // namespace

// A caption beginning with "/" is built from the object name: the "Button" or "DButton" prefix
// goes, words are split at capitals, and what follows the slash is appended. "ButtonOK" keeps "OK"
// in one piece. A caption without a mark gets one on its first letter, and an empty one stays
// empty.
TEST(ButtonCaption, SlashNamesAndAccelerators) {
  struct Case {
    const char* caption;
    const char* name;
    const char* shown;
  } cases[] = {
      {"&Yes", "Button1", "&Yes"},
      {"Yes", "Button1", "&Yes"},
      {"/", "DButtonSaveAs", "&Save As"},
      {"/", "ButtonSelectFile", "&Select File"},
      {"/...", "ButtonOK", "&OK..."},
      {"", "ButtonOK", ""},
      {"Save &As", "Button1", "Save &As"},          // its own letter stays the only one
      {"Tom && Jerry", "Button1", "&Tom && Jerry"},  // "&&" is an ampersand, not a mark
  };
  for (const Case& c : cases) EXPECT_EQ(ButtonDisplayCaption(c.caption, c.name), c.shown) << c.caption;
}

// With no name yet, "/" has nothing to show. Setting the object name must work the text out again,
// because the caption itself does not change.
TEST(ButtonCaption, TheShownTextFollowsTheNameGivenLater) {
  TestApp();
  TDButton b;
  b.SetCaption("/");
  EXPECT_EQ(b.text().toStdString(), "");
  b.setObjectName("ButtonOpenFile");
  EXPECT_EQ(b.text().toStdString(), "&Open File");
}

TEST_F(ButtonLook, CornersRoundOrSquareBySize) {
  TDButton small, normal;
  small.resize(20, 20);
  normal.resize(75, 25);
  EXPECT_TRUE(small.Square());
  EXPECT_FALSE(normal.Square());
  // Half of the height of 25, truncated.
  EXPECT_EQ(normal.CornerDiameter(), 12);
  EXPECT_EQ(normal.width(), 75);  // the size a button starts with
  normal.FillFace();
  // The cut corners are fully transparent; the straight edges are opaque.
  EXPECT_EQ(At(normal, 0, 0), 0u);
  // 74 and 24 are the last column and row of a 75 x 25 face.
  EXPECT_EQ(At(normal, 74, 24), 0u);
  EXPECT_EQ(At(normal, 37, 0) >> 24, 0xFFu);
  EXPECT_EQ(At(normal, 0, 12) >> 24, 0xFFu);
  // A square button has no cut corners, so its first pixel is opaque.
  small.FillFace();
  EXPECT_EQ(At(small, 0, 0) >> 24, 0xFFu);
}

// Column 37 and row 12 are the middle of a 75 x 25 face, clear of the rounded corners. The buttons
// have no caption, so the middle shows the bare face.
TEST_F(ButtonLook, EdgesAndFaceReleasedAndPressed) {
  struct Case {
    int w, h;
    bool down;
    int x, y;
    TColor expected;
  } cases[] = {
      // Round: outer ring light and inner dark when up, the other way round when down.
      {75, 25, false, 37, 0, clBtnHighlight},
      {75, 25, false, 37, 1, clBtnShadow},
      {75, 25, false, 0, 12, clBtnHighlight},
      {75, 25, false, 74, 12, clBtnHighlight},
      {75, 25, false, 37, 12, clBtnFace},
      {75, 25, true, 37, 0, clBtnShadow},
      {75, 25, true, 37, 1, clBtnHighlight},
      {75, 25, true, 37, 12, LighterColor(clBtnFace)},
      // Square: flat when up, edged when down.
      {20, 20, false, 0, 10, clBtnFace},
      {20, 20, false, 1, 10, clBtnFace},
      {20, 20, true, 0, 10, clBtnShadow},
      {20, 20, true, 1, 10, clBtnHighlight},
      {20, 20, true, 10, 10, LighterColor(clBtnFace)},
  };
  // A new button for each case keeps the size and down state of one case out of the next.
  for (const Case& c : cases) {
    TDButton b;
    b.resize(c.w, c.h);
    b.SetDown(c.down);
    b.FillFace();
    EXPECT_EQ(Rgb(b, c.x, c.y), Px(c.expected)) << c.w << "x" << c.h << " down " << c.down << " at " << c.x << ","
                                                << c.y;
  }
}

TEST_F(ButtonLook, DefaultAndCancelFramesInsideTheEdges) {
  // FillFace takes the frame colours from globals, so they must be set from the pinned borders
  // before a button is painted.
  InitFrameColors();
  EXPECT_EQ(DefaultFrameColor, clActiveBorder);
  EXPECT_EQ(CancelFrameColor, clInactiveBorder);
  struct Case {
    bool isDefault, isCancel;
    TColor frame;
  } cases[] = {{true, false, clActiveBorder},
               {false, true, clInactiveBorder},
               {true, true, MixColors(clActiveBorder, clInactiveBorder)},
               {false, false, clBtnFace}};
  for (const Case& c : cases) {
    TDButton b;
    b.SetDefault(c.isDefault);
    b.SetCancel(c.isCancel);
    b.FillFace();
    // Reading down column 37: row 0 is the light ring, row 1 the dark ring, row 2 the frame and
    // row 3 the face. Without default or cancel, row 2 is face as well.
    EXPECT_EQ(Rgb(b, 37, 2), Px(c.frame)) << c.isDefault << c.isCancel;
    EXPECT_EQ(Rgb(b, 37, 3), Px(clBtnFace));
    EXPECT_EQ(Rgb(b, 37, 1), Px(clBtnShadow));
  }
}

TEST_F(ButtonLook, FrameColoursFallBackWhenTheBordersCannotBeToldApart) {
  {
    // Both borders are now 10, 20, 30, so a default and a cancel button would look the same. The
    // block ends this pin before the next case starts.
    PinnedSystemColor same{clInactiveBorder, MakeRGB(10, 20, 30)};
    InitFrameColors();
    EXPECT_EQ(DefaultFrameColor, clLime);
    EXPECT_EQ(CancelFrameColor, clRed);
    EXPECT_EQ(DefaultCancelFrameColor, clYellow);
  }
  // Here the active border equals the face, so the frame would not be seen. That alone is enough
  // for the fallback.
  PinnedSystemColor faceLike{clActiveBorder, MakeRGB(200, 200, 200)};
  InitFrameColors();
  EXPECT_EQ(DefaultFrameColor, clLime);
}

TEST_F(ButtonLook, HoverAddsAFifthOfTheFaceColour) {
  TDButton b;
  b.SetColor(MakeRGB(96, 96, 96));
  // The event is sent straight to the button, so the result does not depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&b, &enter);
  ASSERT_TRUE(b.Hover());
  b.FillFace();
  // 96 * 21504 / 65536 is 31.5, and the sum of 127.5 is truncated to 127.
  EXPECT_EQ(Rgb(b, 37, 12), Px(MakeRGB(127, 127, 127)));  // 96 + 96 * 21504 / 65536
  // A disabled button shows no hover, although no leave event has come yet.
  b.SetEnabled(false);
  b.FillFace();
  EXPECT_EQ(Rgb(b, 37, 12), Px(MakeRGB(96, 96, 96)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  EXPECT_FALSE(b.Hover());
}

// The ranges rely on a 75 pixel wide face: columns 25 to 50 are its middle third, and columns 3 to
// 20 must stay free of a short centred caption.
TEST_F(ButtonLook, CaptionIsDrawnCentredAndDisabledTextIsGrey) {
  TDButton b("Button1", "&Go");
  b.FillFace();
  // Some dark text pixels near the centre, none near the ends.
  auto CountText = [&](std::uint32_t Pixel, int X1, int X2) {
    // Rows 3 to 21 leave out the two edge rings and the frame row on both sides. The dark ring has
    // the shadow colour and would otherwise be counted as disabled text.
    int n = 0;
    for (int y = 3; y < 22; ++y)
      for (int x = X1; x <= X2; ++x) n += Rgb(b, x, y) == Pixel;
    return n;
  };
  EXPECT_GT(CountText(Px(clBlack), 25, 50), 5);
  EXPECT_EQ(CountText(Px(clBlack), 3, 20), 0);
  b.SetEnabled(false);
  b.FillFace();
  // Columns 3 to 71 span the whole face inside the edges, so no black may be left anywhere in the
  // caption.
  EXPECT_EQ(CountText(Px(clBlack), 3, 71), 0);
  EXPECT_GT(CountText(Px(clBtnShadow), 25, 50), 5);
}

TEST_F(ButtonLook, ToggleCaptionUnderlinedWhenDownStruckOutWhenUp) {
  // A row of text colour wider than any letter's stroke: the underline below the letters, the
  // strike-out line through their middle.
  auto LongRuns = [](const TDButton& B) {
    std::vector<int> rows;
    // The two outermost pixels on each side are skipped to keep the edge rings out of the search.
    for (int y = 2; y < B.Face().Height() - 2; ++y) {
      int run = 0, best = 0;
      for (int x = 2; x < B.Face().Width() - 2; ++x) {
        // Pinned text colour is 0, so a run grows on black and starts again at the first other
        // pixel. Only unbroken lines reach 20.
        run = (Rgb(B, x, y) == 0) ? run + 1 : 0;
        best = std::max(best, run);
      }
      if (best >= 20) rows.push_back(y);
    }
    return rows;
  };
  // The letter W has no long horizontal stroke, so a long run must come from a line drawn through
  // or under the text.
  TDButton b("Button1", "&WWWW");
  b.resize(100, 40);
  b.FillFace();
  EXPECT_TRUE(LongRuns(b).empty());
  // From here the button is a toggle in its up state, which strikes the caption out.
  b.SetAutoChange(true);
  b.FillFace();
  const std::vector<int> struck = LongRuns(b);
  b.SetDown(true);
  b.FillFace();
  const std::vector<int> under = LongRuns(b);
  ASSERT_FALSE(struck.empty());
  ASSERT_FALSE(under.empty());
  // The highest underline row must lie below the lowest strike-out row; this tells the two lines
  // apart without fixed rows that depend on the font.
  EXPECT_GT(under.front(), struck.back());
}

TEST_F(ButtonLook, ArrowCaptionsDrawAnArrowOnly) {
  TDButton b("ButtonLeft", "Left");
  b.resize(19, 19);
  b.FillFace();
  // The arrow over the inner rectangle grown by one, and nothing else: no caption, no edges.
  // Its shaded face is dithered, so channels may differ by a step.
  auto Near = [](std::uint32_t A, std::uint32_t B) {
    // Compares blue, green and red, and leaves alpha out.
    for (int shift : {0, 8, 16})
      if (std::abs(int(A >> shift & 0xFF) - int(B >> shift & 0xFF)) > 2) return false;
    return true;
  };
  TDBitmap arrow;
  arrow.SetSize(19, 19, clBtnFace);
  // The inner rectangle is 2 to 16 in both directions; grown by one it is 1 to 17.
  ArrowButton(arrow, 1, 1, 17, 17, adLeft, false, false, ef16);
  // Without this check, two plain faces with no arrow on either would also match.
  EXPECT_EQ(Rgb(b, 9, 9), Px(ArrowColor));
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) ASSERT_TRUE(Near(Rgb(b, x, y), arrow.GetPixel(x, y))) << x << "," << y;
}

// FillFace finds out whether the caption fits, so the hint changes at painting and not in
// SetCaption. The hint leaves out the accelerator mark, and it goes away once a shorter caption
// fits.
TEST_F(ButtonLook, ACaptionThatDoesNotFitBecomesTheHint) {
  TDButton b("Button1", "&A caption far too long for a small button");
  b.FillFace();
  EXPECT_EQ(b.toolTip().toStdString(), "A caption far too long for a small button");
  b.SetCaption("&Ok");
  b.FillFace();
  EXPECT_TRUE(b.toolTip().isEmpty());

  // A hint of the owner's is kept whether the caption fits or not.
  for (const char* caption : {"&Ok", "&A caption far too long for a small button", "&Ok"}) {
    // The hint is set again in each round, before the painting that might replace it with the
    // caption or clear it.
    b.setToolTip("Default: 14");
    b.SetCaption(caption);
    b.FillFace();
    EXPECT_EQ(b.toolTip().toStdString(), "Default: 14") << caption;
  }
}

// -1 is the starting value and the lowest one accepted. A refused value returns false and leaves
// the margin as it was.
TEST(ButtonOptions, MarginBelowMinusOneIsRefused) {
  TestApp();
  TDButton b;
  EXPECT_FALSE(b.SetMargin(-2));
  EXPECT_EQ(b.Margin(), -1);
  EXPECT_TRUE(b.SetMargin(3));
  EXPECT_EQ(b.Margin(), 3);
}

// --- Clicks, keys, focus --------------------------------------------------------------------

namespace {

// A window with a text field, a default OK, a cancel button and a third button.
struct TButtonWindow {
  // Puts the widgets in a layout and shows the window. The buttons differ in role: one answers
  // Enter, one Escape, and the third has neither role, so a click on it comes from its focus, its
  // letter or the mouse.
  TButtonWindow() {
    auto* layout = new QVBoxLayout(&window);
    edit = new TDEdit("EditName", &window);
    ok = new TDButton("ButtonOK", "&OK", &window);
    cancel = new TDButton("ButtonCancel", "&Cancel", &window);
    other = new TDButton("ButtonYes", "Yes", &window);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel),
                       static_cast<QWidget*>(other)})
      layout->addWidget(w);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    // The names are recorded in order, so a test can check which button answered as well as how
    // often.
    for (TDButton* b : {ok, cancel, other})
      b->OnClick = [this](TDButton* Sender) { clicks.push_back(Sender->objectName().toStdString()); };
    window.show();
    // Focus and the keys that depend on it need an active window. A constructor cannot hold a
    // fatal assertion, so a failure here is reported and the test goes on.
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Members are built in the order of declaration, so this must stay above window: Qt allows no
  // widget without an application.
  QApplication& app = TestApp();  // before the widgets
  QWidget window;
  // The field and the buttons are children of window, which deletes them.
  TDEdit* edit;
  TDButton *ok, *cancel, *other;
  std::vector<std::string> clicks;
};

}  // namespace

// The keys go to the text field, which has the focus, and still reach the buttons. Return and the
// keypad's Enter are separate Qt keys and both must work.
TEST(ButtonKeys, EnterClicksTheDefaultEscapeTheCancel) {
  TButtonWindow w;
  w.edit->setFocus();
  QTest::keyClick(w.edit, Qt::Key_Return);
  QTest::keyClick(w.edit, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(w.edit, Qt::Key_Escape);
  EXPECT_EQ(w.clicks, (std::vector<std::string>{"ButtonOK", "ButtonOK", "ButtonCancel"}));
}

TEST(ButtonKeys, AFocusedButtonTakesEnterItself) {
  TButtonWindow w;
  w.other->setFocus();
  ASSERT_TRUE(w.other->hasFocus());
  // The focused button takes over the default role, so Return must not click ButtonOK as well.
  EXPECT_TRUE(w.other->ActiveDefault());
  QTest::keyClick(w.other, Qt::Key_Return);
  QTest::keyClick(w.other, Qt::Key_Space);
  EXPECT_EQ(w.clicks, (std::vector<std::string>{"ButtonYes", "ButtonYes"}));
}

// No colours are pinned here and the texture is left as it is, so the plain pixel is measured
// first. The tint is the mean of that pixel and the highlight in each channel, give or take one
// for rounding.
TEST(ButtonKeys, TheFocusedButtonIsTintedWithTheHighlight) {
  TButtonWindow w;
  w.edit->setFocus();
  w.other->FillFace();
  const std::uint32_t plain = w.other->Face().GetPixel(5, 12);
  w.other->setFocus();
  w.other->FillFace();
  const std::uint32_t focused = w.other->Face().GetPixel(5, 12);
  const std::uint32_t light = Px(clHighlight);
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int(focused >> shift & 0xFF), (int(plain >> shift & 0xFF) + int(light >> shift & 0xFF)) / 2, 1);
}

TEST(ButtonKeys, AltWithTheMarkedLetterFocusesAndClicks) {
  TButtonWindow w;
  w.edit->setFocus();
  QTest::keyClick(w.edit, Qt::Key_Y, Qt::AltModifier);  // "Yes" became "&Yes"
  EXPECT_EQ(w.clicks, (std::vector<std::string>{"ButtonYes"}));
  EXPECT_TRUE(w.other->hasFocus());
  // The letter also works from another button, not just from the text field.
  QTest::keyClick(w.other, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(w.clicks.back(), "ButtonCancel");
}

TEST(ButtonKeys, ALetterTwoButtonsShareOnlyMovesTheFocus) {
  TButtonWindow w;
  w.cancel->SetCaption("&Yes too");  // "Yes" became "&Yes"
  w.edit->setFocus();
  QTest::keyClick(w.edit, Qt::Key_Y, Qt::AltModifier);
  // Which of the two gets the focus first is left open. The second key goes to whichever has it
  // and must move it to the other.
  QWidget* first = QApplication::focusWidget();
  QTest::keyClick(first, Qt::Key_Y, Qt::AltModifier);
  QWidget* second = QApplication::focusWidget();
  EXPECT_TRUE(w.clicks.empty());
  EXPECT_NE(first, second);
  for (QWidget* f : {first, second}) EXPECT_TRUE(f == w.cancel || f == w.other);
}

// Neither key may pass on to another button: with the default hidden and the cancel button
// switched off, the third one stays unclicked too.
TEST(ButtonKeys, HiddenOrDisabledButtonsDoNotAnswer) {
  TButtonWindow w;
  w.edit->setFocus();
  w.ok->hide();
  w.cancel->SetEnabled(false);  // its own flag: the key reaches it, the click is ignored
  QTest::keyClick(w.edit, Qt::Key_Return);
  QTest::keyClick(w.edit, Qt::Key_Escape);
  EXPECT_TRUE(w.clicks.empty());
}

// SetEnabled changes the button's own flag and leaves the widget enabled, so it still receives the
// mouse and has to ignore the click itself. Qt's setEnabled carries over to the flag in both
// directions.
TEST(ButtonClicks, OwnEnabledFlagIgnoresClicksAndFollowsTheWidget) {
  TButtonWindow w;
  w.other->SetEnabled(false);
  EXPECT_TRUE(w.other->isEnabled());
  QTest::mouseClick(w.other, Qt::LeftButton);
  EXPECT_TRUE(w.clicks.empty());
  w.other->SetEnabled(true);
  w.other->setEnabled(false);
  EXPECT_FALSE(w.other->Enabled());
  w.other->setEnabled(true);
  EXPECT_TRUE(w.other->Enabled());
  QTest::mouseClick(w.other, Qt::LeftButton);
  EXPECT_EQ(w.clicks.size(), 1u);
}

TEST(ButtonClicks, ADoubleClickIsTwoClicks) {
  TButtonWindow w;
  // The second press of a double click comes as a press and a double-click event.
  QTest::mouseClick(w.other, Qt::LeftButton);
  QTest::mouseDClick(w.other, Qt::LeftButton);
  QTest::mouseRelease(w.other, Qt::LeftButton);
  EXPECT_EQ(w.clicks.size(), 2u);
}

TEST(ButtonClicks, ToggleButtonChangesDownOnEveryClick) {
  TButtonWindow w;
  w.other->SetAutoChange(true);
  std::vector<bool> seen;
  // Down has already changed when OnClick runs, so the handler sees the new state: true after the
  // first click.
  w.other->OnClick = [&](TDButton* B) { seen.push_back(B->Down()); };
  for (int i = 0; i < 3; ++i) QTest::mouseClick(w.other, Qt::LeftButton);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  // The press before the click shows no pressed look of its own.
  w.other->SetDown(false);
  QTest::mousePress(w.other, Qt::LeftButton);
  // repaint draws at once, so LastPressed is read after the press has been painted.
  w.other->repaint();
  EXPECT_FALSE(w.other->LastPressed());
  QTest::mouseRelease(w.other, Qt::LeftButton);
  EXPECT_TRUE(w.other->LastPressed());
}

// --- Picture --------------------------------------------------------------------------------

TEST_F(ButtonLook, PictureByNameShrunkToTheButton) {
  TTempDir dir;
  InitPaths();  // once, before the folder is pointed elsewhere
  // GraphDir is global; it is put back at the end so that later tests find their own folder.
  const std::string savedGraph = GraphDir;
  GraphDir = dir.path;
  std::filesystem::create_directory(dir.path + "Images");
  TDBitmap picture;
  picture.SetSize(20, 40, clRed);
  ASSERT_TRUE(SaveToFile(picture, dir.path + "Images/OK.png"));
  {
    TDButton b("ButtonOK", "&OK");
    // The picture is loaded by the constructor, from the name without "Button". It is fitted to
    // rows 3 to 21 of the 25, which is 19 rows; the width follows as 20 * 19 / 40 = 9.5, rounded
    // to 10.
    EXPECT_EQ(b.Glyph().Height(), 19);
    EXPECT_EQ(b.Glyph().Width(), 10);
    b.FillFace();
    // Left of the caption, six pixels from the edge, centred in height.
    EXPECT_EQ(Rgb(b, 6, 12), Px(clRed));
    // The last column of the picture, 6 + 10 - 1, and its top row.
    EXPECT_EQ(Rgb(b, 15, 3), Px(clRed));
    EXPECT_EQ(Rgb(b, 5, 12), Px(clBtnFace));
    // With a picture the margin is no longer -1.
    EXPECT_EQ(b.Margin(), 6);
    EXPECT_EQ(b.Spacing(), 2);
    // Disabled: a quarter of the picture over the face.
    b.SetEnabled(false);
    b.FillFace();
    // Green and blue are 0 in the picture, so they come to 12 * 200 / 16 = 150.
    EXPECT_EQ(Rgb(b, 6, 12), Px(MakeRGB(213, 150, 150)));  // (4 * 255 + 12 * 200) / 16, truncated
  }
  {
    // The folder holds no Cancel.png; the button then has an empty glyph.
    TDButton none("ButtonCancel", "&Cancel");
    EXPECT_TRUE(none.Glyph().Empty());
  }
  GraphDir = savedGraph;
}

// --- Sounds ---------------------------------------------------------------------------------

namespace {

class ButtonSounds : public ::testing::Test {
 protected:
  // The button sounds must take the first two places in SoundList, so each test has to start with
  // an empty list and its own sound folder.
  void SetUp() override {
    TestApp();
    SoundsDone();
    SoundsEnabled = true;
    savedBase_ = WaveBaseDir;
    WaveBaseDir = dir_.path;
    std::filesystem::create_directory(dir_.path + "Sounds");
  }
  void TearDown() override {
    SoundsDone();
    WaveBaseDir = savedBase_;
  }
  // A constant value can be recognised in the captured output. Tests that count frames pass the
  // capture's own rate, so that the 300 frames come out unchanged in number and value.
  void WriteSound(const std::string& Name, int Rate, std::int16_t Value) {
    dir_.Write("Sounds/" + Name + ".wav",
               PcmWave16(1, std::uint32_t(Rate), std::vector<std::int16_t>(frames_, Value)));
  }

  TTempDir dir_;
  std::string savedBase_;
  const std::size_t frames_ = 300;
  FakeLog log_;
};

}  // namespace

// Other tests use SoundList[0] and SoundList[1] directly, so "BDown" must come first and "BUp"
// second. Both start switched off.
TEST_F(ButtonSounds, RegisteredFirstAndSwitchedOff) {
  InitButtons();
  InitButtons();  // once only
  ASSERT_EQ(SoundList.size(), 2u);
  EXPECT_EQ(SoundList[ButtonDownSound].Name, "BDown");
  EXPECT_EQ(SoundList[ButtonUpSound].Name, "BUp");
  EXPECT_FALSE(SoundList[0].Enabled);
  EXPECT_FALSE(SoundList[1].Enabled);
}

// "Auto" holds place 0, where "BDown" has to be. Neither button sound is added, and one error line
// is logged.
TEST_F(ButtonSounds, RegisteredAfterOtherSoundsTheyAreRefusedAndReported) {
  RegisterSounds({"Auto"}, false);
  InitButtons();
  ASSERT_EQ(SoundList.size(), 1u);
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_EQ(log_.lines[0].second, mlError);
}

TEST_F(ButtonSounds, PressAndReleaseAreHeardPannedToTheButton) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  WriteSound("BDown", rate, 1000);
  WriteSound("BUp", rate, 2000);
  InitButtons();
  // InitButtons registers the sounds switched off, so they are enabled after it.
  SoundList[0].Enabled = SoundList[1].Enabled = true;

  // A window whose button's centre is the left edge of the work area: all sound on the left.
  QWidget window;
  TDButton b("Button1", "&Go", &window);
  b.move(0, 0);
  window.resize(75, 25);
  window.show();
  const QRect work = b.screen()->availableGeometry();
  window.move(work.left() - 37, work.top() + 10);
  // The platform may place the window a little off what was asked.
  window.move(window.x() - (b.mapToGlobal(QPoint(37, 0)).x() - work.left()), window.y());
  ASSERT_EQ(b.mapToGlobal(QPoint(37, 0)).x(), work.left());

  QTest::mousePress(&b, Qt::LeftButton);
  // The first sound must end before the release; overlapping sounds would mix, and neither value
  // could be counted.
  ASSERT_TRUE(TDiskCapture::WaitFor([] { return !SoundPlayerBusy(); }));
  QTest::mouseRelease(&b, Qt::LeftButton);
  b.repaint();  // painting the same state again plays nothing
  const std::vector<TFrame> out = capture.Finish();
  EXPECT_EQ(CountFrames(out, 1000, 0), frames_);
  EXPECT_EQ(CountFrames(out, 2000, 0), frames_);
  // 600 sounding frames in all: the two sounds and nothing more from the repaint.
  EXPECT_EQ(CountSounding(out), 2 * frames_);
  // "BDown" goes with the press, "BUp" with the release.
  const auto first = std::find_if(out.begin(), out.end(), [](const TFrame& F) { return F.Left != 0; });
  ASSERT_NE(first, out.end());
  EXPECT_EQ(first->Left, 1000);
}

TEST_F(ButtonSounds, AToggleButtonIsHeardWhenItsLookChanges) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  WriteSound("BDown", rate, 1000);
  WriteSound("BUp", rate, 2000);
  InitButtons();
  SoundList[0].Enabled = SoundList[1].Enabled = true;
  TDButton b("ButtonAll", "&All");
  b.SetAutoChange(true);
  b.show();
  std::vector<std::int16_t> heard;
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t before = SoundPlayerLastPlayId();
    QTest::mouseClick(&b, Qt::LeftButton);
    // The sound goes with the painted change of look, so the painting is forced before the play
    // number is read.
    b.repaint();
    ASSERT_EQ(SoundPlayerLastPlayId(), before + 1) << i;  // one sound a click
    ASSERT_TRUE(TDiskCapture::WaitFor([] { return !SoundPlayerBusy(); }));
  }
  const std::vector<TFrame> out = capture.Finish();
  std::int16_t last = 0;
  // Reduces the output to its changes of level: 300 equal frames give one entry, and silence is
  // skipped.
  for (const TFrame& f : out)
    if (f.Left != 0 && f.Left != last) heard.push_back(last = f.Left);
  // Panned by the button's place, in the same proportion: "BDown" (1000), then "BUp" (2000).
  ASSERT_EQ(heard.size(), 2u);
  // Panning scales both values by the same factor and rounds them. Truncating 333.8 and 667.6
  // gives 333 and 667, so doubling the first is one off.
  EXPECT_NEAR(2 * heard[0], heard[1], 2);
}

// The sounds are enabled and the look does change with each repaint, so the silence comes from
// there being no mouse or key behind it.
TEST_F(ButtonSounds, ADownStateSetByTheProgramIsSilent) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  WriteSound("BDown", rate, 1000);
  WriteSound("BUp", rate, 2000);
  InitButtons();
  SoundList[0].Enabled = SoundList[1].Enabled = true;
  TDButton b("Button1", "&Go");
  b.show();
  b.SetDown(true);
  b.repaint();
  b.SetDown(false);
  b.repaint();
  EXPECT_EQ(CountSounding(capture.Finish()), 0u);
}

TEST_F(ButtonSounds, SwitchedOffByDefaultNothingIsHeard) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  // The file is there, so the silence comes from the sound being switched off and not from a
  // missing file.
  WriteSound("BDown", rate, 1000);
  InitButtons();
  TDButton b("Button1", "&Go");
  b.show();
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(CountSounding(capture.Finish()), 0u);
}

// The handler reads the dialog's result, so it sees 7 only if the dialog was ended first. The
// starting -1 would remain if OnClick never ran.
TEST(ButtonClicks, ModalResultEndsTheDialogBeforeOnClick) {
  TestApp();
  QDialog dialog;
  TDButton ok("ButtonOK", "&OK", &dialog);
  ok.ModalResult = 7;
  int resultSeen = -1;
  ok.OnClick = [&](TDButton*) { resultSeen = dialog.result(); };
  dialog.show();
  QTest::mouseClick(&ok, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), 7);
  EXPECT_EQ(resultSeen, 7);
  EXPECT_FALSE(dialog.isVisible());
}
