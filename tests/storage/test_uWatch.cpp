#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

#include "storage/uFiles.h"
#include "storage/uWatch.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/fakes.h"

namespace {

void SetMTime(const std::string& name, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteRaw(a, "a");
    WriteRaw(b, "b");
    SetMTime(a, 1000000000);
    SetMTime(b, 1000000000);
    WatchFile(a, [this](const std::string& name) { reloaded.push_back(name); });
    WatchFile(b, [this](const std::string& name) { reloaded.push_back(name); });
  }
  void TearDown() override { DoneWatchedFiles(); }

  TempFolder dir;
  std::string a = dir / "a.ini", b = dir / "b.ini";
  std::vector<std::string> reloaded;
  FakeLog log;
  FakeDialog dialog;
};

}  // namespace

TEST_F(WatchTest, UnchangedFilesAskNothing) {
  CheckWatchedFiles();
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(WatchTest, ChangedFileAsksOnceAndYesReloads) {
  SetMTime(a, 1000000100);
  dialog.answer = mbYes;
  CheckWatchedFiles();
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].level, mlConfirmation);
  EXPECT_EQ(dialog.shown[0].buttons, (TDlgButtons{mbYes, mbYesToAll, mbNo, mbNoToAll}));
  const std::string& text = dialog.shown[0].text;
  EXPECT_EQ(text.rfind(a + "\nhas been modified ", 0), 0u) << text;
  EXPECT_NE(text.find(" outside of the application\nReload it?"), std::string::npos) << text;
  EXPECT_EQ(reloaded, std::vector<std::string>{a});
  CheckWatchedFiles();  // the time was taken over
  EXPECT_EQ(dialog.shown.size(), 1u);
}

TEST_F(WatchTest, AnswersForAllFiles) {
  struct Case {
    TDlgBtn answer;
    std::size_t questions;
    std::vector<std::string> reloaded;
    std::size_t questionsNextTime;
  };
  const Case cases[] = {
      {mbYesToAll, 1, {a, b}, 0},  // both reloaded with one question
      {mbNoToAll, 1, {}, 1},       // the second is asked about at the next activation
      {mbNo, 2, {}, 0},
      {mbCancel, 2, {}, 0},  // no answer: no reload
  };
  for (const Case& c : cases) {
    DoneWatchedFiles();
    SetUp();
    reloaded.clear();
    dialog.shown.clear();
    SetMTime(a, 1000000100);
    SetMTime(b, 1000000100);
    dialog.answer = c.answer;
    CheckWatchedFiles();
    EXPECT_EQ(dialog.shown.size(), c.questions) << int(c.answer);
    EXPECT_EQ(reloaded, c.reloaded) << int(c.answer);
    dialog.shown.clear();
    dialog.answer = mbNo;
    CheckWatchedFiles();
    EXPECT_EQ(dialog.shown.size(), c.questionsNextTime) << int(c.answer);
  }
}

TEST_F(WatchTest, MissingAndLateFiles) {
  const std::string late = dir / "late.ini";
  WatchFile(late, [this](const std::string& name) { reloaded.push_back(name); });
  WriteRaw(late, "new");
  CheckWatchedFiles();  // created after registration: taken over silently
  EXPECT_TRUE(dialog.shown.empty());

  unlink(a.c_str());
  CheckWatchedFiles();  // deleted: no question
  EXPECT_TRUE(dialog.shown.empty());
  WriteRaw(a, "again");  // recreated with a new time: asked
  dialog.answer = mbYes;
  CheckWatchedFiles();
  EXPECT_EQ(dialog.shown.size(), 1u);
}

TEST_F(WatchTest, FailingReloadIsLoggedAndThePassGoesOn) {
  DoneWatchedFiles();
  WatchFile(a, [](const std::string&) { throw std::runtime_error("cannot reload"); });
  WatchFile(b, [this](const std::string& name) { reloaded.push_back(name); });
  SetMTime(a, 1000000100);
  SetMTime(b, 1000000100);
  dialog.answer = mbYesToAll;
  CheckWatchedFiles();
  EXPECT_EQ(reloaded, std::vector<std::string>{b});
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back().second, mlFatalError);
  EXPECT_EQ(log.lines.back().first.rfind("cannot reload", 0), 0u);
}

TEST_F(WatchTest, ActivationDuringAPassRunsExactlyOneMorePass) {
  int questions = 0;
  DoneWatchedFiles();
  WatchFile(a, [](const std::string&) {});
  SetMTime(a, 1000000100);
  // The question deactivates and reactivates the application twice while it is open.
  struct Reentrant final : TMsgDlgHandler {
    TDlgBtn MsgDlg(const std::string&, const TArgs&, TMessageLevel, TDlgButtons) override {
      ++*count;
      if (*count == 1) {
        SetMTime(file, 1000000200);
        CheckWatchedFiles();
        CheckWatchedFiles();
      }
      return mbNo;
    }
    int MsgDlgCustom(const std::string&, const TArgs&, int, const std::vector<std::string>&, TMessageLevel,
                     bool) override {
      return -1;
    }
    int* count;
    std::string file;
  } reentrant;
  reentrant.count = &questions;
  reentrant.file = a;
  TMsgDlgHandler* previous = SetMsgDlgHandler(&reentrant);
  CheckWatchedFiles();
  SetMsgDlgHandler(previous);
  EXPECT_EQ(questions, 2);  // the changed time is seen by the one extra pass
}

TEST_F(WatchTest, UnwatchForgetsTheFirstRecord) {
  EXPECT_EQ(WatchedFileCount(), 2);
  UnwatchFile(dir / "nothing.ini");
  EXPECT_EQ(WatchedFileCount(), 2);
  UnwatchFile(a);
  EXPECT_EQ(WatchedFileCount(), 1);
  SetMTime(a, 1000000100);
  CheckWatchedFiles();
  EXPECT_TRUE(dialog.shown.empty());
}
