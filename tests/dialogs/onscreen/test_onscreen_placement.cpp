// Where a modal dialog opens on a real display: a placement the local options file keeps wins
// over centring and is moved onto the screen if it lies off it; without one the dialog is
// centred. Offscreen no dialog waits, so this runs the nested loop under Xvfb.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <optional>

#include "AppFixture.h"
#include "controls/uDButton.h"
#include "dialogs/ufOptions.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "tests/dialogs/OptionTables.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

constexpr int ScreenWidth = 800, ScreenHeight = 600;

// An X server of our own for the whole program; it dies with us (setpriv's death signal) even
// when a test crashes. Xvfb picks a free display and writes its number to the pipe.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    const char* argv[] = {"/usr/bin/setpriv", "--pdeathsig", "KILL", "--", "/usr/bin/Xvfb", "-displayfd", fd.c_str(),
                          "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&FPid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    ASSERT_EQ(spawned, 0);
    std::string number;
    for (char c; read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }

 private:
  pid_t FPid = -1;
};

const auto* const Server = ::testing::AddGlobalTestEnvironment(new XServer);

// The options dialog as the program opens it; answers with the dialog's frame while its modal
// loop runs, then moves it to MoveTo (if given) as a user would and cancels it.
QRect OpenedAt(std::optional<QPoint> MoveTo = std::nullopt) {
  const std::array<TOption, 10> options = TestGlobalOptions();
  std::array<TParam, 10> params;
  SetDefaults(options, params);
  QRect seen;
  QTimer::singleShot(0, [&seen, MoveTo] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<TfOptions*>(w);
      if (d == nullptr || !d->isVisible()) continue;
      seen = d->frameGeometry();
      if (MoveTo) d->move(*MoveTo);
      d->ButtonCancel->Click();
    }
  });
  EXPECT_FALSE(ShowOptionsDialog("Global Options", options, params, nullptr));
  return seen;
}

// A fresh local options file holding Stored (if any) as the dialog's last placement.
class LocalOptions {
 public:
  explicit LocalOptions(std::optional<QPoint> Stored = std::nullopt) {
    LocalIni = new TDIniFile(FDir / "local.ini");
    if (!Stored) return;
    LocalIni->WriteNum("fOptions", "Left", Stored->x());
    LocalIni->WriteNum("fOptions", "Top", Stored->y());
  }
  ~LocalOptions() {
    delete LocalIni;
    LocalIni = nullptr;
  }

 private:
  TempFolder FDir;
};

std::pair<int, int> XY(const QPoint& P) { return {P.x(), P.y()}; }

}  // namespace

TEST(DialogPlacementOnScreen, AStoredPlacementWinsOverCentringButStaysOnTheScreen) {
  TestApp();
  InitPaths();
  ASSERT_TRUE(CanShowDialogs());
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, ScreenWidth, ScreenHeight));

  QRect centred;
  {
    const LocalOptions none;
    centred = OpenedAt();
  }
  ASSERT_TRUE(centred.isValid()) << "the dialog was not shown";
  const int w = centred.width(), h = centred.height();
  ASSERT_LT(w, ScreenWidth);
  ASSERT_LT(h, ScreenHeight);
  EXPECT_EQ(XY(centred.topLeft()), XY({(ScreenWidth - w) / 2, (ScreenHeight - h) / 2}));

  struct Case {
    const char* what;
    QPoint stored, expected;
  };
  const Case cases[] = {
      {"inside the screen", {37, 41}, {37, 41}},
      {"at the origin", {0, 0}, {0, 0}},
      {"past the right and bottom edges", {5000, 4000}, {ScreenWidth - w, ScreenHeight - h}},
      {"partly past the right edge", {ScreenWidth - w / 2, 10}, {ScreenWidth - w, 10}},
      {"left of and above the screen", {-900, -700}, {0, 0}},
  };
  for (const Case& c : cases) {
    const LocalOptions stored(c.stored);
    const QRect at = OpenedAt();
    ASSERT_TRUE(at.isValid()) << c.what;
    EXPECT_EQ(XY(at.topLeft()), XY(c.expected)) << c.what;
    EXPECT_EQ(at.size(), centred.size()) << c.what;
  }
}

// Where the user leaves the dialog is where it opens next time.
TEST(DialogPlacementOnScreen, TheDialogReopensWhereItWasLeft) {
  TestApp();
  InitPaths();
  const LocalOptions first;
  const QRect opened = OpenedAt(QPoint(23, 31));
  ASSERT_TRUE(opened.isValid());
  EXPECT_EQ(LocalIni->ReadNum("fOptions", "Left", -1), 23);
  EXPECT_EQ(LocalIni->ReadNum("fOptions", "Top", -1), 31);
  EXPECT_EQ(XY(OpenedAt().topLeft()), XY({23, 31}));
}
