// The about dialog: the logo's level over time on a hand-driven clock, frames with a fixed random
// seed, the logo's choice and size, the two pages' rows, the tabs, keys, mouse, timer and the
// stored state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <set>

#include "AppFixture.h"
#include "common/uData.h"
#include "controls/uDButton.h"
#include "controls/uDImage.h"
#include "controls/uDTimer.h"
#include "controls/uDView.h"
#include "dialogs/uAbout.h"
#include "dialogs/uOptions.h"
#include "dialogs/uSysInfo.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"
#include "platform/pLocale.h"
#include "platform/pSystemColors.h"
#include "platform/pVersionInfo.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "tests/sound/wave_bytes.h"

namespace {

// FNV-1a over the pixels, row by row, the meaningless fourth byte left out.
std::uint64_t Checksum(const TDBitmap& B) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      const std::uint32_t p = B.GetPixel(x, y) & 0xFFFFFF;
      for (int k = 0; k < 3; ++k) h = (h ^ ((p >> (8 * k)) & 0xFF)) * 1099511628211ull;
    }
  return h;
}

int ParticleCount() { return AboutParticles().Count(); }

std::int64_t FakeNow = 0;
std::int64_t FakeCounter() { return FakeNow; }

}  // namespace

// --- The logo's level ----------------------------------------------------------------------

TEST(AboutAnimation, LogoLevelAtChosenTimes) {
  const struct {
    std::int64_t ms;
    int level;
  } cases[] = {
      {0, 0},    {31, 0},    {250, 4},   {500, 8},    {1000, 16}, {1500, 16}, {2875, 16},  // in, then full
      {2907, 16}, {3000, 14}, {3500, 6}, {3875, 0},   {3907, 0},  {3999, 0},               // out, gone
      {4000, 0},  {4500, 8},  {5000, 16}, {-50, 0},                                        // the next cycle
  };
  for (const auto& c : cases) {
    int style = 0;
    bool advanced = false;
    EXPECT_EQ(LogoLevel(c.ms, style, advanced), c.level) << c.ms << " ms";
  }
}

TEST(AboutAnimation, StyleAdvancesOncePerCycleWhileTheLogoIsGone) {
  int style = 13;
  bool advanced = false;
  std::vector<int> stylesAtCycleStart;
  // 25 ms frames over three cycles of four seconds.
  for (std::int64_t ms = 0; ms <= 12000; ms += 25) {
    LogoLevel(ms, style, advanced);
    if (ms % 4000 == 0) stylesAtCycleStart.push_back(style);
  }
  EXPECT_EQ(stylesAtCycleStart, (std::vector<int>{13, 14, 0, 1}));
  // Frames far apart land once in each gap: still one step per gap.
  style = 0;
  advanced = false;
  for (std::int64_t ms : {3950, 3960, 3990, 4100, 7950, 7999}) LogoLevel(ms, style, advanced);
  EXPECT_EQ(style, 2);
}

// --- Frames ------------------------------------------------------------------------------

TEST(AboutAnimation, SparksFallFadeAndVanish) {
  AboutParticles().Clear();
  TAboutAnimation a(7);
  a.Steps = AboutTextSteps + 1;
  TDBitmap b;
  b.SetSize(40, 200, clBlack);
  TBitmapCanvas canvas(b);
  a.Step(20, 10);
  ASSERT_EQ(ParticleCount(), 1);
  const TParticle start = *AboutParticles().Item<TParticle>(0);
  EXPECT_GE(start.Life, 160);
  EXPECT_LE(start.Life, 270);
  a.Fill(b, canvas, 0, false);
  const TParticle moved = *AboutParticles().Item<TParticle>(0);
  EXPECT_EQ(moved.Y, 12);
  EXPECT_EQ(moved.Life, start.Life - 10);
  EXPECT_LE(std::abs(moved.X - 20), 2);
  // Its square, 4 by 4 from (X - 1, Y - 1), shows its colour stronger than the background.
  const std::uint32_t inside = b.GetPixel(moved.X, moved.Y), outside = b.GetPixel(moved.X + 6, moved.Y);
  EXPECT_NE(inside, outside);
  // Life runs out after at most 27 frames, long before the bottom at 2 pixels a frame.
  for (int i = 0; i < 26 && ParticleCount() > 0; ++i) a.Fill(b, canvas, 0, false);
  EXPECT_EQ(ParticleCount(), 0);

  // On a low picture the bottom comes first.
  b.SetSize(40, 16, clBlack);
  a.Step(20, 10);
  for (int i = 0; i < 3; ++i) a.Fill(b, canvas, 0, false);
  EXPECT_EQ(ParticleCount(), 0);
}

TEST(AboutAnimation, OneFrameWithAFixedSeed) {
  AboutParticles().Clear();
  TAboutAnimation a(12345);
  // Plain colours only: system colours follow whatever palette earlier tests of this process
  // left, and the checksum must not.
  a.Logo = std::make_unique<TDBitmap>();
  a.Logo->SetSize(64, 64, TColor(0x00336699));
  a.Logo->Bar(8, 8, 40, 56, TColor(0x00E0F0FF), ef16);
  a.Logo->Bar(24, 0, 63, 20, clBlack, ef08);
  a.Steps = AboutTextSteps + 1;  // after the text: the pixels do not depend on fonts
  TDBitmap b;
  b.SetSize(96, 72, TColor(0x00C8D0D4));
  TBitmapCanvas canvas(b);
  // Twelve frames 25 ms apart, a spark each, the mouse wandering; then one at 1.5 s (logo in full).
  for (int i = 0; i < 12; ++i) {
    a.Step(30 + 3 * i, 20 + i);
    a.Fill(b, canvas, 25 * i, false);
  }
  a.Fill(b, canvas, 1500, false);  // the focus frame is the palette's highlight
  EXPECT_EQ(a.Level, 16);
  EXPECT_EQ(ParticleCount(), 12);
  EXPECT_EQ(Checksum(b), 0xee46da06198dfcedull) << std::hex << Checksum(b);
  AboutParticles().Clear();
}

TEST(AboutAnimation, TheProductNameDuringTheFirstStepsOnly) {
  TestApp();  // fonts
  const auto frame = [](std::uint32_t Steps) {
    AboutParticles().Clear();
    TAboutAnimation a(1);
    a.ProductName = "Lettrino";
    a.Steps = Steps;
    auto b = std::make_unique<TDBitmap>();
    b->SetSize(200, 100, clBlack);
    TBitmapCanvas canvas(*b);
    a.Fill(*b, canvas, 100, false);
    return b;
  };
  const auto withText = frame(AboutTextSteps), without = frame(AboutTextSteps + 1);
  int differ = 0, differOnEdge = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if ((withText->GetPixel(x, y) & 0xFFFFFF) != (without->GetPixel(x, y) & 0xFFFFFF)) {
        ++differ;
        if (x < 16 || y < 16 || x > 183 || y > 83) ++differOnEdge;
      }
  EXPECT_GT(differ, 100);
  EXPECT_EQ(differOnEdge, 0);  // written inside the picture less 16 pixels each side
}

TEST(AboutAnimation, GeneratedLogoByRunCount) {
  TDBitmap a, b, expected;
  GeneratedLogo(a, 2);
  GeneratedLogo(b, 7);  // 7 mod 5 = 2: the same style
  EXPECT_EQ(a.Width(), 64);
  EXPECT_EQ(a.Height(), 64);
  EXPECT_EQ(a.FTransparentColor, clNone);
  EXPECT_EQ(Checksum(a), Checksum(b));
  expected.SetSize(64, 64, clNone);
  GenerateRGB(expected, 4, {clBtnFace, clBlack, clBtnFace, clWhite}, ef16, nullptr);
  EXPECT_EQ(Checksum(a), Checksum(expected));
  std::set<std::uint64_t> styles;
  for (std::uint32_t run = 0; run < 5; ++run) {
    TDBitmap l;
    GeneratedLogo(l, run);
    styles.insert(Checksum(l));
  }
  EXPECT_EQ(styles.size(), 5u);
}

TEST(AboutAnimation, LogoFittedToThePicture) {
  const struct {
    int w, h, fitW, fitH;
  } cases[] = {
      {100, 150, 200, 300},  // narrower than half the picture: doubled
      {160, 90, 320, 180},   // lower than half
      {200, 150, 200, 150},  // fits: as it is
      {300, 200, 300, 200},  // exactly the picture
      {400, 150, 200, 75},   // wider: halved
      {150, 250, 75, 125},   // higher: halved
      {1, 1, 2, 2},
  };
  for (const auto& c : cases) {
    TDBitmap logo;
    logo.SetSize(c.w, c.h, clRed);
    TfAbout::FitLogo(logo, 300, 200);
    EXPECT_EQ(logo.Width(), c.fitW) << c.w << "x" << c.h;
    EXPECT_EQ(logo.Height(), c.fitH) << c.w << "x" << c.h;
  }
}

// --- Rows ----------------------------------------------------------------------------------

namespace {

class AboutRows : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetRegionalSettings(TRegionalSettings{});
    savedVersion = AboutVersionInfo;
    savedStatistics = AboutRunStatistics;
  }
  void TearDown() override {
    AboutVersionInfo = savedVersion;
    AboutRunStatistics = savedStatistics;
  }
  std::function<std::string(int)> savedVersion;
  std::function<TRunStatistics()> savedStatistics;
};

}  // namespace

TEST_F(AboutRows, VersionInformationWithoutEmptyEntries) {
  AboutVersionInfo = [](int I) -> std::string {
    switch (I) {
      case 0: return "1.2.3";
      case 3: return "";  // no company: no row
      case 7: return "Lettrino";
      case 10: return "a@b.example";
      case 12: return "https://x.example/";
      default: return I % 2 ? "" : "v" + std::to_string(I);
    }
  };
  const std::vector<TStringPair> expected = {
      {"File Version", "1.2.3"},   {"Legal Copyright", "v2"}, {"Internal Name", "v4"},
      {"Original Filename", "v6"}, {"Product Name", "Lettrino"}, {"Product Version", "v8"},
      {"EMail", "a@b.example"},    {"Web", "https://x.example/"}};
  EXPECT_EQ(VersionInfoRows(), expected);
  AboutVersionInfo = [](int) { return std::string(); };
  EXPECT_TRUE(VersionInfoRows().empty());
}

// As built, the rows are the program's version information by its keys.
TEST_F(AboutRows, VersionInformationAsBuiltIsProjectInfo) {
  std::vector<TStringPair> expected;
  for (int i = 0; i < VersionInfoCount; ++i) {
    const std::string value = ProjectInfo(TProjectInfoName(i));
    if (!value.empty()) expected.push_back({SplitWords(VersionInfoNames[std::size_t(i)].substr(2)), value});
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(VersionInfoRows(), expected);
  const std::vector<std::pair<std::string, TProjectInfoName>> named = {
      {"Product Name", piProductName}, {"Product Version", piProductVersion}, {"Internal Name", piInternalName}};
  for (const auto& [name, key] : named) {
    const auto row = std::find_if(expected.begin(), expected.end(), [&](const TStringPair& p) { return p.Name == name; });
    ASSERT_NE(row, expected.end()) << name;
    EXPECT_EQ(row->Value, ProjectInfo(key)) << name;
  }
  EXPECT_EQ(ProjectInfo(piProductName), VersionInfo::ProductName);
  EXPECT_EQ(ProjectInfo(TProjectInfoName(ProjectInfoCount)), "");
}

TEST_F(AboutRows, StatisticsRows) {
  AboutRunStatistics = [] { return TRunStatistics{12345, 61'499, 90061'250}; };
  ReadCount = 7;
  ReadBytes = 1536;
  WriteCount = 0;
  WriteBytes = 5;
  const std::vector<TStringPair> rows = StatisticsRows();

  ASSERT_EQ(rows.size(), 7u);
  const std::vector<TStringPair> expected = {
      {"Run Count", "12345"},                   // no grouping in these regional settings
      {"Now Run Time", "0:01:01"},              // 61.499 s + 0.5: whole seconds
      {"Total Run Time", "1 day;1:01:01.250"},  // a day, an hour, a minute, 1.25 s
      {"I/O Read Count", "7"},
      {"I/O Read Bytes", "1.5 KiB"},
      {"I/O Write Count", "0"},
      {"I/O Write Bytes", "5 bytes"}};
  EXPECT_EQ(rows, expected);
}

// --- The dialog ----------------------------------------------------------------------------

namespace {

class AboutDialog : public AboutRows {
 protected:
  void SetUp() override {
    AboutRows::SetUp();
    InitPaths();
    savedGraphDir = GraphDir;
    GraphDir = dir.path;
    InitPerformanceCounter(false);
    FakeNow = 1000;
    SetPerformanceCounterSource(FakeCounter);
  }
  void TearDown() override {
    SetModalAnswerProvider(nullptr);
    FreeAbout();
    SetPerformanceCounterSource(nullptr);
    InitPerformanceCounter(true);
    GraphDir = savedGraphDir;
    AboutRows::TearDown();
  }
  static void Key(QWidget* W, int K, Qt::KeyboardModifiers M) {
    QKeyEvent press(QEvent::KeyPress, K, M);
    QApplication::sendEvent(W, &press);
  }
  static void Click(QWidget* W, Qt::MouseButton B) {
    const QPointF at(W->width() / 2, W->height() / 2);
    QMouseEvent e(QEvent::MouseButtonPress, at, W->mapToGlobal(at), B, B, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
  }
  TTempDir dir;
  std::string savedGraphDir;
};

}  // namespace

TEST_F(AboutDialog, ShownModallyWithPagesTabsAndHiddenButtons) {
  AboutRunStatistics = [] { return TRunStatistics{3, 1000, 5000}; };
  bool seen = false;
  SetModalAnswerProvider([&](TDModalForm& F) {
    auto* d = dynamic_cast<TfAbout*>(&F);
    if (d == nullptr) return;
    seen = true;
    EXPECT_EQ(d->Caption(), "About");
    EXPECT_EQ(d->width(), ScaleToDPI(344));
    EXPECT_EQ(d->height(), ScaleToDPI(480));
    EXPECT_TRUE(d->ButtonSysInfo->isVisible());
    EXPECT_FALSE(d->ButtonMemoryStatus->isVisible());
    EXPECT_FALSE(d->ButtonBuildParams->isVisible());
    // Version information first, with its tab down.
    EXPECT_EQ(d->Page(), 0);
    EXPECT_TRUE(d->ButtonVersionInfo->Down());
    EXPECT_FALSE(d->ButtonStatistics->Down());
    EXPECT_EQ(d->DViewAbout->RowCount(), int(VersionInfoRows().size()));
    EXPECT_EQ(d->DViewAbout->Column(0).Caption, "Item Name");
    EXPECT_EQ(d->DViewAbout->Column(1).Caption, "Value");
    EXPECT_EQ(d->DViewAbout->CellText(0, 0), "File Version");
    d->ButtonStatistics->Click();
    EXPECT_EQ(d->Page(), 1);
    EXPECT_TRUE(d->ButtonStatistics->Down());
    EXPECT_FALSE(d->ButtonVersionInfo->Down());
    ASSERT_EQ(d->DViewAbout->RowCount(), 7);
    EXPECT_EQ(d->DViewAbout->CellText(1, 0), "3");
    // Laid out top to bottom: picture, tabs, grid, buttons; nothing overlaps.
    EXPECT_LE(d->ImageAbout->geometry().bottom(), d->ButtonStatistics->geometry().top());
    EXPECT_LE(d->ButtonStatistics->geometry().bottom(), d->DViewAbout->geometry().top());
    EXPECT_LT(d->DViewAbout->geometry().bottom(), d->ButtonOk->geometry().top());
    EXPECT_GE(d->DViewAbout->height(), d->DViewAbout->NeededHeight());
    // No logo file: the generated pattern.
    ASSERT_NE(d->Animation.Logo, nullptr);
    EXPECT_EQ(d->Animation.Logo->Width(), 64);
    d->ButtonOk->Click();
  });
  ShowAbout(nullptr, true);
  EXPECT_TRUE(seen);
  EXPECT_EQ(fAbout, nullptr);  // freed after a modal run
}

TEST_F(AboutDialog, TimerRunsWhileShownAndTheApplicationIsActive) {
  ShowAbout(nullptr, false);
  ASSERT_NE(fAbout, nullptr);
  TfAbout& d = *fAbout;
  EXPECT_TRUE(d.Timer1->Enabled());
  EXPECT_TRUE(d.Timer1->ActiveOnly());
  EXPECT_EQ(d.Timer1->Step(), 25);  // milliseconds on the hand-driven clock
  EXPECT_EQ(d.Animation.Steps, 1u);  // one tick at once
  d.Timer1->ApplicationActivated(false);
  EXPECT_TRUE(d.Timer1->Suspended());
  d.Timer1->ApplicationActivated(true);
  EXPECT_FALSE(d.Timer1->Suspended());

  // The clock of the picture starts when it is shown.
  FakeNow += 1500;
  EXPECT_EQ(d.AnimationTime(), 1500);
  d.DTimer1Timer();
  d.ImageAbout->FillBitmap();
  EXPECT_EQ(d.Animation.Level, 16);

  d.hide();
  EXPECT_FALSE(d.Timer1->Enabled());
  d.show();
  EXPECT_EQ(d.AnimationTime(), 0);
  EXPECT_EQ(d.Animation.Steps, 1u);
}

TEST_F(AboutDialog, MouseButtonsStepTheStyleAndKeysOpenTheHiddenParts) {
  ShowAbout(nullptr, false);
  TfAbout& d = *fAbout;
  d.Animation.Style = 14;
  Click(d.ImageAbout, Qt::LeftButton);
  EXPECT_EQ(d.Animation.Style, 0);
  Click(d.ImageAbout, Qt::RightButton);
  EXPECT_EQ(d.Animation.Style, 14);
  Click(d.ImageAbout, Qt::RightButton);
  EXPECT_EQ(d.Animation.Style, 13);

  std::vector<std::string> opened;
  SetModalAnswerProvider([&](TDModalForm& F) { opened.push_back(F.Name()); });
  Key(d.DViewAbout, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
  Key(d.ButtonOk, Qt::Key_M, Qt::ControlModifier);  // not the chord
  d.ButtonSysInfo->Click();
  EXPECT_EQ(opened, (std::vector<std::string>{"fMemStatus", "fSysInfo"}));

  EXPECT_TRUE(d.toolTip().isEmpty());
  Key(d.ImageAbout, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_NE(d.toolTip().toStdString().find("Compiler: "), std::string::npos);
}

TEST_F(AboutDialog, LogoFileFoundByNameAndFitted) {
  // Only a picture named after the program: found after "Logo" was not.
  TDBitmap small;
  small.SetSize(20, 10, clRed);
  ASSERT_TRUE(SaveToFile(small, dir.path + InternalName() + ".gif"));
  ShowAbout(nullptr, false);
  ASSERT_NE(fAbout->Animation.Logo, nullptr);
  EXPECT_EQ(fAbout->Animation.Logo->Width(), 40);  // smaller than half the picture: doubled
  EXPECT_EQ(fAbout->Animation.Logo->Height(), 20);
  FreeAbout();

  // "Logo" comes first; a broken file is no logo (reported), and the pattern stands in.
  std::ofstream(dir.path + "Logo.png") << "not a picture";
  ShowAbout(nullptr, false);
  ASSERT_NE(fAbout->Animation.Logo, nullptr);
  EXPECT_EQ(fAbout->Animation.Logo->Width(), 64);
}

TEST_F(AboutDialog, PlacementAndGridStoredInTheOptionsFiles) {
  MainIni = new TDIniFile(dir.path + "main.ini");
  LocalIni = new TDIniFile(dir.path + "local.ini");
  ShowAbout(nullptr, false);
  EXPECT_EQ(MainIni->RegisteredCount(), 1);
  fAbout->move(33, 44);
  FreeAbout();
  EXPECT_EQ(MainIni->RegisteredCount(), 0);
  EXPECT_NE(LocalIni->Text().find("[fAbout]"), std::string::npos) << LocalIni->Text();
  EXPECT_NE(MainIni->Text().find("DViewAbout"), std::string::npos) << MainIni->Text();
  delete MainIni;
  delete LocalIni;
  MainIni = LocalIni = nullptr;
}
