#include "platform/pQuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

static int SignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe; the loop does the rest.
static void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(SignalPipe[1], &byte, 1);
}

void QuitOnTerminationSignals() {
  if (SignalPipe[0] >= 0 || QCoreApplication::instance() == nullptr) return;
  if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buffer[16];
    while (read(SignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
    // Before the main loop runs quit() does nothing, yet a dialog of the start-up may be waiting
    // in a loop of its own: that loop is ended, and the dialog passes the request on.
    QThread::currentThread()->exit(0);
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}
