// Termination signals end the program's loops cleanly whenever they come: before the
// application exists, while the start-up processes events outside the main loop, or inside a
// nested loop. Each case runs in a child process of its own (the handlers are the process's).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <unistd.h>

#include "platform/pQuitSignals.h"

namespace {

// A loop that a lost signal leaves running ends the child with 4 instead of hanging the suite.
constexpr int Hung = 4;

void Guard() {
  QTimer::singleShot(5000, [] { _exit(Hung); });
}

int Argc = 1;
char Name[] = "test";
char* Argv[] = {Name, nullptr};

}  // namespace

TEST(QuitSignals, ASignalBeforeTheApplicationExistsIsKeptNotFatal) {
  EXPECT_EXIT(
      {
        CatchTerminationSignals();
        raise(SIGTERM);
        if (!TerminationRequested()) _exit(3);
        QCoreApplication app(Argc, Argv);
        QuitOnTerminationSignals();
        Guard();
        _exit(RunMainLoop());
      },
      testing::ExitedWithCode(0), "");
}

// The splash and the start-up's dialogs process events before the main loop runs; a signal
// handled there must still keep the main loop from running for ever.
TEST(QuitSignals, ASignalHandledBeforeTheMainLoopKeepsItFromRunning) {
  EXPECT_EXIT(
      {
        QCoreApplication app(Argc, Argv);
        QuitOnTerminationSignals();
        raise(SIGTERM);
        QCoreApplication::processEvents();
        // A dialog's loop started after it returns at once.
        QEventLoop dialog;
        QTimer::singleShot(5000, &dialog, [&] { dialog.exit(Hung); });
        if (dialog.exec() == Hung) _exit(5);
        Guard();
        _exit(RunMainLoop());
      },
      testing::ExitedWithCode(0), "");
}

TEST(QuitSignals, ASignalInsideANestedLoopEndsItAndTheMainLoop) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          QCoreApplication app(Argc, Argv);
          QuitOnTerminationSignals();
          bool nestedEnded = false;
          QTimer::singleShot(0, [&] {
            QEventLoop nested;
            QTimer::singleShot(10, [signal] { raise(signal); });
            nested.exec();
            nestedEnded = true;
          });
          Guard();
          const int code = RunMainLoop();
          _exit(nestedEnded ? code : 6);
        },
        testing::ExitedWithCode(0), "")
        << "signal " << signal;
  }
}
