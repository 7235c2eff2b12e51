// Start-up and shut-down around the main form: the single-instance guard, the log, the options
// files, the dictionary, the splash screen; the command line once the main form exists; and
// everything freed again in a fixed order when the event loop has ended.
#pragma once

#include <string>

class QWidget;

// Before the main form. False: another instance runs and has our command line; the program
// ends with exit code 1 without showing anything. Light skips everything but the guard, the
// log and the options files.
bool CommonInit(bool Light);
// After the main form exists: the command line, the first run, the splash told to fade.
void CommonAfterMainForm(QWidget* MainForm);
// After the event loop: options written, sounds stopped, the main form freed, then the
// dictionary, both options files and the log. A requested restart follows in CommonFinalize.
void CommonDone();
// Module end: the single-instance guard released, then the relaunch if one was requested.
void CommonFinalize();

// The main form as given to CommonAfterMainForm, until CommonDone frees it.
QWidget* CommonMainForm();
// "Exit" from the program's own command line: the event loop is not to run at all.
bool ExitRequested();

// Set by the menu's "Restart": the program starts again once it has ended.
extern bool RestartRequested;
