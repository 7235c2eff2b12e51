// Arbitrary bytes on the single-instance socket of a running guard, in two writes split where
// the first byte says: the listener reads only what arrived, closes every connection it was
// given, and a command line it passes on goes through the program's parameter table.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ProgramParameters.h"
#include "frame/uMultiIns.h"
#include "storage/uFiles.h"

namespace {

constexpr const char* ProgramFile = "/fuzz/lettrino";
int Delivered = 0;

std::string StartGuard() {
  static int argc = 1;
  static char name[] = "fuzz_handover";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
  InitPaths();
  char folder[] = "/tmp/lettrino-fuzz-handover-XXXXXX";
  const std::string dir = std::string(mkdtemp(folder)) + "/";
  if (CheckSingleInstanceIn(dir, ProgramFile, "lettrino") != TInstanceCheck::icFirst) std::abort();
  SetInstanceHandler([](const std::string& Line) {
    ++Delivered;
    ExecuteCommandLine(FuzzParameters(), Line);
  });
  return dir + InstanceName(ProgramFile, geteuid()) + ".sock";
}

// Sends Size bytes without blocking the listener, which runs on this thread.
void Send(int Fd, const std::uint8_t* Data, std::size_t Size) {
  while (Size > 0) {
    const ssize_t n = send(Fd, Data, Size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      Data += n;
      Size -= std::size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      QCoreApplication::processEvents();
    } else {
      return;  // the listener gave up on us
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string socketPath = StartGuard();
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::abort();

  const std::size_t split = Size > 0 ? std::min<std::size_t>(Data[0], Size) : 0;
  Send(fd, Data, split);
  QCoreApplication::processEvents();
  Send(fd, Data + split, Size - split);
  shutdown(fd, SHUT_WR);

  // The listener must close its end, whatever it got: a connection left open is a leak of the
  // running program.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    QCoreApplication::processEvents();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1) > 0) {
      char ignored[256];
      const ssize_t n = recv(fd, ignored, sizeof ignored, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    if (std::chrono::steady_clock::now() > deadline) std::abort();
  }
  close(fd);
  QCoreApplication::processEvents();  // the line, if one came, reaches the handler
  return 0;
}
