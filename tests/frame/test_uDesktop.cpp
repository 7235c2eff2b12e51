/*
 * Drives the code that writes .desktop files for the start menu, the desktop folder and autostart,
 * and that edits the desktop's list of favourites. The plain tests compare strings built by the
 * text functions; the fixture tests call UpdateShortcut or RunAfterStartup and read the resulting
 * files back from disk. Those calls find their folders in the global Places, which the fixture
 * points into a private home and restores afterwards. Where the folders themselves are under test,
 * a filtered environment goes in through InitPathsFrom and DesktopPlaces() gives the outcome.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/uDesktop.h"
#include "storage/uFiles.h"
#include "tests/frame/FrameApp.h"
#include "tests/support/fakes.h"

namespace fs = std::filesystem;

namespace {

// Reads bytes unchanged, so line ends are compared exactly. A file that cannot be opened gives an
// empty string, which makes a comparison with an entry's text fail.
std::string Read(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program in a folder of its own, with the places of a private home.
class DesktopEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameApp();
    // A failing file operation asks Retry or Ignore: ignored.
    dialog_.answer = mbIgnore;
    dialog_.customAnswer = 1;
    // The process id keeps test programs that run at the same time apart; the removal below clears
    // what an earlier process with the same id may have left.
    root_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("desktop-" + std::to_string(getpid()));
    fs::remove_all(root_);
    // The space in the folder name matters: the program's path has to come out quoted in an Exec
    // line.
    fs::create_directories(root_ / "my progs" / "Graphics");
    std::ofstream(root_ / "my progs" / "Graphics" / "Lettrino.png") << "icon";
    fs::create_directories(root_ / "home");
    TPathsSource source = SystemPathsSource();
    source.ModuleFileName = (root_ / "my progs" / "lettrino").string();
    // The real user's home, XDG folders and session bus must not reach the tests. rfind with
    // position 0 matches a prefix only, so XDG_DATA_DIRS goes and a name with XDG_ further in
    // stays.
    std::erase_if(source.Environment, [](const TStringPair& p) {
      return p.Name == "HOME" || p.Name.rfind("XDG_", 0) == 0 || p.Name == "DBUS_SESSION_BUS_ADDRESS";
    });
    // Added after the erasing, which would have removed it again.
    source.Environment.push_back({"HOME", Home()});
    InitPathsFrom(source);
    saved_ = Places;
    // Desktop, GSettings and SystemApplications stay empty until a test fills them, so neither a
    // launcher folder nor favourites nor a packaged entry exists by default.
    Places = {};
    // The places end with a slash, because a file name is appended to them directly.
    Places.Applications = Home() + "/.local/share/applications/";
    Places.Autostart = Home() + "/.config/autostart/";
  }
  // Runs after a failed ASSERT as well, so the global places and paths do not leak into the next
  // test.
  void TearDown() override {
    Places = saved_;
    InitPathsFrom(SystemPathsSource());
    fs::remove_all(root_);
  }
  std::string Home() const { return (root_ / "home").string(); }
  std::string Program() const { return (root_ / "my progs" / "lettrino").string(); }
  std::string Icon() const { return (root_ / "my progs" / "Graphics" / "Lettrino.png").string(); }

  fs::path root_;
  TDesktopPlaces saved_;
  FakeLog log_;
  FakeDialog dialog_;
};

}  // namespace

// Quotes appear only where a character needs them: a space, a quote or a semicolon does, a percent
// sign does not and is just doubled. Inside the quotes a dollar, double quote, backquote and
// backslash each get a backslash in front. An empty argument becomes a pair of quotes, otherwise
// it would vanish from the command line.
TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    const char* argument;
    const char* exec;
  } cases[] = {
      {"/usr/lib/lettrino/lettrino", "/usr/lib/lettrino/lettrino"},
      {"-Minimized", "-Minimized"},
      {"/opt/my progs/lettrino", "\"/opt/my progs/lettrino\""},
      {"/opt/100%/lettrino", "/opt/100%%/lettrino"},
      {"/opt/$HOME/a\"b`c\\d", "\"/opt/\\$HOME/a\\\"b\\`c\\\\d\""},
      {"/opt/it's/x;y", "\"/opt/it's/x;y\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.argument), c.exec) << c.argument;
}

// Comparing the whole text also fixes the order of the keys and the final line end. In the second
// call the empty comment and icon leave out their lines, and the empty parameters leave no space
// after the program. The one backslash of a\b becomes two by quoting and four in the file.
TEST(DesktopEntry, TheEntrysExactText) {
  EXPECT_EQ(DesktopEntryText("/opt/my progs/lettrino", "-Minimized", "/opt/my progs/Graphics/Lettrino.png",
                             "Audio-visual alphabet book for small children"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Lettrino\n"
            "Comment=Audio-visual alphabet book for small children\n"
            "Exec=\"/opt/my progs/lettrino\" -Minimized\n"
            "Icon=/opt/my progs/Graphics/Lettrino.png\n"
            "Terminal=false\n"
            "Categories=Education;KidsGame;\n"
            "StartupWMClass=Lettrino\n");
  // A backslash is escaped once for the command line and once more for the file.
  EXPECT_EQ(DesktopEntryText("/opt/a\\b/lettrino", "", "", ""),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Lettrino\n"
            "Exec=\"/opt/a\\\\\\\\b/lettrino\"\n"
            "Terminal=false\n"
            "Categories=Education;KidsGame;\n"
            "StartupWMClass=Lettrino\n");
}

TEST(DesktopEntry, ValidForDesktopFileValidate) {
  if (!fs::exists("/usr/bin/desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  const fs::path dir = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("validate-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* program : {"/usr/lib/lettrino/lettrino", "/opt/my progs/lettrino", "/opt/100% $x \"q\" `b` \\/lettrino",
                              "/opt/it's; (odd) <dir>/lettrino"}) {
    const fs::path file = dir / "Lettrino.desktop";
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // the validator opens the file.
    std::ofstream(file) << DesktopEntryText(program, "-Minimized", "/opt/x/Lettrino.png", "An alphabet book");
    // The single quotes keep a build path with spaces one word for the shell, and 2>&1 brings the
    // error messages into the same pipe.
    FILE* pipe = popen(("/usr/bin/desktop-file-validate '" + file.string() + "' 2>&1").c_str(), "r");
    std::string out;
    char buffer[512];
    // The pipe is read to its end before pclose, so the validator can write all its messages;
    // fread returning 0 ends the loop.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << program << "\n" << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << program << "\n" << out;
  }
  fs::remove_all(dir);
}

TEST_F(DesktopEntries, MenuEntryIsCreatedTestedAndDeleted) {
  const fs::path file = fs::path(Places.Applications) / DesktopFileId();
  EXPECT_FALSE(UpdateShortcut(skStartMenu, saTest));
  EXPECT_TRUE(UpdateShortcut(skStartMenu, saDelete));  // nothing to delete is no failure
  // The applications folder does not exist yet at this point, so creating the entry has to make
  // the folder too.
  ASSERT_TRUE(UpdateShortcut(skStartMenu, saCreate));
  EXPECT_TRUE(UpdateShortcut(skStartMenu, saTest));
  EXPECT_EQ(Read(file), DesktopEntryText(Program(), "", Icon(), "Audio-visual alphabet book for small children"));
  // Deleted by hand: the test says so.
  fs::remove(file);
  EXPECT_FALSE(UpdateShortcut(skStartMenu, saTest));
  ASSERT_TRUE(UpdateShortcut(skStartMenu, saCreate));
  ASSERT_TRUE(UpdateShortcut(skStartMenu, saDelete));
  EXPECT_FALSE(fs::exists(file));
  // Deleting takes the entry's file only; the folder is shared with other programs' entries.
  EXPECT_TRUE(fs::exists(Places.Applications));
}

TEST_F(DesktopEntries, TheDesktopLauncherNeedsADesktopFolderAndIsExecutable) {
  EXPECT_FALSE(UpdateShortcut(skDesktop, saCreate));  // no desktop folder: nothing is made
  Places.Desktop = Home() + "/Desktop/";
  fs::create_directories(Places.Desktop);
  ASSERT_TRUE(UpdateShortcut(skDesktop, saCreate));
  const fs::path file = fs::path(Places.Desktop) / DesktopFileId();
  EXPECT_TRUE(UpdateShortcut(skDesktop, saTest));
  // Only the owner's execute bit is compared, since the bits for group and others may depend on
  // the umask.
  EXPECT_EQ((fs::status(file).permissions() & fs::perms::owner_exec), fs::perms::owner_exec);
  EXPECT_EQ(Read(file), DesktopEntryText(Program(), "", Icon(), "Audio-visual alphabet book for small children"));
  ASSERT_TRUE(UpdateShortcut(skDesktop, saDelete));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(Places.Desktop));
}

// The first argument chooses the action: 0 asks whether the entry exists, 1 writes it, 2 deletes
// it. With empty parameters the entry gets -Minimized; given ones take its place, and writing
// again replaces the earlier file.
TEST_F(DesktopEntries, StartAfterLogInAddsMinimized) {
  EXPECT_FALSE(RunAfterStartup(0, ""));
  ASSERT_TRUE(RunAfterStartup(1, ""));
  const fs::path file = fs::path(Places.Autostart) / DesktopFileId();
  EXPECT_TRUE(RunAfterStartup(0, ""));
  EXPECT_EQ(Read(file), DesktopEntryText(Program(), "-Minimized", Icon(), "Audio-visual alphabet book for small children"));
  EXPECT_NE(Read(file).find("Exec=\"" + Program() + "\" -Minimized\n"), std::string::npos);
  ASSERT_TRUE(RunAfterStartup(1, "-Log=Debug"));
  EXPECT_NE(Read(file).find("\" -Log=Debug\n"), std::string::npos);
  ASSERT_TRUE(RunAfterStartup(2, ""));
  EXPECT_FALSE(fs::exists(file));
}

// A place that cannot take the entry: false, and what lies there stays as it is.
TEST_F(DesktopEntries, APlaceThatCannotBeWrittenLosesNothing) {
  // A regular file where a parent folder is needed makes creating the folders fail even for root,
  // which missing write permission would not.
  std::ofstream(Home() + "/blocker") << "a file of the user";
  Places.Applications = Home() + "/blocker/applications/";
  Places.Autostart = Home() + "/blocker/autostart/";
  EXPECT_FALSE(UpdateShortcut(skStartMenu, saCreate));
  EXPECT_FALSE(RunAfterStartup(1, ""));
  EXPECT_EQ(Read(Home() + "/blocker"), "a file of the user");
  // A folder where the entry's file belongs is not deleted.
  Places.Applications = Home() + "/apps/";
  fs::create_directories(Places.Applications + DesktopFileId());
  std::ofstream(Places.Applications + DesktopFileId() + "/keep") << "x";
  EXPECT_FALSE(UpdateShortcut(skStartMenu, saTest));
  // The results of these two calls are left open; what counts is that the file inside the folder
  // survives both.
  UpdateShortcut(skStartMenu, saCreate);
  UpdateShortcut(skStartMenu, saDelete);
  EXPECT_TRUE(fs::exists(Places.Applications + DesktopFileId() + "/keep"));
}

TEST_F(DesktopEntries, PlacesComeFromTheEnvironmentAndTheUserDirs) {
  struct Case {
    const char* userDirs;  // nullptr: no user-dirs.dirs
    const char* makeDir;   // a folder under home to create, or nullptr
    std::string desktop;   // expected, relative to home; empty for none
  } cases[] = {
      {nullptr, nullptr, ""},
      {nullptr, "Desktop", "/Desktop/"},
      {"XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n", "Plocha", "/Plocha/"},
      {"XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n", nullptr, ""},
      // The home folder itself means the user has no desktop folder.
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", nullptr, ""},
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "Bureau", "/Bureau/"},
  };
  // Each case starts from an emptied home. A configured folder counts only if it exists, so Plocha
  // without its folder gives no desktop at all; without a configuration, Desktop is taken if it is
  // there.
  for (const Case& c : cases) {
    fs::remove_all(Home());
    fs::create_directories(Home() + "/.config");
    if (c.userDirs) std::ofstream(Home() + "/.config/user-dirs.dirs") << c.userDirs;
    if (c.makeDir) fs::create_directories(Home() + "/" + c.makeDir);
    const TDesktopPlaces places = DesktopPlaces();
    EXPECT_EQ(places.Desktop, c.desktop.empty() ? "" : Home() + c.desktop) << (c.userDirs ? c.userDirs : "none");
    EXPECT_EQ(places.Applications, Home() + "/.local/share/applications/");
    EXPECT_EQ(places.Autostart, Home() + "/.config/autostart/");
    // No session bus here: the favourites are not offered.
    EXPECT_EQ(places.GSettings, "");
  }
  Places = DesktopPlaces();
  std::string reason;
  // The refusal must come with a reason for the user, and both testing and creating then fail as
  // well.
  EXPECT_FALSE(QuickLaunchAvailable(&reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(UpdateShortcut(skQuickLaunch, saTest));
  EXPECT_FALSE(UpdateShortcut(skQuickLaunch, saCreate));
}

// An installed package's entry of the same id is the program's menu entry: the option finds it,
// no second entry is written beside it, and deleting cannot take it away.
TEST_F(DesktopEntries, ThePackagesMenuEntryIsNeverWrittenTwice) {
  const fs::path system = fs::path(Home()) / "usr-share" / "applications";
  fs::create_directories(system);
  std::ofstream(system / DesktopFileId()) << "[Desktop Entry]\n";
  // The first folder does not exist: the search has to pass over it and go on to the second.
  Places.SystemApplications = {Home() + "/no-such/applications/", system.string() + "/"};
  EXPECT_EQ(PackagedMenuEntry(), (system / DesktopFileId()).string());
  const fs::path user = fs::path(Places.Applications) / DesktopFileId();
  EXPECT_TRUE(UpdateShortcut(skStartMenu, saTest));
  EXPECT_TRUE(UpdateShortcut(skStartMenu, saCreate));
  EXPECT_FALSE(fs::exists(user));
  // An entry the user had before the package came goes; the package's stays and still counts.
  fs::create_directories(user.parent_path());
  std::ofstream(user) << "[Desktop Entry]\n";
  // The user's own file is removed, yet the result is false because the packaged entry still keeps
  // the program in the menu.
  EXPECT_FALSE(UpdateShortcut(skStartMenu, saDelete));
  EXPECT_FALSE(fs::exists(user));
  EXPECT_TRUE(fs::exists(system / DesktopFileId()));
  EXPECT_TRUE(UpdateShortcut(skStartMenu, saTest));
  // Without the package the user's own entry is made again.
  fs::remove(system / DesktopFileId());
  EXPECT_FALSE(UpdateShortcut(skStartMenu, saTest));
  ASSERT_TRUE(UpdateShortcut(skStartMenu, saCreate));
  EXPECT_TRUE(fs::exists(user));
}

// Unset and empty both give the two standard folders. Otherwise the order is kept, a final slash
// is not doubled, and relative or empty parts are dropped: relative:/c::/d leaves /c and /d.
TEST_F(DesktopEntries, SystemMenuFoldersComeFromXdgDataDirs) {
  struct Case {
    const char* value;  // nullptr: not set
    std::vector<std::string> folders;
  } cases[] = {
      {nullptr, {"/usr/local/share/applications/", "/usr/share/applications/"}},
      {"", {"/usr/local/share/applications/", "/usr/share/applications/"}},
      {"/opt/a:/b/", {"/opt/a/applications/", "/b/applications/"}},
      {"relative:/c::/d", {"/c/applications/", "/d/applications/"}},
  };
  for (const Case& c : cases) {
    TPathsSource source = SystemPathsSource();
    std::erase_if(source.Environment, [](const TStringPair& p) {
      return p.Name == "HOME" || p.Name.rfind("XDG_", 0) == 0 || p.Name == "DBUS_SESSION_BUS_ADDRESS";
    });
    source.Environment.push_back({"HOME", Home()});
    if (c.value != nullptr) source.Environment.push_back({"XDG_DATA_DIRS", c.value});
    InitPathsFrom(source);
    EXPECT_EQ(DesktopPlaces().SystemApplications, c.folders) << (c.value ? c.value : "unset");
  }
}

// An empty list is read with its type prefix, as gsettings prints it, but written as plain
// brackets. A line end after the list may be there or not.
TEST(Favourites, ReadAndWrittenAsGSettingsShowsThem) {
  struct Case {
    std::string value;
    std::vector<std::string> ids;
  } cases[] = {
      {"@as []\n", {}},
      {"['firefox.desktop', 'org.gnome.Nautilus.desktop']\n", {"firefox.desktop", "org.gnome.Nautilus.desktop"}},
      {"['Lettrino.desktop']", {"Lettrino.desktop"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFavourites(c.value), c.ids) << c.value;
  EXPECT_EQ(FormatFavourites({}), "[]");
  EXPECT_EQ(FormatFavourites({"a.desktop", "Lettrino.desktop"}), "['a.desktop', 'Lettrino.desktop']");
}

// The desktop's favourites through a stand-in for gsettings that keeps the list in a file.
TEST_F(DesktopEntries, QuickLaunchIsAFavouriteBesideTheOthers) {
  const std::string fake = Home() + "/gsettings";
  // The script keeps its list beside itself. It is called with the command first, and for set the
  // new value comes as the fourth argument; any other command fails.
  std::ofstream(fake) << "#!/bin/sh\nf=$(dirname \"$0\")/favourites\n"
                         "case \"$1\" in get) cat \"$f\";; set) printf '%s\\n' \"$4\" > \"$f\";; *) exit 1;; esac\n";
  // The script can be started only once it is executable and no longer open for writing, which the
  // unnamed stream above ensures.
  fs::permissions(fake, fs::perms::owner_all);
  std::ofstream(Home() + "/favourites") << "['firefox.desktop']\n";
  Places.GSettings = fake;
  EXPECT_TRUE(QuickLaunchAvailable());
  EXPECT_FALSE(UpdateShortcut(skQuickLaunch, saTest));
  ASSERT_TRUE(UpdateShortcut(skQuickLaunch, saCreate));
  EXPECT_EQ(Read(Home() + "/favourites"), "['firefox.desktop', '" + DesktopFileId() + "']\n");
  // A favourite needs the menu entry it names.
  EXPECT_TRUE(UpdateShortcut(skStartMenu, saTest));
  EXPECT_TRUE(UpdateShortcut(skQuickLaunch, saTest));
  // Creating a second time must not add the id again, and deleting afterwards must leave the other
  // favourite in place.
  ASSERT_TRUE(UpdateShortcut(skQuickLaunch, saCreate));
  EXPECT_EQ(Read(Home() + "/favourites"), "['firefox.desktop', '" + DesktopFileId() + "']\n");
  ASSERT_TRUE(UpdateShortcut(skQuickLaunch, saDelete));
  EXPECT_EQ(Read(Home() + "/favourites"), "['firefox.desktop']\n");
  EXPECT_FALSE(UpdateShortcut(skQuickLaunch, saTest));
}
