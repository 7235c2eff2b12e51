#include <gtest/gtest.h>

#include <QComboBox>
#include <QScreen>

#include "AppFixture.h"
#include "controls/uDForm.h"
#include "storage/uFiles.h"

namespace {

class TTestForm : public TDForm {
 public:
  explicit TTestForm(const std::string& Name) : TDForm(Name) { FinishCreate(); }
  using TDForm::FinishCreate;
};

}  // namespace

TEST(FormIcon, LookedUpByTheFormsName) {
  InitPaths();
  EXPECT_EQ(TDForm::IconFileName("fOptions"), GraphDir + "Options.ico");
  EXPECT_EQ(TDForm::IconFileName("fMain"), GraphDir + InternalName() + ".ico");
  EXPECT_EQ(TDForm::IconFileName("About"), GraphDir + "About.ico");
}

TEST(FormBackground, GradientWithTextureOrThePlainColour) {
  TestApp();
  TTestForm form("fTest");
  form.resize(120, 80);
  form.Color = 0x808080;
  form.UpdateBackBitmap(true);
  TDBitmap& b = form.BackBitmap();
  ASSERT_EQ(b.Width(), 120);
  // A diagonal gradient: lighter at the top left than at the bottom right.
  const auto sum = [](std::uint32_t p) { return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF); };
  EXPECT_GT(sum(b.GetPixel(0, 0)), sum(b.GetPixel(119, 79)));

  WindowBackgroundTexture = false;
  form.UpdateBackBitmap(true);
  WindowBackgroundTexture = true;
  EXPECT_EQ(b.GetPixel(0, 0) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(b.GetPixel(119, 79) & 0xFFFFFF, 0x808080u);
}

TEST(FormBackground, SameKindOrSameSizeBuildsNothing) {
  TestApp();
  TTestForm form("fTest");
  form.resize(50, 40);
  form.UpdateBackBitmap(false);
  const auto builds = form.BackgroundBuilds();
  form.UpdateBackBitmap(false);
  form.SetBackground(baGradient);
  EXPECT_EQ(form.BackgroundBuilds(), builds);
  form.SetBackground(baNone);
  EXPECT_TRUE(form.BackBitmap().Empty());
}

TEST(FormPlacement, KeepInWorkAreaMovesInsideAndTopLeftWins) {
  TestApp();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TTestForm form("fTest");
  form.setGeometry(area.right() - 50, area.bottom() - 50, 200, 150);
  form.KeepInWorkArea();
  EXPECT_LE(form.frameGeometry().right(), area.right());
  EXPECT_LE(form.frameGeometry().bottom(), area.bottom());

  form.resize(area.width() + 300, area.height() + 300);
  form.move(area.left() + 40, area.top() + 40);
  form.KeepInWorkArea();
  EXPECT_EQ(form.frameGeometry().topLeft(), area.topLeft());
}

TEST(FormPlacement, CenterPositionInTheWorkArea) {
  TestApp();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TTestForm form("fTest");
  form.resize(200, 100);
  int x = 0, y = 0;
  form.CenterPosition(x, y);
  EXPECT_EQ(x, area.left() + (area.width() - form.frameGeometry().width()) / 2);
  EXPECT_EQ(y, area.top() + (area.height() - form.frameGeometry().height()) / 2);
}

TEST(FormPlacement, FitComboBoxLeavesTheBorder) {
  TestApp();
  TTestForm form("fTest");
  form.resize(300, 200);
  QComboBox box(&form);
  box.move(20, 10);
  form.FitComboBox(box);
  EXPECT_EQ(box.width(), 300 - 20 - FormBorder());
}

TEST(FormOptions, TheOptionsRoutineReadsAtCreation) {
  TestApp();
  struct TReading : TDForm {
    TReading() : TDForm("fReading") {
      OnRWOptions = [this](TDForm*, bool Save) { reads.push_back(Save); };
      FinishCreate();
    }
    std::vector<bool> reads;
  } form;
  EXPECT_EQ(form.reads, std::vector<bool>{false});
}

TEST(FormFullScreen, OnAndOffRestoresThePlacement) {
  TestApp();
  TTestForm form("fTest");
  form.setGeometry(30, 40, 200, 150);
  form.show();
  const QRect before = form.geometry();
  form.SetFullScreen(true);
  EXPECT_TRUE(form.FullScreen());
  form.SetFullScreen(false);
  EXPECT_FALSE(form.isFullScreen());
  EXPECT_EQ(form.geometry(), before);
}
