// The program in the desktop: a menu entry, a launcher on the desktop, a place among the
// desktop's favourites and a start after log-in, each a freedesktop entry the options switch
// on and off, and whose presence is read back at every start.
#pragma once

#include <string>
#include <vector>

enum TShortcutKind { skStartMenu = 1, skDesktop = 2, skQuickLaunch = 3 };
enum TShortcutAction { saTest = 0, saCreate = 1, saDelete = 2 };

// Where the entries go; resolved from the environment by DesktopPlaces().
struct TDesktopPlaces {
  std::string Applications;  // $XDG_DATA_HOME/applications/ (default ~/.local/share/applications/)
  // The system's menu folders, where an installed package puts its entry: each folder of
  // $XDG_DATA_DIRS (default /usr/local/share:/usr/share) + "applications/".
  std::vector<std::string> SystemApplications;
  std::string Desktop;       // the user's desktop folder, empty when there is none
  std::string Autostart;     // $XDG_CONFIG_HOME/autostart/ (default ~/.config/autostart/)
  std::string GSettings;     // the gsettings program when GNOME's favourites can be used, else empty
  std::string QuickLaunchReason;  // why they cannot, for the options dialog
};
// From the environment and ~/.config/user-dirs.dirs; Desktop is empty when the folder named
// there (default ~/Desktop) does not exist or is the home folder itself.
TDesktopPlaces DesktopPlaces();
// What UpdateShortcut and RunAfterStartup use; tests put their own.
extern TDesktopPlaces Places;

// The entry's file name: the application id + ".desktop", the name the installed package gives
// its own entry; also its id among the favourites. A user's entry of the same id hides the
// package's, so the menu never lists the program twice.
std::string DesktopFileId();
// The installed package's menu entry in one of Places.SystemApplications; empty without one.
std::string PackagedMenuEntry();
// The text of an entry that starts Program with Arguments (already in command-line form).
std::string DesktopEntryText(const std::string& Program, const std::string& Arguments, const std::string& Icon,
                             const std::string& Comment);
// One argument of an entry's Exec key, quoted and escaped as the desktop entry format wants.
std::string DesktopExecArgument(const std::string& Argument);

// Kind: start menu, desktop, quick launch. Action: test (the entry exists), create, delete.
// Where the package's menu entry is present it is the menu entry: the test finds it, create
// writes no second one, and delete (which cannot remove it) answers false.
bool UpdateShortcut(int Kind, int Action);
// The start after log-in. Action 0 test, 1 write (Arguments empty: "-Minimized"), 2 delete.
bool RunAfterStartup(int Action, const std::string& Arguments);

// Whether the program's entry is among In's favourites. Runs gsettings, so it may take
// seconds; it uses nothing but In and may run on any thread, as DesktopPlaces may.
bool InFavourites(const TDesktopPlaces& In);

// Whether the desktop keeps favourites we can change; otherwise why not, for the options dialog.
bool QuickLaunchAvailable(std::string* Reason = nullptr);

// The favourites list of a gsettings value ("['a.desktop', 'b.desktop']") and back.
std::vector<std::string> ParseFavourites(const std::string& Value);
std::string FormatFavourites(const std::vector<std::string>& Ids);
