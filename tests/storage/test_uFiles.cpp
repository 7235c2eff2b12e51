/*
 * Checks path resolution, command line and name helpers, file operations, file times and
 * whole-file reading and writing against real files in temporary folders. The path tests hand a
 * made-up TPathsSource to InitPathsFrom and then read the global folder names it fills in, so a
 * test has to call it before looking at them. A fake log and a fake dialog stand in for the real
 * ones and record the lines and questions that the code under test produces. Expected error texts
 * carry Linux error numbers and their system messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/fakes.h"

namespace {

// Resolves the folders from a private root; the process's own folders are restored afterwards.
class PathsTest : public ::testing::Test {
 protected:
  // The resolved folders are globals shared by the whole test program, so without this later tests
  // would keep names that point into this test's root.
  void TearDown() override { InitPathsFrom(SystemPathsSource()); }

  // Builds the same starting point for the path tests: a quoted program name, three environment
  // variables inside the root, and a program folder marked writable. Extra variables are appended
  // after these three, and a test may change the returned value before it passes it on.
  TPathsSource Source(std::vector<TStringPair> extra = {}) {
    TPathsSource s;
    // The slash operator of root binds tighter than plus, so the path is complete before the
    // quotes are put around it. The quotes are needed because the folder name contains a space.
    s.CommandLine = "\"" + root / "app dir/lettrino" + "\" -Log debug";
    s.ModuleFileName = root / "app dir/lettrino";
    s.CurrentDir = root / "cwd";
    s.Environment = {{"HOME", root / "home"}, {"XDG_RUNTIME_DIR", root / "run"}, {"TMPDIR", root / "tmp"}};
    s.ExeDirWritable = true;
    for (auto& p : extra) s.Environment.push_back(p);
    return s;
  }
  // Answering mbIgnore ends a failed operation at its first question. The folders get mode 0700
  // because a runtime folder open to others would be refused and the expected temporary folder
  // would change.
  void SetUp() override {
    dialog.answer = mbIgnore;
    for (const char* d : {"app dir", "cwd", "home", "run", "tmp"}) mkdir((root / d).c_str(), 0700);
  }

  TempFolder root;
  FakeLog log;
  FakeDialog dialog;
};

}  // namespace

// An unquoted name ends at the first space and that space is dropped, so "prog a b" leaves "a b".
// After a quoted name everything behind the closing quote is kept, so the same kind of line leaves
// " a" with its space. A name whose quote is never closed runs to the end of the line.
TEST(CommandLine, SplitsTheFirstTokenFromTheRest) {
  struct Case {
    const char* line;
    const char* file;
    const char* parameters;
  };
  const Case cases[] = {
      {"prog a b", "prog", "a b"},
      {"prog", "prog", ""},
      {"\"my prog\" a", "my prog", " a"},
      {"\"my prog\"", "my prog", ""},
      {"\"my prog", "my prog", ""},
      {"", "", ""},
      // A double quote of the name's own is written twice.
      {"\"/a \"\"b\"\" c/prog\" -Exit", "/a \"b\" c/prog", " -Exit"},
      {"\"/a\"\"b/prog\"", "/a\"b/prog", ""},
  };
  for (const Case& c : cases) {
    std::string file, parameters;
    SplitCommandLine(c.line, file, parameters);
    EXPECT_EQ(file, c.file) << c.line;
    EXPECT_EQ(parameters, c.parameters) << c.line;
  }
  // A part with a space is put in quotes, while the empty last part adds nothing but its
  // separator, which is why the result ends in a space.
  EXPECT_EQ(JoinCommandLine({"/x/prog", "a b", "-Log", ""}), "/x/prog \"a b\" -Log ");
  // A quote inside a part is doubled and the part is wrapped in quotes, the form that
  // SplitCommandLine reads back in the table above.
  EXPECT_EQ(JoinCommandLine({"/x\"y/prog", "-Exit"}), "\"/x\"\"y/prog\" -Exit");
}

TEST_F(PathsTest, ResolvesFoldersFromTheProgramAndXdgDefaults) {
  InitPathsFrom(Source());
  EXPECT_EQ(ExeFileName, root / "app dir/lettrino");
  // The leading space stays because the program name was quoted.
  EXPECT_EQ(ExeParameters, " -Log debug");
  EXPECT_EQ(ExeDir, root / "app dir/");
  EXPECT_EQ(GraphDir, root / "app dir/Graphics/");
  EXPECT_EQ(DataDir, root / "app dir/Data/");
  EXPECT_EQ(TempDir, root / "tmp/");
  EXPECT_EQ(AppTempDir, root / "run/_Lettrino-" + std::to_string(geteuid()) + "/");
  EXPECT_EQ(AppDataRootDir, root / "home/.config/");
  EXPECT_EQ(AppDataDir, root / "home/.config/Lettrino/");
  EXPECT_EQ(LocalAppDataDir, root / "home/.local/state/Lettrino/");
  EXPECT_EQ(MainIniFileName, AppDataDir + "Lettrino.ini");
  EXPECT_EQ(MainLogFileName, AppDataDir + "Log/Lettrino.log");
  EXPECT_EQ(LocalIniFileName, LocalAppDataDir + "Lettrino.ini");
  // The flag tells what was there before the call. InitPathsFrom creates the folder itself, so the
  // flag is false although the folder exists two lines later.
  EXPECT_FALSE(AppDataDirExisted);
  EXPECT_TRUE(DirectoryExists(AppDataDir));
  EXPECT_TRUE(DirectoryExists(LocalAppDataDir));
  struct stat st;
  ASSERT_EQ(stat(AppTempDir.c_str(), &st), 0);
  // The mask cuts off the file type bits that stat also returns in st_mode, leaving just the
  // permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // HOME, XDG_RUNTIME_DIR and TMPDIR, the three that Source sets without extras.
  EXPECT_EQ(EnvironmentPairs.size(), 3u);
}

// Whether a start is the user's first: a folder a start left empty (it ended before writing
// anything) leaves the next start the first; anything a run wrote makes it a later one.
TEST_F(PathsTest, OnlyAFolderARunWroteIntoEndsTheFirstRun) {
  struct Case {
    const char* line;
    const char* file;  // written into the options folder after the first start; null: nothing
    bool existed;
  };
  const Case cases[] = {
      {"the first start ended before writing", nullptr, false},
      {"the options were written", "Lettrino.ini", true},
      {"only a log was written", "Log/Lettrino.log", true},
      {"a hidden file", ".lock", true},
  };
  for (const Case& c : cases) {
    // The cases share one root, so the options folder of the case before has to go or the next
    // start would not be a first one.
    std::filesystem::remove_all(root / "home/.config");
    InitPathsFrom(Source());
    ASSERT_FALSE(AppDataDirExisted) << c.line;
    if (c.file != nullptr) {
      // One case lies in the Log subfolder, and WriteRaw needs its folder to be there.
      ASSERT_TRUE(ForceDirs(ExtractFilePath(AppDataDir + c.file)));
      WriteRaw(AppDataDir + c.file, "x");
    }
    InitPathsFrom(Source());
    EXPECT_EQ(AppDataDirExisted, c.existed) << c.line;
  }

  // Portable: the options beside the program, the folder stays empty and the first run ends.
  std::filesystem::remove_all(root / "home/.config");
  WriteRaw(root / "app dir/Lettrino.ini", "");
  InitPathsFrom(Source());
  EXPECT_FALSE(AppDataDirExisted);
  // Nothing was written into the options folder between these two calls, yet the second reports
  // true, unlike the first case of the table. The marker beside the program makes the difference.
  InitPathsFrom(Source());
  EXPECT_TRUE(AppDataDirExisted);
}

TEST_F(PathsTest, XdgVariablesAndPortableModeChooseTheFolders) {
  // One value comes without a trailing slash and one with it; both must end up with exactly one
  // slash before the program's folder.
  InitPathsFrom(Source({{"XDG_CONFIG_HOME", root / "cfg"}, {"XDG_STATE_HOME", root / "state/"}}));
  EXPECT_EQ(AppDataDir, root / "cfg/Lettrino/");
  EXPECT_EQ(LocalAppDataDir, root / "state/Lettrino/");

  WriteRaw(root / "app dir/Lettrino.ini", "");
  InitPathsFrom(Source());
  EXPECT_EQ(MainIniFileName, root / "app dir/Lettrino.ini");
  EXPECT_EQ(MainLogFileName, root / "app dir/Log/Lettrino.log");
  // Portable mode moves the main options and the log beside the program, but the local options
  // stay in the state folder of the user.
  EXPECT_EQ(LocalIniFileName, root / "home/.local/state/Lettrino/Lettrino.ini");
}

// An options file beside the program means a portable copy only where we may write there; an
// installed program's folder is read-only and its files go to the XDG folders.
TEST_F(PathsTest, PortableModeNeedsTheMarkerAndAWritableProgramFolder) {
  struct Case {
    bool marker, writable, portable;
  };
  const Case cases[] = {
      {true, true, true},
      {true, false, false},
      {false, true, false},
      {false, false, false},
  };
  for (const Case& c : cases) {
    // Takes away the marker of the case before; removing a file that is not there is no error.
    std::filesystem::remove(root / "app dir/Lettrino.ini");
    if (c.marker) WriteRaw(root / "app dir/Lettrino.ini", "[Options]\n");
    TPathsSource s = Source();
    // Writability is given as data and the real folder keeps its mode. So the case gives the same
    // result for root, who could write there whatever the mode said.
    s.ExeDirWritable = c.writable;
    InitPathsFrom(s);
    const std::string where = std::string("marker ") + (c.marker ? "yes" : "no") + ", writable " +
                              (c.writable ? "yes" : "no");
    const std::string dir = c.portable ? root / "app dir/" : root / "home/.config/Lettrino/";
    EXPECT_EQ(MainIniFileName, dir + "Lettrino.ini") << where;
    EXPECT_EQ(MainLogFileName, dir + "Log/Lettrino.log") << where;
    EXPECT_EQ(LocalIniFileName, root / "home/.local/state/Lettrino/Lettrino.ini") << where;
    // An ignored marker is left as it was.
    if (c.marker) {
      EXPECT_EQ(ReadRaw(root / "app dir/Lettrino.ini"), "[Options]\n") << where;
    }
  }
}

// A separator ends a piece, so text after the last one is a piece only if it is not empty. Empty
// pieces in the middle are kept: "a\r\n\nb\n" gives "a\r", "" and "b", and a lone "\n" gives one
// empty piece. The carriage return is not removed.
TEST(SmallFiles, PiecesAreCutAtTheSeparatorAndAnEmptyTailIsNoPiece) {
  struct Case {
    std::string text;
    char separator;
    std::vector<std::string> pieces;
  };
  // The first text is built with an explicit length of 20 because it contains zero bytes; taken as
  // a plain literal it would stop after "/bin/prog".
  const Case cases[] = {
      {std::string("/bin/prog\0-Log\0\0x y\0", 20), '\0', {"/bin/prog", "-Log", "", "x y"}},
      {"a\nb", '\n', {"a", "b"}},
      {"a\r\n\nb\n", '\n', {"a\r", "", "b"}},
      {"\n", '\n', {""}},
      {"", '\n', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPieces(c.text, c.separator), c.pieces) << c.text;
}

TEST(SmallFiles, ReadWholeAlsoWhereTheSystemGivesNoSize) {
  TempFolder root;
  std::string text;
  // Larger than one read, with a zero byte inside.
  std::string bytes(10000, 'x');
  bytes[5000] = '\0';
  WriteRaw(root / "f", bytes);
  EXPECT_TRUE(ReadSmallFile(root / "f", text));
  EXPECT_EQ(text, bytes);
  // /proc texts report a size of 0 and still have content.
  ASSERT_TRUE(ReadSmallFile("/proc/self/cmdline", text));
  EXPECT_FALSE(text.empty());
  EXPECT_FALSE(ReadSmallFile(root / "missing", text));
  // The text still held the command line from the read before, so a failed read has to clear it
  // and not leave old content to the caller.
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(ReadSmallFile(root.path, text)) << "a folder is no file";
}

// Just the file names are compared, because a process may be started by a relative path while the
// module name is a full one.
TEST_F(PathsTest, TheRunningProgramsCommandLineStartsWithItsFile) {
  const TPathsSource s = SystemPathsSource();
  std::string file, parameters;
  SplitCommandLine(s.CommandLine, file, parameters);
  EXPECT_EQ(ExtractFileName(file), ExtractFileName(s.ModuleFileName)) << s.CommandLine;
}

TEST_F(PathsTest, TheRunningProgramsFolderIsCheckedForWriting) {
  const TPathsSource s = SystemPathsSource();
  const std::string dir = ExtractFilePath(s.ModuleFileName);
  ASSERT_FALSE(dir.empty());
  // The expected value is computed and not fixed, since it depends on where the test program lies
  // and who runs it.
  EXPECT_EQ(s.ExeDirWritable, access(dir.c_str(), W_OK) == 0);
}

// The command line still names the program in "app dir", yet that folder is not used: an empty
// module name leads straight to the current folder.
TEST_F(PathsTest, WithoutProgramFileTheCurrentFolderServes) {
  TPathsSource s = Source();
  s.ModuleFileName.clear();
  InitPathsFrom(s);
  EXPECT_EQ(ExeDir, root / "cwd/");
}

// The options folder does not exist yet, but an older one lies a level deeper in the same place.
// Its files, those in subfolders too, must turn up in the new folder, and AppDataDirExisted is
// true, so this user is not treated as a newcomer. The checks look only at the new place and would
// hold for a copy as well as a move.
TEST_F(PathsTest, FirstRunTakesOverTheOldMakerFolder) {
  ASSERT_TRUE(ForceDirs(root / "home/.config/Tobrek/Lettrino/Sub/"));
  WriteRaw(root / "home/.config/Tobrek/Lettrino/Lettrino.ini", "[Options]\n");
  WriteRaw(root / "home/.config/Tobrek/Lettrino/Sub/x.txt", "x");
  InitPathsFrom(Source());
  EXPECT_TRUE(AppDataDirExisted);
  EXPECT_EQ(ReadRaw(AppDataDir + "Lettrino.ini"), "[Options]\n");
  EXPECT_EQ(ReadRaw(AppDataDir + "Sub/x.txt"), "x");
}

TEST_F(PathsTest, TemporaryFolderMustBePrivate) {
  const std::string name = root / "run/_Lettrino-" + std::to_string(geteuid());
  // Ours but open to others: closed again.
  ASSERT_EQ(mkdir(name.c_str(), 0777), 0);
  // The mode given to mkdir is reduced by the process's umask, so it is set again here to be
  // really open to others.
  chmod(name.c_str(), 0777);
  InitPathsFrom(Source());
  struct stat st;
  ASSERT_EQ(stat(AppTempDir.c_str(), &st), 0);
  EXPECT_EQ(AppTempDir, name + "/");
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link planted under the name is refused: the next candidate ($TMPDIR) serves, the same one
  // at every start, and no folder is left behind. The warning waits until it can be seen.
  rmdir(name.c_str());
  mkdir((root / "elsewhere").c_str(), 0777);
  ASSERT_EQ(symlink((root / "elsewhere").c_str(), name.c_str()), 0);
  const std::string next = root / "tmp/_Lettrino-" + std::to_string(geteuid()) + "/";
  for (int start = 0; start < 2; ++start) {
    log.lines.clear();
    InitPathsFrom(Source());
    EXPECT_EQ(AppTempDir, next);
    // lstat looks at the name itself. With stat a link to a folder would pass the next check as a
    // folder.
    ASSERT_EQ(lstat(AppTempDir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(dialog.shown.empty());
    for (const auto& line : log.lines) EXPECT_EQ(line.first.find("is not private"), std::string::npos) << line.first;
  }
  // Counts the entries of the folder. One means that both starts used the same private folder and
  // made no second one; in the run folder below, the one entry is the link itself.
  EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(root / "tmp"), {}, [](auto&) { return true; }), 1);
  EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(root / "run"), {}, [](auto&) { return true; }), 1);
  ReportPathProblems();
  // Two starts met the same problem, but it is shown once, with the refused folder first and the
  // one used instead second.
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].level, mlWarning);
  EXPECT_EQ(dialog.shown[0].args, (TArgs{name + "/", next}));
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines.back().first.find("is not private"), std::string::npos);
  ReportPathProblems();  // once
  EXPECT_EQ(dialog.shown.size(), 1u);
}

// The single-instance guard has one place per user that nobody else can take: the private
// folder in the runtime folder, or without one a private folder in the user's state folder,
// whatever the shared temporary folders hold.
TEST_F(PathsTest, TheInstanceFolderIsTheUsersAlone) {
  // With a usable runtime folder the guard needs no place of its own and shares the private
  // temporary folder.
  InitPathsFrom(Source());
  EXPECT_EQ(InstanceDir, AppTempDir);
  // A search with rfind from position 0 can match only at the start, so a result of 0 means the
  // name begins with this prefix.
  EXPECT_EQ(InstanceDir.rfind(root / "run/", 0), 0u);

  // No runtime folder, and both shared temporary folders taken by someone else.
  const std::string uid = std::to_string(geteuid());
  mkdir((root / "elsewhere").c_str(), 0777);
  ASSERT_EQ(symlink((root / "elsewhere").c_str(), (root / "tmp/_Lettrino-" + uid).c_str()), 0);
  TPathsSource source = Source();
  // Source puts the runtime folder into every environment it builds, so the pair has to be taken
  // out to get a session without one.
  std::erase_if(source.Environment, [](const TStringPair& p) { return p.Name == "XDG_RUNTIME_DIR"; });
  std::string first;
  for (int start = 0; start < 2; ++start) {
    InitPathsFrom(source);
    EXPECT_EQ(InstanceDir.rfind(LocalAppDataDir + "Instance-", 0), 0u) << InstanceDir;
    EXPECT_EQ(InstanceDir.rfind(root / "home/.local/state/", 0), 0u) << InstanceDir;
    struct stat st;
    ASSERT_EQ(lstat(InstanceDir.c_str(), &st), 0);
    // The three marks of a private folder: a real folder and not a link, owned by the effective
    // user, and closed to the group and to others.
    EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700);
    if (start == 0) first = InstanceDir;
    // A guard works only if two starts look in the same place. With a new name at the second
    // start, both copies of the program would run.
    EXPECT_EQ(InstanceDir, first);
  }
  // A folder of ours left open to others is closed again.
  chmod(InstanceDir.c_str(), 0777);
  InitPathsFrom(source);
  struct stat st;
  ASSERT_EQ(lstat(InstanceDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Warnings wait for this call, as the test above shows, so it is made here while the fake dialog
  // and log can still take them.
  ReportPathProblems();
}

// A runtime folder that exists but cannot be used must not leave the program without a
// temporary folder: every rewrite, and so every options save, goes through it.
TEST_F(PathsTest, TemporaryFolderFallsBackWhenTheRuntimeFolderIsUnusable) {
  const std::string uid = std::to_string(geteuid());
  // The order of preference that the cases go through: the runtime folder, then $TMPDIR, then the
  // /tmp of the machine, which lies outside the private root.
  const std::string inRun = root / "run/_Lettrino-" + uid + "/", inTmp = root / "tmp/_Lettrino-" + uid + "/";
  const std::string inSystemTmp = "/tmp/_Lettrino-" + uid + "/";
  struct Case {
    const char* what;
    // Runs on freshly made run and tmp folders. It returns void because the fatal assertion in one
    // of the cases needs that; a failure there leaves just this function and not the test.
    std::function<void()> spoil;  // what is wrong with the folders
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"usable", [] {}, inRun},
      {"missing", [&] { rmdir((root / "run").c_str()); }, inTmp},
      {"a file", [&] { rmdir((root / "run").c_str()); WriteRaw(root / "run", "x"); }, inTmp},
      {"open to others", [&] { chmod((root / "run").c_str(), 0777); }, inTmp},
      {"another user's", [&] { ASSERT_EQ(chown((root / "run").c_str(), 65534, 65534), 0); }, inTmp},
      {"not writable", [&] { chmod((root / "run").c_str(), 0500); }, inTmp},
      {"neither runtime nor TMPDIR", [&] {
         // The system's /tmp is normally open to all as well, but has the sticky bit, which keeps
         // users from removing or renaming each other's entries. Without that bit an open folder
         // is passed over.
         chmod((root / "run").c_str(), 0777);
         chmod((root / "tmp").c_str(), 0777);  // others may write and no sticky bit
       }, inSystemTmp},
  };
  for (const Case& c : cases) {
    // root may write anywhere and others' folders are made only by root.
    const bool asRoot = geteuid() == 0;
    // Mode 0500 does not stop root, so that case would prove nothing, and giving a folder to
    // another user fails for anyone else. One of the seven cases is skipped in either kind of run.
    if (std::string(c.what) == (asRoot ? "not writable" : "another user's")) continue;
    // The case before may have left a file, a folder with odd permissions or nothing at all under
    // these names; remove_all copes with all of these.
    std::filesystem::remove_all(root / "run");
    std::filesystem::remove_all(root / "tmp");
    mkdir((root / "run").c_str(), 0700);
    mkdir((root / "tmp").c_str(), 0700);
    c.spoil();
    log.lines.clear();
    dialog.shown.clear();
    InitPathsFrom(Source());
    EXPECT_EQ(AppTempDir, c.expected) << c.what;
    struct stat st;
    ASSERT_EQ(lstat(AppTempDir.c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700) << c.what;
    // The text differs from case to case on purpose. WriteStringToFile leaves a file with equal
    // content alone, so the same text again would not go through the temporary folder.
    EXPECT_TRUE(WriteStringToFile(root / "home/saved.ini", c.what)) << c.what;  // a rewrite through it
    // Falling back must not bring up a question at this point, since a start happens before the
    // user can see one.
    EXPECT_TRUE(dialog.shown.empty()) << c.what;
  }
}

TEST_F(PathsTest, ExpandDirAndShortDirAreRelativeToTheProgramFolder) {
  // PWD names the same folder as HOME, so the shortened names below also show which of the two is
  // chosen.
  InitPathsFrom(Source({{"LT_DATA", "/srv/lt data"}, {"PWD", root / "home"}}));
  const std::string home = root / "home";
  struct Case {
    std::string name, expanded;
  };
  // Relative names are taken from the program folder, and an empty name is that folder. In
  // "/usr//share/./a/../b/" the doubled slash becomes one, "." goes and "a/.." cancels out, which
  // leaves "/usr/share/b/"; a double slash at the very start is kept. A variable that is not set
  // stays as text, so that name counts as relative.
  const Case cases[] = {
      {"", ExeDir},
      {"Data/LetterWords.csv", ExeDir + "Data/LetterWords.csv"},
      {"Data/../Graphics/./x.png", ExeDir + "Graphics/x.png"},
      {"/usr//share/./a/../b/", "/usr/share/b/"},
      {"//server/share/x", "//server/share/x"},
      {"%LT_DATA%/x", "/srv/lt data/x"},
      {"%NOT_SET_LT%/x", ExeDir + "%NOT_SET_LT%/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandDir(c.name), c.expanded) << c.name;

  // Below the program folder the short form is the relative path, with no variable in it, and
  // ExpandDir would read it back the same way.
  EXPECT_EQ(ShortDir(ExeDir + "Data/a.csv"), "Data/a.csv");
  EXPECT_EQ(ShortDir(home + "/docs/a.txt"), "%HOME%/docs/a.txt");
  EXPECT_EQ(ShortDir(home + "x/a.txt"), home + "x/a.txt");  // not at a folder boundary
  EXPECT_EQ(ShortDir("/srv/lt data/x"), "%LT_DATA%/x");
  EXPECT_EQ(ExpandDir(ShortDir(home + "/docs/a.txt")), home + "/docs/a.txt");
}

// HOME fits this path too and would give "%HOME%/.config/x.ini". The variable with the longer
// matching folder gives the shorter name and must win.
TEST_F(PathsTest, LongestEnvironmentFolderWins) {
  InitPathsFrom(Source({{"XDG_CONFIG_HOME", root / "home/.config"}}));
  EXPECT_EQ(ShortDir(root / "home/.config/x.ini"), "%XDG_CONFIG_HOME%/x.ini");
}

TEST_F(PathsTest, ExpandVariablesKeepsUnknownNames) {
  InitPathsFrom(Source({{"A", "1"}, {"B", "two"}}));
  struct Case {
    const char* text;
    const char* expanded;
  };
  // A percent sign that closes an unknown name may open the next one: in "%C%A%" the part "%C"
  // stays as text and "%A%" becomes 1, giving "%C1". A sign without a partner stays, as in "100%".
  const Case cases[] = {
      {"%A%", "1"},         {"x%A%y%B%z", "x1ytwoz"}, {"%A%%B%", "1two"},  {"%C%", "%C%"},
      {"100%", "100%"},     {"%C%A%", "%C1"},         {"%%", "%%"},       {"%A", "%A"},
      {"%B%%A", "two%A"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandVariables(c.text), c.expanded) << c.text;
}

TEST(Paths, NameHelpers) {
  EXPECT_EQ(DelFileExt("/a.b/c.txt"), "/a.b/c");
  // The dot belongs to a folder name here, so there is no extension to cut off.
  EXPECT_EQ(DelFileExt("/a.b/c"), "/a.b/c");
  EXPECT_EQ(ExtractFileExt("x/Lettrino.log"), ".log");
  EXPECT_EQ(ExtractFileName("/a/b.c"), "b.c");
  EXPECT_EQ(ExtractFilePath("/a/b.c"), "/a/");
  struct Case {
    const char* dir;
    bool ok;
    const char* parent;
  };
  // A trailing slash makes no difference to the parent. Where there is none, as for "/" and a bare
  // name, the call returns false and leaves the text as it was.
  const Case cases[] = {{"/a/b/", true, "/a/"}, {"/a/b", true, "/a/"}, {"/a/", true, "/"}, {"/", false, "/"}, {"a", false, "a"}};
  for (const Case& c : cases) {
    std::string d = c.dir;
    EXPECT_EQ(ParentDir(d), c.ok) << c.dir;
    EXPECT_EQ(d, c.parent) << c.dir;
  }
  std::string d = "/x";
  CorrectDir(d);
  EXPECT_EQ(d, "/x/");
  // An empty name must stay empty, as adding a slash would turn "no folder" into the root folder.
  d.clear();
  CorrectDir(d);
  EXPECT_EQ(d, "");
}

TEST(Paths, LongFileNameAndSameFileName) {
  TempFolder dir;
  WriteRaw(dir / "a.txt", "a");
  mkdir((dir / "sub").c_str(), 0700);
  EXPECT_EQ(LongFileName(dir.path + "./sub/../a.txt"), dir / "a.txt");
  // A path that does not exist cannot be resolved and comes back unchanged, with its ".." still in
  // it.
  EXPECT_EQ(LongFileName(dir / "missing/../x"), dir / "missing/../x");
  ASSERT_EQ(symlink((dir / "a.txt").c_str(), (dir / "link").c_str()), 0);
  // Different names count as the same file when they lead to one file, through a link here and
  // through "./" in the next check.
  EXPECT_TRUE(SameFileName(dir / "a.txt", dir / "link"));
  EXPECT_TRUE(SameFileName(dir / "a.txt", dir.path + "./a.txt"));
  EXPECT_FALSE(SameFileName(dir / "a.txt", dir / "b.txt"));
}

TEST(Filters, AreDescriptionAndPatternPairs) {
  EXPECT_EQ(AllFiles(), "All Files (*.*)|*.*");
  EXPECT_EQ(WaveFilter(), "Sound Wave (*.wav)|*.wav");
  // A bare extension gets "*." in front, while an entry that already contains a dot is used as it
  // stands, so "a.b" means exactly that name.
  EXPECT_EQ(MakeFilter("Text", {"txt", "*.log", "a.b"}), "Text (*.txt;*.log;a.b)|*.txt;*.log;a.b");
  // A single kind gets no "Any" entry. The closing bar stays so that another pair can be appended,
  // which is how the picture filter below ends in the entry for all files.
  EXPECT_EQ(MakeKindsFilter({"png"}, {"PNG"}), "PNG (*.png)|*.png|");
  EXPECT_EQ(MakeKindsFilter({"png", "jpg"}, {"PNG", "JPEG"}),
            "Any (png, jpg)|*.png;*.jpg|PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg|");
  EXPECT_EQ(MakePictureFilter({"png", "gif"}, {"PNG", "GIF"}),
            "Any (png, gif)|*.png;*.gif|PNG (*.png)|*.png|GIF (*.gif)|*.gif|All Files (*.*)|*.*");
}

TEST(FileOperations, CopyLogsAndAsksOnFailure) {
  TempFolder dir;
  FakeLog log;
  FakeDialog dialog;
  dialog.answer = mbIgnore;
  log.lines.clear();
  WriteRaw(dir / "a", "content");
  chmod((dir / "a").c_str(), 0640);
  ASSERT_TRUE(CopyFileWithRetry(dir / "a", dir / "b", false));
  EXPECT_EQ(ReadRaw(dir / "b"), "content");
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].first, "Copy file \"" + dir / "a" + "\" to \"" + dir / "b" + "\"");
  EXPECT_EQ(log.lines[0].second, mlDebug);

  // A read-only destination is overwritten.
  chmod((dir / "b").c_str(), 0440);
  WriteRaw(dir / "a", "new");
  EXPECT_TRUE(CopyFileWithRetry(dir / "a", dir / "b", false));
  EXPECT_EQ(ReadRaw(dir / "b"), "new");

  dialog.shown.clear();
  // The last argument true forbids replacing an existing destination, so the same copy that worked
  // above now fails with error 17 and asks.
  EXPECT_FALSE(CopyFileWithRetry(dir / "a", dir / "b", true));
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Error Code 17 - File exists\nDuring copying file \n" + dir / "a" + "\nto\n" + dir / "b");
  EXPECT_TRUE(dialog.shown[0].buttons.Has(mbRetry));
  EXPECT_TRUE(dialog.shown[0].buttons.Has(mbIgnore));
  EXPECT_EQ(log.lines.back().second, mlError);

  // Copying a file onto itself must not empty it.
  EXPECT_FALSE(CopyFileWithRetry(dir / "a", dir / "a", false));
  EXPECT_EQ(ReadRaw(dir / "a"), "new");
}

// The source is missing at the first try. The dialog creates it just before it answers, so the
// repeated copy succeeds; a single recorded text shows that no second question came.
TEST(FileOperations, RetryRepeatsTheCopyUntilItWorks) {
  TempFolder dir;
  FakeLog log;
  ScriptedDialog dialog(1);
  dialog.beforeAnswer = [&] { WriteRaw(dir / "late", "here"); };
  EXPECT_TRUE(CopyFileWithRetry(dir / "late", dir / "copy", false));
  EXPECT_EQ(dialog.texts.size(), 1u);
  EXPECT_EQ(ReadRaw(dir / "copy"), "here");
}

TEST(FileOperations, MoveDeleteAndFolders) {
  TempFolder dir;
  FakeLog log;
  FakeDialog dialog;
  dialog.answer = mbIgnore;
  WriteRaw(dir / "a", "A");
  WriteRaw(dir / "b", "B");
  // The destination exists already and is replaced by the move.
  EXPECT_TRUE(MoveFileWithRetry(dir / "a", dir / "b"));
  EXPECT_EQ(ReadRaw(dir / "b"), "A");
  EXPECT_FALSE(Exists(dir / "a"));

  // The first move took the source away, so this one fails, and the answer mbIgnore turns the
  // failure into false.
  EXPECT_FALSE(MoveFileWithRetry(dir / "a", dir / "c"));
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Error Code 2 - No such file or directory\n" + dir / "a" + "\n" + dir / "c");

  log.lines.clear();
  EXPECT_TRUE(DeleteFileLogged(dir / "b"));
  EXPECT_EQ(log.lines[0].first, "Delete file \"" + dir / "b" + "\"");
  EXPECT_FALSE(DeleteFileLogged(dir / "b"));
  EXPECT_EQ(log.lines.back().first, "Error Code 2 - No such file or directory: " + dir / "b");

  EXPECT_FALSE(NewDir(""));
  EXPECT_TRUE(ForceDirs(dir / "x/y/z/"));
  EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
  EXPECT_TRUE(ForceDirs(dir / "x/y/z2"));
  EXPECT_TRUE(DirectoryExistsEx(dir / "x/y/z2"));
  WriteRaw(dir / "file", "");
  // A plain file stands where a folder is needed, so the path below it cannot be made.
  EXPECT_FALSE(ForceDirs(dir / "file/sub/"));
  EXPECT_TRUE(FileExistsEx(dir / "file"));
  EXPECT_FALSE(FileExistsEx(dir / "x"));
}

// With faArchive only ordinary files are copied: names starting with a dot and subfolders are left
// out. With faAnyFile both come along. The folder names may end in a slash or not.
TEST(FileOperations, CopyDirFollowsTheAttributeMask) {
  TempFolder dir;
  FakeLog log;
  ForceDirs(dir / "src/sub/");
  WriteRaw(dir / "src/a", "a");
  WriteRaw(dir / "src/.hidden", "h");
  WriteRaw(dir / "src/sub/b", "b");
  EXPECT_TRUE(CopyDir(dir / "src", dir / "plain", faArchive));
  EXPECT_TRUE(Exists(dir / "plain/a"));
  EXPECT_FALSE(Exists(dir / "plain/.hidden"));
  EXPECT_FALSE(Exists(dir / "plain/sub"));
  EXPECT_TRUE(CopyDir(dir / "src/", dir / "all/", faAnyFile));
  EXPECT_EQ(ReadRaw(dir / "all/.hidden"), "h");
  EXPECT_EQ(ReadRaw(dir / "all/sub/b"), "b");
}

// A value counts whole days from 30 December 1899 and the fraction is the time of day, so noon on
// 1 January 2000, 36526 days later, is 36526.5.
TEST(FileTimes, DateTimeValuesCountDaysSince1899) {
  EXPECT_DOUBLE_EQ(EncodeLocalDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(EncodeLocalDateTime(2000, 1, 1, 12, 0, 0, 0), 36526.5);
  const TDateTimeParts p = DecodeLocalDateTime(EncodeLocalDateTime(2024, 2, 29, 23, 59, 59, 999));
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.Month, 2);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Hour, 23);
  EXPECT_EQ(p.Minute, 59);
  EXPECT_EQ(p.Second, 59);
  EXPECT_EQ(p.Millisecond, 999);
  // Adds 0.6 ms, given in days of 86400 seconds. The 999.6 ms round up to 1000, and the carry has
  // to run through second, minute, hour, day and month into the year 2025 and not leave a
  // millisecond value of 1000.
  const TDateTimeParts q = DecodeLocalDateTime(EncodeLocalDateTime(2024, 12, 31, 23, 59, 59, 999) + 0.0006 / 86400);
  EXPECT_EQ(q.Year, 2025);
  EXPECT_EQ(q.Hour, 0);
  EXPECT_EQ(q.Millisecond, 0);
}

TEST(FileTimes, SetAndGetRoundTrip) {
  TempFolder dir;
  FakeLog log;
  WriteRaw(dir / "f", "x");
  const TDateTime written = EncodeLocalDateTime(2021, 6, 15, 10, 20, 30, 400);
  const TDateTime accessed = EncodeLocalDateTime(2022, 1, 2, 3, 4, 5, 0);
  ASSERT_TRUE(SetFileDateTime(dir / "f", 0, accessed, written));
  TDateTime c = 0, a = 0, w = 0;
  ASSERT_TRUE(GetFileDateTime(dir / "f", c, a, w));
  // The tolerance of 1e-8 days is about 0.86 ms, so the millisecond part has to survive the round
  // trip.
  EXPECT_NEAR(w, written, 1e-8);
  EXPECT_NEAR(a, accessed, 1e-8);
  TDateTime m = 0;
  ASSERT_TRUE(GetFileModified(dir / "f", m));
  EXPECT_NEAR(m, written, 1e-8);
  EXPECT_FALSE(GetFileModified(dir / "missing", m));
  EXPECT_EQ(log.lines.back().second, mlError);
  // LocalNow is called twice, so the wider tolerance, about 0.09 s, leaves room for the time
  // between the calls.
  EXPECT_NEAR(LocalNow(), FileTimeToDateTime(DateTimeToFileTime(LocalNow())), 1e-6);
}

TEST(WholeFiles, WriteStringToFileMarksUtf8AndLeavesEqualContentAlone) {
  TempFolder dir;
  FakeLog log;
  FakeDialog dialog;
  ASSERT_TRUE(WriteStringToFile(dir / "u.txt", "čáp\r\n"));
  EXPECT_EQ(ReadRaw(dir / "u.txt"), "\xEF\xBB\xBF" "čáp\r\n");
  // The third argument chooses appending over replacing; with 0 as the fourth no mark is written.
  ASSERT_TRUE(WriteStringToFile(dir / "a.txt", "plain", false, 0));
  EXPECT_EQ(ReadRaw(dir / "a.txt"), "plain");
  ASSERT_TRUE(WriteStringToFile(dir / "a.txt", "+more", true, 0));
  EXPECT_EQ(ReadRaw(dir / "a.txt"), "plain+more");

  // Same content: the file, and so its time, is not touched.
  const TDateTime old = EncodeLocalDateTime(2020, 1, 1, 0, 0, 0, 0);
  // An old time makes a rewrite visible: had the file been written again, its time would be the
  // present one.
  ASSERT_TRUE(SetFileDateTime(dir / "u.txt", old, old, old));
  ASSERT_TRUE(WriteStringToFile(dir / "u.txt", "čáp\r\n"));
  TDateTime m = 0;
  GetFileModified(dir / "u.txt", m);
  EXPECT_NEAR(m, old, 1e-8);

  EXPECT_FALSE(WriteStringToFile(dir / "u.txt", "other", false, 2));
  ASSERT_FALSE(dialog.shown.empty());
  EXPECT_EQ(dialog.shown.back().text, "Unsupported charset.");
  // The unsupported charset is turned down before the file is touched, so the earlier content is
  // still whole.
  EXPECT_EQ(ReadRaw(dir / "u.txt"), "\xEF\xBB\xBF" "čáp\r\n");
}

TEST(WholeFiles, ReadingDropsTheMarkAndDecodesLegacyText) {
  TempFolder dir;
  FakeLog log;
  std::string text;
  WriteRaw(dir / "bom", "\xEF\xBB\xBF" "čáp");
  ASSERT_TRUE(ReadStringFromFile(dir / "bom", text));
  EXPECT_EQ(text, "čáp");
  // E8 starts a longer UTF-8 sequence, but E1 cannot continue one. The bytes are therefore not
  // UTF-8 and are read as one-byte text, where they stand for č and á.
  WriteRaw(dir / "legacy", "\xE8\xE1p");
  ASSERT_TRUE(ReadStringFromFile(dir / "legacy", text));
  EXPECT_EQ(text, "čáp");
  // Text inside the program is UTF-8: every mark's text comes out as UTF-8, and a stray byte
  // in a UTF-8 file damages only itself.
  const std::pair<std::string, std::string> marked[] = {
      {"\xEF\xBB\xBF" "čáp caf\xE9", "čáp caf\xEF\xBF\xBD"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "čáp", "čáp"},
      {std::string("\xFF\xFE" "a\0\x0D\x01", 6), "ač"},
      {std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8), "a😀"},
      {std::string("\xFE\xFF\0a\0", 5), "a\xEF\xBF\xBD"},
  };
  for (const auto& [bytes, expected] : marked) {
    WriteRaw(dir / "marked", bytes);
    ASSERT_TRUE(ReadStringFromFile(dir / "marked", text));
    EXPECT_EQ(text, expected) << bytes;
  }

  std::string buffer;
  // The literal is split because a hex escape takes in all hex digits that follow, and "da" would
  // be read as part of the last one.
  WriteRaw(dir / "markish", std::string("\xFF\xFE\x00\x00" "data", 8));
  ASSERT_TRUE(ReadBufferFromFile(dir / "markish", buffer));
  EXPECT_EQ(buffer, std::string("\x00\x00" "data", 6));  // FF FE is taken as the UTF-16 mark
  WriteRaw(dir / "empty", "");
  ASSERT_TRUE(ReadBufferFromFile(dir / "empty", buffer));
  EXPECT_EQ(buffer, "");

  // The bytes include a zero and something like a mark at the end; a buffer must be written
  // exactly as given, with no mark added.
  const std::string binary("\0\1\2\xFF\xFE", 5);
  ASSERT_TRUE(WriteBufferToFile(dir / "bin", binary.data(), binary.size()));
  EXPECT_EQ(ReadRaw(dir / "bin"), binary);
}

TEST(WholeFiles, SameFileContentComparesEveryBlock) {
  TempFolder dir;
  FakeLog log;
  FakeDialog dialog;
  // Three stretches of 131072 bytes and 17 more, so a comparison in blocks of that size meets full
  // blocks and a short rest.
  std::string big(3 * 131072 + 17, 'x');
  WriteRaw(dir / "big", "\xEF\xBB\xBF" + big);
  EXPECT_TRUE(SameFileContent(dir / "big", big));
  std::string changed = big;
  changed.back() = 'y';
  EXPECT_FALSE(SameFileContent(dir / "big", changed));
  changed = big;
  // The first byte of the second stretch, where a comparison that stops after one block would miss
  // the change.
  changed[131072] = 'y';
  EXPECT_FALSE(SameFileContent(dir / "big", changed));
  EXPECT_FALSE(SameFileContent(dir / "big", big + "x"));
  // A missing file is not equal even to empty text, and asking about it brings up no dialog.
  EXPECT_FALSE(SameFileContent(dir / "missing", ""));
  EXPECT_TRUE(dialog.shown.empty());
}

TEST(CommandLine, SystemSourceDescribesThisProcess) {
  const TPathsSource source = SystemPathsSource();
  std::string file, parameters;
  SplitCommandLine(source.CommandLine, file, parameters);
  // The name is that of the test program itself, so renaming its build target means changing it
  // here too.
  EXPECT_EQ(ExtractFileName(file), "test_storage");
  EXPECT_EQ(ExtractFileName(source.ModuleFileName), "test_storage");
  EXPECT_EQ(source.ModuleFileName[0], '/');
  // With a null buffer the C library allocates the result, which is why it is freed below.
  char* cwd = getcwd(nullptr, 0);
  EXPECT_EQ(source.CurrentDir, cwd);
  free(cwd);
  EXPECT_FALSE(source.Environment.empty());
}

TEST(FileOperations, SizeOfAnOpenFile) {
  TempFolder dir;
  WriteRaw(dir / "s", "12345");
  TFile file;
  ASSERT_TRUE(file.Open(dir / "s", fmReadOnly));
  EXPECT_EQ(GetFileSizeWithRetry(file.Handle()), 5);
  file.Close();
  FakeLog log;
  FakeDialog dialog;
  dialog.answer = mbIgnore;
  // The handle -1 fails with error 9 however often it is retried, so the prepared answer mbIgnore
  // is what ends the call, with -1 as the size.
  EXPECT_EQ(GetFileSizeWithRetry(-1), -1);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Error Code 9 - Bad file descriptor");
}
