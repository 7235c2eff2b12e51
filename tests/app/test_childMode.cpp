// The real program in child mode in a real X server: full screen, the keyboard actively grabbed
// so that keys a window manager would take (Alt+Tab, Super, Alt+F4) come to the board, the
// pointer held alike, and the chord that gives everything back.
#include "ProgramWindow.h"

#include <X11/Xlib.h>

namespace {

// Whether another client could take the keyboard now: while the program holds an active grab,
// nobody can, and no window manager's passive grab fires either.
bool KeyboardFree(const std::string& Display) {
  ::Display* d = XOpenDisplay(Display.c_str());
  if (d == nullptr) return false;
  const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (status == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XCloseDisplay(d);
  return status == GrabSuccess;
}

// The same for the pointer: held, no panel, hot corner or other window sees its clicks.
bool PointerFree(const std::string& Display) {
  ::Display* d = XOpenDisplay(Display.c_str());
  if (d == nullptr) return false;
  const int status = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                  None, None, CurrentTime);
  if (status == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XCloseDisplay(d);
  return status == GrabSuccess;
}

// The hint's shaded box over the white board.
bool IsShade(std::uint32_t c) { return (c >> 16) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128; }

TEST_F(ProgramWindow, ChildModeHoldsTheKeyboardUntilTheChord) {
  ASSERT_NO_FATAL_FAILURE(Start({"-ChildMode"}));
  EXPECT_TRUE(WaitFor([&] { return X("getwindowgeometry " + window_).find("Geometry: 800x600") != std::string::npos; }))
      << X("getwindowgeometry " + window_);
  ASSERT_TRUE(WaitFor([&] { return !KeyboardFree(display_); })) << "the keyboard is not grabbed";
  EXPECT_TRUE(WaitFor([&] { return !PointerFree(display_); })) << "the pointer is not grabbed";

  TShot shot;
  // The prompt, and the way out written across the bottom of the board.
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.width == 800 && shot.Count(0, 0, 266, 599, IsRed) > 0 &&
           shot.Count(500, 450, 799, 599, IsShade) > 1000;
  })) << "no prompt or no hint: " << shot.width << "x" << shot.height << ", red " << shot.Count(0, 0, 266, 599, IsRed)
     << ", dark below right " << shot.Count(500, 450, 799, 599, IsShade);
  if (const char* dir = getenv("LETTRINO_TEST_SHOTS"))
    Capture("env DISPLAY=" + display_ + " /usr/bin/import -window root " + dir + "/childmode-start.png");

  // Keys sent through the server as a keyboard would: what a window manager binds reaches the
  // board, which shows nothing new for them and stays.
  X("key alt+Tab super alt+F4 ctrl+alt+Left F11 Escape");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(Windows().empty());
  EXPECT_EQ(Shot().Count(500, 0, 799, 449, IsBlue), 0);
  X("key a");
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.Count(0, 0, shot.width - 1, shot.height - 1, IsBlue) == 80 * 60;
  })) << "the key did not reach the board";
  if (const char* dir = getenv("LETTRINO_TEST_SHOTS"))
    Capture("env DISPLAY=" + display_ + " /usr/bin/import -window root " + dir + "/childmode-key.png");
  EXPECT_FALSE(KeyboardFree(display_));

  // The mouse's clicks anywhere, also its right button, open nothing and change nothing.
  X("mousemove 5 5 click 3 mousemove 795 595 click 1 click 3 mousemove 400 300 click 2");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Windows(), window_ + "\n");
  EXPECT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.Count(0, 0, shot.width - 1, shot.height - 1, IsBlue) == 80 * 60;
  })) << "a click changed the board";
  EXPECT_FALSE(PointerFree(display_));

  // A grown-up: Ctrl and Shift held, Q U I T.
  X("keydown ctrl+shift key ctrl+shift+q ctrl+shift+u ctrl+shift+i ctrl+shift+t keyup ctrl+shift");
  EXPECT_TRUE(WaitFor([&] { return KeyboardFree(display_); })) << "the keyboard is still grabbed";
  EXPECT_TRUE(WaitFor([&] { return PointerFree(display_); })) << "the pointer is still grabbed";
  EXPECT_TRUE(WaitFor([&] { return X("getwindowgeometry " + window_).find("Geometry: 800x600") == std::string::npos; }))
      << "still full screen";
  EXPECT_EQ(Stop(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("Child mode on"), std::string::npos) << log;
  EXPECT_NE(log.find("Child mode off"), std::string::npos) << log;
  // Left with the chord: the next start is a normal window again.
  EXPECT_NE(ReadAll(root_ / "config" / "Lettrino" / "Lettrino.ini").find("ChildMode=0"), std::string::npos);
}

}  // namespace

// Under a window manager that binds Alt+Tab, Alt+F4, Super+D and Ctrl+Alt+arrows (openbox's
// own defaults), with a second program's window to switch to: in child mode none of them
// reaches the manager. Once the chord has left child mode, the manager's Alt+F4 closes the
// program as usual, so the keys were really bound.
TEST_F(ProgramWindow, ChildModeKeepsAWindowManagersKeysFromIt) {
  if (!fs::exists("/usr/bin/openbox") || !fs::exists("/usr/bin/xclock"))
    GTEST_SKIP() << "openbox or xclock missing (scripts/install-deps installs them)";
  const std::vector<std::string> env = {"DISPLAY=" + display_, "HOME=" + root_.string(), "PATH=/usr/bin:/bin"};
  // A new X server on a busy machine now and then refuses a client, which then ends at once:
  // such a client is started again.
  const auto startClient = [&](const std::vector<std::string>& Args, const std::function<bool()>& Ready) -> pid_t {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int quiet = open("/dev/null", O_WRONLY);
      const pid_t pid = Spawn(Args, env, quiet);
      close(quiet);
      if (pid <= 0) return -1;
      bool ended = false;
      if (WaitFor([&] { return Ready() || (ended = waitpid(pid, nullptr, WNOHANG) == pid); }, 10s) && !ended) return pid;
      if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    return -1;
  };
  const pid_t manager = startClient({"/usr/bin/openbox", "--sm-disable"}, [&] {
    return Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
           std::string::npos;
  });
  ASSERT_GT(manager, 0) << "no window manager";
  const pid_t other = startClient({"/usr/bin/xclock", "-geometry", "100x100+10+10"},
                                  [&] { return !X("search --onlyvisible --class XClock").empty(); });
  ASSERT_GT(other, 0) << "no second window";

  ASSERT_NO_FATAL_FAILURE(Start({"-ChildMode"}));
  const auto state = [&] { return Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + window_ + " _NET_WM_STATE"); };
  EXPECT_TRUE(WaitFor([&] { return state().find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; })) << state();
  EXPECT_TRUE(WaitFor([&] { return X("getwindowgeometry " + window_).find("Geometry: 800x600") != std::string::npos; }))
      << X("getwindowgeometry " + window_);
  ASSERT_TRUE(WaitFor([&] { return !KeyboardFree(display_); })) << "the keyboard is not grabbed";
  const auto active = [&] {
    std::string w = X("getactivewindow");
    while (!w.empty() && w.back() == '\n') w.pop_back();
    return w;
  };
  EXPECT_TRUE(WaitFor([&] { return active() == window_; })) << active();

  for (const char* keys : {"alt+Tab", "alt+F4", "super+d", "ctrl+alt+Right", "alt+Tab alt+Tab"}) {
    X(std::string("key ") + keys);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(active(), window_) << keys;
    EXPECT_FALSE(Windows().empty()) << keys;
    EXPECT_EQ(waitpid(program_, nullptr, WNOHANG), 0) << keys;
  }
  EXPECT_NE(state().find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);

  X("keydown ctrl+shift key ctrl+shift+q ctrl+shift+u ctrl+shift+i ctrl+shift+t keyup ctrl+shift");
  EXPECT_TRUE(WaitFor([&] { return KeyboardFree(display_); })) << "the keyboard is still grabbed";
  EXPECT_TRUE(WaitFor([&] { return state().find("_NET_WM_STATE_FULLSCREEN") == std::string::npos; })) << state();
  // The manager has its keys back: Alt+F4 closes the window, and the program ends. A manager
  // that has just been given the keyboard back may miss the first one.
  int exitCode = -1;
  EXPECT_TRUE(WaitFor([&] {
    X("key alt+F4");
    exitCode = WaitForEnd(1s);
    return exitCode != -1;
  }, 10s)) << "Alt+F4 did not close the window after child mode";
  EXPECT_EQ(exitCode, 0);
  kill(other, SIGTERM);
  kill(manager, SIGTERM);
  waitpid(other, nullptr, 0);
  waitpid(manager, nullptr, 0);
}

// A message of ours in child mode (here the parameter list a second start asks for) gets the
// keyboard and the mouse: the grabs are given up while it is open, its keys or a click answer
// it, and the board holds both again once it has closed.
TEST_F(ProgramWindow, AMessageInChildModeGetsKeyboardAndMouseForAWhile) {
  ASSERT_NO_FATAL_FAILURE(Start({"-ChildMode"}));
  const std::string board = window_;
  ASSERT_TRUE(WaitFor([&] { return !KeyboardFree(display_) && !PointerFree(display_); })) << "nothing is grabbed";
  const auto openMessage = [&] {
    EXPECT_EQ(Run({"-Help"}), 1);  // handed over to the running copy
    std::string dialog;
    WaitFor([&] {
      std::istringstream ids(Windows());
      for (std::string w; std::getline(ids, w);)
        if (!w.empty() && w != board) return dialog = w, true;
      return false;
    });
    return dialog;
  };
  const auto answered = [&](const std::string& Dialog) {
    return WaitFor([&] { return Windows().find(Dialog) == std::string::npos; });
  };

  std::string dialog = openMessage();
  ASSERT_FALSE(dialog.empty()) << "no message";
  EXPECT_TRUE(WaitFor([&] { return KeyboardFree(display_); })) << "the message cannot get keys";
  EXPECT_TRUE(WaitFor([&] { return PointerFree(display_); })) << "the message cannot get clicks";
  X("key Return");
  ASSERT_TRUE(answered(dialog)) << "the message did not take its key";
  EXPECT_TRUE(WaitFor([&] { return !KeyboardFree(display_); })) << "the board did not take the keyboard back";
  EXPECT_TRUE(WaitFor([&] { return !PointerFree(display_); })) << "the board did not take the pointer back";

  // Once more, answered with the mouse on its button at the bottom right.
  dialog = openMessage();
  ASSERT_FALSE(dialog.empty()) << "no second message";
  window_ = dialog;
  TShot shot;
  ASSERT_TRUE(WaitFor([&] { return (shot = Shot()).Valid(); }));
  EXPECT_TRUE(WaitFor([&] { return PointerFree(display_); })) << "the message cannot get clicks";
  X("mousemove --window " + dialog + " " + std::to_string(shot.width - 48) + " " + std::to_string(shot.height - 19) +
    " click 1");
  ASSERT_TRUE(answered(dialog)) << "the message did not take its click";
  EXPECT_TRUE(WaitFor([&] { return !KeyboardFree(display_) && !PointerFree(display_); }))
      << "the board did not take keyboard and pointer back";

  X("key a");
  window_ = board;
  EXPECT_TRUE(WaitFor([&] {
    shot = Shot();
    return shot.Valid() && shot.Count(0, 0, shot.width - 1, shot.height - 1, IsBlue) == 80 * 60;
  })) << "the next key did not reach the board";
  EXPECT_EQ(Stop(), 0);
}

// Child mode starting while another client holds the pointer (a drag, a menu of another program)
// waits for it without keeping the keyboard: a message of ours opening meanwhile gets its keys.
// Once the pointer is free the board takes both.
TEST_F(ProgramWindow, ChildModeWaitsForAPointerHeldElsewhere) {
  ::Display* other = XOpenDisplay(display_.c_str());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime),
            GrabSuccess);
  XSync(other, False);
  ASSERT_NO_FATAL_FAILURE(Start({"-ChildMode"}));
  const std::string board = window_;
  // Its tries come every quarter of a second.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(Run({"-Help"}), 1);
  std::string dialog;
  ASSERT_TRUE(WaitFor([&] {
    std::istringstream ids(Windows());
    for (std::string w; std::getline(ids, w);)
      if (!w.empty() && w != board) return dialog = w, true;
    return false;
  })) << "no message";
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(KeyboardFree(display_)) << "the keyboard stayed held with a message open";
  X("key Return");
  EXPECT_TRUE(WaitFor([&] { return Windows().find(dialog) == std::string::npos; })) << "the message did not take its key";

  XUngrabPointer(other, CurrentTime);
  XCloseDisplay(other);
  EXPECT_TRUE(WaitFor([&] { return !KeyboardFree(display_) && !PointerFree(display_); }))
      << "the board did not take keyboard and pointer";
  EXPECT_EQ(Stop(), 0);
}
