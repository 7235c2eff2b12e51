#include <gtest/gtest.h>

#include <QPalette>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "controls/uDForm.h"
#include "frame/uCommon.h"
#include "frame/uDesktop.h"
#include "frame/uSplash.h"
#include "graphics/uMath.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uRWFile.h"
#include "tests/frame/FrameApp.h"
#include "tests/support/fakes.h"

namespace fs = std::filesystem;

namespace {

// MainIni on a file of the test's own; the table back at its start.
class GlobalOptionsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameApp();
    // A failing file operation asks Retry or Ignore: ignored.
    dialog_.answer = mbIgnore;
    dialog_.customAnswer = 1;
    dir_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("common-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    InitGlobalOptions();
    ForgetRunStatistics();
    saved_ = MainIni;
    MainIni = nullptr;
  }
  void TearDown() override {
    delete MainIni;
    MainIni = saved_;
    InitGlobalOptions();
    WindowBackgroundTexture = true;
    WindowBackgroundColor = clBtnFace;
    fs::remove_all(dir_);
  }
  // Opens the file with Text as its content and reads the options from it.
  void Read(const std::string& Text) {
    delete MainIni;
    std::ofstream(File()) << Text;
    MainIni = new TDIniFile(File());
    RWCommon(false);
  }
  std::string Saved() {
    RWCommon(true);
    MainIni->Save();
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string File() const { return (dir_ / "Lettrino.ini").string(); }
  int Num(TGlobalOption Option) const { return GlobalParams[Option].Num; }

  fs::path dir_;
  TDIniFile* saved_ = nullptr;
  FakeLog log_;
  FakeDialog dialog_;
};

// The lines of one section of an options file's text.
std::string Section(const std::string& Text, const std::string& Name) {
  const std::size_t start = Text.find("[" + Name + "]\r\n");
  if (start == std::string::npos) return {};
  const std::size_t end = Text.find("\r\n[", start);
  return Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

TEST(GlobalOptionTable, TenRowsWithTheirKindsDefaultsAndKeys) {
  InitGlobalOptions();
  struct Row {
    const char* name;
    TVisualStyle style;
    std::int32_t defaultValue, min, max;
  } rows[] = {
      {"Language", vsCombo, -2, -2, -1},
      {"StartMenuIcon", vsCheck, 1, 0, 0},
      {"DesktopIcon", vsCheck, 1, 0, 0},
      {"QuickLaunchIcon", vsCheck, 1, 0, 0},
      {"RunAfterStartUp", vsCheck, 0, 0, 0},
      {"ShowSplashScreenWhenApplicationStarts", vsCheck, 1, 0, 0},
      {"WindowBackgroundTexture", vsCheck, 1, 0, 0},
      {"WindowBackgroundColor", vsColor, std::int32_t(0xFF00000F), INT32_MIN, INT32_MAX},
      {"AutomaticallyCheckForUpdate", vsCheck, 1, 0, 0},
      {"CheckForUpdateDaysPeriod", vsSpin, 14, 0, 365},
  };
  ASSERT_EQ(std::size(rows), GlobalOptions.size());
  for (std::size_t i = 0; i < GlobalOptions.size(); ++i) {
    const TOption& o = GlobalOptions[i];
    EXPECT_EQ(o.Name, rows[i].name) << i;
    EXPECT_EQ(o.VisualStyle, rows[i].style) << o.Name;
    EXPECT_EQ(o.Default, rows[i].defaultValue) << o.Name;
    if (o.VisualStyle != vsCheck) {
      EXPECT_EQ(o.Min, rows[i].min) << o.Name;
      EXPECT_EQ(o.Max, rows[i].max) << o.Name;
    }
    // The values start at the defaults; a check from a default is -1.
    EXPECT_TRUE(IsDefault(o, GlobalParams[i])) << o.Name;
  }
  EXPECT_EQ(ComboItems(GlobalOptions[goLanguage]), (std::vector<std::string>{"Default", "English"}));
}

TEST_F(GlobalOptionsFile, ValuesAreReadWithinTheirLimitsAndWrittenBack) {
  Read("[Global Options]\nLanguage=English\nStartMenuIcon=2\nDesktopIcon=3\nRunAfterStartUp=1\n"
       "CheckForUpdateDaysPeriod=999\nWindowBackgroundColor=1122867\nWindowBackgroundTexture=0\n"
       "[Options]\nLastUpdate=2026-12-01 10:00:00\n");
  EXPECT_EQ(Num(goLanguage), -1);
  EXPECT_EQ(Num(goStartMenuIcon), 0);  // a check keeps its lowest bit
  EXPECT_NE(Num(goDesktopIcon), 0);
  EXPECT_NE(Num(goRunAfterStartUp), 0);
  EXPECT_EQ(Num(goCheckForUpdateDaysPeriod), 365);
  EXPECT_EQ(Num(goWindowBackgroundColor), 0x00112233);
  EXPECT_NE(Num(goShowSplashScreenWhenApplicationStarts), 0);  // missing: the default
  EXPECT_NE(LastUpdate, 0);
  // The forms follow the window options at once.
  EXPECT_FALSE(WindowBackgroundTexture);
  EXPECT_EQ(WindowBackgroundColor, TColor(0x00112233));

  const TDateTime lastUpdate = LastUpdate;
  const std::string text = Saved();
  EXPECT_NE(text.find("CheckForUpdateDaysPeriod=365\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Language=English\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Statistics]\r\n"), std::string::npos) << text;
  Read(text);
  EXPECT_EQ(LastUpdate, lastUpdate);
  EXPECT_EQ(Num(goCheckForUpdateDaysPeriod), 365);
}

// A file of the older layout: its two keys under "Options" give the defaults, and a save
// moves them under "Global Options".
TEST_F(GlobalOptionsFile, TheOlderLayoutsKeysBecomeDefaultsAndGo) {
  struct Case {
    const char* text;
    int splash, update;
  } cases[] = {
      {"[Options]\nViewSplashScreen=0\n", 0, 1},
      {"[Options]\nAutomaticallyCheckForUpdate=0\nViewSplashScreen=1\n", 1, 0},
      // The new section wins over the old keys.
      {"[Options]\nViewSplashScreen=0\n[Global Options]\nShowSplashScreenWhenApplicationStarts=1\n", 1, 1},
      {"[Global Options]\nShowSplashScreenWhenApplicationStarts=2\n", 0, 1},
      {"", 1, 1},
  };
  // The look before the start agrees with the reading, before and after the file is saved.
  EXPECT_TRUE(SplashScreenExpected(File()));
  for (const Case& c : cases) {
    InitGlobalOptions();
    Read(c.text);
    EXPECT_EQ(SplashScreenExpected(File()), c.splash != 0) << c.text;
    EXPECT_EQ(Num(goShowSplashScreenWhenApplicationStarts) != 0, c.splash != 0) << c.text;
    EXPECT_EQ(Num(goAutomaticallyCheckForUpdate) != 0, c.update != 0) << c.text;
    const std::string text = Saved();
    EXPECT_EQ(text.find("ViewSplashScreen"), std::string::npos) << text;
    EXPECT_EQ(Section(text, "Options").find("AutomaticallyCheckForUpdate"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("ShowSplashScreenWhenApplicationStarts=") + (c.splash ? "1" : "0")),
              std::string::npos)
        << text;
    // Read again on a fresh table: the value is where it belongs now.
    InitGlobalOptions();
    Read(text);
    EXPECT_EQ(Num(goShowSplashScreenWhenApplicationStarts) != 0, c.splash != 0) << text;
    EXPECT_EQ(SplashScreenExpected(File()), c.splash != 0) << text;
    EXPECT_EQ(Num(goAutomaticallyCheckForUpdate) != 0, c.update != 0) << text;
  }
}

// The start's reading counts the run; a reload after a change made outside (here a save of the
// file by another program, then the file read again) neither counts it again nor takes the
// time saved so far as the time before this run.
TEST_F(GlobalOptionsFile, AReloadLeavesTheRunStatisticsAlone) {
  // Registered as the start registers it: read now, and again on every reload.
  std::ofstream(File()) << "[Statistics]\nRunCount=4\nRunTime=1000000\n";
  MainIni = new TDIniFile(File());
  const TRWOptions rw = RWFunction<&RWCommon>();
  MainIni->RegisterRW(rw);
  EXPECT_EQ(RunCount, 5u);
  EXPECT_EQ(StartRunTime, 1000000u);
  std::string text = Saved();
  EXPECT_NE(text.find("RunCount=5\r\n"), std::string::npos) << text;
  std::ofstream(File(), std::ios::app) << "[Outside]\r\nKey=1\r\n";
  MainIni->RWData(false);
  EXPECT_EQ(RunCount, 5u);
  EXPECT_EQ(StartRunTime, 1000000u);
  text = Saved();
  EXPECT_NE(text.find("RunCount=5\r\n"), std::string::npos) << text;
  EXPECT_LE(MainIni->ReadNum("Statistics", "RunTime", std::int64_t(0)), std::int64_t(1000000 + RunMilliseconds()));
  EXPECT_NE(text.find("[Outside]"), std::string::npos) << text;
  MainIni->UnregisterRW(rw);
}

TEST_F(GlobalOptionsFile, ChangedOptionsTakeEffectAtOnce) {
  const TDesktopPlaces saved = Places;
  Places = {};
  Places.Applications = (dir_ / "applications").string() + "/";
  Places.Autostart = (dir_ / "autostart").string() + "/";
  Places.Desktop = (dir_ / "Desktop").string() + "/";
  fs::create_directories(Places.Desktop);
  const std::string id = DesktopFileId();
  struct Case {
    TGlobalOption option;
    std::string file;
  } cases[] = {
      {goStartMenuIcon, Places.Applications + id},
      {goDesktopIcon, Places.Desktop + id},
      {goRunAfterStartUp, Places.Autostart + id},
  };
  for (const Case& c : cases) {
    GlobalParams[c.option].Num = -1;
    GlobalOptionChanged(c.option);
    EXPECT_TRUE(fs::exists(c.file)) << GlobalOptions[c.option].Name;
    GlobalParams[c.option].Num = 0;
    GlobalOptionChanged(c.option);
    EXPECT_FALSE(fs::exists(c.file)) << GlobalOptions[c.option].Name;
  }
  // A place that cannot be written: the option keeps its value.
  Places.Autostart = File() + "/autostart/";
  std::ofstream(File()) << "kept";
  GlobalParams[goRunAfterStartUp].Num = -1;
  GlobalOptionChanged(goRunAfterStartUp);
  EXPECT_EQ(GlobalParams[goRunAfterStartUp].Num, -1);
  std::ifstream in(File());
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept");
  Places = saved;

  // Colour and texture reach every form, also one owned by another.
  TDForm owner("fOwner");
  TDForm owned("fOwned", &owner);
  owned.setWindowFlag(Qt::Window);
  GlobalParams[goWindowBackgroundColor].Num = 0x00336699;
  GlobalOptionChanged(goWindowBackgroundColor);
  EXPECT_EQ(owner.Color, TColor(0x00336699));
  EXPECT_EQ(owned.Color, TColor(0x00336699));
  GlobalParams[goWindowBackgroundTexture].Num = 0;
  GlobalOptionChanged(goWindowBackgroundTexture);
  EXPECT_FALSE(WindowBackgroundTexture);

  // Switching the splash off closes one that still shows.
  SplashTicks = [] { return 0u; };
  ShowSplash("");
  ASSERT_TRUE(fSplash);
  GlobalParams[goShowSplashScreenWhenApplicationStarts].Num = 0;
  GlobalOptionChanged(goShowSplashScreenWhenApplicationStarts);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(fSplash);
  SplashTicks = GetTickCount32;
}

namespace {

// A form whose whole client area is covered by an opaque child, as the main form's board covers it.
class TCoveredForm : public TDForm {
 public:
  TCoveredForm() : TDForm("fCovered") {
    auto* cover = new QWidget(this);
    cover->setAttribute(Qt::WA_OpaquePaintEvent);
    setCentralWidget(cover);
  }
};

// The splash's kind of form: the owner's own picture is its background.
class TPictureForm : public TDForm {
 public:
  TPictureForm() : TDForm("fPicture") {
    SetBackground(baUser);
    resize(60, 40);
    UpdateBackBitmap(true);
    BackBitmap().Bar(0, 0, 59, 39, clRed, ef16);
  }
};

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The pixels a form shows, through its own paint.
QImage Painted(QWidget& Form) { return Form.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// What a form built afresh with the present options and Color shows, its random dither seeded
// alike.
QImage Fresh(TColor Color, QSize Size) {
  TDForm fresh("fFresh");
  fresh.Color = Color;
  fresh.resize(Size);
  RandSeed = 7;
  return Painted(fresh);
}

}  // namespace

// Changed window options and a changed palette reach every form, but a background is built
// only where it is seen: not for a hidden form nor for one its children cover (each waits for
// the paint that shows it), and never over the owner's own picture.
TEST_F(GlobalOptionsFile, ChangedBackgroundsAreBuiltWhenShown) {
  struct TChange {
    const char* Name;
    std::function<void()> Make, Undo;
  };
  const QPalette palette = QApplication::palette();
  const TChange changes[] = {
      {"texture off",
       [] {
         GlobalParams[goWindowBackgroundTexture].Num = 0;
         GlobalOptionChanged(goWindowBackgroundTexture);
       },
       [] {
         GlobalParams[goWindowBackgroundTexture].Num = -1;
         GlobalOptionChanged(goWindowBackgroundTexture);
       }},
      {"another colour",
       [] {
         GlobalParams[goWindowBackgroundColor].Num = 0x00336699;
         GlobalOptionChanged(goWindowBackgroundColor);
       },
       [] {
         GlobalParams[goWindowBackgroundColor].Num = std::int32_t(clBtnFace);
         GlobalOptionChanged(goWindowBackgroundColor);
       }},
      {"another palette",
       [] {
         QPalette p = QApplication::palette();
         p.setColor(QPalette::Button, QColor(40, 120, 60));
         p.setColor(QPalette::Window, QColor(40, 120, 60));
         QApplication::setPalette(p);
       },
       [palette] { QApplication::setPalette(palette); }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.Name);
    TDForm shown("fShown"), hidden("fHidden");
    TCoveredForm covered;
    TPictureForm picture;
    shown.resize(90, 70);
    hidden.resize(90, 70);
    covered.resize(90, 70);
    for (QWidget* form : {static_cast<QWidget*>(&shown), static_cast<QWidget*>(&covered),
                          static_cast<QWidget*>(&picture)}) {
      form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    Settle();
    const QImage ownPicture = Painted(picture);
    const std::uint64_t shownBuilds = shown.BackgroundBuilds(), hiddenBuilds = hidden.BackgroundBuilds(),
                        coveredBuilds = covered.BackgroundBuilds(), pictureBuilds = picture.BackgroundBuilds();

    change.Make();
    RandSeed = 7;
    Settle();
    EXPECT_EQ(shown.BackgroundBuilds(), shownBuilds + 1);
    EXPECT_EQ(hidden.BackgroundBuilds(), hiddenBuilds) << "built for a hidden form";
    EXPECT_EQ(covered.BackgroundBuilds(), coveredBuilds) << "built for a covered form";
    EXPECT_EQ(picture.BackgroundBuilds(), pictureBuilds);
    EXPECT_TRUE(Painted(shown) == Fresh(shown.Color, shown.size())) << "differs from a fresh background";
    EXPECT_TRUE(Painted(picture) == ownPicture) << "the owner's picture was replaced";

    // Shown later, the hidden form paints the changed background.
    RandSeed = 7;
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    Settle();
    EXPECT_EQ(hidden.BackgroundBuilds(), hiddenBuilds + 1);
    EXPECT_TRUE(Painted(hidden) == Fresh(hidden.Color, hidden.size())) << "differs from a fresh background";
    change.Undo();
    Settle();
  }
}
