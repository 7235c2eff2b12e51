// Child mode of the real program on Qt's Wayland platform under headless compositors: sway,
// which keeps its shortcuts away when asked (and takes them back on command), and weston, which
// does not know the request. Keys come through the compositor's virtual keyboard (wtype), so its
// shortcuts see them as they see a real keyboard's; each shortcut of sway's configuration adds a
// line to a file of its own when it fires. The client's side of the protocol is read from the
// program's WAYLAND_DEBUG output.
#include <sys/stat.h>

#include <regex>

#include "ProgramWindow.h"

namespace {

constexpr char NotHeld[] = "This desktop does not let the program hold the keyboard";

int Count(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

class WaylandChildMode : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("wayland-" + std::to_string(getpid()));
    MakeProgramFolder(root_, false);
    // The compositor may run as another user (below), who may not reach the build folder: its
    // files lie in a folder of their own under /tmp, and its shortcuts write there.
    char dir[] = "/tmp/lettrino-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    compositorDir_ = dir;
    fs::permissions(compositorDir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(compositorDir_ / "fired");
    fs::permissions(compositorDir_ / "fired", fs::perms::all);
  }

  void TearDown() override {
    for (pid_t* pid : {&program_, &compositor_})
      if (*pid > 0) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
      }
    fs::remove_all(root_);
    if (!compositorDir_.empty()) fs::remove_all(compositorDir_);
  }

  // A folder of mode 0700 for the runtime files, owned by Owner.
  static fs::path RuntimeDir(const fs::path& Dir, uid_t Owner) {
    fs::create_directories(Dir);
    fs::permissions(Dir, fs::perms::owner_all);
    if (Owner != getuid() && chown(Dir.c_str(), Owner, Owner) != 0) return {};
    return Dir;
  }

  // The compositor's socket once it listens, as an absolute path.
  bool WaitForSocket() {
    return WaitFor([&] {
      if (waitpid(compositor_, nullptr, WNOHANG) == compositor_) return compositor_ = -1, true;
      std::error_code e;
      for (const auto& entry : fs::directory_iterator(compositorRun_, e))
        if (const std::string name = entry.path().filename().string();
            entry.is_socket() && (name.rfind("wayland-", 0) == 0 || name == "wl-test"))
          return socket_ = entry.path().string(), true;
      return false;
    }, 20s) && compositor_ > 0;
  }

  // sway with the shortcuts Alt+Tab and Super+Return, and Config's further lines. sway will not
  // run as root: under root it runs as nobody.
  void StartSway(const std::string& Config) {
    if (!fs::exists("/usr/bin/sway") || !fs::exists("/usr/bin/wtype"))
      GTEST_SKIP() << "sway or wtype missing (scripts/install-deps installs them)";
    const bool root = getuid() == 0;
    const uid_t user = root ? 65534 : getuid();
    compositorRun_ = RuntimeDir(compositorDir_ / "run", user);
    ASSERT_FALSE(compositorRun_.empty());
    const fs::path config = compositorDir_ / "sway.conf";
    std::ofstream(config) << "output HEADLESS-1 resolution 1024x768\n"
                          << "xwayland disable\n"
                          << "bindsym Mod1+Tab exec echo x >>" << (compositorDir_ / "fired" / "alt-tab").string() << "\n"
                          << "bindsym Mod4+Return exec echo x >>" << (compositorDir_ / "fired" / "super-return").string()
                          << "\n"
                          << Config;
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                                fs::perms::group_read);
    std::vector<std::string> command;
    if (root) command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                         // A change of user clears the death signal: set again as that user.
                         "/usr/bin/setpriv", "--pdeathsig", "KILL", "--"};
    command.insert(command.end(), {"/usr/bin/sway", "-c", config.string()});
    compositor_ = Spawn(command, {"XDG_RUNTIME_DIR=" + compositorRun_.string(), "WLR_BACKENDS=headless",
                                  "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "HOME=" + compositorDir_.string(),
                                  "PATH=/usr/bin:/bin"});
    ASSERT_GT(compositor_, 0);
    ASSERT_TRUE(WaitForSocket()) << "sway did not start";
  }

  // weston knows no keyboard-shortcuts-inhibit request.
  void StartWeston() {
    if (!fs::exists("/usr/bin/weston")) GTEST_SKIP() << "weston missing (scripts/install-deps installs it)";
    compositorRun_ = RuntimeDir(compositorDir_ / "run", getuid());
    compositor_ = Spawn({"/usr/bin/weston", "--backend=headless-backend.so", "--socket=wl-test", "--width=1024",
                         "--height=768", "--idle-time=0"},
                        {"XDG_RUNTIME_DIR=" + compositorRun_.string(), "HOME=" + compositorDir_.string(),
                         "PATH=/usr/bin:/bin"});
    ASSERT_GT(compositor_, 0);
    ASSERT_TRUE(WaitForSocket()) << "weston did not start";
  }

  // The program in child mode, its protocol log in wayland.log.
  void Start() {
    const fs::path run = RuntimeDir(root_ / "run", getuid());
    const std::string command = "exec " + (root_ / "prog" / "lettrino").string() + " -ChildMode 2>" +
                                (root_ / "wayland.log").string();
    program_ = Spawn({"/bin/sh", "-c", command},
                     {"WAYLAND_DISPLAY=" + socket_, "QT_QPA_PLATFORM=wayland", "WAYLAND_DEBUG=1",
                      "HOME=" + root_.string(), "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                      "XDG_STATE_HOME=" + (root_ / "state").string(), "XDG_RUNTIME_DIR=" + run.string(),
                      "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin"});
    ASSERT_GT(program_, 0);
  }

  // Keys through the compositor's virtual keyboard, as wtype's arguments.
  void Keys(const std::string& Args) const {
    Capture("env XDG_RUNTIME_DIR=" + (root_ / "run").string() + " WAYLAND_DISPLAY=" + socket_ +
            " /usr/bin/timeout 10 /usr/bin/wtype " + Args + " 2>&1");
  }

  int Fired(const char* Shortcut) const { return Count(ReadAll(compositorDir_ / "fired" / Shortcut), "x"); }
  std::string Protocol() const { return ReadAll(root_ / "wayland.log"); }
  std::string Log() const { return ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log"); }

  // The inhibitor of the program's Index-th request ("" before it asks).
  std::string Inhibitor(int Index = 0) const {
    const std::string log = Protocol();
    const std::regex request(
        R"(inhibit_shortcuts\(new id (zwp_keyboard_shortcuts_inhibitor_v1@\d+), wl_surface@\d+, wl_seat@\d+\))");
    int n = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), request); it != std::sregex_iterator(); ++it)
      if (n++ == Index) return (*it)[1];
    return {};
  }

  // Waits until the compositor has made the program's first inhibitor active: its id, or empty.
  std::string ActiveInhibitor() const {
    std::string id;
    const bool active = WaitFor([&] {
      id = Inhibitor();
      return !id.empty() && Protocol().find(id + ".active()") != std::string::npos;
    }, 20s);
    return active ? id : std::string();
  }

  // A command or query to sway, as swaymsg's arguments; its answer.
  std::string Sway(const std::string& Args) const {
    std::string socket;
    std::error_code e;
    for (const auto& entry : fs::directory_iterator(compositorRun_, e))
      if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
    return Capture("env SWAYSOCK=" + socket + " /usr/bin/timeout 10 /usr/bin/swaymsg " + Args + " 2>&1");
  }

  int Stop() {
    kill(program_, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, 20s)) return -1;
    program_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  fs::path root_, compositorDir_, compositorRun_;
  std::string socket_;
  pid_t compositor_ = -1, program_ = -1;
};

// wtype gives the keys of each run codes from 9 up in the order it meets them, and the board
// reads the codes of the digit row (10 to 19) as digits whatever their symbols: eleven keys the
// board ignores take those codes first, so that the letters keep their own meaning.
const std::string Chord = "-k F13 -k F14 -k F15 -k F16 -k F17 -k F18 -k F19 -k F20 -k F21 -k F22 -k F23 "
                          "-M ctrl -M shift quit -m shift -m ctrl";

}  // namespace

TEST_F(WaylandChildMode, TheCompositorsShortcutsReachTheBoardUntilTheChord) {
  ASSERT_NO_FATAL_FAILURE(StartSway(""));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string inhibitor = ActiveInhibitor();
  ASSERT_FALSE(inhibitor.empty()) << Protocol().substr(0, 4000);
  EXPECT_NE(Log().find("The compositor keeps its shortcuts away from the window"), std::string::npos) << Log();

  // Held: the shortcuts go to the board.
  Keys("-M alt -k Tab -m alt");
  Keys("-M logo -k Return -m logo");
  Keys("-M alt -k Tab -m alt");
  // The grown-up's chord leaves child mode and gives the shortcuts back.
  Keys(Chord);
  ASSERT_TRUE(WaitFor([&] { return Log().find("Child mode off") != std::string::npos; })) << Log();
  EXPECT_TRUE(WaitFor([&] { return Protocol().find(inhibitor + ".destroy()") != std::string::npos; }));
  Keys("-M alt -k Tab -m alt");
  // A shortcut that had fired before the chord would have written its line before this one.
  EXPECT_TRUE(WaitFor([&] { return Fired("alt-tab") > 0; })) << "the shortcut works again outside child mode";
  EXPECT_EQ(Fired("alt-tab"), 1) << "Alt+Tab fired in child mode";
  Keys("-M logo -k Return -m logo");
  EXPECT_TRUE(WaitFor([&] { return Fired("super-return") > 0; }));
  EXPECT_EQ(Fired("super-return"), 1) << "Super+Return fired in child mode";
  EXPECT_EQ(Log().find(NotHeld), std::string::npos) << Log();
  EXPECT_EQ(Stop(), 0);
}

// The compositor takes the shortcuts back (the user's own key for it on some desktops; sway's
// command here) and does not give them again: the parent is told once, in a message that shows
// over the full-screen board, and while it is open nothing is asked of the compositor. Once it
// is closed the program asks again, and a compositor that grants the new request keeps its
// shortcuts away again.
TEST_F(WaylandChildMode, ShortcutsTakenBackAreToldOnceAndAskedForAgain) {
  ASSERT_NO_FATAL_FAILURE(StartSway(""));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string first = ActiveInhibitor();
  ASSERT_FALSE(first.empty()) << Protocol().substr(0, 4000);
  Sway("seat seat0 shortcuts_inhibitor deactivate");
  ASSERT_TRUE(WaitFor([&] { return Log().find(NotHeld) != std::string::npos; }, 20s)) << Log();
  EXPECT_NE(Log().find("The compositor uses its shortcuts again"), std::string::npos) << Log();
  EXPECT_TRUE(WaitFor([&] { return Protocol().find(first + ".destroy()") != std::string::npos; }))
      << "withdrawn while the message is open";
  // Shown above the board: sway keeps windows that do not belong to a full-screen one behind it.
  std::string tree;
  EXPECT_TRUE(WaitFor([&] {
    tree = Sway("-t get_tree");
    return std::regex_search(tree, std::regex(R"("name": "Warning",[^{}]*"visible": true)"));
  })) << tree;
  Keys("-M alt -k Tab -m alt");
  EXPECT_TRUE(WaitFor([&] { return Fired("alt-tab") == 1; })) << "the shortcuts are the desktop's again";

  // The parent closes the message. A new virtual keyboard's first key may reach the program
  // only as held at the focus change, which the toolkit ignores: one that does nothing leads.
  Sway("'[title=\"^Warning$\"] focus'");
  Keys("-k F13 -k Return");
  std::string second;
  ASSERT_TRUE(WaitFor([&] {
    second = Inhibitor(1);
    return !second.empty() && Protocol().find(second + ".active()") != std::string::npos;
  }, 20s)) << Protocol().substr(Protocol().size() > 4000 ? Protocol().size() - 4000 : 0);
  Keys("-M alt -k Tab -m alt");
  Keys(Chord);
  ASSERT_TRUE(WaitFor([&] { return Log().find("Child mode off") != std::string::npos; })) << Log();
  Keys("-M alt -k Tab -m alt");
  EXPECT_TRUE(WaitFor([&] { return Fired("alt-tab") == 2; }));
  EXPECT_EQ(Fired("alt-tab"), 2) << "Alt+Tab fired while held again";
  EXPECT_EQ(Count(Log(), NotHeld), 1) << Log();
  EXPECT_EQ(Stop(), 0);
}

// A compositor that lacks the request: child mode goes on without the keyboard, and the parent
// is told once why the desktop's keys still work.
TEST_F(WaylandChildMode, ACompositorWithoutTheRequestIsNamedOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWeston());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor([&] { return Log().find(NotHeld) != std::string::npos; }, 20s)) << Log();
  EXPECT_NE(Log().find("Child mode on"), std::string::npos);
  EXPECT_EQ(Protocol().find("inhibit_shortcuts("), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return Protocol().find("set_parent(") != std::string::npos; }))
      << "the message belongs to the board";
  EXPECT_EQ(Count(Log(), NotHeld), 1) << Log();
  EXPECT_EQ(Stop(), 0);
}
