// The options dialog on the frame's own global options table and values: shown as the menu and
// the first run show it, and as the generic entry shows any table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "dialogs/ufOptions.h"
#include "frame/uCommon.h"
#include "tests/frame/FrameApp.h"

namespace {

class GlobalOptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameApp();
    InitGlobalOptions();
  }
  // The answer provider is global and the first test's lambda captures a local by reference, so it
  // must be cleared before another test can open a dialog.
  void TearDown() override {
    SetModalAnswerProvider(nullptr);
    InitGlobalOptions();
    // These two globals lie outside GlobalParams, and the first test changes them through the
    // dialog.
    WindowBackgroundTexture = true;
    WindowBackgroundColor = clBtnFace;
  }
};

// The cast gives null when the row's control is of another kind, and callers dereference it
// unchecked, so Option must name a row with an edit.
TDEdit* Edit(TfOptions& D, TGlobalOption Option) { return qobject_cast<TDEdit*>(D.Row(Option).Control); }
QCheckBox* Check(TfOptions& D, TGlobalOption Option) { return qobject_cast<QCheckBox*>(D.Row(Option).Control); }

}  // namespace

TEST_F(GlobalOptionsDialog, TheTenOptionsInOneColumnChangedThroughTheMenusEntry) {
  bool shown = false;
  // Runs inside ShowGlobalOptions below, playing the user on the open dialog.
  SetModalAnswerProvider([&](TDModalForm& form) {
    auto& d = dynamic_cast<TfOptions&>(form);
    shown = true;
    EXPECT_EQ(d.Caption(), "Global Options");
    // A failed ASSERT leaves only this lambda, not the test.
    ASSERT_EQ(d.OptionCount(), GlobalOptionCount);
    EXPECT_EQ(d.Columns(), 1);
    EXPECT_EQ(d.Row(goShowSplashScreenWhenApplicationStarts).Label->Caption(),
              "Show Splash Screen When Application Starts");
    EXPECT_NE(qobject_cast<QComboBox*>(d.Row(goLanguage).Control), nullptr);
    EXPECT_EQ(Edit(d, goWindowBackgroundColor)->Text(), "clBtnFace");
    EXPECT_EQ(Edit(d, goCheckForUpdateDaysPeriod)->Text(), "14");
    EXPECT_FALSE(d.ButtonApply->Enabled());

    // The edit takes an expression: 30*2 is stored as 60.
    Edit(d, goCheckForUpdateDaysPeriod)->setText("30*2");
    Edit(d, goWindowBackgroundColor)->setText("$00336699");
    Check(d, goWindowBackgroundTexture)->setChecked(false);
    EXPECT_TRUE(d.ButtonApply->Enabled());
    d.ButtonOk->Click();
  });
  EXPECT_TRUE(ShowGlobalOptions());
  // Guards against a dialog that never opened, which would skip the expectations in the lambda.
  EXPECT_TRUE(shown);
  EXPECT_EQ(GlobalParams[goCheckForUpdateDaysPeriod].Num, 60);
  EXPECT_EQ(GlobalParams[goWindowBackgroundColor].Num, 0x00336699);
  EXPECT_EQ(GlobalParams[goWindowBackgroundTexture].Num, 0);
  // The frame heard of the changes and applied them.
  EXPECT_EQ(WindowBackgroundColor, TColor(0x00336699));
  EXPECT_FALSE(WindowBackgroundTexture);
}

TEST_F(GlobalOptionsDialog, TheGenericEntryOnTheGlobalTable) {
  std::vector<int> changed;
  SetModalAnswerProvider([](TDModalForm& form) {
    auto& d = dynamic_cast<TfOptions&>(form);
    Edit(d, goCheckForUpdateDaysPeriod)->setText("1000");  // above its limit
    // Apply stores the value, cut from 1000 to 365, and Cancel doesn't take it back, though the
    // entry then returns false.
    d.ButtonApply->Click();
    d.ButtonCancel->Click();
  });
  EXPECT_FALSE(ShowOptionsDialog("Global Options", GlobalOptions, GlobalParams, [&](int i) { changed.push_back(i); }));
  EXPECT_EQ(GlobalParams[goCheckForUpdateDaysPeriod].Num, 365);
  // One entry: the callback ran once, for the changed row alone.
  EXPECT_EQ(changed, std::vector<int>{goCheckForUpdateDaysPeriod});
}
