// Termination signals (SIGTERM, SIGINT, SIGHUP) end the event loop like closing the main
// window, so a session logout or Ctrl+C still saves the options and closes the log.
#pragma once

// Needs a QCoreApplication; call once after creating it.
void QuitOnTerminationSignals();
