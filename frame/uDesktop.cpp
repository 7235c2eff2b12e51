/*
 * Creates, tests and removes the program's freedesktop entries and its place among GNOME's
 * favourites. DesktopPlaces works out the folders from the environment, and the result belongs in
 * the global Places, which UpdateShortcut and RunAfterStartup read; while Places is empty,
 * creating anything fails. Menu, desktop and autostart entries are files that WriteEntry fills
 * with DesktopEntryText. Favourites are one list held by gsettings, so a change reads the whole
 * list, edits it and writes it back. Those calls run an outside program and block the caller
 * meanwhile.
 */
#include "frame/uDesktop.h"

#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "common/uLogger.h"
#include "platform/pVersionInfo.h"
#include "storage/uFiles.h"

TDesktopPlaces Places;

// Looks in EnvironmentPairs, where the first pair of a name wins. An unset variable and an empty
// one look the same to callers.
static std::string Env(const std::string& Name) {
  for (const TStringPair& p : EnvironmentPairs)
    if (p.Name == Name) return p.Value;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path, else Home + Default.
static std::string BaseDir(const std::string& Variable, const std::string& Home, const std::string& Default) {
  std::string dir = Env(Variable);
  if (dir.empty() || dir[0] != '/') dir = Home + Default;
  // Callers append names such as "applications/" straight to the result, so it has to end in a
  // slash.
  CorrectDir(dir);
  return dir;
}

// XDG_DESKTOP_DIR of user-dirs.dirs: "$HOME/…" or an absolute path, in double quotes.
static std::string UserDesktopDir(const std::string& ConfigDir, const std::string& Home) {
  std::string text;
  ReadSmallFile(ConfigDir + "user-dirs.dirs", text);
  // The first line with the key decides. The key must start the line, so a line commented out with
  // "#" does not match.
  for (const std::string& line : SplitPieces(text, '\n')) {
    if (line.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
    // 16 is the length of "XDG_DESKTOP_DIR=".
    std::string value = line.substr(16);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With Home "/home/x", the value "$HOME/Desk" becomes "/home/x" + "/Desk". What is still not
    // absolute is dropped, and DesktopPlaces falls back to the default folder.
    if (value.rfind("$HOME", 0) == 0) value = Home + value.substr(5);
    if (value.empty() || value[0] != '/') return {};
    return value;
  }
  return {};
}

// Blocks for up to five seconds, and up to one more after a kill. A program that cannot start,
// hangs, crashes or exits with a code other than 0 gives false; Output is left untouched when the
// wait fails.
static bool RunProgram(const std::string& Program, const QStringList& Args, std::string* Output) {
  QProcess process;
  process.setProgram(QString::fromStdString(Program));
  process.setArguments(Args);
  // A child that reads its input gets end of file at once instead of waiting.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(1000);
    return false;
  }
  if (Output != nullptr) *Output = process.readAllStandardOutput().toStdString();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// GNOME keeps its favourites in one settings key; without a session bus a change would only
// live in gsettings' own memory, so then there is no standard place to write.
static std::string FindGSettings(std::string& Reason) {
  const std::string program = "/usr/bin/gsettings";
  if (!FileExists(program)) {
    Reason = "The desktop has no favourites that programs can change.";
    return {};
  }
  // Either sign of a session bus is enough: the address variable or the socket in the runtime
  // folder.
  if (Env("DBUS_SESSION_BUS_ADDRESS").empty() && !FileExists(Env("XDG_RUNTIME_DIR") + "/bus")) {
    Reason = "No desktop session is running.";
    return {};
  }
  std::string out;
  // Only the start of the answer is compared, because the output ends in a line break.
  if (!RunProgram(program, {"writable", "org.gnome.shell", "favorite-apps"}, &out) || out.rfind("true", 0) != 0) {
    Reason = "The desktop has no favourites that programs can change.";
    return {};
  }
  return program;
}

TDesktopPlaces DesktopPlaces() {
  TDesktopPlaces places;
  std::string home = Env("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string data = BaseDir("XDG_DATA_HOME", home, "/.local/share");
  const std::string config = BaseDir("XDG_CONFIG_HOME", home, "/.config");
  places.Applications = data + "applications/";
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
  // "/a:/b" gives the pieces 0 to 2 and 3 to 5; start then becomes 6, past the size, and the loop
  // ends. Empty pieces from doubled or trailing colons are dropped below.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // Relative entries are invalid under the XDG base-directory rules and are ignored.
    if (!dir.empty() && dir[0] == '/') {
      CorrectDir(dir);
      places.SystemApplications.push_back(dir + "applications/");
    }
    start = end + 1;
  }
  places.Autostart = config + "autostart/";
  std::string desktop = UserDesktopDir(config, home);
  if (desktop.empty()) desktop = home + "/Desktop";
  while (desktop.size() > 1 && desktop.back() == '/') desktop.pop_back();
  // Both paths have lost their trailing slashes, so a desktop set to "$HOME/" is recognised as the
  // home folder and leaves Desktop empty.
  if (desktop != home && DirectoryExists(desktop)) places.Desktop = desktop + "/";
  places.GSettings = FindGSettings(places.QuickLaunchReason);
  return places;
}

bool QuickLaunchAvailable(std::string* Reason) {
  if (Reason != nullptr) *Reason = Places.GSettings.empty() ? Places.QuickLaunchReason : std::string();
  return !Places.GSettings.empty();
}

std::string DesktopFileId() { return std::string(VersionInfo::AppId) + ".desktop"; }

std::string PackagedMenuEntry() {
  for (const std::string& folder : Places.SystemApplications)
    if (FileExists(folder + DesktopFileId())) return folder + DesktopFileId();
  return {};
}

// A value of the "string" type: backslash and the control characters escaped.
static std::string EscapeString(const std::string& Text) {
  std::string out;
  for (const char c : Text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DesktopExecArgument(const std::string& Argument) {
  std::string arg;
  // A percent sign would start a field code.
  for (const char c : Argument) {
    arg += c;
    if (c == '%') arg += '%';
  }
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument must not take this way out: unquoted it would vanish from the command line,
  // so it becomes a pair of quotes.
  if (!arg.empty() && arg.find_first_of(reserved) == std::string::npos) return arg;
  std::string quoted = "\"";
  // For example, a$b becomes "a\$b" with its quotes, and a b% becomes "a b%%".
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string DesktopEntryText(const std::string& Program, const std::string& Arguments, const std::string& Icon,
                             const std::string& Comment) {
  std::string exec = DesktopExecArgument(Program);
  if (!Arguments.empty()) exec += " " + Arguments;
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EscapeString(VersionInfo::ProductName) + "\n";
  if (!Comment.empty()) text += "Comment=" + EscapeString(Comment) + "\n";
  // Two layers of escaping: the argument's own quoting is inside exec already, and EscapeString
  // then doubles its backslashes. A reader undoes them in the reverse order, so a quoted \$ is
  // stored as \\$.
  text += "Exec=" + EscapeString(exec) + "\n";
  if (!Icon.empty()) text += "Icon=" + EscapeString(Icon) + "\n";
  text += "Terminal=false\n";
  text += "Categories=Education;KidsGame;\n";
  // The window's class (Qt takes it from the application name), so the desktop knows which
  // entry a window belongs to.
  text += "StartupWMClass=" + EscapeString(VersionInfo::ProductName) + "\n";
  return text;
}

static std::string ProgramIcon() {
  const std::string icon = GraphDir + InternalName() + ".png";
  return FileExists(icon) ? icon : std::string();
}

// Writes the entry for this program into Folder (created when missing and CreateFolder).
static bool WriteEntry(const std::string& Folder, const std::string& Arguments, bool CreateFolder, mode_t Mode) {
  if (Folder.empty()) return false;
  if (!DirectoryExists(Folder) && (!CreateFolder || !ForceDirs(Folder))) return false;
  const std::string file = Folder + DesktopFileId();
  const std::string text = DesktopEntryText(ModuleFileName, Arguments, ProgramIcon(), VersionInfo::FileDescription);
  MainLogAdd("Desktop entry " + file, mlDebug);
  if (!WriteStringToFile(file, text, false, 0)) return false;
  // Sets the mode exactly, whatever the process's umask made of the new file.
  chmod(file.c_str(), Mode);
  return true;
}

// Takes the text between each pair of single quotes, so brackets, commas and a type prefix as in
// "@as []" are passed over. A quote without a partner ends the search.
std::vector<std::string> ParseFavourites(const std::string& Value) {
  std::vector<std::string> ids;
  std::size_t i = 0;
  while ((i = Value.find('\'', i)) != std::string::npos) {
    const std::size_t end = Value.find('\'', i + 1);
    if (end == std::string::npos) break;
    ids.push_back(Value.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return ids;
}

std::string FormatFavourites(const std::vector<std::string>& Ids) {
  std::string value = "[";
  for (std::size_t i = 0; i < Ids.size(); ++i) value += (i > 0 ? ", '" : "'") + Ids[i] + "'";
  return value + "]";
}

// No value means the list could not be read, which is different from an empty list. SetFavourites
// replaces the whole list, so mixing up the two would wipe the user's other favourites.
static std::optional<std::vector<std::string>> Favourites(const TDesktopPlaces& In = Places) {
  std::string out;
  if (In.GSettings.empty() || !RunProgram(In.GSettings, {"get", "org.gnome.shell", "favorite-apps"}, &out))
    return std::nullopt;
  return ParseFavourites(out);
}

bool InFavourites(const TDesktopPlaces& In) {
  const auto favourites = Favourites(In);
  return favourites && std::find(favourites->begin(), favourites->end(), DesktopFileId()) != favourites->end();
}

static bool SetFavourites(const std::vector<std::string>& Ids) {
  return RunProgram(Places.GSettings,
                    {"set", "org.gnome.shell", "favorite-apps", QString::fromStdString(FormatFavourites(Ids))},
                    nullptr);
}

// Create and delete answer whether the wanted state holds at the end, so creating what exists or
// deleting a favourite that is absent succeeds. An unknown kind or action answers false.
bool UpdateShortcut(int Kind, int Action) {
  const std::string id = DesktopFileId();
  if (Kind == skQuickLaunch) {
    auto favourites = Favourites();
    if (!favourites) return false;
    const auto it = std::find(favourites->begin(), favourites->end(), id);
    switch (Action) {
      case saTest: return it != favourites->end();
      case saCreate:
        // A favourite names a menu entry; without one the desktop would show nothing.
        if (!FileExists(Places.Applications + id) && !UpdateShortcut(skStartMenu, saCreate)) return false;
        // Nothing is written when the program is already listed, which keeps the user's order; a
        // new favourite goes to the end.
        if (it != favourites->end()) return true;
        favourites->push_back(id);
        return SetFavourites(*favourites);
      case saDelete:
        if (it == favourites->end()) return true;
        favourites->erase(it);
        return SetFavourites(*favourites);
    }
    return false;
  }
  const std::string folder = Kind == skStartMenu ? Places.Applications : Kind == skDesktop ? Places.Desktop : "";
  if (folder.empty()) return false;
  const std::string file = folder + id;
  // Only the menu entry can come from a package; a launcher on the desktop is written in either
  // case.
  const bool packaged = Kind == skStartMenu && !PackagedMenuEntry().empty();
  switch (Action) {
    case saTest: return packaged || FileExists(file);
    case saCreate: {
      if (packaged) return true;
      // A launcher on the desktop must be executable, and GNOME asks for it to be trusted.
      const bool desktop = Kind == skDesktop;
      // A missing menu folder is created, a missing desktop folder is not.
      if (!WriteEntry(folder, "", !desktop, desktop ? 0755 : 0644)) return false;
      // The result is ignored: the launcher has been written even if marking it fails.
      if (desktop && FileExists("/usr/bin/gio")) RunProgram("/usr/bin/gio", {"set", QString::fromStdString(file), "metadata::trusted", "true"}, nullptr);
      return true;
    }
    // The user's own file is removed even beside a packaged entry; the answer is then false
    // because the program stays in the menu.
    case saDelete: return (!FileExists(file) || DeleteFileLogged(file)) && !packaged;
  }
  return false;
}

bool RunAfterStartup(int Action, const std::string& Arguments) {
  const std::string file = Places.Autostart + DesktopFileId();
  switch (Action) {
    case 0: return FileExists(file);
    case 1: return WriteEntry(Places.Autostart, Arguments.empty() ? "-Minimized" : Arguments, true, 0644);
    // An entry that is already gone counts as deleted.
    case 2: return !FileExists(file) || DeleteFileLogged(file);
  }
  return false;
}
