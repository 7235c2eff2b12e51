#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <filesystem>
#include <fstream>

#include "frame/uSplash.h"
#include "graphics/uPictureFiles.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "tests/frame/FrameApp.h"
#include "tests/support/fakes.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& Name) {
  const fs::path dir = fs::path(LETTRINO_BINARY_DIR) / "testhome" / (Name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A plain picture of one colour as a PPM file.
void WritePicture(const fs::path& File, int Width, int Height) {
  std::ofstream out(File, std::ios::binary);
  out << "P6\n" << Width << " " << Height << "\n255\n";
  for (int i = 0; i < Width * Height; ++i) out << char(0x20) << char(0x40) << char(0x60);
}

// The picture as it is before the texts and the frame go on it.
int Differing(const TDBitmap& A, const TDBitmap& B, int X1, int Y1, int X2, int Y2) {
  int n = 0;
  for (int y = Y1; y <= Y2; ++y)
    for (int x = X1; x <= X2; ++x) n += (A.GetPixel(x, y) & 0xFFFFFF) != (B.GetPixel(x, y) & 0xFFFFFF);
  return n;
}

}  // namespace

TEST(SplashPicture, ALogoGrowsByDoublingAndShrinksByHalving) {
  FrameApp();
  FakeLog log;
  const fs::path dir = FreshDir("splash-logo");
  struct Case {
    int width, height, ppi, workWidth, workHeight;
    int expectedWidth, expectedHeight;
  } cases[] = {
      {100, 80, 96, 1920, 1080, 400, 320},    // doubled twice: the height must reach 192
      {300, 200, 96, 1920, 1080, 300, 200},   // large enough as it is
      {199, 400, 96, 1920, 1080, 398, 800},   // the width alone asks for a doubling
      {4000, 3000, 96, 1280, 800, 500, 375},  // halved until it fits 960 x 600
      {100, 80, 192, 3840, 2160, 800, 640},   // at 192 ppi the least size is 400 x 384
      {1, 1, 96, 1920, 1080, 256, 256},
      {100, 80, 96, 200, 150, 100, 80},       // doubling must not outgrow a small screen
  };
  for (const Case& c : cases) {
    const fs::path file = dir / "Logo.ppm";
    WritePicture(file, c.width, c.height);
    TDBitmap picture;
    MakeSplashPicture(picture, file.string(), c.ppi, c.workWidth, c.workHeight);
    EXPECT_EQ(picture.Width(), c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(picture.Height(), c.expectedHeight) << c.width << "x" << c.height;
  }
  fs::remove_all(dir);
}

// Without a logo, or with one that does not load, the generated gradient stands in.
TEST(SplashPicture, WithoutALogoTheGeneratedPictureCarriesTheTexts) {
  FrameApp();
  FakeLog log;
  FakeDialog dialog;
  const fs::path dir = FreshDir("splash-none");
  std::ofstream(dir / "Logo.png") << "not a picture";
  std::ofstream(dir / "Empty.ppm") << "P6\n0 0\n255\n";
  for (const std::string& logo : {std::string(), (dir / "Logo.png").string(), (dir / "Empty.ppm").string()}) {
    TDBitmap picture;
    MakeSplashPicture(picture, logo, 96, 1920, 1080);
    ASSERT_EQ(picture.Width(), 512) << logo;
    ASSERT_EQ(picture.Height(), 384) << logo;
  }
  // A small screen halves the picture.
  TDBitmap small;
  MakeSplashPicture(small, "", 96, 640, 480);
  EXPECT_EQ(small.Width(), 256);
  EXPECT_EQ(small.Height(), 192);

  // The texts change the picture only where they stand: the name in the middle, the release
  // at the lower left, the copyright at the lower right; the frame is lighter at the top left
  // than at the bottom right.
  TDBitmap picture, plain;
  MakeSplashPicture(picture, "", 96, 1920, 1080);
  WritePicture(dir / "Plain.ppm", 512, 384);
  MakeSplashPicture(plain, (dir / "Plain.ppm").string(), 96, 1920, 1080);
  TDBitmap plainBack;
  ASSERT_TRUE(LoadFromFile(plainBack, (dir / "Plain.ppm").string()));
  EXPECT_GT(Differing(plain, plainBack, 100, 150, 411, 233), 200) << "no name";
  EXPECT_GT(Differing(plain, plainBack, 9, 340, 200, 374), 100) << "no release";
  EXPECT_GT(Differing(plain, plainBack, 312, 340, 501, 374), 100) << "no copyright";
  EXPECT_EQ(Differing(plain, plainBack, 20, 20, 491, 120), 0) << "text where there is none";
  EXPECT_EQ(Differing(plain, plainBack, 20, 250, 491, 320), 0) << "text where there is none";
  const auto brightness = [&](std::uint32_t p) { return int(p & 0xFF) + int((p >> 8) & 0xFF) + int((p >> 16) & 0xFF); };
  EXPECT_GT(brightness(plain.GetPixel(3, 100)), brightness(plainBack.GetPixel(3, 100)));
  EXPECT_LT(brightness(plain.GetPixel(508, 100)), brightness(plainBack.GetPixel(508, 100)));
  fs::remove_all(dir);
}

// The release date and the copyright share the bottom line where both fit with a gap; on a
// narrow picture the date moves a line up. Either way no text covers another or leaves the
// picture.
TEST(SplashPicture, TheFooterTextsNeverOverlap) {
  struct Case {
    int width, height, line, date, legal;
    bool oneLine;
  } cases[] = {
      {512, 384, 15, 150, 290, true},
      {400, 320, 15, 150, 290, false},  // the small logo, doubled twice
      {256, 192, 15, 150, 290, false},
      {512, 384, 15, 200, 290, false},  // just too wide for a gap of 16
      {200, 192, 15, 150, 300, false},  // the copyright alone wider than the picture
  };
  for (const Case& c : cases) {
    const TSplashFooter f = SplashFooter(c.width, c.height, c.line, c.date, c.legal, 16);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(f.DateY == f.LegalY, c.oneLine) << what;
    EXPECT_EQ(f.DateX, 9) << what;
    EXPECT_EQ(f.LegalY, c.height - c.line - 9) << what;
    EXPECT_GE(f.LegalX, 9) << what;
    if (c.legal <= c.width - 19) EXPECT_EQ(f.LegalX + c.legal, c.width - 10) << what;
    // The two texts with their shadows (one pixel right and down) never meet.
    const bool apartSideways = f.DateX + c.date + 1 < f.LegalX;
    const bool apartUpDown = f.DateY + c.line + 1 < f.LegalY;
    EXPECT_TRUE(apartSideways || apartUpDown) << what;
    EXPECT_GE(f.DateY, 8) << what;
  }
}

// The 100 x 80 logo shown at 400 x 320: the date's line lies above the copyright's.
TEST(SplashPicture, ASmallLogosFooterHasTwoLines) {
  FrameApp();
  FakeLog log;
  const fs::path dir = FreshDir("splash-footer");
  WritePicture(dir / "Logo.ppm", 100, 80);
  WritePicture(dir / "Plain.ppm", 400, 320);
  TDBitmap picture, plain;
  MakeSplashPicture(picture, (dir / "Logo.ppm").string(), 96, 1920, 1080);
  ASSERT_EQ(picture.Width(), 400);
  ASSERT_EQ(picture.Height(), 320);
  ASSERT_TRUE(LoadFromFile(plain, (dir / "Plain.ppm").string()));
  // The rows where the text changed the picture, in a strip where only the date begins and in
  // one where only the copyright ends.
  const auto rows = [&](int X1, int X2) {
    std::vector<int> found;
    for (int y = 250; y < 312; ++y)
      if (Differing(picture, plain, X1, y, X2, y) > 0) found.push_back(y);
    return found;
  };
  const std::vector<int> date = rows(9, 20), legal = rows(370, 389);
  ASSERT_FALSE(date.empty());
  ASSERT_FALSE(legal.empty());
  EXPECT_LT(date.back(), legal.front()) << "the date's rows " << date.front() << "-" << date.back()
                                        << " meet the copyright's " << legal.front() << "-" << legal.back();
  fs::remove_all(dir);
}

TEST(SplashPicture, TheLogoIsLookedUpFromTheLastPictureTypeToTheFirst) {
  const fs::path dir = FreshDir("splash-lookup");
  fs::create_directories(dir / "Graphics");
  TPathsSource source = SystemPathsSource();
  source.ModuleFileName = (dir / "lettrino").string();
  InitPathsFrom(source);
  EXPECT_EQ(SplashLogoFile(), "");
  std::ofstream(dir / "Graphics" / "Logo.bmp") << "x";
  EXPECT_EQ(SplashLogoFile(), GraphDir + "Logo.bmp");
  std::ofstream(dir / "Graphics" / "Logo.png") << "x";
  EXPECT_EQ(SplashLogoFile(), GraphDir + "Logo.png");
  std::ofstream(dir / "Graphics" / "Logo.tga") << "x";
  EXPECT_EQ(SplashLogoFile(), GraphDir + "Logo.tga");
  InitPathsFrom(SystemPathsSource());
  fs::remove_all(dir);
}

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameApp();
    SplashTicks = [this] { return now_; };
    ShowSplash("");
    ASSERT_TRUE(fSplash);
  }
  void TearDown() override {
    if (fSplash) delete fSplash.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SplashTicks = GetTickCount32;
    SplashKeyTarget = nullptr;
  }
  // The splash's timer at a moment of our clock.
  void TickAt(std::uint32_t Now) {
    now_ = Now;
    if (fSplash) fSplash->Timer1Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void MouseMove(int X, int Y) {
    QMouseEvent event(QEvent::MouseMove, QPointF(X, Y), QPointF(X, Y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fSplash, &event);
  }
  // Starts the clock near its wrap, so the wrap falls inside the splash's life.
  std::uint32_t now_ = 0xFFFFFF00u;
};

// What the shown splash paints is the whole picture, texts and frame included, pixel for pixel:
// a logo of the splash's size and a small one that grows. (The generated picture is random.)
TEST(SplashPicture, TheShownSplashPaintsTheFinishedPicture) {
  FrameApp();
  FakeLog log;
  const fs::path dir = FreshDir("splash-shown");
  WritePicture(dir / "Plain.ppm", 512, 384);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect work = screen->availableGeometry();
  const int ppi = qRound(screen->logicalDotsPerInch());
  for (const std::string& logo : {(dir / "Plain.ppm").string(), std::string(LETTRINO_FIXTURES) + "/app/Auto.png"}) {
    SCOPED_TRACE(logo);
    TDBitmap picture;
    MakeSplashPicture(picture, logo, ppi, work.width(), work.height());
    QImage expected;
    picture.ToBitmap(expected);
    ShowSplash(logo);
    ASSERT_TRUE(fSplash);
    // The first frame, then the texts: each painted once.
    EXPECT_EQ(fSplash->FPaints, 2);
    const QImage shown = fSplash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) differing += (shown.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    delete fSplash.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  fs::remove_all(dir);
}

TEST_F(Splash, ShowsTwoSecondsThenFadesInOneAndAHalf) {
  const std::uint32_t start = now_;
  EXPECT_TRUE(fSplash->isVisible());
  EXPECT_EQ(fSplash->size(), QSize(512, 384));
  EXPECT_EQ(fSplash->Alpha(), 240);
  EXPECT_TRUE(fSplash->Timer1->isActive());
  EXPECT_EQ(fSplash->Timer1->interval(), 40);
  TickAt(start + 1999);
  EXPECT_EQ(fSplash->FState, 0);
  TickAt(start + 2000);
  ASSERT_EQ(fSplash->FState, 1);
  EXPECT_EQ(fSplash->Alpha(), 240);
  const std::uint32_t fade = start + 2000;
  struct Step {
    std::uint32_t elapsed;
    int alpha;
  } steps[] = {{0, 240}, {40, 234}, {750, 120}, {1499, 0}, {1490, 2}, {1500, 0}};
  for (const Step& s : steps) {
    TickAt(fade + s.elapsed);
    ASSERT_TRUE(fSplash) << s.elapsed;
    EXPECT_EQ(fSplash->Alpha(), s.alpha) << s.elapsed;
  }
  TickAt(fade + 1501);
  EXPECT_FALSE(fSplash);
}

TEST_F(Splash, TheMouseStartsTheFade) {
  MouseMove(100, 100);
  MouseMove(115, 100);   // 15 pixels: not yet
  MouseMove(100, 115);
  EXPECT_EQ(fSplash->FState, 0);
  EXPECT_EQ(fSplash->FMouseMoves, 3);
  now_ += 100;
  MouseMove(110, 113);   // 10² + 13² = 269 ≥ 256
  EXPECT_EQ(fSplash->FState, 1);
  EXPECT_EQ(fSplash->FStartTick, now_);

  TearDown();
  SetUp();
  QTest::mouseClick(fSplash, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(fSplash->FState, 1);
}

// A close request of the user's (Alt+F4 on a desktop, through the window manager) fades the
// splash instead of closing it; a second one, while it fades, closes it.
TEST_F(Splash, ACloseRequestBecomesAFade) {
  EXPECT_FALSE(QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
      fSplash->windowHandle()));
  ASSERT_TRUE(fSplash);
  EXPECT_TRUE(fSplash->isVisible());
  EXPECT_EQ(fSplash->FState, 1);
  EXPECT_TRUE(QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
      fSplash->windowHandle()));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(fSplash);
}

// Ending the program always wins over the splash: the program's own close, a quit (a later
// start's -Exit) and the board's window closing (Alt+F4) all end the event loop while it shows.
TEST_F(Splash, EndingTheProgramWinsOverTheSplash) {
  EXPECT_TRUE(fSplash->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(fSplash);

  enum TEnd { enQuit, enBoardClosed };
  for (const TEnd end : {enQuit, enBoardClosed}) {
    SCOPED_TRACE(end == enQuit ? "quit" : "board closed");
    if (!fSplash) ShowSplash("");
    ASSERT_TRUE(fSplash);
    QWidget board;
    board.show();
    QTimer::singleShot(0, [&] {
      if (end == enQuit) QCoreApplication::quit();
      else board.close();
    });
    // A loop the splash keeps alive ends here instead, with another code.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(fSplash);
  }
}

TEST_F(Splash, TheMainFormReadyFadesOnlyAfterTwoSecondsOrAtOnce) {
  const std::uint32_t start = now_;
  now_ = start + 1500;
  SplashMainFormReady(false);
  EXPECT_EQ(fSplash->FState, 0);
  EXPECT_EQ(fSplash->cursor().shape(), Qt::ArrowCursor);
  now_ = start + 2100;
  SplashMainFormReady(false);
  EXPECT_EQ(fSplash->FState, 1);
  EXPECT_EQ(fSplash->FStartTick, start + 2100);

  TearDown();
  SetUp();
  SplashMainFormReady(true);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(fSplash);
  SplashMainFormReady(true);  // nothing left to close
}

// The busy cursors come once the first frame is painted: loading an animated cursor from the
// theme takes longer than the frame. They go when the main form is ready.
TEST(SplashCursor, IsBusyFromTheFirstFrameUntilTheMainFormIsReady) {
  FrameApp();
  struct AtFirstPaint : QObject {
    bool seen = false, ownCursor = false, overrideCursor = false;
    bool eventFilter(QObject* Object, QEvent* Event) override {
      if (!seen && Event->type() == QEvent::Paint && Object == fSplash.data()) {
        seen = true;
        ownCursor = fSplash->testAttribute(Qt::WA_SetCursor);
        overrideCursor = QApplication::overrideCursor() != nullptr;
      }
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  ShowSplash("", true);
  qApp->removeEventFilter(&watch);
  ASSERT_TRUE(fSplash);
  EXPECT_TRUE(watch.seen);
  EXPECT_FALSE(watch.ownCursor);
  EXPECT_FALSE(watch.overrideCursor);
  EXPECT_EQ(fSplash->cursor().shape(), Qt::WaitCursor);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  SplashMainFormReady(true);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(fSplash);
}

// The keyboard stays the board's: the splash takes no focus and passes on any key it gets.
TEST_F(Splash, NeverTakesTheKeyboard) {
  EXPECT_TRUE(fSplash->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(fSplash->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(fSplash->focusPolicy(), Qt::NoFocus);
  struct Board : QWidget {
    std::vector<int> keys;
    void keyPressEvent(QKeyEvent* Event) override { keys.push_back(Event->key()); }
  } board;
  SplashKeyTarget = &board;
  QTest::keyClick(fSplash, Qt::Key_A);
  QTest::keyClick(fSplash, Qt::Key_5);
  EXPECT_EQ(board.keys, (std::vector<int>{Qt::Key_A, Qt::Key_5}));
  EXPECT_EQ(fSplash->FState, 0);
}

TEST(RunStatistics, CountRunsAndAddUpTimeAndFileCounters) {
  ForgetRunStatistics();
  FakeLog log;
  FakeDialog dialog;
  const fs::path dir = FreshDir("statistics");
  const std::string file = (dir / "Lettrino.ini").string();
  std::ofstream(file) << "[Statistics]\nVersion=0.9\nRunCount=41\nRunTime=1000000\nReadCount=7\nReadBytes=5000000000\n"
                         "WriteCount=3\nWriteBytes=12\n";
  {
    TDIniFile ini(file);
    ReadCount = 100;
    RWStatistics(ini, false);
    EXPECT_EQ(RunCount, 42u);
    EXPECT_EQ(RunTime, 1000000u);
    EXPECT_EQ(StartRunTime, 1000000u);
    EXPECT_EQ(StatisticsVersion, "0.9");
    EXPECT_EQ(ReadCount, 7u);
    EXPECT_EQ(ReadBytes, 5000000000u);
    EXPECT_EQ(WriteCount, 3u);
    EXPECT_EQ(WriteBytes, 12u);
    ReadCount += 2;
    RWStatistics(ini, true);
    EXPECT_EQ(ini.ReadString("Statistics", "Version", ""), "1.0.0");
    EXPECT_EQ(ini.ReadString("Statistics", "RunCount", ""), "42");
    EXPECT_GE(ini.ReadNum("Statistics", "RunTime", std::int64_t(0)), 1000000);
    EXPECT_LE(ini.ReadNum("Statistics", "RunTime", std::int64_t(0)), std::int64_t(1000000 + RunMilliseconds()));
    EXPECT_EQ(ini.ReadString("Statistics", "ReadCount", ""), "9");
    EXPECT_EQ(ini.ReadString("Statistics", "ReadBytes", ""), "5000000000");
  }
  // A section that is missing or broken starts from nothing.
  std::ofstream(file) << "[Statistics]\nRunCount=many\nRunTime=-5\n";
  TDIniFile ini(file);
  ForgetRunStatistics();
  RWStatistics(ini, false);
  EXPECT_EQ(RunCount, 1u);
  EXPECT_EQ(RunTime, 0u);
  EXPECT_EQ(StatisticsVersion, "");
  fs::remove_all(dir);
}
