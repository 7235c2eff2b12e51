// The installed program runs where it was put: from an install tree moved to another folder and
// from the unpacked Debian package, in a real X server with a private home. It finds its content
// through its own location, shows the board for a key, and writes only into the user's folders.
#include "platform/pVersionInfo.h"
#include "tests/app/ProgramWindow.h"
#include "tests/install/Installed.h"

namespace {

class InstalledRun : public ProgramWindow {
 protected:
  // The harness's own program folder is not wanted: the installed tree takes its place.
  void SetUp() override {
    root_ = fs::path(LETTRINO_BINARY_DIR) / "testhome" / ("installed-" + std::to_string(getpid()));
    fs::remove_all(root_);
    // A returning user with the options as shipped, as in the other end-to-end tests (no first
    // run's options dialog over the board).
    fs::create_directories(root_ / "config" / "Lettrino");
    std::ofstream(root_ / "config" / "Lettrino" / "Lettrino.ini") << "\r\n[Statistics]\r\nRunCount=1\r\n";
    StartX();
  }

  // Runs Tree/Command (through the harness's program folder, linked to the command's folder),
  // presses a letter and checks the board, the window's class and every file of Tree.
  void RunAndCheck(const fs::path& Tree, const fs::path& Command) {
    fs::create_directory_symlink(Tree / Command.parent_path(), root_ / "prog");
    ASSERT_TRUE(fs::exists(root_ / "prog" / "lettrino"));
    const auto before = installed::Snapshot(Tree);

    Start();
    if (HasFatalFailure()) return;
    DismissSplash();  // the board's pixels are read
    const TShot prompt = Shot();
    ASSERT_TRUE(prompt.Valid());
    // The picture of the key's word fills the lower middle of the board, white before the key.
    auto pictureArea = [](const TShot& shot) {
      return shot.Count(shot.width / 5, shot.height * 2 / 5, shot.width * 4 / 5, shot.height * 9 / 10,
                        [](std::uint32_t c) { return !IsWhite(c); });
    };
    EXPECT_LT(pictureArea(prompt), 50);
    X("key --window " + window_ + " a");
    TShot board;
    EXPECT_TRUE(WaitFor([&] {
      board = Shot();
      return board.Valid() && pictureArea(board) > 2000;
    })) << "no picture after the key; non-white pixels: " << (board.Valid() ? pictureArea(board) : -1);
    EXPECT_GT(board.Count(0, 0, board.width - 1, board.height - 1, IsRed), 20) << "the caption's red rim";

    // The class the desktop entry's StartupWMClass names.
    EXPECT_NE(X("search --class '^" + std::string(VersionInfo::ProductName) + "$'").find(window_), std::string::npos);

    // Ended as a session ends it; a program that hangs fails here instead of holding the suite.
    kill(program_, SIGTERM);
    ASSERT_EQ(WaitForEnd(), 0);
    EXPECT_EQ(installed::Snapshot(Tree), before) << "the run wrote into the installed tree";
    EXPECT_NE(ReadAll(root_ / "config" / "Lettrino" / "Lettrino.ini").find("[Statistics]"), std::string::npos)
        << "the run's options went elsewhere";
  }
};

TEST_F(InstalledRun, TreeMovedAfterInstallingRunsAndWritesOnlyIntoTheUsersFolders) {
  const installed::TResult r = installed::Install(root_ / "first");
  ASSERT_EQ(r.Code, 0) << r.Output;
  fs::rename(root_ / "first", root_ / "moved");
  RunAndCheck(root_ / "moved", "bin/lettrino");
}

TEST_F(InstalledRun, UnpackedPackageRunsTheSameWay) {
  if (!installed::HasTool("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
  std::string log;
  const fs::path deb = installed::BuiltPackage(root_ / "out", log);
  ASSERT_FALSE(deb.empty()) << log;
  const installed::TResult r = installed::Sh("dpkg-deb -x " + installed::Quote(deb) + " " + installed::Quote(root_ / "root"));
  ASSERT_EQ(r.Code, 0) << r.Output;
  RunAndCheck(root_ / "root", "usr/bin/lettrino");
}

}  // namespace
