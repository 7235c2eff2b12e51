/*
 * Checks how messages are built and where they go: to the main log, to the dialog, or to both.
 * FakeLog and FakeDialog take the place of the real ones while they exist, and a test that leaves
 * one out shows what happens without it. The log receives the finished English line, whereas the
 * dialog receives the text with its placeholders and the arguments apart. That split is what lets
 * the text be translated without touching the arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "tests/support/fakes.h"

// Placeholders are filled one argument after the other over the whole text. With "%1-%2" and the
// arguments "%2" and "b", the first step gives "'%2'-%2" and the second replaces both, quotes and
// all. A placeholder without an argument stays as it is, and "%10" is read as "%1" followed by a
// 0.
TEST(ReplaceArgs, FillsQuotedArgumentsOnce) {
  struct Case {
    const char* text;
    TArgs args;
    const char* expected;
  };
  const Case cases[] = {
      {"Command line file %1 not found.", {"x.txt"}, "Command line file 'x.txt' not found."},
      {"Command line file %1 not found.", {}, "Command line file %1 not found."},
      {"%2", {"a"}, "%2"},
      {"%1 and %1", {"a"}, "'a' and 'a'"},
      {"%1 %1", {"%1"}, "'%1' '%1'"},  // inserted text is not scanned again
      {"%1-%2", {"%2", "b"}, "''b''-'b'"},  // later placeholders do reach earlier arguments
      {"%10", {"a"}, "'a'0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceArgs(c.text, c.args), c.expected) << c.text;
}

// The "ml" is dropped and a blank goes before an inner capital, so mlFatalError becomes "Fatal
// Error".
TEST(MessageLevelNames, AreMadeFromTheValueNames) {
  EXPECT_EQ(MessageLevelNames[mlConfirmation], "Confirmation");
  EXPECT_EQ(MessageLevelNames[mlFatalError], "Fatal Error");
  EXPECT_EQ(MessageLevelNames[mlNone], "None");
}

// The subtraction wraps with the counter: from 0xFFFFFFFB it takes 5 ticks to reach 0 and 5 more
// to reach 5, which makes 10.
TEST(TickDiff, IsWrapSafe) {
  EXPECT_EQ(TickDiff(5, 0xFFFFFFFBu), 10u);
  EXPECT_EQ(TickDiff64(5, 0xFFFFFFFFFFFFFFFBull), 10u);
}

TEST(ErrorCodeToStr, FormatsTheSystemText) {
  EXPECT_EQ(ErrorCodeToStr(2), "Error Code 2 - No such file or directory");
  // A code the system has no text for keeps its number and the dash, with nothing behind.
  EXPECT_EQ(ErrorCodeToStr(99999), "Error Code 99999 - ");
}

TEST(Reporting, LogsFirstThenAsksTheDialog) {
  FakeLog log;
  FakeDialog dialog;
  ErrorMsg("Bad %1", {"x"});
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, "Bad 'x'");
  EXPECT_EQ(log.lines[0].second, mlError);
  ASSERT_EQ(dialog.shown.size(), 1u);
  // The dialog gets the raw text, while the log line above already has the argument filled in and
  // quoted.
  EXPECT_EQ(dialog.shown[0].text, "Bad %1");
  EXPECT_EQ(dialog.shown[0].args, TArgs{"x"});
}

TEST(Reporting, ErrorCodeMsgOfZeroDoesNothing) {
  FakeLog log;
  FakeDialog dialog;
  ErrorCodeMsg(0);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(dialog.shown.empty());
  ErrorCodeMsg(2);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, "Error Code 2 - No such file or directory");
}

// The two questions treat a timeout in opposite ways: ErrorRetry takes it as a yes, IOErrorRetry
// as a no. A caller looping on ErrorRetry must therefore expect to go round again with nobody at
// the screen.
TEST(Reporting, RetryAnswers) {
  FakeLog log;
  FakeDialog dialog;
  dialog.answer = mbCancel;  // timed out
  EXPECT_TRUE(ErrorRetry("again?"));
  dialog.answer = mbIgnore;
  EXPECT_FALSE(ErrorRetry("again?"));
  dialog.customAnswer = -1;  // timed out
  EXPECT_FALSE(IOErrorRetry("/x/y", 2u));
  // The custom answer is an index into the captions, so 0 is "&Retry" and -1 means that none was
  // chosen.
  dialog.customAnswer = 0;
  EXPECT_TRUE(IOErrorRetry("/x/y", 2u));
  EXPECT_EQ(log.lines.back().first, "Error Code 2 - No such file or directory: /x/y");
  EXPECT_EQ(dialog.shown.back().text, "Error Code 2 - No such file or directory\n%1");
  EXPECT_EQ(dialog.shown.back().captions, (std::vector<std::string>{"&Retry", "&Ignore"}));
  EXPECT_TRUE(dialog.shown.back().retry);
  EXPECT_EQ(dialog.shown.back().timeToClose, 15);
}

// With no dialog to ask, the retry questions answer no, so a retry loop ends. AskQuestion returns
// mbCancel even though it was not among the buttons offered, and callers have to handle it.
TEST(Reporting, WithoutADialogRetryQuestionsAreIgnored) {
  FakeLog log;
  EXPECT_FALSE(ErrorRetry("again?"));
  EXPECT_FALSE(IOErrorRetry("/x", 2u));
  EXPECT_EQ(AskQuestion("Sure?", {mbYes, mbNo}), mbCancel);
}

TEST(Reporting, AskQuestionIsNotLogged) {
  FakeLog log;
  FakeDialog dialog;
  dialog.answer = mbYes;
  EXPECT_EQ(AskQuestion("Sure?", {mbYes, mbNo}), mbYes);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(dialog.shown[0].level, mlConfirmation);
  EXPECT_EQ(dialog.shown[0].buttons, (TDlgButtons{mbYes, mbNo}));
}

TEST(Reporting, LogExceptionNamesTheClass) {
  FakeLog log;
  FakeDialog dialog;
  LogException(std::runtime_error("boom"));
  LogException(std::runtime_error("boom"), "TDImage");
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].first, "boom");
  EXPECT_EQ(log.lines[1].first, "boom in class 'TDImage'");
  EXPECT_EQ(log.lines[1].second, mlFatalError);
  // Exceptions go to the log alone and do not interrupt the user.
  EXPECT_TRUE(dialog.shown.empty());
}

TEST(MainLogAdd, IsSilentWhileClosingOrWithoutLog) {
  // Runs before FakeLog exists, so there is no log to write to and the call must simply return.
  MainLogAdd("nobody hears this", mlError);
  FakeLog log;
  LogClosing = true;
  MainLogAdd("dropped", mlError);
  // LogClosing is global: left at true, it would silence the log in the tests that follow.
  LogClosing = false;
  MainLogAdd("kept", mlError);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, "kept");
}

// A file message reaches the dialog as its reason translated, a line break and the file name as
// the argument; the name is never translated, even when it reads like a known text. The log
// keeps the English line, as for every other report.
TEST(Reporting, FileMessagesTranslateTheReasonAloneAndNeverTheFileName) {
  // The last two entries are traps: they would show up in the dialog if the file name or the
  // system's error text were sent through the translator.
  const std::map<std::string, std::string> czech = {
      {"File truncated.", "Soubor je zkrácený."},
      {"/home/máma/File truncated.", "přeložené jméno"},
      {"Error Code 2 - No such file or directory", "přeložená systémová chyba"},
  };
  SetTranslator([&](const std::string& Text) {
    const auto found = czech.find(Text);
    return found == czech.end() ? Text : found->second;
  });
  // Takes the translator out again even when an ASSERT leaves the test early. It is declared after
  // the map the translator refers to, so it is destroyed first and no translator is left pointing
  // at a dead map.
  struct Restore {
    ~Restore() { SetTranslator({}); }
  } restore;
  const std::string name = "/home/máma/File truncated.";
  struct Case {
    const char* what;
    std::function<void()> report;
    const char* shown;
    const char* logged;
    bool retry;
  };
  const Case cases[] = {
      {"IOError", [&] { IOError(name, "File truncated."); }, "Soubor je zkrácený.\n%1",
       "File truncated.: /home/máma/File truncated.", false},
      {"IOErrorRetry", [&] { IOErrorRetry(name, "File truncated."); }, "Soubor je zkrácený.\n%1",
       "File truncated.: /home/máma/File truncated.", true},
      // The system's error text is shown as the system wrote it.
      {"IOError with a code", [&] { IOError(name, 2u); }, "Error Code 2 - No such file or directory\n%1",
       "Error Code 2 - No such file or directory: /home/máma/File truncated.", false},
      {"IOErrorRetry with a code", [&] { IOErrorRetry(name, 2u); },
       "Error Code 2 - No such file or directory\n%1",
       "Error Code 2 - No such file or directory: /home/máma/File truncated.", true},
  };
  for (const Case& c : cases) {
    // New fakes for each case keep the counts at exactly one message and one log line per report.
    FakeLog log;
    FakeDialog dialog;
    c.report();
    ASSERT_EQ(dialog.shown.size(), 1u) << c.what;
    EXPECT_EQ(dialog.shown[0].text, c.shown) << c.what;
    // The name is compared without quotes, as they are added only when the placeholder is filled.
    EXPECT_EQ(dialog.shown[0].args, TArgs{name}) << c.what;
    EXPECT_EQ(dialog.shown[0].retry, c.retry) << c.what;
    ASSERT_EQ(log.lines.size(), 1u) << c.what;
    EXPECT_EQ(log.lines[0].first, c.logged) << c.what;
  }
}
