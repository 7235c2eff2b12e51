/*
 * Tests the colour dialog from plain colour arithmetic up to its stored settings. In modal use
 * GetColor hands the form to a provider, which plays the user and returns; the caller then checks
 * the result and the colour variable. With a callback GetColor returns at once and the test drives
 * the open dialog through fGColor, while the callback collects the colours it is told. Both uses
 * share one dialog object, so the fixture frees it after each test and pins the system colours and
 * regional settings on which the expected numbers rest.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>

#include "AppFixture.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "dialogs/uGColor.h"
#include "graphics/uColor.h"
#include "platform/pLocale.h"
#include "storage/uDIniFile.h"

// --- Colour values ----------------------------------------------------------------------------

TEST(ColorValues, BasicColors) {
  // A TColor holds red in its low byte and blue in the third, so 0x0000FF is red. The hues noted
  // here fit twelve swatches spaced 1530 / 12 = 127.5 apart, with halves rounded to the even
  // number: 127.5 gives 128 and 1402.5 gives 1402.
  const std::pair<int, TColor> cases[] = {
      {0, 0x0000FF},   // red
      {1, 0x0080FF},   // hue 128: orange
      {2, 0x00FFFF},   // yellow
      {4, 0x00FF00},   // green
      {8, 0xFF0000},   // blue
      {11, 0x8000FF},  // hue 1402: red with blue 1530 - 1402 = 128
      {12, 0x000080},  // red halved: (255 + 1) div 2
      {14, 0x008080},  // yellow halved
      {24, 0x000000},
      {25, 0x404040},
      {31, 0xFFFFFF},
      {32, 0xC0DCC0},
      {36, 0x228B22},
  };
  for (const auto& [index, color] : cases) EXPECT_EQ(BasicColor(index), color) << index;
}

TEST(ColorValues, ReducedDepths) {
  // 15 and 18 bits leave five and six bits a channel. With six, 4 is step 1 of 63 and comes back
  // as 4, while 3 falls to step 0. 24 bits drops the top byte and 32 returns the value as it came.
  const struct {
    std::uint32_t rgb;
    int bits;
    std::uint32_t reduced;
  } cases[] = {
      {0xC0C0C0, 1, clWhite},
      {0x303030, 1, clBlack},
      {0x808080, 1, clWhite},    // lightness 128 counts as light
      {0x7F7F7F, 1, clBlack},
      {0x000090, 4, 0x000080},   // nearest: maroon
      {0x000040, 4, 0x000080},   // as near to black as to maroon: the later one
      {0xF0F0F0, 4, clWhite},
      {0x070707, 15, 0x000000},  // 7 keeps no bit of five
      {0x080808, 15, 0x080808},  // 8 is 1 of 31, back to 8
      {0xFFFFFF, 15, 0xFFFFFF},
      {0x030303, 18, 0x000000},
      {0x040404, 18, 0x040404},
      {0x12345678, 24, 0x345678},
      {0x12345678, 32, 0x12345678},
  };
  for (const auto& c : cases) EXPECT_EQ(ReduceColorDepth(c.rgb, c.bits), c.reduced) << std::hex << c.rgb << " " << std::dec << c.bits;
}

namespace {

// The person in front of the dialog is the provider; every test starts with a fresh dialog,
// decimal numbers, the default regional settings and pinned system colours.
class ColorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetRegionalSettings(TRegionalSettings{});
    // Later tests count on these bytes: 0xC8D0D4 reads as red 212, green 208 and blue 200.
    OverrideSystemColor(15, 0xC8D0D4);  // clBtnFace
    OverrideSystemColor(8, 0x000000);   // clWindowText
  }
  void TearDown() override {
    // The provider may refer to locals of the test that has just ended, so it goes before anything
    // else is torn down.
    SetModalAnswerProvider(nullptr);
    FreeColorDialog();
    // The same two indices as in SetUp; a colour pinned there but not listed here would stay
    // pinned for the tests that follow.
    OverrideSystemColor(15, ~0u);
    OverrideSystemColor(8, ~0u);
  }
  template <class F>
  void Person(F f) {
    // The functor is copied into the provider, but what it captures by reference must live until
    // GetColor returns. The cast to a reference throws std::bad_cast if some other modal form
    // turns up, so a wrong dialog can't pass unnoticed.
    SetModalAnswerProvider([f](TDModalForm& form) { f(dynamic_cast<TfGColor&>(form)); });
  }
  // A modeless run: every colour the callback hears.
  TfGColor& Preview(TColor Color, TColor Default = clBlack) {
    // The callback hears the starting colour once while the dialog opens. Tests that count calls
    // therefore either clear heard after Preview or expect that colour as the first entry.
    EXPECT_TRUE(GetColor("Window Background Color", Color, Default, [this](TColor C) { heard.push_back(C); }));
    return *fGColor;
  }
  std::vector<TColor> heard;
};

std::string Text(const QWidget* W) {
  // A widget that is not a line edit gives an empty string, the same as an empty field.
  if (auto* e = qobject_cast<const QLineEdit*>(W)) return e->text().toStdString();
  return {};
}

// Replaces the whole text as one change, so the dialog sees no half-typed value. QLineEdit reports
// no change when the new text equals the old one.
void Type(TDEdit* Edit, const std::string& Text) { Edit->setText(QString::fromStdString(Text)); }

// A mouse event straight to the bar, at X logical pixels across its middle.
void Mouse(QWidget* Bar, QEvent::Type Type, int X, Qt::MouseButtons Buttons) {
  const QPointF at(X, Bar->height() / 2);
  // Qt gives a move event no button of its own; whether one is held shows only in Buttons, which
  // is what tells a drag from mere hovering.
  QMouseEvent event(Type, at, Bar->mapToGlobal(at), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    Buttons, Qt::NoModifier);
  // sendEvent delivers before it returns, so the colour can be checked on the next line without
  // running the event loop.
  QApplication::sendEvent(Bar, &event);
}

QAction* MenuItem(TfGColor& D, const char* Name) {
  for (QAction* a : D.PopupMenu1->actions())
    if (a->objectName() == Name) return a;
  // Callers use the result unchecked, so a wrong name ends the test run with a crash and not with
  // a failed expectation.
  return nullptr;
}

// The bar's pixels as TColor values, row 0.
std::vector<TColor> BarRow(TColorBar* Bar) {
  // Draws the bar now, since the pixels are wanted whether or not the widget has been painted
  // since the last change.
  Bar->FillBitmap();
  TDBitmap& b = Bar->Bitmap();
  std::vector<TColor> row;
  for (int x = 0; x < b.Width(); ++x) {
    const std::uint32_t p = b.ScanLine(0)[x];
    // The bitmap keeps red in the third byte and TColor in the lowest, so the top byte is masked
    // off and the outer two are swapped.
    row.push_back(SwapRBBytes(p & 0xFFFFFF));
  }
  return row;
}

}  // namespace

// --- Choosing ---------------------------------------------------------------------------------

TEST_F(ColorDialogTest, SwatchClickChoosesItsColourAndFramesIt) {
  std::string current;
  bool framed = false;
  QRect frame, swatch;
  Person([&](TfGColor& d) {
    QTest::mouseClick(d.Swatches[2], Qt::LeftButton);
    current = d.PanelCurrent->Caption();
    framed = d.ShapeBorder->isVisibleTo(&d);
    frame = d.ShapeBorder->geometry();
    swatch = d.Swatches[2]->geometry();
    EXPECT_EQ(Text(d.EditRGBA), "65535");
    EXPECT_EQ(Text(d.EditR), "255");
    EXPECT_EQ(Text(d.EditB), "0");
    // Going to another swatch and back shows that a choice is not tied to the first click.
    QTest::mouseClick(d.Swatches[14], Qt::LeftButton);
    EXPECT_EQ(d.FCurrent, 0x008080u);
    QTest::mouseClick(d.Swatches[2], Qt::LeftButton);
    d.ButtonOk->Click();
  });
  TColor color = clBlue;
  EXPECT_TRUE(GetColor("Color", color, clBlack));
  EXPECT_EQ(color, clYellow);
  EXPECT_EQ(current, "clYellow");
  EXPECT_TRUE(framed);
  // The frame starts two pixels before the swatch. With a width of w + 3 it ends at x + w, one
  // pixel past the swatch's last column, and the same holds for the height.
  EXPECT_EQ(frame, QRect(swatch.x() - 2, swatch.y() - 2, swatch.width() + 3, swatch.height() + 3));
}

TEST_F(ColorDialogTest, SystemColoursAndNoneFromThePopUpMenu) {
  Person([&](TfGColor& d) {
    // A failed ASSERT returns from this lambda only; GetColor then ends without OK and the checks
    // after it still run.
    ASSERT_EQ(d.PopupMenu1->actions().size(), 26);
    EXPECT_EQ(d.PopupMenu1->actions()[13]->text(), "Highlight");
    MenuItem(d, "BtnFace1")->trigger();
    EXPECT_EQ(d.FCurrent, clBtnFace);
    EXPECT_EQ(d.FRGB, 0xC8D0D4u);  // the present value of the pinned system colour
    EXPECT_EQ(d.PanelCurrent->Caption(), "clBtnFace");
    // 4278190095 is $FF00000F: the top byte marks a system colour and 15 is its index. The channel
    // fields show the resolved colour instead.
    EXPECT_EQ(Text(d.EditRGBA), "4278190095");
    EXPECT_EQ(Text(d.EditR), "212");
    EXPECT_EQ(Text(d.EditB), "200");
    MenuItem(d, "None1")->trigger();
    EXPECT_EQ(d.FCurrent, clNone);
    EXPECT_EQ(d.PanelCurrent->Caption(), "clNone");
    EXPECT_EQ(d.PanelCurrent->Font.Color, clWindowText);
    EXPECT_EQ(d.FRGB, 0xFFFFFFu);  // no top byte in the RGB value
    // No swatch holds clNone, so there is nothing to frame.
    EXPECT_FALSE(d.ShapeBorder->isVisibleTo(&d));
    // 536870911 is $1FFFFFFF, the full value of clNone, although FRGB keeps only its lower three
    // bytes.
    EXPECT_EQ(Text(d.EditRGBA), "536870911");
    d.ButtonOk->Click();
  });
  TColor color = clRed;
  EXPECT_TRUE(GetColor("Color", color, clBlack));
  EXPECT_EQ(color, clNone);
}

TEST_F(ColorDialogTest, ThePopUpMenuBelongsToTheFormTheDisplaysAndTheLists) {
  Person([](TfGColor& d) {
    for (QWidget* w : std::initializer_list<QWidget*>{&d, d.PanelCurrent, d.PanelDefaultColor, d.ComboBoxNF,
                                                      d.ComboBoxBitDepth}) {
      SCOPED_TRACE(w->objectName().toStdString());
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(w, &event);
      EXPECT_TRUE(d.PopupMenu1->isVisible());
      // Hidden again so that the next widget has to open the menu itself.
      d.PopupMenu1->hide();
    }
    // Each system colour's picture is a square of that colour.
    const QImage face = MenuItem(d, "BtnFace1")->icon().pixmap(16, 16).toImage();
    // The centre pixel lies inside the frame. QColor takes red first, so the bytes of 0xC8D0D4
    // appear in reverse.
    EXPECT_EQ(face.pixelColor(8, 8), QColor(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(face.pixelColor(0, 0), QColor(Qt::black));  // the frame in the contrast colour
  });
  TColor color = clRed;
  GetColor("Color", color, clBlack);
}

TEST_F(ColorDialogTest, TypedValuesInBothBases) {
  // Each step types into one field of the colour left by the step before.
  const struct {
    // Also the index into the fields array below: red, green, blue, hue, lightness, saturation,
    // RGBA. The rows must keep their order, as each starts from the colour of the one before.
    // Lightness 255 turns green into white, yet hue 510 and saturation 255 stay, which the RGB
    // value alone could not give back. -16777201 wraps to 4278190095, which is clBtnFace, and the
    // hue typed next makes a plain colour of it.
    int field;  // 0..5 by tag, 6 RGBA
    const char* text;
    TColor color;
    const char* r;
    const char* h;
    const char* l;
    const char* s;
    const char* rgba;
  } decimal[] = {
      {0, "200", 0x0000C8, "200", "0", "100", "255", "200"},
      {1, "2*64", 0x0080C8, "200", "163", "100", "255", "32968"},
      {6, "65280", 0x00FF00, "0", "510", "127", "255", "65280"},
      {4, "255", 0xFFFFFF, "255", "510", "255", "255", "16777215"},
      {6, "-16777201", clBtnFace, "212", "170", "206", "31", "4278190095"},
      {3, "0", 0xC8C8D4, "212", "0", "206", "31", "13158612"},
      {5, "0", 0xCECECE, "206", "0", "206", "0", "13553358"},
  };
  Person([&](TfGColor& d) {
    TDEdit* fields[] = {d.EditR, d.EditG, d.EditB, d.EditH, d.EditL, d.EditS, d.EditRGBA};
    for (const auto& c : decimal) {
      Type(fields[c.field], c.text);
      SCOPED_TRACE(c.text);
      EXPECT_EQ(d.FCurrent, c.color);
      // The field being typed in must not be rewritten, or "2*64" would turn into 128 under the
      // user's hands.
      EXPECT_EQ(Text(fields[c.field]), c.text);  // the typed expression stays
      EXPECT_EQ(fields[c.field]->toolTip(), "");
      // Every other field shows the new colour.
      for (const auto& [edit, want] : {std::pair{d.EditR, c.r}, {d.EditH, c.h}, {d.EditL, c.l}, {d.EditS, c.s},
                                       {d.EditRGBA, c.rgba}})
        if (edit != fields[c.field]) {
          EXPECT_EQ(Text(edit), want);
        }
    }
    // Saturation 0 typed keeps the hue typed before; a grey chosen as a grey has none.
    EXPECT_EQ(Text(d.EditH), "0");
    // Swatch 27 is the grey $808080. Chosen this way it carries no hue, which the hue field shows
    // as -1, written -$1 in hexadecimal.
    d.SwatchClick(27);
    d.ComboBoxNF->setCurrentIndex(1);
    EXPECT_EQ(Text(d.EditR), "$80");
    EXPECT_EQ(Text(d.EditH), "-$1");
    EXPECT_EQ(Text(d.EditRGBA), "$808080");
    Type(d.EditG, "$10");
    EXPECT_EQ(d.FCurrent, 0x801080u);
    // A value with the top byte $FF is taken as a system colour, here index 5, and not cut down to
    // its RGB part.
    Type(d.EditRGBA, "$FF000005");
    EXPECT_EQ(d.FCurrent, clWindow);
    EXPECT_EQ(d.ButtonCancel->Caption(), "&Cancel");
    d.ButtonOk->Click();
  });
  TColor color = clBlack;
  EXPECT_TRUE(GetColor("Color", color, clBlack));
  EXPECT_EQ(color, clWindow);
}

TEST_F(ColorDialogTest, EveryWrittenFieldReadsBackUnchanged) {
  // The separator is the same blank that is added to each text below, so the reader has to cope
  // with blanks both within and after a number.
  TRegionalSettings grouped;
  grouped.ThousandSeparator = " ";
  grouped.Grouping = "3;0";
  for (const bool hex : {false, true})
    for (const TColor color : {TColor(0x808080), TColor(0x1234AB), clBtnFace, clNone}) {
      SetRegionalSettings(grouped);
      Person([&](TfGColor& d) {
        d.ComboBoxNF->setCurrentIndex(hex ? 1 : 0);
        for (TDEdit* e : {d.EditR, d.EditG, d.EditB, d.EditH, d.EditL, d.EditS, d.EditRGBA}) {
          SCOPED_TRACE(Text(e));
          // Kept to show that reading a field back does not shift the other two HLS parts through
          // rounding.
          const std::uint32_t hls = d.FHLS;
          // The added blank makes the text differ from what is there; setting the same text again
          // would raise no change and the field would never be read.
          Type(e, Text(e) + " ");
          EXPECT_EQ(e->toolTip(), "");
          // A channel typed makes a plain colour of a system colour or clNone: same RGB.
          if (e == d.EditRGBA || color <= 0xFFFFFF) {
            EXPECT_EQ(d.FCurrent, color);
          }
          EXPECT_EQ(d.FRGB, ColorToRGB(color) & 0xFFFFFF);
          EXPECT_EQ(d.FHLS, hls);
          // Typing into a channel has turned clBtnFace or clNone into plain RGB. The starting
          // colour is put back and the fields rewritten, so that the next field is also tested
          // from the original.
          d.SetColor(color);
          d.UpdateAll();
        }
      });
      TColor c = color;
      // No button is pressed, so the result is false and the caller's variable stays as it was,
      // whatever was typed.
      EXPECT_FALSE(GetColor("Color", c, clBlack));
      EXPECT_EQ(c, color);
    }
}

TEST_F(ColorDialogTest, BadInputIsReportedOrClampedNeverStored) {
  const struct {
    // Numbered as in the table of typed values. Channels and RGBA treat bad numbers differently: a
    // channel out of range is clamped, used and reported, while an RGBA value that is no colour is
    // reported and leaves the colour alone. $1FFFFFFF shows the difference: red becomes 255 with a
    // hint, but RGBA takes it as clNone without one.
    int field;
    std::string text;
    // $336699 has red $99, green $66 and blue $33, so its lightness is (153 + 51) / 2 = 102. That
    // is why taking away its hue gives $666666, and why hue 1529, one step short of red, leaves
    // green and blue at $33.
    TColor color;  // after typing, starting from $336699
    bool hint;
  } cases[] = {
      {0, "#GGGGGG", 0x336600, true},  // "#" alone reads as 0, the rest is reported
      {0, "GGGGGG", 0x336699, true},
      {0, "$1FFFFFFF", 0x3366FF, true},  // clamped to 255
      {0, "300", 0x3366FF, true},
      {0, "1e999", 0x3366FF, true},
      {0, "-0", 0x336600, false},
      {0, "", 0x336699, false},
      {0, std::string(10000, '9'), 0x3366FF, true},
      {0, "1+" + std::string(9998, '1'), 0x3366FF, true},
      {3, "2000", 0x333399, true},  // hue clamped to 1529
      {3, "-7", 0x666666, true},    // no hue
      {4, "max", 0xFFFFFF, false},
      {6, "$1FFFFFFF", clNone, false},
      {6, "$12345678", 0x336699, true},
      {6, "99999999999", 0x336699, true},
      {6, "-1", 0x336699, true},
      {6, "#GGGGGG", 0x000000, true},
      {6, "(", 0x336699, true},
  };
  for (const auto& c : cases) {
    Person([&](TfGColor& d) {
      TDEdit* fields[] = {d.EditR, d.EditG, d.EditB, d.EditH, d.EditL, d.EditS, d.EditRGBA};
      Type(fields[c.field], c.text);
      // Two of the inputs are 10000 characters long, so the trace shows only the beginning.
      SCOPED_TRACE(c.text.substr(0, 20));
      EXPECT_EQ(d.FCurrent, c.color);
      EXPECT_EQ(fields[c.field]->toolTip() != "", c.hint) << fields[c.field]->toolTip().left(200).toStdString();
      EXPECT_LE(d.FRGB, 0xFFFFFFu);
      // Must hold after each input: a hue is either below HueCount or exactly NoHue. The cast is
      // needed because HLSHue's result is compared with an unsigned marker.
      EXPECT_TRUE(HLSHue(d.FHLS) < HueCount || std::uint32_t(HLSHue(d.FHLS)) == NoHue);
      // A good value afterwards clears the message.
      if (c.field < 6) {
        // 1 is in range for each of the six fields, so the hint has no reason to stay.
        Type(fields[c.field], "1");
        EXPECT_EQ(fields[c.field]->toolTip(), "");
      }
    });
    TColor color = 0x336699;
    EXPECT_FALSE(GetColor("Color", color, clBlack));
    EXPECT_EQ(color, 0x336699u);
  }
}

// --- Bars -------------------------------------------------------------------------------------

TEST_F(ColorDialogTest, DraggingABarPicksTheColourUnderTheMouse) {
  TfGColor& d = Preview(0x336699);
  // The positions below are worked out for these widths; with others the expected colours would be
  // wrong, so the test stops here.
  ASSERT_EQ(d.ImageR->DeviceSize().width(), 250);
  ASSERT_EQ(d.ImageH->DeviceSize().width(), 323);
  // Drops the call made on opening, so that the list further down holds the drag alone.
  heard.clear();
  Mouse(d.ImageR, QEvent::MouseButtonPress, 0, Qt::LeftButton);
  EXPECT_EQ(d.FCurrent, 0x336600u);
  // Positions go to the nearest step: 249 * 256 / 250 = 254.98 gives 255, and 1 * 256 / 250 = 1.02
  // gives 1.
  const std::pair<int, TColor> drag[] = {
      {125, 0x336680},  // 125 * 256 / 250 = 128
      {249, 0x3366FF},
      {-40, 0x336600},  // outside: clamped to the ends
      {900, 0x3366FF},
      {1, 0x336601},
  };
  for (const auto& [x, color] : drag) {
    Mouse(d.ImageR, QEvent::MouseMove, x, Qt::LeftButton);
    EXPECT_EQ(d.FCurrent, color) << x;
  }
  Mouse(d.ImageR, QEvent::MouseButtonRelease, 1, Qt::NoButton);
  Mouse(d.ImageR, QEvent::MouseMove, 200, Qt::NoButton);  // no button held: nothing
  EXPECT_EQ(d.FCurrent, 0x336601u);
  // One call for the press and one for each of the five moves; the release and the move without a
  // button add none.
  EXPECT_EQ((std::vector<TColor>{0x336600, 0x336680, 0x3366FF, 0x336600, 0x3366FF, 0x336601}), heard);

  // Hue: 1530 steps over the bar; lightness and saturation stay.
  d.SwatchClick(0);  // red: lightness 127, saturation 255
  Mouse(d.ImageH, QEvent::MouseButtonPress, 108, Qt::LeftButton);  // 108 * 1530 / 323 = 512
  EXPECT_EQ(HLSHue(d.FHLS), 512);
  // 512 is two steps past pure green at 510, so blue is 2. Lightness 127 puts the strongest
  // channel at 254, hence $FE and not $FF.
  EXPECT_EQ(d.FCurrent, 0x02FE00u);
  EXPECT_EQ(Text(d.EditH), "512");
  Mouse(d.ImageL, QEvent::MouseButtonPress, 0, Qt::LeftButton);
  EXPECT_EQ(d.FCurrent, 0x000000u);
  // The colour is already black, so only the stored saturation can show that this press had an
  // effect.
  Mouse(d.ImageS, QEvent::MouseButtonPress, 0, Qt::LeftButton);
  EXPECT_EQ(HLSSaturation(d.FHLS), 0);
  // The same point again changes nothing and tells nobody.
  heard.clear();
  Mouse(d.ImageS, QEvent::MouseMove, 0, Qt::LeftButton);
  EXPECT_TRUE(heard.empty());
  d.ButtonOk->Click();
}

TEST_F(ColorDialogTest, BarsShowTheirRangesAndTheMarker) {
  TfGColor& d = Preview(0x336699);
  const std::vector<TColor> red = BarRow(d.ImageR);
  ASSERT_EQ(red.size(), 250u);
  EXPECT_EQ(red[0], 0x336600u);
  EXPECT_EQ(red[249], 0x3366FFu);
  // A column shows the colour that a click on it would pick: 124 * 256 / 250 = 126.98, so 127 or
  // $7F.
  EXPECT_EQ(red[124], 0x33667Fu);
  // The marker: at 0x99 * 250 / 255 = 150, in the contrast colour (a dark colour: white).
  EXPECT_EQ(red[150], clWhite);
  // The marker is one column wide; the next one shows its own colour again, 151 * 256 / 250 =
  // 154.6, so 155 or $9B.
  EXPECT_EQ(red[151], 0x33669Bu);
  // Top of the range: the marker stays on the bar.
  d.SwatchClick(31);
  // Red 255 would put the marker at 255 * 250 / 255 = 250, one past the last column, so it is
  // drawn at 249, in black against white.
  EXPECT_EQ(BarRow(d.ImageR)[249], clBlack);
  // A grey has no hue: every column the same grey and no marker.
  d.SwatchClick(27);
  const std::vector<TColor> hue = BarRow(d.ImageH);
  // Counting all columns covers both claims at once, as a marker in a contrast colour would lower
  // the count.
  EXPECT_EQ(std::count(hue.begin(), hue.end(), TColor(0x808080)), std::ptrdiff_t(hue.size()));
  d.ButtonOk->Click();
}

// --- Previous, default, reduced, invert -------------------------------------------------------

TEST_F(ColorDialogTest, PreviousDefaultReducedAndInvert) {
  Person([&](TfGColor& d) {
    EXPECT_EQ(d.PanelPrevious->Caption(), "clNone");
    EXPECT_EQ(d.PanelDefaultColor->Caption(), "clRed");
    EXPECT_TRUE(d.PanelCurrent->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Apply is for live preview; without a callback there is nobody to tell.
    EXPECT_FALSE(d.ButtonApply->Enabled());
    QTest::mouseClick(d.PanelDefaultColor, Qt::LeftButton);
    EXPECT_EQ(d.FCurrent, clRed);
    QTest::mouseClick(d.PanelPrevious, Qt::LeftButton);
    EXPECT_EQ(d.FCurrent, clNone);
    d.SwatchClick(28);  // grey 160
    d.ComboBoxBitDepth->setCurrentIndex(0);
    // Entry 0 is 1 bit, where only light or dark counts: grey 160 becomes white, and swatch 25
    // with its 64 becomes black.
    EXPECT_EQ(d.PanelNowBitColor->Caption(), "clWhite");
    d.SwatchClick(25);
    EXPECT_EQ(d.PanelNowBitColor->Caption(), "clBlack");
    d.ComboBoxBitDepth->setCurrentIndex(1);  // 4 bit: $404040 is nearer grey than black
    EXPECT_EQ(d.PanelNowBitColor->Caption(), "clGray");
    QTest::mouseClick(d.PanelNowBitColor, Qt::LeftButton);
    EXPECT_EQ(d.FCurrent, clGray);
    // Inverting touches one channel: 255 - 128 = 127, so red goes from $80 to $7F and the other
    // two stay. The blue button then does the same to the third byte.
    d.ButtonR->Click();
    EXPECT_EQ(d.FCurrent, 0x80807Fu);
    d.ButtonB->Click();
    EXPECT_EQ(d.FCurrent, 0x7F807Fu);
    d.ButtonOk->Click();
  });
  TColor color = clNone;
  EXPECT_TRUE(GetColor("Color", color, clRed));
  EXPECT_EQ(color, 0x7F807Fu);
}

// --- Live preview -----------------------------------------------------------------------------

TEST_F(ColorDialogTest, CancelAfterLivePreviewRestoresThePreviousColourExactly) {
  // Three ways to leave the dialog without OK; each must give the first caller its old colour
  // back.
  const std::function<void(TfGColor&)> endings[] = {
      [](TfGColor& d) { d.ButtonCancel->Click(); },
      [](TfGColor& d) {
        d.show();  // closed by its window frame
        d.close();
      },
      [this](TfGColor&) {  // another caller takes the dialog
        TColor other = clRed;
        // This caller's callback records nothing, so whatever is added to heard comes from the
        // first caller being sent its old colour.
        GetColor("Other", other, clBlack, [](TColor) {});
      },
  };
  for (const auto& end : endings) {
    heard.clear();
    TfGColor& d = Preview(clBtnFace);
    EXPECT_TRUE(d.ButtonApply->Enabled());
    d.SwatchClick(4);
    Type(d.EditR, "10");
    Mouse(d.ImageG, QEvent::MouseButtonPress, 0, Qt::LeftButton);
    end(d);
    // In order: the opening call, swatch 4, red typed as 10, the left end of the green bar, and
    // the restored colour. The last must be clBtnFace itself and not its present RGB value, or the
    // caller would lose the link to the system colour.
    EXPECT_EQ((std::vector<TColor>{clBtnFace, 0x00FF00, 0x00FF0A, 0x00000A, clBtnFace}), heard);
    // Each round starts from a hidden dialog, also after the third ending, where another caller
    // has it.
    d.hide();
  }
  // OK keeps the last colour; Cancel without a change calls nobody again.
  heard.clear();
  TfGColor& d = Preview(clBtnFace);
  d.SwatchClick(4);
  d.ButtonOk->Click();
  // OK tells the callback the final colour once more, even though it has already heard it.
  EXPECT_EQ((std::vector<TColor>{clBtnFace, 0x00FF00, 0x00FF00}), heard);
  heard.clear();
  Preview(clBtnFace).ButtonCancel->Click();
  // The single entry is the opening call; with nothing to undo, Cancel adds none.
  EXPECT_EQ(std::vector<TColor>{clBtnFace}, heard);
}

TEST_F(ColorDialogTest, CancelInModalUseLeavesTheColour) {
  Person([](TfGColor& d) {
    d.SwatchClick(3);
    d.ButtonCancel->Click();
  });
  TColor color = clBtnFace;
  // Without a callback nothing has to be undone: the caller's variable is written only when the
  // dialog ends with OK.
  EXPECT_FALSE(GetColor("Color", color, clBlack));
  EXPECT_EQ(color, clBtnFace);
}

// --- Stored state -----------------------------------------------------------------------------

TEST_F(ColorDialogTest, DepthAndNumberFormatAreStored) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::string dir = std::filesystem::temp_directory_path() / ("gcolor" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Must be set before GetColor builds the dialog, because the stored settings are read then.
  MainIni = new TDIniFile(dir + "/main.ini");
  Person([](TfGColor& d) {
    EXPECT_EQ(d.ComboBoxBitDepth->currentText(), "32 bit");
    d.ComboBoxBitDepth->setCurrentIndex(2);
    d.ComboBoxNF->setCurrentIndex(1);
    d.ButtonOk->Click();
  });
  TColor color = clRed;
  GetColor("Color", color, clBlack);
  // The position in the list is stored, not the number of bits: 2 stands for 15 bit.
  EXPECT_EQ(MainIni->ReadNum("ColorDialog", "BitDepth", -1), 2);
  EXPECT_EQ(MainIni->ReadNum("ColorDialog", "NF", -1), 1);

  // A new dialog reads them back.
  FreeColorDialog();
  // Without freeing the dialog first, this would only show that the old object still remembers its
  // settings.
  Person([](TfGColor& d) {
    EXPECT_EQ(d.BitDepth(), 15);
    EXPECT_EQ(Text(d.EditR), "$FF");
  });
  GetColor("Color", color, clBlack);

  // Damaged values leave the defaults.
  FreeColorDialog();
  // Both numbers can be read but lie outside their lists, so being a number is not enough for a
  // stored value to be used.
  MainIni->WriteString("ColorDialog", "BitDepth", "99");
  MainIni->WriteString("ColorDialog", "NF", "-3");
  Person([](TfGColor& d) {
    EXPECT_EQ(d.BitDepth(), 32);
    EXPECT_EQ(d.ComboBoxNF->currentIndex(), 0);
    // At 32 bit the reduced colour equals the chosen one, which shows that the default depth is
    // also the one being applied.
    EXPECT_EQ(d.PanelNowBitColor->Caption(), "clRed");
  });
  GetColor("Color", color, clBlack);
  delete MainIni;
  // TearDown frees the dialog after this, so the global has to be null by then and not point to a
  // deleted object.
  MainIni = nullptr;
  std::filesystem::remove_all(dir);
}
