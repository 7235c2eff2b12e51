// Runs the real program in a real X server (Xvfb) from a folder of its own with a small content
// folder: keys through XTEST (xdotool), the window's pixels through ImageMagick's import, the
// sound through SDL's disk driver. Shared by the end-to-end tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// Children die with the test process: one that crashed or was killed would otherwise leave its
// X server and program behind, still holding ctest's output pipe, and ctest would wait for ever.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdoutFd = -1) {
  std::vector<std::string> command = {"/usr/bin/setpriv", "--pdeathsig", "KILL", "--"};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (getenv("LETTRINO_TEST_VERBOSE") == nullptr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A window screenshot as packed RGB rows.
struct TShot {
  int width = 0, height = 0;
  std::string rgb;
  bool Valid() const { return width > 0 && height > 0 && rgb.size() == std::size_t(width) * height * 3; }
  std::uint32_t At(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (std::size_t(y) * width + x) * 3;
    return (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
  }
  int Count(int x1, int y1, int x2, int y2, const std::function<bool(std::uint32_t)>& test) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
};

// At the designed size the prompt's rim is only the red fringe of its first letter.
inline bool IsRed(std::uint32_t c) {
  const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
  return r > g + 40 && r > b + 40;
}
inline bool IsBlack(std::uint32_t c) { return (c >> 16) < 60 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60; }
inline bool IsBlue(std::uint32_t c) { return (c >> 16) < 40 && ((c >> 8) & 0xFF) < 40 && (c & 0xFF) > 215; }
inline bool IsWhite(std::uint32_t c) { return c == 0xFFFFFF; }

// A fresh folder Root holding a copy of the program in Root/prog (two words, A with its picture
// and, when Sound is set, its recording) and its options in Root/config: a user of the program
// before, with the options as shipped (the splash greets every start). Not a first run, whose
// options dialog would take the keyboard from the board in every test; the tests of a first run
// remove Root/config.
inline void MakeProgramFolder(const fs::path& Root, bool Sound) {
  fs::remove_all(Root);
  const fs::path prog = Root / "prog";
  fs::create_directories(prog / "Data");
  fs::create_directories(prog / "Graphics" / "Pictures");
  fs::create_directories(prog / "Sounds");
  fs::copy_file(fs::path(LETTRINO_BINARY_DIR) / "lettrino", prog / "lettrino");
  const fs::path fixtures = fs::path(LETTRINO_FIXTURES) / "app";
  fs::copy_file(fixtures / "Auto.png", prog / "Graphics" / "Pictures" / "Auto.png");
  if (Sound) fs::copy_file(fixtures / "Auto.wav", prog / "Sounds" / "Auto.wav");
  std::ofstream(prog / "Data" / "LetterWords.csv") << "A;Auto\nB;Balón\n";
  fs::create_directories(Root / "config" / "Lettrino");
  std::ofstream(Root / "config" / "Lettrino" / "Lettrino.ini") << "\r\n[Statistics]\r\nRunCount=1\r\n";
}

class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("window-" + std::to_string(getpid()));
    MakeProgramFolder(root_, true);
    StartX();
  }

  // Xvfb picks a free display and writes its number to the pipe.
  void StartX() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp"},
                  {}, -1);
    close(fds[1]);
    ASSERT_GT(xvfb_, 0);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }

  void StopX() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = -1;
    }
  }

  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    EXPECT_EQ(SanitizerReports(), "");
    fs::remove_all(root_);
  }

  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {"DISPLAY=" + display_,
                                    "HOME=" + root_.string(),
                                    "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                    "XDG_STATE_HOME=" + (root_ / "state").string(),
                                    "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                    "SDL_AUDIODRIVER=disk",
                                    "SDL_DISKAUDIOFILE=" + (root_ / "sound.raw").string(),
                                    "PATH=/usr/bin:/bin"};
    // A sanitizer build's program runs with the tests' options, and writes its reports where
    // TearDown looks for them (its error output is not kept).
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = std::getenv(name))
        env.push_back(std::string(name) + "=" + value + ":log_path=" + (root_ / "sanitizer").string());
    if (editEnvironment_) editEnvironment_(env);
    return env;
  }

  // What a sanitizer build's program reported, one file a process.
  std::string SanitizerReports() const {
    std::string reports;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_, ec))
      if (entry.path().filename().string().rfind("sanitizer.", 0) == 0) reports += ReadAll(entry.path());
    return reports;
  }
  // A test's changes to the environment of every start.
  std::function<void(std::vector<std::string>&)> editEnvironment_;

  std::string X(const std::string& args) const {
    return Capture("env DISPLAY=" + display_ + " /usr/bin/xdotool " + args + " 2>/dev/null");
  }

  // Starts the program and waits for its first window other than the splash: the board, or a
  // message that comes before it.
  void Start(const std::vector<std::string>& Args = {}, const std::function<void()>& Prepare = {}) {
    StartUntil(Args, [this] {
      window_.clear();
      std::istringstream lines(Windows());
      for (std::string w; std::getline(lines, w);)
        if (!IsSplash(w)) window_ = w;
      return !window_.empty();
    }, Prepare);
  }

  // The splash is the one window of the splash-screen type.
  bool IsSplash(const std::string& Window) const {
    return Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + Window + " _NET_WM_WINDOW_TYPE 2>/dev/null")
               .find("_NET_WM_WINDOW_TYPE_SPLASH") != std::string::npos;
  }
  // The program's visible splash, or empty.
  std::string Splash() const {
    std::istringstream lines(Windows());
    for (std::string w; std::getline(lines, w);)
      if (IsSplash(w)) return w;
    return {};
  }
  // Sends the splash away as a user does, with a click on it, and waits until it has faded:
  // for tests that read the board's pixels or count the windows. (Behind a modal dialog the
  // click does not reach it; it then fades by itself after two seconds.)
  void DismissSplash() {
    std::string splash = Splash();
    if (splash.empty()) return;
    X("mousemove --window " + splash + " 20 20 click 1");
    EXPECT_TRUE(WaitFor([&] { return Splash().empty(); }, 15s)) << "the splash stayed";
  }

  // A window manager (openbox, as installed by scripts/install-deps) on the test's X server,
  // once it manages the screen; -1 when there is none. A new X server on a busy machine now
  // and then refuses a client, which then ends at once: it is started again.
  pid_t StartWindowManager() {
    if (!fs::exists("/usr/bin/openbox")) return -1;
    const std::vector<std::string> env = {"DISPLAY=" + display_, "HOME=" + root_.string(), "PATH=/usr/bin:/bin"};
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int quiet = open("/dev/null", O_WRONLY);
      const pid_t pid = Spawn({"/usr/bin/openbox", "--sm-disable"}, env, quiet);
      close(quiet);
      if (pid <= 0) return -1;
      bool ended = false;
      if (WaitFor([&] {
            return Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                           .find("window id") != std::string::npos ||
                   (ended = waitpid(pid, nullptr, WNOHANG) == pid);
          }, 10s) &&
          !ended)
        return pid;
      if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    return -1;
  }

  // Starts the program with Args and waits until Shown holds (it is asked again and again).
  // Prepare, when given, sets the files up before each start: a start that ended at once may
  // already have made the options folder, and a first run would be none the second time.
  void StartUntil(const std::vector<std::string>& Args, const std::function<bool()>& Shown,
                  const std::function<void()>& Prepare = {}) {
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    std::vector<std::string> command = {(root_ / "prog" / "lettrino").string()};
    command.insert(command.end(), Args.begin(), Args.end());
    // A new X server now and then refuses the first client on a busy machine; the program then
    // ends at once without a window. One fresh server and start, never more.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (Prepare) Prepare();
      program_ = Spawn(command, Environment());
      ASSERT_GT(program_, 0);
      bool ended = false;
      const bool shown = WaitFor([&] {
        if (Shown()) return true;
        ended = waitpid(program_, nullptr, WNOHANG) == program_;
        return ended;
      }, 20s) && !ended;
      if (shown) return;
      if (!ended) break;
      program_ = -1;
      StopX();
      StartX();
    }
    FAIL() << "not shown";
  }

  // Ends the program the way a session does, and waits for it.
  int Stop() {
    kill(program_, SIGTERM);
    int status = 0;
    waitpid(program_, &status, 0);
    program_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the program once more with Args and waits for it to end; -1 if it did not within the
  // limit (it is killed then), -2 if it was killed by a signal.
  int Run(const std::vector<std::string>& Args, std::chrono::milliseconds Limit = 20s) const {
    std::vector<std::string> command = {(root_ / "prog" / "lettrino").string()};
    command.insert(command.end(), Args.begin(), Args.end());
    const pid_t pid = Spawn(command, Environment());
    if (pid <= 0) return -1;
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, Limit)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  // Waits for the program to end on its own; its exit code, or -1.
  int WaitForEnd(std::chrono::milliseconds Limit = 20s) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, Limit)) return -1;
    program_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  // The visible windows of the running program, one id a line.
  std::string Windows() const { return X("search --onlyvisible --pid " + std::to_string(program_)); }
  std::string Log() const { return ReadAll(root_ / "config" / "Lettrino" / "Log" / "Lettrino.log"); }

  TShot Shot() const {
    TShot shot;
    // Without a window import would wait for a click on one, for ever.
    if (window_.empty()) return shot;
    const std::string ppm = Capture("env DISPLAY=" + display_ + " /usr/bin/timeout 10 /usr/bin/import -window " +
                                    window_ + " -depth 8 ppm:- 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) return {};
    shot.rgb = ppm.substr(std::size_t(in.tellg()));
    return shot;
  }

  // The last Bytes of the captured sound hold a sample that is not silence.
  bool SoundHeard() const {
    const std::string raw = ReadAll(root_ / "sound.raw");
    for (char b : raw)
      if (b != 0) return true;
    return false;
  }

  fs::path root_;
  std::string display_;
  pid_t xvfb_ = -1, program_ = -1;
  std::string window_;
};

