#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "frame/uMultiIns.h"
#include "storage/uFiles.h"
#include "tests/frame/FrameApp.h"
#include "tests/support/fakes.h"

namespace fs = std::filesystem;

namespace {

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameApp();
    dir_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("instance-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::owner_all);
    SetInstanceHandler([this](const std::string& Line) { received_.push_back(Line); });
  }
  void TearDown() override {
    DoneSingleInstance();
    fs::remove_all(dir_);
  }

  std::string Dir() const { return dir_.string() + "/"; }
  std::string Socket(const std::string& Program) const { return Dir() + InstanceName(Program, geteuid()) + ".sock"; }

  // Runs the event loop until a line arrived or a few seconds passed.
  bool WaitForLines(std::size_t Count) {
    QElapsedTimer timer;
    timer.start();
    while (received_.size() < Count && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return received_.size() >= Count;
  }

  // A start of its own, as another process would be; its exit code is the check's result.
  pid_t StartOther(const std::string& Program, const std::string& Line) {
    const pid_t pid = fork();
    if (pid == 0) _exit(int(CheckSingleInstanceIn(Dir(), Program, Line)));
    return pid;
  }
  static TInstanceCheck Result(pid_t Pid) {
    int status = 0;
    waitpid(Pid, &status, 0);
    return WIFEXITED(status) ? TInstanceCheck(WEXITSTATUS(status)) : TInstanceCheck(99);
  }

  fs::path dir_;
  std::vector<std::string> received_;
};

// Leaves a socket at Path that nobody listens on, as an instance killed with SIGKILL does.
void LeaveDeadSocket(const std::string& Path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << Path;
  close(fd);
}

}  // namespace

TEST(InstanceName, DependsOnTheProgramFileAndTheUser) {
  const std::string a = InstanceName("/opt/a/lettrino", 1000);
  EXPECT_EQ(a, InstanceName("/opt/a/lettrino", 1000));
  EXPECT_NE(a, InstanceName("/opt/b/lettrino", 1000));
  EXPECT_NE(a, InstanceName("/opt/a/lettrino", 1001));
  EXPECT_NE(a, InstanceName("/opt/a/Lettrino", 1000));
  ASSERT_EQ(a.size(), 9u + 16u);
  EXPECT_EQ(a.rfind("lettrino-", 0), 0u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 9), std::string::npos);
}

TEST_F(SingleInstance, ASecondStartHandsItsCommandLineOverByteForByte) {
  FakeLog log;
  ASSERT_EQ(CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino"), TInstanceCheck::icFirst);
  // A megabyte of arguments with quotes, blanks, newlines and bytes that are not UTF-8. Another
  // process sends it: more than the socket holds, so it waits for us to read.
  std::string line = "lettrino \"-Log=Debug\" 'x y'\n\xff\xfe\xc3(";
  while (line.size() < (1u << 20)) line += " -Minimized \"a\tb\"";
  const pid_t other = StartOther("/opt/a/lettrino", line);
  ASSERT_TRUE(WaitForLines(1));
  EXPECT_EQ(Result(other), TInstanceCheck::icHandedOver);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_TRUE(received_[0] == line) << received_[0].size() << " bytes arrived of " << line.size();

  // Several later starts, each line on its own.
  const pid_t a = StartOther("/opt/a/lettrino", "lettrino -Exit");
  const pid_t b = StartOther("/opt/a/lettrino", "");
  ASSERT_TRUE(WaitForLines(3));
  EXPECT_EQ(Result(a), TInstanceCheck::icHandedOver);
  EXPECT_EQ(Result(b), TInstanceCheck::icHandedOver);
  std::vector<std::string> later(received_.begin() + 1, received_.end());
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, (std::vector<std::string>{"", "lettrino -Exit"}));
}

TEST_F(SingleInstance, LinesThatArriveBeforeAHandlerWaitForIt) {
  SetInstanceHandler(nullptr);
  ASSERT_EQ(CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino"), TInstanceCheck::icFirst);
  EXPECT_EQ(Result(StartOther("/opt/a/lettrino", "lettrino -Help")), TInstanceCheck::icHandedOver);
  EXPECT_EQ(Result(StartOther("/opt/a/lettrino", "lettrino -Exit")), TInstanceCheck::icHandedOver);
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(received_.empty());
  SetInstanceHandler([this](const std::string& Line) { received_.push_back(Line); });
  EXPECT_EQ(received_, (std::vector<std::string>{"lettrino -Help", "lettrino -Exit"}));
}

TEST_F(SingleInstance, CopiesInDifferentFoldersRunSideBySide) {
  ASSERT_EQ(CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino"), TInstanceCheck::icFirst);
  EXPECT_EQ(Result(StartOther("/opt/b/lettrino", "lettrino")), TInstanceCheck::icFirst);
}

// An instance killed with SIGKILL leaves its socket, but the lock dies with it.
TEST_F(SingleInstance, AKilledInstanceNeverBlocksTheNextStart) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t first = fork();
  if (first == 0) {
    const TInstanceCheck check = CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino");
    const char byte = char(check);
    [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = -1;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(TInstanceCheck(byte), TInstanceCheck::icFirst);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  ASSERT_TRUE(fs::exists(Socket("/opt/a/lettrino")));

  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino"), TInstanceCheck::icFirst);
  EXPECT_LT(timer.elapsed(), 1000);  // no waiting for a dead instance
  EXPECT_EQ(Result(StartOther("/opt/a/lettrino", "lettrino -Exit")), TInstanceCheck::icHandedOver);
  ASSERT_TRUE(WaitForLines(1));
  EXPECT_EQ(received_[0], "lettrino -Exit");
  close(ready[0]);
  close(ready[1]);
}

// Whatever lies where our socket belongs and is not our socket is neither used nor removed.
TEST_F(SingleInstance, AnEntryThatIsNotOurSocketIsRefusedAndKept) {
  const std::string program = "/opt/a/lettrino";
  const std::string path = Socket(program);
  struct Case {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"a file", [&] { return bool(std::ofstream(path) << "mine"); }},
      {"a link to a socket", [&] {
         LeaveDeadSocket(Dir() + "elsewhere.sock");
         return symlink((Dir() + "elsewhere.sock").c_str(), path.c_str()) == 0;
       }},
      {"another user's socket", [&] {
         // Only the superuser can give a file away.
         if (geteuid() != 0) return false;
         LeaveDeadSocket(path);
         return chown(path.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    fs::remove(path);
    if (!c.make()) continue;
    const auto before = fs::symlink_status(path).type();
    EXPECT_EQ(CheckSingleInstanceIn(Dir(), program, "lettrino"), TInstanceCheck::icAlone) << c.what;
    EXPECT_NE(InstanceProblem().find("not ours"), std::string::npos) << c.what << ": " << InstanceProblem();
    EXPECT_EQ(fs::symlink_status(path).type(), before) << c.what;
    DoneSingleInstance();
  }
}

// A start finding the lock taken and someone else's socket never sends its command line there,
// nor runs beside the instance that holds the lock.
TEST_F(SingleInstance, ALaterStartRefusesASocketThatIsNotOurs) {
  ASSERT_EQ(CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino"), TInstanceCheck::icFirst);
  const std::string path = Socket("/opt/a/lettrino");
  ASSERT_EQ(unlink(path.c_str()), 0);
  std::ofstream(path) << "mine";
  EXPECT_EQ(Result(StartOther("/opt/a/lettrino", "lettrino -Exit")), TInstanceCheck::icRefused);
  EXPECT_TRUE(received_.empty());
  std::ifstream in(path);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
}

// An instance that holds the guard but does not take a line (stopped, hung) never gets a second
// one beside it: a line longer than the socket holds is refused, and that start must end. A
// short line waits in the socket for the instance to go on.
TEST_F(SingleInstance, AStoppedInstanceRefusesALongLineAndKeepsAShortOne) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t first = fork();
  if (first == 0) {
    const char byte = char(CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino"));
    [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = -1;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(TInstanceCheck(byte), TInstanceCheck::icFirst);
  kill(first, SIGSTOP);
  std::string line = "lettrino";
  while (line.size() < 900 * 1024) line += " -Log=Information";
  EXPECT_EQ(Result(StartOther("/opt/a/lettrino", line)), TInstanceCheck::icRefused);
  EXPECT_EQ(Result(StartOther("/opt/a/lettrino", "lettrino -Exit")), TInstanceCheck::icHandedOver);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SingleInstance, AFolderOthersCanWriteIsNotUsed) {
  fs::permissions(dir_, fs::perms::all);
  EXPECT_EQ(CheckSingleInstanceIn(Dir(), "/opt/a/lettrino", "lettrino"), TInstanceCheck::icAlone);
  EXPECT_NE(InstanceProblem().find("not private"), std::string::npos) << InstanceProblem();
  EXPECT_FALSE(fs::exists(Socket("/opt/a/lettrino")));
}

// A folder whose name leaves no room in a socket address still works.
TEST_F(SingleInstance, AVeryLongFolderName) {
  fs::path deep = dir_;
  while (deep.string().size() < 150) deep /= "a-rather-long-folder-name";
  fs::create_directories(deep);
  const std::string dir = deep.string() + "/";
  ASSERT_EQ(CheckSingleInstanceIn(dir, "/opt/a/lettrino", "lettrino"), TInstanceCheck::icFirst) << InstanceProblem();
  const pid_t pid = fork();
  if (pid == 0) _exit(int(CheckSingleInstanceIn(dir, "/opt/a/lettrino", "lettrino -Exit")));
  ASSERT_TRUE(WaitForLines(1));
  EXPECT_EQ(Result(pid), TInstanceCheck::icHandedOver);
  EXPECT_EQ(received_[0], "lettrino -Exit");
}

// The relaunched program starts at once (so a failure is known while this one runs) but waits
// until the process that started it has ended: it sees the end of a pipe only that one held.
TEST_F(SingleInstance, ARelaunchedStartWaitsForTheOldOneToEnd) {
  const std::string marker = Dir() + "relaunched";
  const std::string script = "cat <&$LETTRINO_RELAUNCH_FD >/dev/null; echo \"$@\" > " + marker;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t old = fork();
  if (old == 0) {
    close(go[1]);
    const bool started = Relaunch("/bin/sh", {"-c", script, "sh", "-Log=Debug", "a b"});
    char byte;
    [[maybe_unused]] ssize_t n = read(go[0], &byte, 1);  // the test says when to end
    _exit(started ? 0 : 1);
  }
  close(go[0]);
  usleep(300000);
  EXPECT_FALSE(fs::exists(marker)) << "started before the old one ended";
  close(go[1]);
  int status = 0;
  waitpid(old, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  QElapsedTimer timer;
  timer.start();
  while (!fs::exists(marker) && timer.elapsed() < 10000) usleep(10000);
  ASSERT_TRUE(fs::exists(marker));
  usleep(100000);
  std::ifstream in(marker);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "-Log=Debug a b");
}

// A program that cannot be started is reported in the log and to the user, and nothing waits;
// a relaunch called off again never starts.
TEST_F(SingleInstance, AFailedOrCancelledRelaunchStartsNothing) {
  FakeLog log;
  FakeDialog dialog;
  EXPECT_FALSE(Relaunch(Dir() + "missing", {}));
  EXPECT_FALSE(RelaunchPending());
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines[0].first.find("Restart of '" + Dir() + "missing' failed: 'Error Code 2 - "), std::string::npos)
      << log.lines[0].first;
  EXPECT_EQ(log.lines[0].second, mlError);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].level, mlError);

  const std::string marker = Dir() + "relaunched";
  ASSERT_TRUE(Relaunch("/bin/sh", {"-c", "cat <&$LETTRINO_RELAUNCH_FD >/dev/null; touch " + marker}));
  EXPECT_TRUE(RelaunchPending());
  CancelRelaunch();
  EXPECT_FALSE(RelaunchPending());
  usleep(300000);
  EXPECT_FALSE(fs::exists(marker));
}

// The relaunched side: it goes on once the writing end of its pipe is closed everywhere, and the
// variable does not reach the programs it starts.
TEST(Relaunched, AwaitsTheEndOfThePipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(fds[0]);
    usleep(300000);
    _exit(0);
  }
  close(fds[1]);
  setenv("LETTRINO_RELAUNCH_FD", std::to_string(fds[0]).c_str(), 1);
  AwaitRelauncher();
  EXPECT_EQ(waitpid(writer, nullptr, WNOHANG), writer) << "went on while the old one still ran";
  EXPECT_EQ(getenv("LETTRINO_RELAUNCH_FD"), nullptr);
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "the pipe stays open";
  // A stale number (no pipe behind it) is neither waited on nor closed.
  const int other = open("/dev/null", O_RDONLY);
  setenv("LETTRINO_RELAUNCH_FD", std::to_string(other).c_str(), 1);
  AwaitRelauncher();
  EXPECT_EQ(getenv("LETTRINO_RELAUNCH_FD"), nullptr);
  EXPECT_NE(fcntl(other, F_GETFD), -1);
  close(other);
}

// Before the toolkit exists a start hands over only a line whose dash arguments are all ours;
// one with any other dash argument (the toolkit may own it) is left for the usual check.
TEST_F(SingleInstance, AnEarlyHandOverOnlyWithOurOwnDashArguments) {
  const std::string savedDir = InstanceDir, savedModule = ModuleFileName;
  InstanceDir = Dir();
  ModuleFileName = "/opt/a/lettrino";
  ASSERT_EQ(CheckSingleInstanceIn(Dir(), ModuleFileName, "lettrino"), TInstanceCheck::icFirst);
  struct TCase {
    std::vector<std::string> args;
    bool early;
  };
  const TCase cases[] = {
      {{"lettrino"}, true},
      {{"lettrino", "a file.png", "/minimized"}, true},
      {{"lettrino", "-exit"}, true},
      {{"lettrino", "-Log=Debug", "-Minimized"}, true},
      {{"lettrino", "-platform", "xcb"}, false},
      {{"lettrino", "-Exit", "-style=Fusion"}, false},
      {{"lettrino", "--Exit"}, false},
      {{"lettrino", "-"}, false},
  };
  std::size_t handed = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    const pid_t pid = fork();
    if (pid == 0) _exit(HandOverEarly(c.args, {"Help", "Minimized", "Exit", "Log"}) ? 1 : 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) == 1, c.early);
    if (c.early) {
      ASSERT_TRUE(WaitForLines(++handed));
      EXPECT_EQ(received_.back(), JoinCommandLine(c.args));
    }
  }
  EXPECT_EQ(received_.size(), handed);
  InstanceDir = savedDir;
  ModuleFileName = savedModule;
}
