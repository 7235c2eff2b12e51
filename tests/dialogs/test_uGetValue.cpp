/*
 * Drives the modal number, time and text questions without a person. A test gives Person a
 * callback; the question runs it on the open form, where it types, clicks and checks, and the
 * lines after the call check the returned flag and the caller's variable. A question given a
 * change callback works differently: the call returns while the form stays open, and the test goes
 * on using it through fGetInt. The answer provider, the forms and the regional settings are
 * process-wide, so the fixture resets them around the tests.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <filesystem>

#include "../support/fakes.h"
#include "controls/uDButton.h"
#include "AppFixture.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uGetStr.h"
#include "dialogs/uGetTime.h"
#include "dialogs/uGetValue.h"
#include "dialogs/uUpDown.h"
#include "graphics/uPictureFiles.h"
#include "platform/pLocale.h"

namespace {

std::string Text(const QLineEdit* E) { return E->text().toStdString(); }

// The person in front of the dialog is the provider; every test starts without one.
class ValueDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetRegionalSettings(TRegionalSettings{});
  }
  // The provider's lambda holds this, so it has to be unhooked before the fixture object is
  // destroyed. Freeing the forms keeps one test's widgets out of the next.
  void TearDown() override {
    SetModalAnswerProvider(nullptr);
    FreeValueDialogs();
  }
  // Copies f into the provider and counts a show before f runs. Locals that f captures by
  // reference must live until the question has returned, and a second call replaces the first
  // callback.
  template <class F>
  void Person(F f) {
    SetModalAnswerProvider([f, this](TDModalForm& form) {
      ++shows;
      f(form);
    });
  }
  int shows = 0;
};

// A dynamic_cast to a reference throws std::bad_cast when another dialog opened, so a wrong form
// fails the test at once instead of giving a null pointer.
TfGetInt& IntForm(TDModalForm& F) { return dynamic_cast<TfGetInt&>(F); }
TfGetTime& TimeForm(TDModalForm& F) { return dynamic_cast<TfGetTime&>(F); }
TfGetStr& StrForm(TDModalForm& F) { return dynamic_cast<TfGetStr&>(F); }

}  // namespace

// --- GetNumber --------------------------------------------------------------------------------

TEST_F(ValueDialogTest, NumberOpensClampedWithConsistentLimits) {
  const struct {
    std::int64_t value, min, def, max;
    // What the form must hold once open. In the last row Max 3 lies below Min 10 and is raised to
    // 10, and the value 7 is then clamped to 10.
    std::int64_t cur, shownMax;
  } cases[] = {
      {50, 1, 90, 100, 50, 100},
      {500, 1, 90, 100, 100, 100},  // above: clamped, and the clamped value is Cur
      {-5, 1, 90, 100, 1, 100},
      {7, 10, 10, 3, 10, 10},  // Max below Min is Min
  };
  for (const auto& c : cases) {
    std::string edit, labelMax, now;
    // Both flags start true, so the EXPECT_FALSE on curEnabled below can't pass unless the
    // callback really ran.
    bool minEnabled = true, curEnabled = true;
    Person([&](TDModalForm& f) {
      auto& d = IntForm(f);
      EXPECT_EQ(d.FCur, c.cur);
      EXPECT_EQ(d.FMax, c.shownMax);
      edit = Text(d.EditInput);
      labelMax = d.LabelMax->text().toStdString();
      now = d.LabelNow->text().toStdString();
      minEnabled = d.ButtonMin->Enabled();
      curEnabled = d.ButtonCur->Enabled();
      EXPECT_EQ(d.TrackBar->value(), c.cur);
      EXPECT_EQ(d.EditError->toPlainText(), "");
      d.ButtonOk->Click();
    });
    std::int64_t value = c.value;
    EXPECT_TRUE(GetNumber("&Number", value, c.min, c.def, c.max));
    EXPECT_EQ(value, c.cur);
    EXPECT_EQ(edit, std::to_string(c.cur));
    EXPECT_EQ(labelMax, std::to_string(c.shownMax));
    EXPECT_EQ(now, std::to_string(c.cur));
    // A button that would change nothing is disabled: Min when the clamped value equals the
    // minimum, as with -5 raised to 1, and Cur at every opening.
    EXPECT_EQ(minEnabled, c.cur != c.min);
    EXPECT_FALSE(curEnabled);
  }
  // The title loses the ampersand of "&Number". The form outlives the call, so fGetInt can still
  // be read here.
  EXPECT_EQ(fGetInt->windowTitle(), "Number");
}

TEST_F(ValueDialogTest, TypingReadsExpressionsAndListsMessages) {
  Person([](TDModalForm& f) {
    auto& d = IntForm(f);
    // setText emits the same change signal as typing, so the form has evaluated the text by the
    // next line.
    d.EditInput->setText("2*60");
    EXPECT_EQ(d.FNow, 120);
    EXPECT_EQ(Text(d.EditInput), "2*60");  // the expression stays as typed
    EXPECT_EQ(d.LabelNow->text(), "120");
    EXPECT_EQ(d.TrackBar->value(), 120);
    EXPECT_EQ(d.EditError->toPlainText(), "");
    d.EditInput->setText("1000");
    EXPECT_EQ(d.FNow, 200);  // the maximum
    // The message names the rejected number, while FNow is already limited to 200.
    EXPECT_NE(d.EditError->toPlainText().indexOf("1000"), -1) << d.EditError->toPlainText().toStdString();
    EXPECT_FALSE(d.ButtonMax->Enabled());
    d.EditInput->setText("");
    EXPECT_EQ(d.FNow, 200);  // empty keeps the last value
    d.EditInput->setText("nonsense");
    EXPECT_NE(d.EditError->toPlainText(), "");
    // A readable entry clears the messages that the earlier ones left.
    d.EditInput->setText("7");
    EXPECT_EQ(d.EditError->toPlainText(), "");
    d.ButtonOk->Click();
  });
  std::int64_t value = 5;
  EXPECT_TRUE(GetNumber("N", value, 0, 5, 200));
  EXPECT_EQ(value, 7);
}

TEST_F(ValueDialogTest, ButtonsTrackBarAndUpDownKeepTheControlsInStep) {
  Person([](TDModalForm& f) {
    auto& d = IntForm(f);
    d.ButtonMax->Click();
    EXPECT_EQ(d.FNow, 10);
    EXPECT_EQ(Text(d.EditInput), "10");
    EXPECT_EQ(d.TrackBar->value(), 10);
    d.UpDownClick(true);  // already at the maximum
    EXPECT_EQ(d.FNow, 10);
    d.ButtonMin->Click();
    d.UpDownClick(false);
    EXPECT_EQ(d.FNow, -10);
    // One step is 1: from -10 up to -9, which leaves the minimum and so enables ButtonMin again.
    d.UpDownClick(true);
    EXPECT_EQ(d.FNow, -9);
    EXPECT_TRUE(d.ButtonMin->Enabled());
    d.ButtonDef->Click();
    EXPECT_EQ(d.FNow, 3);
    EXPECT_FALSE(d.ButtonDef->Enabled());
    d.TrackBar->setValue(-4);
    EXPECT_EQ(d.FNow, -4);
    EXPECT_EQ(Text(d.EditInput), "-4");
    d.ButtonCur->Click();
    EXPECT_EQ(d.FNow, 1);
    d.ButtonCancel->Click();
  });
  int value = 1;
  EXPECT_FALSE(GetNumber("N", value, -10, 3, 10));  // the 32-bit form
  EXPECT_EQ(value, 1);                               // cancelled: unchanged
}

TEST_F(ValueDialogTest, ATrackBarCoversHugeRangesWithoutOverflow) {
  Person([](TDModalForm& f) {
    auto& d = IntForm(f);
    EXPECT_EQ(d.TrackBar->maximum(), 2147483647);
    // The range of 2 to the 40th doesn't fit a slider's int, so the bar ends at 2147483647. The
    // page step is a twentieth of 1073741823 rounded up, which adding 19 before the integer
    // division achieves: 53687092.
    EXPECT_EQ(d.TrackBar->pageStep(), (1073741823 + 19) / 20);
    d.ButtonMax->Click();
    EXPECT_EQ(d.TrackBar->value(), 2147483647);
    d.ButtonOk->Click();
  });
  std::int64_t value = 0;
  EXPECT_TRUE(GetNumber("N", value, 0, 0, std::int64_t(1) << 40));
  // The exact maximum comes back, so the result can't have been read from the slider, which stops
  // at 2147483647.
  EXPECT_EQ(value, std::int64_t(1) << 40);
}

TEST_F(ValueDialogTest, ModelessDeliversEveryChangeAndCancelRestores) {
  std::vector<std::int64_t> heard;
  std::int64_t value = 4;
  EXPECT_TRUE(GetNumber("Live", value, 0, 0, 9, [&](std::int64_t v) { heard.push_back(v); }));
  EXPECT_EQ(heard, (std::vector<std::int64_t>{4}));  // the initial value at once
  EXPECT_TRUE(fGetInt->ButtonApply->Enabled());
  fGetInt->EditInput->setText("6");
  fGetInt->UpDownClick(true);
  fGetInt->ButtonCancelClick();
  // 4 on opening, 6 typed, 7 from one step up, and 4 again because cancelling sends the starting
  // value to the listener.
  EXPECT_EQ(heard, (std::vector<std::int64_t>{4, 6, 7, 4}));
  EXPECT_EQ(value, 4);
}

TEST_F(ValueDialogTest, WithoutADisplayNobodyIsAskedAndNothingChanges) {
  FakeLog log;
  std::int64_t value = 3;
  EXPECT_FALSE(GetNumber("N", value, 0, 0, 9));
  EXPECT_EQ(value, 3);
  // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back().first, "Dialog fGetInt not shown (no display), cancelled.");
}

TEST_F(ValueDialogTest, JpegQualityIsAskedAndCancelWritesNothing) {
  // The process id keeps test runs that happen at the same time from sharing a file.
  const std::string file = std::filesystem::temp_directory_path().string() + "/lettrino-quality-" +
                           std::to_string(getpid()) + ".jpg";
  std::filesystem::remove(file);
  InstallValueDialogs();
  TDBitmap bitmap;
  bitmap.SetSize(8, 8, clWhite);
  std::string caption;
  Person([&](TDModalForm& f) {
    auto& d = IntForm(f);
    caption = d.windowTitle().toStdString();
    EXPECT_EQ(d.FMin, 1);
    EXPECT_EQ(d.FMax, 100);
    EXPECT_EQ(d.FDef, 90);
    // Beyond the maximum of 100 and then cancelled: neither the clamped number nor the typed one
    // may reach quality, and no file may appear.
    d.EditInput->setText("250");
    d.ButtonCancel->Click();
  });
  int quality = 75;
  EXPECT_FALSE(SaveToFileEx(bitmap, file, quality));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(quality, 75);
  EXPECT_EQ(caption, "JPEG Quality");

  Person([](TDModalForm& f) {
    IntForm(f).EditInput->setText("50");
    IntForm(f).ButtonOk->Click();
  });
  EXPECT_TRUE(SaveToFileEx(bitmap, file, quality));
  EXPECT_EQ(quality, 50);
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove(file);
  // Freeing the dialogs also unhooks the JPEG question. TearDown calls this again, so a second
  // call must do no harm.
  FreeValueDialogs();
  EXPECT_EQ(JpegQualityQuestion, nullptr);
}

// --- GetTime ----------------------------------------------------------------------------------

TEST_F(ValueDialogTest, TimeReadsSecondsAndShowsHoursOnlyWhenThere) {
  Person([](TDModalForm& f) {
    auto& d = TimeForm(f);
    EXPECT_EQ(Text(d.EditInput), "1:30");  // 90 s, no hours
    EXPECT_EQ(d.TrackBarH->maximum(), 2);
    EXPECT_EQ(d.TrackBarM->maximum(), 59);
    d.EditInput->setText("4000");
    // Times are held in milliseconds but a bare number is read as seconds: 4000 becomes 4000000,
    // that is 3600 + 6 * 60 + 40, or 1 h 6 min 40 s on the bars.
    EXPECT_EQ(d.FNow, 4000000);
    EXPECT_EQ(Text(d.EditInput), "4000");
    EXPECT_EQ(d.TrackBarH->value(), 1);
    EXPECT_EQ(d.TrackBarM->value(), 6);
    EXPECT_EQ(d.TrackBarS->value(), 40);
    EXPECT_EQ(d.LabelH->text(), "1");
    EXPECT_EQ(d.LabelM->text(), "6");
    d.ButtonMax->Click();
    EXPECT_EQ(Text(d.EditInput), "2:00:00");
    d.TrackBarS->setValue(5);  // beyond the maximum: clamped
    EXPECT_EQ(d.FNow, 7200000);
    d.ButtonMin->Click();
    d.SpinClick(d.SpinButtonS, false);  // down near Min stops at Min
    EXPECT_EQ(d.FNow, 500);
    d.SpinClick(d.SpinButtonS, true);
    EXPECT_EQ(d.FNow, 1500);
    // Stepping the seconds adds 1000 to the minimum of 500 and leaves the 500 ms remainder on its
    // own bar.
    EXPECT_EQ(d.TrackBarD->value(), 500);
    d.SpinClick(d.SpinButtonH, true);
    // The first step gives 1500 + 3600000 = 3601500. The second would give 7201500, above 7200000.
    d.SpinClick(d.SpinButtonH, true);  // would pass Max: Max
    EXPECT_EQ(d.FNow, 7200000);
    d.EditInput->setText("90");
    d.ButtonOk->Click();
  });
  std::uint32_t value = 90000;
  EXPECT_TRUE(GetTime("Time", value, 500, 60000, 7200000));
  EXPECT_EQ(value, 90000u);
}

TEST_F(ValueDialogTest, ShortTimesUseFinerTrackBars) {
  Person([](TDModalForm& f) {
    auto& d = TimeForm(f);
    EXPECT_EQ(d.TrackBarS->minimum(), 0);
    EXPECT_EQ(d.TrackBarS->maximum(), 0);
    // With a maximum below one second the seconds bar has nowhere to go, so the bar for
    // milliseconds takes the limits 100 and 900 themselves.
    EXPECT_EQ(d.TrackBarD->minimum(), 100);
    EXPECT_EQ(d.TrackBarD->maximum(), 900);
    EXPECT_EQ(d.FCur, 900);  // Value above Max
    d.ButtonCancel->Click();
  });
  std::uint32_t value = 5000;
  EXPECT_FALSE(GetTime("Short", value, 100, 300, 900));
  // The form showed 900, but cancelling leaves even an out-of-range value as the caller had it.
  EXPECT_EQ(value, 5000u);
}

// --- GetStr -----------------------------------------------------------------------------------

TEST_F(ValueDialogTest, TextWithCurrentAndDefaultButtons) {
  Person([](TDModalForm& f) {
    auto& d = StrForm(f);
    EXPECT_EQ(d.EditInput->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(d.ButtonCur->Enabled());
    EXPECT_TRUE(d.ButtonDef->Enabled());
    // No length limit was given, so the long text stays whole. It now differs from the current
    // text, which enables ButtonCur.
    d.EditInput->setText(QString(20000, 'x'));
    EXPECT_EQ(d.EditInput->text().size(), 20000);
    EXPECT_TRUE(d.ButtonCur->Enabled());
    d.ButtonDef->Click();
    EXPECT_EQ(Text(d.EditInput), "default");
    EXPECT_FALSE(d.ButtonDef->Enabled());
    d.ButtonOK->Click();
  });
  std::string value = "now";
  EXPECT_TRUE(GetStr("Name", value, "default"));
  EXPECT_EQ(value, "default");

  Person([](TDModalForm& f) {
    auto& d = StrForm(f);
    EXPECT_EQ(d.EditInput->maxLength(), 4);
    EXPECT_EQ(d.EditInput->echoMode(), QLineEdit::Password);
    d.EditInput->setText("secret");
    // QLineEdit cuts text at maxLength, so four of the six letters remain.
    EXPECT_EQ(Text(d.EditInput), "secr");
    d.close();  // the close box: cancelled
  });
  EXPECT_FALSE(GetStr("Password", value, "", 4, true));
  EXPECT_EQ(value, "default");
}

// --- Every value dialog -----------------------------------------------------------------------

TEST_F(ValueDialogTest, OkAndCancelEndTheBottomRowAndComeLastInTheTabOrder) {
  std::vector<std::string> seen;
  Person([&](TDModalForm& f) {
    auto& d = dynamic_cast<TfGetValue&>(f);
    seen.push_back(d.Name());
    const int b = FormBorder();
    // QRect::right() is x + width - 1, hence the + 1 before the border is added.
    EXPECT_EQ(d.ButtonCancel->geometry().right() + 1 + b, d.width()) << d.Name();
    EXPECT_EQ(d.ButtonCancel->geometry().bottom() + 1 + b, d.height()) << d.Name();
    EXPECT_EQ(d.ButtonOk->geometry().right() + 1 + b, d.ButtonCancel->x()) << d.Name();
    EXPECT_EQ(d.ButtonOk->y(), d.ButtonCancel->y()) << d.Name();
    EXPECT_EQ(d.ButtonOk->size(), QSize(ScaleToDPI(76), ScaleToDPI(24))) << d.Name();
    EXPECT_TRUE(d.ButtonOk->Default());
    EXPECT_TRUE(d.ButtonCancel->Cancel());
    EXPECT_EQ(d.ButtonOk->nextInFocusChain(), d.ButtonCancel) << d.Name();
    // The focus chain is a ring through the form itself. Walking from Cancel back to the form may
    // meet ButtonApply and nothing else; where that pointer is null, no widget may follow.
    for (QWidget* w = d.ButtonCancel->nextInFocusChain(); w != &d; w = w->nextInFocusChain())
      EXPECT_EQ(w, d.ButtonApply) << d.Name() << ": " << w->objectName().toStdString();
    if (d.ButtonApply != nullptr) {
      EXPECT_TRUE(d.ButtonApply->isHidden()) << d.Name();
    }
    d.ButtonCancelClick();
  });
  std::int64_t n = 1;
  std::uint32_t t = 1000;
  std::string s;
  EXPECT_FALSE(GetNumber("N", n, 0, 0, 9));
  EXPECT_FALSE(GetTime("T", t, 0, 0, 9000));
  EXPECT_FALSE(GetStr("S", s, ""));
  // The names prove that the callback saw the three forms, in the order of the calls.
  EXPECT_EQ(seen, (std::vector<std::string>{"fGetInt", "fGetTime", "fGetStr"}));
}
