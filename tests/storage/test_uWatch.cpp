/*
 * Exercises the watched-file list: files get fixed modification times, are registered with reload
 * callbacks, have their times moved on, and CheckWatchedFiles then asks through the installed
 * message handler whether to reload. The fixture registers two files and records questions and
 * reloads; tests that need other registrations empty the list with DoneWatchedFiles first. List,
 * log and message handler are process-wide, so they must be restored after each test. Later tests
 * alter the list or the times from inside an open question, and the last ones let TDIniFile own
 * the record.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uWatch.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/fakes.h"

namespace {

// Explicit times keep the tests independent of the clock and of file system resolution. A failed
// ASSERT here returns from this helper only, not from the calling test.
void SetMTime(const std::string& name, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

// Answers the reload question after running whatever the test puts there: the question's
// modal loop runs timers and handlers, which may change the watched list meanwhile.
class AnswerProvider final : public TMsgDlgHandler {
 public:
  AnswerProvider() : previous_(SetMsgDlgHandler(this)) {}
  ~AnswerProvider() override { SetMsgDlgHandler(previous_); }
  TDlgBtn MsgDlg(const std::string& Text, const TArgs&, TMessageLevel, TDlgButtons) override {
    // Recorded before the hook runs, so a hook that looks at questions.size() already counts the
    // question now open.
    questions.push_back(Text);
    if (whileOpen) whileOpen();
    return answer;
  }
  int MsgDlgCustom(const std::string&, const TArgs&, int, const std::vector<std::string>&, TMessageLevel,
                   bool) override {
    return -1;
  }
  std::function<void()> whileOpen;
  TDlgBtn answer = mbYes;
  std::vector<std::string> questions;

 private:
  TMsgDlgHandler* previous_;
};

class WatchTest : public ::testing::Test {
 protected:
  // Also called directly by AnswersForAllFiles, so it must work repeatedly: it rewrites both files
  // and resets their times before registering them.
  void SetUp() override {
    WriteRaw(a, "a");
    WriteRaw(b, "b");
    SetMTime(a, 1000000000);
    SetMTime(b, 1000000000);
    WatchFile(a, [this](const std::string& name) { reloaded.push_back(name); });
    WatchFile(b, [this](const std::string& name) { reloaded.push_back(name); });
  }
  // The registered callbacks capture the fixture, so no record may outlive it.
  void TearDown() override { DoneWatchedFiles(); }

  TempFolder dir;
  // Initialised from dir, which therefore has to be declared first.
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
  // rfind with position 0 matches only at the start, making this a prefix test. Whatever stands
  // between the two checked pieces is left open.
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
    // Questions raised by a second check with no further change. After mbNo it is 0, because the
    // new times were taken over despite the refusal; after mbNoToAll it is 1, for b, which the
    // first pass never asked about.
    std::size_t questionsNextTime;
  };
  const Case cases[] = {
      {mbYesToAll, 1, {a, b}, 0},  // both reloaded with one question
      {mbNoToAll, 1, {}, 1},       // the second is asked about at the next activation
      {mbNo, 2, {}, 0},
      {mbCancel, 2, {}, 0},  // no answer: no reload
  };
  for (const Case& c : cases) {
    // All cases share one fixture, so the old records must go before SetUp registers the same
    // files again.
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
    // mbNo makes every pending file ask separately, so the count equals the files still pending;
    // an answer for all would stop at one.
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
  // The record outlives the deletion: a is not registered again, yet its return is noticed.
  WriteRaw(a, "again");  // recreated with a new time: asked
  dialog.answer = mbYes;
  CheckWatchedFiles();
  EXPECT_EQ(dialog.shown.size(), 1u);
}

TEST_F(WatchTest, FailingReloadIsLoggedAndThePassGoesOn) {
  DoneWatchedFiles();
  // The throwing callback is registered first, so b appearing in reloaded proves that the
  // exception did not end the pass.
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
        // Moves the time on again during the first question, giving the postponed pass something
        // to find: one question for 1000000100 and one for 1000000200 make the expected 2.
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
    // A local class cannot use the test's local variables, so the counter comes in by pointer. It
    // must be set before the handler is installed.
    int* count;
    std::string file;
  } reentrant;
  reentrant.count = &questions;
  reentrant.file = a;
  TMsgDlgHandler* previous = SetMsgDlgHandler(&reentrant);
  CheckWatchedFiles();
  // Reentrant does not restore the handler itself, so this has to happen before it goes out of
  // scope.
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

// Each change happens inside the first question; run under ASan these also catch any record
// used after it was freed.
TEST_F(WatchTest, ListChangesWhileAQuestionIsOpen) {
  struct Case {
    const char* what;
    std::function<void()> whileOpen;
    TDlgBtn answer;
    std::vector<std::string> reloaded;
    std::size_t questions;
  };
  // The reloaded column holds labels, not paths. In the first case a is dropped during its own
  // question, so Yes reloads nothing for it, and b still gets its question: {"b"}, 2. In the last
  // case a's reload goes to the callback registered meanwhile, hence "a again".
  const Case cases[] = {
      {"the asked file unwatched", [this] { UnwatchFile(a); }, mbYes, {"b"}, 2},
      {"the next file unwatched", [this] { UnwatchFile(b); }, mbYesToAll, {"a"}, 1},
      {"every file unwatched", [] { DoneWatchedFiles(); }, mbYesToAll, {}, 1},
      {"files watched meanwhile", [this] {
         for (int i = 0; i < 40; ++i) WatchFile(dir / "x.ini", {});  // the list grows and moves
       }, mbYesToAll, {"a", "b"}, 1},
      {"the asked file watched again", [this] {
         UnwatchFile(a);
         WatchFile(a, [this](const std::string&) { reloaded.push_back("a again"); });
       }, mbYes, {"a again", "b"}, 2},
  };
  for (const Case& c : cases) {
    DoneWatchedFiles();
    // The previous case left both files at 1000000100; without this reset the later change would
    // not be one.
    SetMTime(a, 1000000000);
    SetMTime(b, 1000000000);
    reloaded.clear();
    WatchFile(a, [this](const std::string&) { reloaded.push_back("a"); });
    WatchFile(b, [this](const std::string&) { reloaded.push_back("b"); });
    SetMTime(a, 1000000100);
    SetMTime(b, 1000000100);
    AnswerProvider provider;
    provider.answer = c.answer;
    provider.whileOpen = [&] {
      // Only the first question changes the list; later ones in the same pass just get the answer.
      if (provider.questions.size() == 1) c.whileOpen();
    };
    CheckWatchedFiles();
    EXPECT_EQ(reloaded, c.reloaded) << c.what;
    EXPECT_EQ(provider.questions.size(), c.questions) << c.what;
  }
}

TEST_F(WatchTest, OwnerFreedWhileAQuestionIsOpenIsNotReloaded) {
  DoneWatchedFiles();
  auto ini = std::make_unique<TDIniFile>(a);
  ini->SaveTimerTick();  // watched from the first tick on
  ASSERT_EQ(WatchedFileCount(), 1);
  SetMTime(a, 1000000100);
  AnswerProvider provider;
  // Destroys the owner while its own question is open. The default answer is mbYes, so a reload
  // would be attempted if its record were still there.
  provider.whileOpen = [&] { ini.reset(); };
  CheckWatchedFiles();
  EXPECT_EQ(provider.questions.size(), 1u);
  EXPECT_EQ(WatchedFileCount(), 0);
}

TEST_F(WatchTest, SaveTickWhileAQuestionIsOpenStillReloads) {
  DoneWatchedFiles();
  TDIniFile ini(a);
  ini.SaveTimerTick();
  WriteRaw(a, "\n[S]\nk=theirs\n");
  SetMTime(a, 1000000100);
  AnswerProvider provider;
  // The 60-second tick runs inside the dialog's loop: it unwatches and watches again.
  provider.whileOpen = [&] { ini.SaveTimerTick(); };
  CheckWatchedFiles();
  ASSERT_EQ(provider.questions.size(), 1u);
  EXPECT_EQ(WatchedFileCount(), 1);
  // Checked before ReadString, since that read has to fetch the new contents from disk.
  EXPECT_FALSE(ini.Loaded());  // the reload ran on the watcher's new record
  EXPECT_EQ(ini.ReadString("S", "k", ""), "theirs");
}

TEST_F(WatchTest, RenamedFileIsWatchedUnderItsNewNameOnly) {
  DoneWatchedFiles();
  {
    TDIniFile ini(a);
    ini.SaveTimerTick();
    // Renaming a watched object moves its record instead of adding one, so the count stays 1.
    ini.SetFileName(b);
    EXPECT_TRUE(ini.Watched());
    ASSERT_EQ(WatchedFileCount(), 1);
    AnswerProvider provider;
    SetMTime(a, 1000000100);
    CheckWatchedFiles();
    EXPECT_TRUE(provider.questions.empty());  // the old name means nothing to it any more
    SetMTime(b, 1000000200);
    CheckWatchedFiles();
    ASSERT_EQ(provider.questions.size(), 1u);
    EXPECT_EQ(provider.questions[0].rfind(b + "\n", 0), 0u);
  }
  EXPECT_EQ(WatchedFileCount(), 0);  // nothing left behind that points at the freed object
}

TEST_F(WatchTest, TwoWatchersOfOneFileKeepTheirOwnRecords) {
  DoneWatchedFiles();
  auto first = std::make_unique<TDIniFile>(a);
  TDIniFile second(a);
  first->SaveTimerTick();
  second.SaveTimerTick();
  ASSERT_EQ(WatchedFileCount(), 2);
  // Both records carry the same name, so removal has to pick the one belonging to the destroyed
  // object. The question and the value read below show that second's record survived.
  first.reset();
  EXPECT_EQ(WatchedFileCount(), 1);
  WriteRaw(a, "\n[S]\nk=v\n");
  SetMTime(a, 1000000100);
  AnswerProvider provider;
  CheckWatchedFiles();  // would reach the freed first watcher if its record had stayed
  EXPECT_EQ(provider.questions.size(), 1u);
  EXPECT_EQ(second.ReadString("S", "k", ""), "v");
}
