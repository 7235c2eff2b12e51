#include "frame/uMultiIns.h"

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "frame/uParams.h"
#include "storage/uFiles.h"

extern char** environ;

// A hand-over: the magic, the line's length as 8 bytes (least significant first), the line.
static constexpr char Magic[4] = {'L', 'T', 'R', 'N'};
static constexpr std::size_t HeaderSize = sizeof Magic + 8;
// Far above what a process's arguments can hold; anything longer is not ours.
static constexpr std::uint64_t MaxLineSize = 64ull << 20;

namespace {

struct TGuard {
  pid_t ClaimedBy = 0;  // a forked child claims for itself
  TInstanceCheck Claim = TInstanceCheck::icAlone;
  int ListenFd = -1;  // bound and listening; served once Listener exists
  int LockFd = -1;
  std::string SocketPath;
  std::unique_ptr<QSocketNotifier> Listener;
  std::unique_ptr<QObject> Connections;  // owns the open connections
  std::function<void(const std::string&)> Handler;
  std::deque<std::string> Pending;
  std::string Problem;
};

TGuard& Guard() {
  static TGuard guard;
  return guard;
}

std::string ErrnoText(int Err) { return std::to_string(Err) + " - " + std::strerror(Err); }

// The address of Dir + Name; a path too long for the address goes through our descriptor of
// the folder, which the kernel resolves like the folder itself.
bool MakeAddress(int DirFd, const std::string& Dir, const std::string& Name, sockaddr_un& Address) {
  std::memset(&Address, 0, sizeof Address);
  Address.sun_family = AF_UNIX;
  std::string path = Dir + Name;
  if (path.size() >= sizeof Address.sun_path) path = "/proc/self/fd/" + std::to_string(DirFd) + "/" + Name;
  if (path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, path.data(), path.size());
  return true;
}

// What lies at Name in the folder: nothing, our socket, or something we must not touch (not a
// socket, or someone else's).
enum class TEntry { enNone, enOurSocket, enForeign };
TEntry Inspect(int DirFd, const std::string& Name) {
  struct stat st;
  if (fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return TEntry::enNone;
  return S_ISSOCK(st.st_mode) && st.st_uid == geteuid() ? TEntry::enOurSocket : TEntry::enForeign;
}

// Sends the whole hand-over; the kernel keeps what the running instance has not read yet.
bool SendLine(int Fd, const std::string& Line, std::chrono::steady_clock::time_point Deadline) {
  std::string message(Magic, sizeof Magic);
  std::uint64_t size = Line.size();
  for (int i = 0; i < 8; ++i) message += char((size >> (8 * i)) & 0xFF);
  message += Line;
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = send(Fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += std::size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{Fd, POLLOUT, 0};
    poll(&p, 1, int(left.count()));
  }
  return true;
}

// Connects to the listening instance; -1 when nobody listens (yet).
int Connect(const sockaddr_un& Address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) {
    close(fd);
    return -1;
  }
  // Only a listener of our own user gets our command line.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

void Deliver(const std::string& Line) {
  TGuard& g = Guard();
  if (g.Handler) g.Handler(Line);
  else g.Pending.push_back(Line);
}

// One later start's connection: its hand-over is read as it arrives and passed on from the
// event loop, so a handler that opens a dialog never runs inside the socket's notification.
class TConnection : public QObject {
 public:
  TConnection(int Fd, QObject* Owner) : QObject(Owner), FFd(Fd), FNotifier(Fd, QSocketNotifier::Read, this) {
    connect(&FNotifier, &QSocketNotifier::activated, this, [this] { Read(); });
  }
  ~TConnection() override { close(FFd); }

 private:
  void Read() {
    char chunk[65536];
    for (;;) {
      const ssize_t n = recv(FFd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        FBuffer.append(chunk, std::size_t(n));
        if (Parse()) return;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      MainLogAdd("A hand-over ended before its command line was complete", mlWarning);
      Finish();
      return;
    }
  }
  // True once the connection is done with.
  bool Parse() {
    if (FBuffer.size() < HeaderSize) return false;
    if (std::memcmp(FBuffer.data(), Magic, sizeof Magic) != 0) {
      MainLogAdd("Ignored a hand-over that is not a command line", mlWarning);
      return Finish();
    }
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i) length |= std::uint64_t(std::uint8_t(FBuffer[sizeof Magic + i])) << (8 * i);
    if (length > MaxLineSize) {
      MainLogAdd("Ignored a hand-over of " + std::to_string(length) + " bytes", mlWarning);
      return Finish();
    }
    if (FBuffer.size() < HeaderSize + length) return false;
    QTimer::singleShot(0, [line = FBuffer.substr(HeaderSize, length)] { Deliver(line); });
    return Finish();
  }
  bool Finish() {
    FNotifier.setEnabled(false);
    FBuffer.clear();
    deleteLater();
    return true;
  }

  int FFd;
  QSocketNotifier FNotifier;
  std::string FBuffer;
};

void Accept() {
  TGuard& g = Guard();
  for (;;) {
    const int fd = accept4(g.ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // nothing more waiting
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
      MainLogAdd("Refused a hand-over from user " + std::to_string(peer.uid), mlWarning);
      close(fd);
      continue;
    }
    new TConnection(fd, g.Connections.get());
  }
}

}  // namespace

std::string InstanceName(const std::string& ProgramFile, unsigned UserId) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView(ProgramFile.data(), qsizetype(ProgramFile.size())));
  hash.addData(QByteArrayView("\0", 1));
  const std::string uid = std::to_string(UserId);
  hash.addData(QByteArrayView(uid.data(), qsizetype(uid.size())));
  return "lettrino-" + hash.result().toHex().left(16).toStdString();
}

TInstanceCheck ClaimSingleInstanceIn(const std::string& DirName, const std::string& ProgramFile,
                                     const std::string& CommandLine) {
  TGuard& g = Guard();
  if (g.ClaimedBy == getpid()) return g.Claim;
  g.ClaimedBy = getpid();
  g.Claim = TInstanceCheck::icAlone;
  std::string dir = DirName;
  CorrectDir(dir);
  const std::string name = InstanceName(ProgramFile, geteuid());
  const auto alone = [&g](std::string Problem) {
    g.Problem = std::move(Problem);
    return TInstanceCheck::icAlone;
  };
  // Another instance holds the guard: whatever keeps it from taking our line, this start must
  // not run beside it on the same options and log.
  const auto refused = [&g](std::string Problem) {
    g.Problem = std::move(Problem);
    return g.Claim = TInstanceCheck::icRefused;
  };

  // The folder must be ours and closed to others: whoever can write into it could put a socket
  // of theirs where ours belongs and read every command line handed over.
  const int dirFd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dirFd < 0) return alone("Single-instance folder " + dir + ": Error Code " + ErrnoText(errno));
  struct DirCloser {
    int fd;
    ~DirCloser() { close(fd); }
  } dirCloser{dirFd};
  struct stat st;
  if (fstat(dirFd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0)
    return alone("Single-instance folder " + dir + " is not private to this user");

  sockaddr_un address;
  if (!MakeAddress(dirFd, dir, name + ".sock", address)) return alone("Single-instance socket name too long: " + dir);

  const int lockFd = openat(dirFd, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd < 0) return alone("Single-instance lock " + dir + name + ".lock: Error Code " + ErrnoText(errno));
  if (fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(lockFd);
    return alone("Single-instance lock " + dir + name + ".lock is not ours");
  }

  // The first start holds the lock and listens right after; a start in between sees the lock
  // taken and nobody listening yet, and tries again for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) break;
    const TEntry entry = Inspect(dirFd, name + ".sock");
    if (entry == TEntry::enForeign) {
      close(lockFd);
      return refused("Single-instance socket " + dir + name + ".sock is not ours: refused");
    }
    if (entry == TEntry::enOurSocket) {
      const int fd = Connect(address);
      if (fd >= 0) {
        const bool sent = SendLine(fd, CommandLine, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        close(fd);
        close(lockFd);
        if (sent) return g.Claim = TInstanceCheck::icHandedOver;
        return refused("The running instance did not take the command line");
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      close(lockFd);
      return refused("The running instance does not answer");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // We hold the lock: a socket left behind is from an instance that died.
  switch (Inspect(dirFd, name + ".sock")) {
    case TEntry::enForeign:
      close(lockFd);
      return alone("Single-instance socket " + dir + name + ".sock is not ours: refused");
    case TEntry::enOurSocket:
      unlinkat(dirFd, (name + ".sock").c_str(), 0);
      break;
    case TEntry::enNone:
      break;
  }
  const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd < 0 || bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd, 64) != 0) {
    const int err = errno;
    if (listenFd >= 0) close(listenFd);
    close(lockFd);
    return alone("Single-instance socket " + dir + name + ".sock: Error Code " + ErrnoText(err));
  }
  g.ListenFd = listenFd;
  g.LockFd = lockFd;
  g.SocketPath = dir + name + ".sock";
  g.Problem.clear();
  return g.Claim = TInstanceCheck::icFirst;
}

// Later starts connect to the bound socket even before this; the kernel keeps them waiting.
static TInstanceCheck ServeSingleInstance() {
  TGuard& g = Guard();
  if (g.Claim != TInstanceCheck::icFirst || g.Listener || g.ListenFd < 0) return g.Claim;
  g.Connections = std::make_unique<QObject>();
  g.Listener = std::make_unique<QSocketNotifier>(g.ListenFd, QSocketNotifier::Read);
  QObject::connect(g.Listener.get(), &QSocketNotifier::activated, g.Listener.get(), [] { Accept(); });
  return g.Claim;
}

TInstanceCheck CheckSingleInstanceIn(const std::string& DirName, const std::string& ProgramFile,
                                     const std::string& CommandLine) {
  ClaimSingleInstanceIn(DirName, ProgramFile, CommandLine);
  return ServeSingleInstance();
}

bool CheckSingleInstance() {
  switch (CheckSingleInstanceIn(InstanceDir, ModuleFileName, ProcessCommandLine)) {
    case TInstanceCheck::icHandedOver: return false;
    case TInstanceCheck::icRefused:
      // The log is the running instance's: this start only says so, on the terminal and on the
      // screen.
      std::fprintf(stderr, "%s: %s\n", ModuleFileName.c_str(), Guard().Problem.c_str());
      Warning("The program is already running but did not take this start's command line (%1). This start ends.",
              {Guard().Problem});
      return false;
    default: return true;
  }
}

bool HandOverEarly(const std::vector<std::string>& Arguments, const std::vector<std::string>& OwnParameters) {
  // The toolkit takes some dash arguments for itself; which, only it knows. A line that has any
  // dash argument but ours waits for the toolkit and the usual check.
  for (std::size_t i = 1; i < Arguments.size(); ++i) {
    const std::string& a = Arguments[i];
    if (a.empty() || a[0] != '-') continue;
    const auto ours = [&a](const std::string& Name) {
      return !Name.empty() && a.size() > Name.size() &&
             std::equal(Name.begin(), Name.end(), a.begin() + 1,
                        [](char x, char y) { return std::toupper((unsigned char)x) == std::toupper((unsigned char)y); });
    };
    if (std::none_of(OwnParameters.begin(), OwnParameters.end(), ours)) return false;
  }
  return ClaimSingleInstanceIn(InstanceDir, ModuleFileName, JoinCommandLine(Arguments)) == TInstanceCheck::icHandedOver;
}

void SetInstanceHandler(std::function<void(const std::string& CommandLine)> Handler) {
  TGuard& g = Guard();
  g.Handler = std::move(Handler);
  while (g.Handler && !g.Pending.empty()) {
    const std::string line = std::move(g.Pending.front());
    g.Pending.pop_front();
    g.Handler(line);
  }
}

std::string InstanceProblem() { return Guard().Problem; }

void DoneSingleInstance() {
  TGuard& g = Guard();
  g.ClaimedBy = 0;
  g.Claim = TInstanceCheck::icAlone;
  g.Listener.reset();
  g.Connections.reset();
  if (g.ListenFd >= 0) close(g.ListenFd);
  g.ListenFd = -1;
  // The socket goes before the lock: a start that gets the lock never meets our socket.
  if (!g.SocketPath.empty()) unlink(g.SocketPath.c_str());
  g.SocketPath.clear();
  if (g.LockFd >= 0) close(g.LockFd);
  g.LockFd = -1;
  g.Handler = nullptr;
  g.Pending.clear();
}

// The relaunched start learns through this variable which descriptor to wait on: the reading
// end of a pipe whose writing end only we hold, so it sees the end of the pipe when we are gone.
static constexpr char RelaunchVariable[] = "LETTRINO_RELAUNCH_FD";
static int RelaunchWriteFd = -1;
static pid_t RelaunchPid = -1;

bool Relaunch(const std::string& Program, const std::vector<std::string>& Args) {
  if (RelaunchPid > 0) return true;  // one waits already
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ErrorMsg("Restart of %1 failed: %2", {Program, "Error Code " + ErrnoText(errno)});
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    if (std::strncmp(*e, RelaunchVariable, sizeof RelaunchVariable - 1) != 0) env.emplace_back(*e);
  env.push_back(std::string(RelaunchVariable) + "=" + std::to_string(fds[0]));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The reading end stays open across the exec. (Another thread's child may inherit it as
  // well meanwhile: a reading end holds nothing up.)
  fcntl(fds[0], F_SETFD, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A session of its own: the new instance outlives us and our terminal's signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, Program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (err != 0) {
    close(fds[1]);
    ErrorMsg("Restart of %1 failed: %2", {Program, "Error Code " + ErrnoText(err)});
    return false;
  }
  MainLogAdd("Restarting: " + Program + " started as process " + std::to_string(pid) + ", waiting for this one to end",
             mlInformation);
  RelaunchWriteFd = fds[1];
  RelaunchPid = pid;
  return true;
}

void CancelRelaunch() {
  if (RelaunchPid <= 0) return;
  kill(RelaunchPid, SIGKILL);
  waitpid(RelaunchPid, nullptr, 0);
  close(RelaunchWriteFd);
  RelaunchWriteFd = -1;
  RelaunchPid = -1;
  MainLogAdd("Restart cancelled", mlInformation);
}

bool RelaunchPending() { return RelaunchPid > 0; }

void AwaitRelauncher() {
  const char* value = getenv(RelaunchVariable);
  if (value == nullptr) return;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  unsetenv(RelaunchVariable);
  if (end == value || *end != 0 || fd < 0 || fd > 1 << 20) return;
  // Only a pipe is waited on: the number may be stale in a start that inherited the variable.
  struct stat st;
  if (fstat(int(fd), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{int(fd), POLLIN, 0};
    const int n = poll(&p, 1, int(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buffer[64];
    const ssize_t got = read(int(fd), buffer, sizeof buffer);
    if (got <= 0 && !(got < 0 && errno == EINTR)) break;  // the end: the old instance is gone
  }
  close(int(fd));
}
