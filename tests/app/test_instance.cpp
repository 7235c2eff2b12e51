// The single-instance guard and the command line with the real program: a second start, -Exit,
// -Minimized, a killed instance, two copies side by side.
#include "tests/app/ProgramWindow.h"

// A second start hands its arguments to the running program and ends with exit code 1 without a
// window of its own; the running program executes them.
TEST_F(ProgramWindow, ASecondStartHandsItsCommandLineToTheFirst) {
  ASSERT_NO_FATAL_FAILURE(Start());
  DismissSplash();  // the windows are counted
  const std::string main = window_;
  EXPECT_EQ(X("getwindowname " + main), "Lettrino\n");
  const auto hints = [&] { return Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + main + " WM_HINTS"); };
  EXPECT_EQ(hints().find("Iconic"), std::string::npos);

  EXPECT_EQ(Run({"-Foo", "with blank", "-Minimized"}), 1);
  // The unknown arguments are one warning in the running program's dialog, the rest still runs.
  ASSERT_TRUE(WaitFor([&] { return Windows().find('\n') != Windows().rfind('\n'); })) << "no warning shown";
  std::string dialog;
  for (std::istringstream lines(Windows()); std::getline(lines, dialog);)
    if (dialog != main) break;
  EXPECT_EQ(X("getwindowname " + dialog), "Warning\n");
  X("key --window " + dialog + " alt+o");
  ASSERT_TRUE(WaitFor([&] { return Windows() == main + "\n"; })) << Windows();
  // The arguments after a warning run once it is answered.
  EXPECT_TRUE(WaitFor([&] { return hints().find("Iconic") != std::string::npos; })) << hints();

  // -Exit ends the running program cleanly.
  EXPECT_EQ(Run({"-Exit"}), 1);
  EXPECT_EQ(WaitForEnd(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("lettrino -Foo \"with blank\" -Minimized\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tW\tIllegal command line parameters: 'Foo', 'with blank'."), std::string::npos) << log;
  EXPECT_NE(log.find("lettrino -Exit\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tI\tFinished"), std::string::npos) << log;
  // Only the first start wrote a start line.
  EXPECT_EQ(log.find("\tI\tStarted", log.find("\tI\tStarted") + 1), std::string::npos) << log;
}

TEST_F(ProgramWindow, ExitOnItsOwnCommandLineEndsTheProgram) {
  EXPECT_EQ(Run({"-Exit"}), 0);
  EXPECT_NE(Log().find("\tI\tFinished"), std::string::npos) << Log();
}

TEST_F(ProgramWindow, MinimizedStartsTheWindowAsAnIcon) {
  ASSERT_NO_FATAL_FAILURE(Start({"/minimized"}));
  const std::string hints = Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + window_ + " WM_HINTS");
  EXPECT_NE(hints.find("Initial state is Iconic State"), std::string::npos) << hints;
  EXPECT_EQ(Stop(), 0);
}

// An instance killed with SIGKILL leaves its socket behind; the next start runs at once.
TEST_F(ProgramWindow, AKilledInstanceDoesNotStopTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Start());
  kill(program_, SIGKILL);
  waitpid(program_, nullptr, 0);
  program_ = -1;
  const auto before = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 15s);
  EXPECT_EQ(Run({"-Exit"}), 1);
  EXPECT_EQ(WaitForEnd(), 0);
}

TEST_F(ProgramWindow, CopiesInDifferentFoldersBothRun) {
  fs::copy(root_ / "prog", root_ / "copy", fs::copy_options::recursive);
  ASSERT_NO_FATAL_FAILURE(Start());
  const pid_t first = program_;
  const pid_t copy = Spawn({(root_ / "copy" / "lettrino").string()}, Environment());
  ASSERT_GT(copy, 0);
  EXPECT_TRUE(WaitFor([&] { return !X("search --onlyvisible --pid " + std::to_string(copy)).empty(); }, 20s));
  EXPECT_EQ(waitpid(copy, nullptr, WNOHANG), 0) << "the copy ended";
  kill(copy, SIGTERM);
  int status = 0;
  waitpid(copy, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(program_, first);
  EXPECT_EQ(Stop(), 0);
}

// A second start hands its line over before it builds anything of its GUI: it needs no display
// at all. Arguments the toolkit takes for itself (here -reverse) still never reach the first.
TEST_F(ProgramWindow, TheHandOverNeedsNoDisplayAndKeepsTheToolkitsArguments) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto runWith = [&](std::vector<std::string> Env, const std::vector<std::string>& Args) {
    std::vector<std::string> command = {(root_ / "prog" / "lettrino").string()};
    command.insert(command.end(), Args.begin(), Args.end());
    const pid_t pid = Spawn(command, Env);
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  };
  std::vector<std::string> noDisplay;
  for (const std::string& e : Environment())
    if (e.rfind("DISPLAY=", 0) != 0) noDisplay.push_back(e);
  EXPECT_EQ(runWith(noDisplay, {"-Log=Information", "/minimized"}), 1);
  EXPECT_EQ(runWith(Environment(), {"-reverse", "-Log=Information"}), 1);
  EXPECT_TRUE(WaitFor([&] { return Log().find("lettrino -Log=Information\r\n") != std::string::npos; })) << Log();
  EXPECT_NE(Log().find("lettrino -Log=Information /minimized\r\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("-reverse"), std::string::npos) << Log();
  const std::string hints = Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + window_ + " WM_HINTS");
  EXPECT_NE(hints.find("Iconic"), std::string::npos) << hints;
  EXPECT_EQ(Stop(), 0);
}

// A first instance that holds the guard but takes no line (stopped here, hung in real life) and
// a command line longer than the socket holds: the second start says so and ends with exit code
// 1; it never runs beside the first on the same options and log.
TEST_F(ProgramWindow, AStoppedFirstInstanceNeverGetsASecondBesideIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  kill(program_, SIGSTOP);
  std::vector<std::string> command = {(root_ / "prog" / "lettrino").string()};
  for (std::size_t size = 0; size < 900 * 1024; size += 18) command.push_back("-Log=Information");
  const pid_t second = Spawn(command, Environment());
  ASSERT_GT(second, 0);
  // It says so in a warning of its own, which is answered here.
  std::string warning;
  EXPECT_TRUE(WaitFor([&] {
    warning = X("search --onlyvisible --pid " + std::to_string(second));
    while (!warning.empty() && warning.back() == '\n') warning.pop_back();
    return !warning.empty() && warning.find('\n') == std::string::npos && X("getwindowname " + warning) == "Warning\n";
  }, 30s)) << "no warning from the second start";
  int status = -1;
  if (!warning.empty()) X("key --window " + warning + " alt+o");
  EXPECT_TRUE(WaitFor([&] { return waitpid(second, &status, WNOHANG) == second; }, 20s)) << "the second start runs";
  if (!WIFEXITED(status)) {
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

  kill(program_, SIGCONT);
  EXPECT_EQ(Stop(), 0);
  const std::string log = Log();
  EXPECT_EQ(log.find("\tI\tStarted", log.find("\tI\tStarted") + 1), std::string::npos) << "a second start wrote the log";
  EXPECT_EQ(log.find("Reading command line: " + command[0] + " -Log=Information -Log"), std::string::npos);
  const std::string options = ReadAll(root_ / "config" / "Lettrino" / "Lettrino.ini");
  EXPECT_NE(options.find("\r\nRunCount=2\r\n"), std::string::npos) << options;
}

// Without a runtime folder, a temporary folder of our name that someone else made in the shared
// temporary folder (here another user's, or a link where a user cannot give one away) must not
// let two instances run: the guard lives in the user's own state folder, the warning reaches
// the log and the screen, and no folder is left behind.
TEST_F(ProgramWindow, APreCreatedTemporaryFolderDoesNotDefeatTheGuard) {
  const fs::path shared = root_ / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path taken = shared / ("_Lettrino-" + std::to_string(geteuid()));
  if (geteuid() == 0) {
    fs::create_directories(taken);
    fs::permissions(taken, fs::perms::all);
    ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
  } else {
    fs::create_directories(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", taken);
  }
  editEnvironment_ = [&](std::vector<std::string>& Env) {
    std::erase_if(Env, [](const std::string& e) { return e.rfind("XDG_RUNTIME_DIR=", 0) == 0; });
    Env.push_back("TMPDIR=" + shared.string());
    Env.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
  };
  // The warning comes first, before the board.
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(X("getwindowname " + window_), "Warning\n");
  X("key --window " + window_ + " alt+o");
  EXPECT_TRUE(WaitFor([&] {
    std::istringstream lines(Windows());
    for (std::string w; std::getline(lines, w);)
      if (X("getwindowname " + w) == "Lettrino\n" && !IsSplash(w)) return true;
    return false;
  })) << "no board after the warning";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Run({"-Minimized"}), 1) << "a second instance ran";
  EXPECT_EQ(Stop(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("\tW\tTemporary folder '" + taken.string() + "/' is not private to this user"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("\tI\tStarted", log.find("\tI\tStarted") + 1), std::string::npos) << log;
  // (The toolkit keeps a runtime folder of its own there when there is no runtime folder.)
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(shared))
    if (e.path().filename().string().rfind("_Lettrino", 0) == 0) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{taken.filename().string()});
  EXPECT_FALSE(fs::exists(root_ / "run" / ("_Lettrino-" + std::to_string(geteuid()))));
}

// A program folder whose name holds a double quote: the command line read back from the
// process is still the program and its arguments, so -Exit ends it and nothing is illegal.
TEST_F(ProgramWindow, AQuoteInTheProgramsFolderNameIsNoArgument) {
  const fs::path folder = root_ / "Lettrino \"test copy";
  fs::copy(root_ / "prog", folder, fs::copy_options::recursive);
  const pid_t pid = Spawn({(folder / "lettrino").string(), "-Log=Debug", "-Exit"}, Environment());
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s)) << "it did not exit";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string log = Log();
  EXPECT_EQ(log.find("Illegal"), std::string::npos) << log;
  EXPECT_NE(log.find("\tD\t"), std::string::npos) << "the -Log argument was lost";
}

