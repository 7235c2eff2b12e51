// The frame around the board with the real program: the splash screen, the run statistics, the
// first run's menu entry and the desktop's state read back at start.
#include <sys/stat.h>

#include "platform/pVersionInfo.h"
#include "tests/app/ProgramWindow.h"

namespace {

// The entries are named by the application id, as the installed package names its own.
const std::string MenuEntryName = std::string(VersionInfo::AppId) + ".desktop";


class Frame : public ProgramWindow {
 protected:
  fs::path Options() const { return root_ / "config" / "Lettrino" / "Lettrino.ini"; }
  // The value of Key in the options file ("" when missing).
  std::string Value(const std::string& Key) const {
    const std::string text = ReadAll(Options());
    const std::size_t at = text.find("\r\n" + Key + "=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + 3 + Key.size();
    return text.substr(start, text.find('\r', start) - start);
  }
  std::vector<std::string> VisibleWindows() const {
    std::vector<std::string> windows;
    std::istringstream lines(Windows());
    for (std::string line; std::getline(lines, line);) windows.push_back(line);
    return windows;
  }
  // The visible window of the program called Name other than Besides, once there is one; empty
  // if none came.
  std::string WindowNamed(const std::string& Name, const std::string& Besides = {}) const {
    std::string found;
    WaitFor([&] {
      for (const std::string& w : VisibleWindows())
        if (w != Besides && X("getwindowname " + w) == Name + "\n") return found = w, true;
      return false;
    }, 20s);
    return found;
  }
  std::string RootShot(const std::string& Name) const {
    const char* dir = getenv("LETTRINO_TEST_SHOTS");
    if (dir == nullptr) return {};
    const std::string file = std::string(dir) + "/" + Name;
    Capture("env DISPLAY=" + display_ + " /usr/bin/timeout 10 /usr/bin/import -window root " + file);
    return file;
  }
};

}  // namespace

// The splash greets the user above the board; the child's first key still reaches the board.
TEST_F(Frame, TheSplashShowsOnTopAndLeavesTheKeyboardToTheBoard) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The splash is the first window: 512 x 384, centred on the 800 x 600 screen.
  std::string splash;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& w : VisibleWindows())
      if (X("getwindowgeometry " + w).find("Geometry: 512x384") != std::string::npos) return splash = w, true;
    return false;
  })) << Windows();
  EXPECT_NE(X("getwindowgeometry " + splash).find("Position: 144,108"), std::string::npos);
  // The splash bears the program's name too, and the board's window may map a moment after it.
  const std::string main = WindowNamed("Lettrino", splash);
  ASSERT_FALSE(main.empty()) << Windows();
  RootShot("splash.png");
  // The splash is above the board: its frame's light edge shows where they overlap.
  window_ = splash;
  const TShot shot = Shot();
  ASSERT_TRUE(shot.Valid());
  ASSERT_EQ(shot.width, 512);
  EXPECT_GT(shot.Count(0, 0, 7, 383, [](std::uint32_t c) { return (c >> 16) > 150; }), 8 * 384 / 2);

  // A key pressed as a child would, wherever the pointer is: the board takes it and speaks.
  X("key a");
  EXPECT_TRUE(WaitFor([&] { return SoundHeard(); })) << "the key did not reach the board";
  EXPECT_EQ(VisibleWindows().size(), 2u) << "the splash went before the key was tested";
  // After two seconds and a fade of one and a half, only the board is left.
  EXPECT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; }, 15s)) << Windows();
  window_ = main;
  EXPECT_EQ(Stop(), 0);
}

// The folder's options have counted one run before.
TEST_F(Frame, EveryRunCountsInTheStatistics) {
  EXPECT_EQ(Run({"-Exit"}), 0);
  EXPECT_EQ(Value("RunCount"), "2");
  EXPECT_EQ(Value("Version"), "1.0.0");
  EXPECT_EQ(Run({"-Exit"}), 0);
  EXPECT_EQ(Value("RunCount"), "3");
  EXPECT_GT(std::stoll(Value("ReadCount")), 0);
  EXPECT_NE(Value("ShowSplashScreenWhenApplicationStarts"), "0");
}

// A first run (no options folder yet) puts the program into the desktop's menu; the entry
// starts this very program and names the window's class.
TEST_F(Frame, TheFirstRunCreatesTheMenuEntry) {
  ASSERT_NO_FATAL_FAILURE(Start({}, [this] { fs::remove_all(root_ / "config"); }));
  window_ = WindowNamed("Lettrino");
  ASSERT_FALSE(window_.empty());
  const fs::path entry = root_ / ".local" / "share" / "applications" / MenuEntryName;
  ASSERT_TRUE(WaitFor([&] { return fs::exists(entry); })) << "no menu entry";
  const std::string text = ReadAll(entry);
  EXPECT_NE(text.find("\nExec=" + (root_ / "prog" / "lettrino").string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nStartupWMClass=Lettrino\n"), std::string::npos) << text;
  const std::string wmClass = Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + window_ + " WM_CLASS");
  EXPECT_NE(wmClass.find(", \"Lettrino\""), std::string::npos) << wmClass;
  // Then the global options, over the board.
  const std::string options = WindowNamed("Global Options");
  ASSERT_FALSE(options.empty()) << "no options dialog on a first run";
  RootShot("first-run-options.png");
  // The program moves the keyboard to the dialog once it is mapped; a key sent before that
  // would still go to the board.
  ASSERT_TRUE(WaitFor([&] { return X("getwindowfocus") == options + "\n"; })) << "the dialog never took the keyboard";
  X("key --window " + options + " Escape");
  ASSERT_TRUE(WaitFor([&] { return Windows().find(options) == std::string::npos; })) << "the dialog stayed";
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(Value("StartMenuIcon"), "-1");
  // Nothing else is put anywhere without being asked.
  EXPECT_FALSE(fs::exists(root_ / "config" / "autostart"));
  EXPECT_EQ(Value("RunAfterStartUp"), "0");
}

// The options of the desktop entries are the desktop's state at start, not what the file says.
TEST_F(Frame, TheDesktopsStateWinsOverTheFile) {
  std::ofstream(Options(), std::ios::app) << "\r\n[Global Options]\r\nStartMenuIcon=1\r\nDesktopIcon=1\r\nRunAfterStartUp=0\r\n";
  fs::create_directories(root_ / "Desktop");
  fs::create_directories(root_ / "config" / "autostart");
  std::ofstream(root_ / "config" / "autostart" / MenuEntryName) << "[Desktop Entry]\n";
  ASSERT_NO_FATAL_FAILURE(Start());
  // The desktop is asked once the board is on the screen.
  ASSERT_TRUE(WaitFor([&] { return !X("search --onlyvisible --pid " + std::to_string(program_)).empty(); }));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(Value("StartMenuIcon"), "0");    // not a first run, and nobody made the entry
  EXPECT_EQ(Value("DesktopIcon"), "0");      // deleted by hand, say
  EXPECT_EQ(Value("RunAfterStartUp"), "-1");
  EXPECT_EQ(ReadAll(root_ / "config" / "autostart" / MenuEntryName), "[Desktop Entry]\n");
}

// A session that ends while the start-up still shows something ends the program as a close of
// its window would: exit code 0, the options saved, the log closed. The splash and the first
// run's options dialog over it; a message over the splash, whose loop runs before the main one.
TEST_F(Frame, ATerminationSignalEndsTheProgramWhateverTheStartShows) {
  struct TCase {
    const char* what;
    bool firstRun, noLetterTable;
    std::string window;  // its name; empty: the splash, by its size
  };
  const TCase cases[] = {
      {"the splash", false, false, ""},
      {"the first run's options over the splash", true, false, "Global Options"},
      {"a message over the splash", false, true, "Error"},
  };
  // The one window that shows it: the splash by its size, another by its name.
  const auto shownWindow = [this](const std::string& Name) {
    for (const std::string& w : VisibleWindows())
      if (Name.empty() ? X("getwindowgeometry " + w).find("Geometry: 512x384") != std::string::npos
                       : X("getwindowname " + w) == Name + "\n")
        return w;
    return std::string();
  };
  const fs::path letters = root_ / "prog" / "Data" / "LetterWords.csv";
  const std::string table = ReadAll(letters);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto prepare = [&] {
      fs::remove_all(root_ / "config");
      if (!c.firstRun) {
        fs::create_directories(Options().parent_path());
        std::ofstream(Options()) << "\r\n[Global Options]\r\nShowSplashScreenWhenApplicationStarts=1\r\n";
      }
    };
    if (c.noLetterTable) fs::remove(letters);
    else std::ofstream(letters) << table;
    ASSERT_NO_FATAL_FAILURE(StartUntil({}, [&] { return !shownWindow(c.window).empty(); }, prepare)) << Windows();
    kill(program_, SIGTERM);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, 10s)) << "still running";
    program_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(Log().find("\tI\tFinished"), std::string::npos) << Log();
    EXPECT_EQ(Value("RunCount"), "1");
  }
}

// What the first picture does not need (the window icon among it) follows its paint, not the
// fallback for a form that is never painted: the board and the menu bar cover the form, so the
// paint is a child's.
TEST_F(Frame, TheStepsAfterTheFirstPaintFollowThePaint) {
  ASSERT_NO_FATAL_FAILURE(Start({"-Log=Debug"}, [this] {
    fs::copy_file(fs::path(LETTRINO_SOURCE_DIR) / "content" / "Graphics" / "Lettrino.ico",
                  root_ / "prog" / "Graphics" / "Lettrino.ico");
  }));
  ASSERT_TRUE(WaitFor([&] { return Log().find("\tMain form ") != std::string::npos; })) << Log();
  EXPECT_NE(Log().find("\tMain form painted"), std::string::npos) << Log();
  // The window icon is one of those steps.
  std::string icon;
  EXPECT_TRUE(WaitFor([&] {
    icon = Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + window_ + " _NET_WM_ICON");
    return icon.find("Icon (16 x 16)") != std::string::npos;
  })) << icon.substr(0, 200);
  EXPECT_EQ(Stop(), 0);
}

// A start that plays no sound and never goes online loads neither the sound libraries nor the
// network, and an X11 start no Wayland library: they cost every start time and memory.
TEST_F(Frame, TheStartLoadsNoSoundOrNetworkLibrary) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::this_thread::sleep_for(1500ms);  // past the steps that follow the first paint
  const std::string maps = ReadAll("/proc/" + std::to_string(program_) + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char* library : {"libQt6Network", "lettrino-net", "libSDL2", "libvorbisfile", "libvorbis.", "libogg",
                              "libwayland-client", "lettrino-wayland.so"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  EXPECT_EQ(Stop(), 0);
}

// Ending the program always wins over the splash, as it is shown at every start: a later
// start's -Exit and Alt+F4 on the board (through a window manager) while it shows end the
// program as a close of the board would: exit code 0, the options saved, the log closed, the
// guard free for the next start. (A termination signal: above.)
TEST_F(Frame, EndingTheProgramWinsOverTheSplash) {
  const pid_t manager = StartWindowManager();
  ASSERT_GT(manager, 0) << "no window manager (scripts/install-deps installs openbox)";
  enum TEnd { enExitArgument, enAltF4 };
  int runs = 1;  // the folder's options count one run before
  for (const TEnd end : {enExitArgument, enAltF4}) {
    SCOPED_TRACE(end == enExitArgument ? "-Exit" : "Alt+F4");
    // The splash shows for 3.5 s from its first frame; a machine too busy to show the board
    // within that time gets another try.
    std::string splash;
    for (int attempt = 0; attempt < 3 && splash.empty(); ++attempt) {
      ASSERT_NO_FATAL_FAILURE(Start());
      splash = Splash();
      if (splash.empty()) {
        EXPECT_EQ(Stop(), 0);
        ++runs;
      }
    }
    ASSERT_FALSE(splash.empty()) << "the splash was gone before the board showed";
    if (end == enAltF4)
      ASSERT_TRUE(WaitFor([&] { return X("getactivewindow") == window_ + "\n"; })) << "the board is not active";
    ASSERT_FALSE(Splash().empty()) << "the splash was gone before the program was asked to end";
    if (end == enExitArgument) {
      EXPECT_EQ(Run({"-Exit"}), 1);
    } else {
      X("key alt+F4");
    }
    EXPECT_EQ(WaitForEnd(10s), 0) << "still running";
    ++runs;
    const std::string log = Log();
    const auto count = [&](const std::string& Line) {
      int n = 0;
      for (std::size_t at = log.find(Line); at != std::string::npos; at = log.find(Line, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("\tI\tFinished"), count("\tI\tStarted")) << log;
    EXPECT_EQ(Value("RunCount"), std::to_string(runs));
  }
  // Nothing holds the guard: the next start is a start of its own.
  EXPECT_EQ(Run({"-Exit"}), 0);
  kill(manager, SIGTERM);
  waitpid(manager, nullptr, 0);
}

// A first run that ends before its board is painted (-Exit on its command line) leaves its
// steps to the next start: the menu entry and the global options come then, and only then.
TEST_F(Frame, AFirstRunEndedEarlyIsCompletedByTheNextStart) {
  fs::remove_all(root_ / "config");
  const fs::path entry = root_ / ".local" / "share" / "applications" / MenuEntryName;
  EXPECT_EQ(Run({"-Exit"}), 0);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(Value("RunCount"), "1");
  EXPECT_EQ(Value("FirstRunPending"), "1");

  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string options = WindowNamed("Global Options");
  ASSERT_FALSE(options.empty()) << "no options dialog on the completed first run";
  EXPECT_TRUE(fs::exists(entry));
  ASSERT_TRUE(WaitFor([&] { return X("getwindowfocus") == options + "\n"; })) << "the dialog never took the keyboard";
  X("key --window " + options + " Escape");
  ASSERT_TRUE(WaitFor([&] { return Windows().find(options) == std::string::npos; })) << "the dialog stayed";
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(Value("FirstRunPending"), "");

  // Done: the next start is an ordinary one.
  ASSERT_NO_FATAL_FAILURE(Start());
  std::this_thread::sleep_for(1500ms);  // past the steps that follow the first paint
  for (const std::string& w : VisibleWindows()) EXPECT_NE(X("getwindowname " + w), "Global Options\n");
  EXPECT_EQ(Stop(), 0);
}


// The desktop's state is read beside the event loop: with gsettings hanging (its schemas in a
// pipe nobody writes, as a slow session bus would hold it), the board takes a key and speaks
// while gsettings still runs.
TEST_F(Frame, AHangingGsettingsNeverHoldsTheBoard) {
  if (!fs::exists("/usr/bin/gsettings")) GTEST_SKIP() << "gsettings is not installed";
  const fs::path schemas = root_ / "schemas";
  fs::create_directories(schemas);
  ASSERT_EQ(mkfifo((schemas / "gschemas.compiled").c_str(), 0600), 0);
  editEnvironment_ = [&](std::vector<std::string>& Env) {
    Env.push_back("GSETTINGS_SCHEMA_DIR=" + schemas.string());
    Env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root_ / "bus").string());
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  // A gsettings started by the program, still running.
  const auto gsettingsRuns = [&] {
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string stat = ReadAll(e.path() / "stat");
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(gsettings)") == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == program_ && state != "Z") return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitFor(gsettingsRuns)) << "no gsettings started";
  X("key --window " + window_ + " a");
  ASSERT_TRUE(WaitFor([&] { return SoundHeard(); })) << "the key was not taken";
  EXPECT_TRUE(gsettingsRuns()) << "the board waited for gsettings";
  EXPECT_EQ(Stop(), 0);
}
