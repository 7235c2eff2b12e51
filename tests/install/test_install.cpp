// The install tree and the Debian package: what lies where, the desktop's files agreeing on one
// application id, the desktop's own validators, and the package's fields and contents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <vector>

#include "platform/pVersionInfo.h"
#include "tests/install/Installed.h"

using namespace installed;

namespace {

const std::string AppId = VersionInfo::AppId;
const std::vector<int> IconSizes = {16, 32, 48, 64, 128, 256};
const char* const ContentFolders[] = {"Data", "Graphics", "Sounds", "Languages", "ReadMe"};

// The regular files under Root, relative to it.
std::set<std::string> Files(const fs::path& Root) {
  std::set<std::string> files;
  if (!fs::exists(Root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(Root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), Root).string());
  return files;
}

// A key's value in the main group of a desktop entry.
std::string DesktopKey(const std::string& Entry, const std::string& Key) {
  std::smatch m;
  if (std::regex_search(Entry, m, std::regex("(^|\n)" + Key + "=([^\n]*)"))) return m[2];
  return "";
}

class InstallTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("install-" + std::to_string(getpid()));
    fs::remove_all(root_);
    const TResult r = Install(root_ / "prefix");
    ASSERT_EQ(r.Code, 0) << r.Output;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static fs::path Prefix() { return root_ / "prefix"; }
  static inline fs::path root_;
};

TEST_F(InstallTree, LaysOutTheProgramFolderAndTheDesktopFiles) {
  const fs::path P = Prefix();
  const std::vector<std::string> files = {
      "lib/lettrino/lettrino",
      "lib/lettrino/lettrino-opengl.so",
      "lib/lettrino/lettrino-wayland.so",
      "lib/lettrino/Czech.csv",
      "lib/lettrino/Data/LetterWords.csv",
      "lib/lettrino/Graphics/Logo.png",
      "lib/lettrino/Graphics/Form.png",
      "lib/lettrino/Graphics/Images/Exit.png",
      "lib/lettrino/Sounds/BDown.wav",
      "lib/lettrino/Languages/Codes.csv",
      "lib/lettrino/ReadMe/index.html",
      "share/applications/" + AppId + ".desktop",
      "share/metainfo/" + AppId + ".metainfo.xml",
      "share/man/man6/lettrino.6",
      "share/doc/lettrino/copyright",
      "share/doc/lettrino/COPYING",
  };
  for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(P / file)) << file;
  EXPECT_EQ(access((P / "lib/lettrino/lettrino").c_str(), X_OK), 0);
  EXPECT_FALSE(Files(P / "lib/lettrino/Graphics/Pictures").empty());

  // The content beside the installed binary is exactly what the build lays beside its own.
  for (const char* folder : ContentFolders)
    EXPECT_EQ(Files(P / "lib/lettrino" / folder), Files(fs::path(LETTRINO_BINARY_DIR) / folder)) << folder;
}

TEST_F(InstallTree, CommandIsARelativeLinkThatSurvivesMovingTheTree) {
  const fs::path link = Prefix() / "bin" / "lettrino";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::read_symlink(link).is_relative()) << fs::read_symlink(link);
  EXPECT_EQ(fs::canonical(link), fs::canonical(Prefix() / "lib/lettrino/lettrino"));

  const fs::path moved = root_ / "moved";
  ASSERT_EQ(Sh("cp -a " + Quote(Prefix()) + " " + Quote(moved)).Code, 0);
  EXPECT_EQ(fs::canonical(moved / "bin" / "lettrino"), fs::canonical(moved / "lib/lettrino/lettrino"));
  fs::remove_all(moved);
}

TEST_F(InstallTree, IconsAtEverySizeUnderTheApplicationId) {
  for (const int size : IconSizes) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = Prefix() / "share/icons/hicolor" / dim / "apps" / (AppId + ".png");
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }
}

TEST_F(InstallTree, DesktopEntryAndMetainfoNameTheSameProgram) {
  const std::string entry = ReadText(Prefix() / "share/applications" / (AppId + ".desktop"));
  const std::string metainfo = ReadText(Prefix() / "share/metainfo" / (AppId + ".metainfo.xml"));
  // Exec names the command the tree installs, Icon the icons' name; the window's class is the
  // one Qt gives it (the application name), which the run of the installed program checks.
  EXPECT_EQ(DesktopKey(entry, "Exec"), "lettrino");
  EXPECT_TRUE(fs::exists(Prefix() / "bin" / DesktopKey(entry, "Exec")));
  EXPECT_EQ(DesktopKey(entry, "Icon"), AppId);
  EXPECT_EQ(DesktopKey(entry, "StartupWMClass"), VersionInfo::ProductName);
  EXPECT_EQ(DesktopKey(entry, "Name"), VersionInfo::ProductName);

  EXPECT_NE(metainfo.find("<id>" + AppId + "</id>"), std::string::npos);
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + AppId + ".desktop</launchable>"), std::string::npos);
  EXPECT_NE(metainfo.find("<binary>lettrino</binary>"), std::string::npos);
  EXPECT_NE(metainfo.find("<release version=\"" + std::string(VersionInfo::FileVersion) + "\""), std::string::npos);

  const std::string man = ReadText(Prefix() / "share/man/man6/lettrino.6");
  EXPECT_NE(man.find("Lettrino " + std::string(VersionInfo::FileVersion)), std::string::npos);
  EXPECT_EQ(man.find('@'), std::string::npos) << "a placeholder left in the man page";
  // Arguments are parameters by the prefix rule, never files the program opens.
  EXPECT_EQ(man.find("files handed"), std::string::npos);
  EXPECT_NE(man.find("Every argument is a parameter."), std::string::npos);
}

TEST_F(InstallTree, DesktopValidatorsAcceptTheFiles) {
  struct TCheck {
    std::string tool, command, file;
  };
  const std::vector<TCheck> checks = {
      {"desktop-file-validate", "desktop-file-validate", "share/applications/" + AppId + ".desktop"},
      {"appstreamcli", "appstreamcli validate --no-net --no-color", "share/metainfo/" + AppId + ".metainfo.xml"},
      // Lintian's check of man pages: groff's warnings.
      {"man", "LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z", "share/man/man6/lettrino.6"},
  };
  int ran = 0;
  for (const TCheck& check : checks) {
    if (!HasTool(check.tool)) continue;
    ++ran;
    const TResult r = Sh(check.command + " " + Quote(Prefix() / check.file) + (check.tool == "man" ? " 2>&1 >/dev/null" : ""));
    EXPECT_EQ(r.Code, 0) << check.tool << ":\n" << r.Output;
    // Hints and pedantic remarks are fine; errors and warnings are not.
    EXPECT_EQ(std::regex_search(r.Output, std::regex("error|warning|^E:|^W:", std::regex::icase | std::regex::multiline)),
              false)
        << check.tool << ":\n" << r.Output;
  }
  if (ran == 0) GTEST_SKIP() << "no validator installed (scripts/install-deps installs them)";
}

// --- The Debian package ----------------------------------------------------------------------

class Package : public InstallTree {
 protected:
  static void SetUpTestSuite() {
    InstallTree::SetUpTestSuite();
    if (!HasTool("dpkg-deb") || !HasTool("dpkg-shlibdeps")) return;
    std::string log;
    deb_ = installed::BuiltPackage(root_ / "out", log);
    ASSERT_FALSE(deb_.empty()) << log;
  }
  void SetUp() override {
    if (deb_.empty()) GTEST_SKIP() << "dpkg-dev is not installed";
  }
  static std::string Field(const std::string& Name) {
    std::string value = Sh("dpkg-deb -f " + Quote(deb_) + " " + Name).Output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  static inline fs::path deb_;
};

TEST_F(Package, FieldsAndDependsDerivedFromTheLinkedLibraries) {
  std::string arch = Sh("dpkg --print-architecture").Output;
  arch.pop_back();
  EXPECT_EQ(deb_.filename(), "lettrino_" + std::string(VersionInfo::FileVersion) + "_" + arch + ".deb");
  EXPECT_EQ(Field("Package"), "lettrino");
  EXPECT_EQ(Field("Version"), VersionInfo::FileVersion);
  EXPECT_EQ(Field("Architecture"), arch);
  EXPECT_EQ(Field("Section"), "education");
  EXPECT_FALSE(Field("Description").empty());
  EXPECT_GT(std::stoi("0" + Field("Installed-Size")), 1000);

  // Each library the binary links to, with the version its symbols need; and what is loaded at
  // run time: Qt's platform plugins, the sound library, Qt's OpenGL widgets (for the module of
  // the OpenGL backgrounds), the Wayland client library (for the Wayland module) and the
  // Qt release whose platform interface that module reaches into.
  const std::string depends = Field("Depends");
  for (const char* package : {"libqt6core6 (>=", "libqt6gui6 (>=", "libqt6widgets6 (>=", "libqt6network6 (>=",
                              "libsdl2-2.0-0 (>=", "libpng16-16 (>=", "libjpeg62-turbo (>=", "libgif7 (>=",
                              "libvorbisfile3 (>=", "libc6 (>=", "qt6-qpa-plugins", "libqt6openglwidgets6 (>=",
                              "libwayland-client0 (>=", "qt6-base-abi (= "})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " missing from: " << depends;
}

TEST_F(Package, HoldsTheInstallTreeUnderUsrOwnedByRoot) {
  const TResult listing = Sh("dpkg-deb --contents " + Quote(deb_));
  ASSERT_EQ(listing.Code, 0) << listing.Output;
  std::set<std::string> files;
  std::istringstream lines(listing.Output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, path;
    fields >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    if (mode[0] == '-') files.insert(path.substr(std::string("./usr/").size()));
    if (path == "./usr/bin/lettrino") {
      EXPECT_EQ(mode[0], 'l');
      EXPECT_NE(line.find("-> ../lib/lettrino/lettrino"), std::string::npos) << line;
    }
    if (path == "./usr/lib/lettrino/lettrino") {
      EXPECT_EQ(mode, "-rwxr-xr-x");
    }
  }

  // The same files as the install tree; Debian's form of the man page, the changelog, and the
  // system's copy of the licence instead of our own.
  std::set<std::string> expected = Files(Prefix());
  expected.erase("share/man/man6/lettrino.6");
  expected.erase("share/doc/lettrino/COPYING");
  expected.insert("share/man/man6/lettrino.6.gz");
  expected.insert("share/doc/lettrino/changelog.gz");
  EXPECT_EQ(files, expected);
}

TEST_F(Package, LintianFindsNoErrorsOrWarnings) {
  if (!HasTool("lintian")) GTEST_SKIP() << "lintian is not installed";
  const TResult r = Sh("lintian --fail-on error,warning " + Quote(deb_));
  EXPECT_EQ(r.Code, 0) << r.Output;
}

}  // namespace
