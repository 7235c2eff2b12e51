// Termination signals (SIGTERM, SIGINT, SIGHUP) end the event loop like closing the main
// window, so a session logout or Ctrl+C still saves the options and closes the log.
#pragma once

// Catches the signals from here on; no Qt needed, so a signal during the start-up is kept
// instead of killing the process. Call first thing in main.
void CatchTerminationSignals();
// Needs a QCoreApplication; call once after creating it. A caught signal ends every running
// event loop, nested ones (a modal dialog) included.
void QuitOnTerminationSignals();
// What a caught signal does, for any request to end the program: the windows are asked to
// close, and every running event loop ends whatever they answer.
void EndEventLoops();
// A signal was caught.
bool TerminationRequested();
// The application's main loop, unless a signal came first: one handled before the loop runs (a
// dialog or the splash processing events) had no loop to end. Returns the loop's exit code, 0
// when it did not run.
int RunMainLoop();
