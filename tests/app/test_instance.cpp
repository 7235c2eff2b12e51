// The single-instance guard and the command line with the real program: a second start, -Exit,
// -Minimized, a killed instance, two copies side by side.
#include "tests/app/ProgramWindow.h"

// A second start hands its arguments to the running program and ends with exit code 1 without a
// window of its own; the running program executes them.
TEST_F(ProgramWindow, ASecondStartHandsItsCommandLineToTheFirst) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string main = window_;
  EXPECT_EQ(X("getwindowname " + main), "Lettrino\n");
  const auto hints = [&] { return Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -id " + main + " WM_HINTS"); };
  EXPECT_EQ(hints().find("Iconic"), std::string::npos);

  EXPECT_EQ(Run({"-Foo", "with blank", "-Minimized"}), 1);
  // The unknown argument is a warning in the running program's dialog, the rest still runs.
  ASSERT_TRUE(WaitFor([&] { return Windows().find('\n') != Windows().rfind('\n'); })) << "no warning shown";
  std::string dialog;
  for (std::istringstream lines(Windows()); std::getline(lines, dialog);)
    if (dialog != main) break;
  EXPECT_EQ(X("getwindowname " + dialog), "Warning\n");
  // Both warnings are answered; the dialog may show them one after the other.
  ASSERT_TRUE(WaitFor([&] {
    const std::string windows = Windows();
    for (std::istringstream lines(windows); std::getline(lines, dialog);)
      if (dialog != main) X("key --window " + dialog + " alt+o");
    return windows == main + "\n";
  })) << Windows();
  // The arguments after a warning run once it is answered.
  EXPECT_TRUE(WaitFor([&] { return hints().find("Iconic") != std::string::npos; })) << hints();

  // -Exit ends the running program cleanly.
  EXPECT_EQ(Run({"-Exit"}), 1);
  EXPECT_EQ(WaitForEnd(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("lettrino -Foo \"with blank\" -Minimized\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tW\tIllegal 'Foo' command line parameter."), std::string::npos) << log;
  EXPECT_NE(log.find("\tW\tIllegal 'with blank' command line parameter."), std::string::npos) << log;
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
