#include "platform/pQuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

static int SignalPipe[2] = {-1, -1};
static volatile sig_atomic_t Requested = 0;
static QSocketNotifier* Notifier = nullptr;

// Only async-signal-safe work here: the flag and one byte into the pipe; the loop does the rest.
static void OnSignal(int) {
  Requested = 1;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(SignalPipe[1], &byte, 1);
}

void CatchTerminationSignals() {
  if (SignalPipe[0] >= 0) return;
  if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

void QuitOnTerminationSignals() {
  if (Notifier != nullptr || QCoreApplication::instance() == nullptr) return;
  CatchTerminationSignals();
  if (SignalPipe[0] < 0) return;
  Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QObject::destroyed, [] { Notifier = nullptr; });
  QObject::connect(Notifier, &QSocketNotifier::activated, [] {
    char buffer[16];
    while (read(SignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    EndEventLoops();
  });
}

void EndEventLoops() {
  // Inside the main loop this closes the windows as the user would; then every loop that runs
  // ends, even where a window refused to close, and one started before the main loop returns
  // at once.
  QCoreApplication::quit();
  QCoreApplication::exit(0);
}

bool TerminationRequested() { return Requested != 0; }

int RunMainLoop() { return TerminationRequested() ? 0 : QCoreApplication::exec(); }
