// Start-up and shut-down around the main form: the single-instance guard, the log, the options
// files, the dictionary, the splash screen; the command line once the main form exists; and
// everything freed again in a fixed order when the event loop has ended.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/uTypes.h"
#include "dialogs/uOptions.h"

class QWidget;

// --- The global options ------------------------------------------------------------------

enum TGlobalOption : std::uint8_t {
  goLanguage,
  goStartMenuIcon,
  goDesktopIcon,
  goQuickLaunchIcon,
  goRunAfterStartUp,
  goShowSplashScreenWhenApplicationStarts,
  goWindowBackgroundTexture,
  goWindowBackgroundColor,
  goAutomaticallyCheckForUpdate,
  goCheckForUpdateDaysPeriod,
};
constexpr int GlobalOptionCount = 10;
extern const TEnumInfo GlobalOptionInfo;

extern std::array<TOption, GlobalOptionCount> GlobalOptions;
extern std::array<TParam, GlobalOptionCount> GlobalParams;
// The date-time of the last automatic update check; 0 never.
extern TDateTime LastUpdate;

// The table's names and defaults, as at module start; the values set to them.
void InitGlobalOptions();
// A check option's state.
bool GlobalOptionSet(TGlobalOption Option);
// Reads or writes the global options, the run statistics and LastUpdate in MainIni.
void RWCommon(bool Save);
// Applies one option at once, after the options dialog changed it.
void GlobalOptionChanged(int Option);
// Every form repainted; every form gets the background colour.
void RefreshForms();
void ApplyBackgroundColor();

// --- Start-up and shut-down ----------------------------------------------------------------

// Before the application exists, after InitPaths: true when a running instance took our
// command line; the program then ends with exit code 1 at once, with nothing built.
bool HandOverBeforeStart(int Argc, char** Argv);
// Whether the start will show the splash, as the options file FileName says before anything
// reads it (the option, with the older layout's key as its default); true without a file.
bool SplashScreenExpected(const std::string& FileName);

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

// The options dialog on the global options, every change applied at once; true on OK. The
// quick-launch option is disabled, with the reason as its tool tip, where the desktop has no
// favourites to change.
bool ShowGlobalOptions();

// Set by the menu's "Restart": the program starts again once it has ended.
extern bool RestartRequested;
// The menu's "Restart": the program is started again now and waits until this one has ended.
// False when it could not be started: reported, and this one goes on.
bool RestartProgram();
// The restart is off again (the program is not ending after all).
void CancelRestart();
