/*
 * Tests the message dialog, its history, its countdown and its icons without a person or a visible
 * screen. A provider plays the person: the reporting call runs it with the dialog open, it clicks,
 * pages or moves a hand-set clock, and the call then returns the answer. Afterwards the tests read
 * the stored records through MessageAt and the log lines through FakeLog. Provider, clock,
 * translator, main form and history are process-wide, so the fixture clears them; the plain tests
 * restore by hand what they set.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>
#include <QTimer>
#include <fstream>

#include "../support/fakes.h"
#include "AppFixture.h"
#include "common/uData.h"
#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "dialogs/uMsgDlg.h"
#include "dialogs/uMsgIcons.h"
#include "graphics/uColor.h"
#include "graphics/uText.h"
#include "lang/uDictionary.h"
#include "platform/pLocale.h"

namespace {

std::u16string U(const char* Utf8) { return QString::fromUtf8(Utf8).toStdU16String(); }
std::string Utf8(const QString& S) { return S.toStdString(); }

// Milliseconds that move when a test adds to them, so a countdown runs without waiting. The value
// isn't reset between tests: add to it, and don't rely on its absolute size.
std::uint64_t HandTicks = 1'000'000;
std::uint64_t HandClock() { return HandTicks; }

// Every test starts with an empty history and the dialog installed; the provider stands in for
// the person in front of the screen.
class MsgDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    InstallMsgDlg();
    SetMsgDlgTickSource(HandClock);
  }
  // The provider holds this and a test may point MsgDlgMainForm at a widget on its own stack, so
  // both are cleared before another test can use them.
  void TearDown() override {
    SetMsgDlgAnswerProvider(nullptr);
    SetMsgDlgTickSource(nullptr);
    SetTranslator(nullptr);
    MsgDlgMainForm = nullptr;
    DoneMsgDlg();
  }
  // The person clicks the answer button N.
  void Answer(int N) {
    // N is the button's position from the left, starting at 0, not its TDlgBtn value.
    SetMsgDlgAnswerProvider([N, this](TfMsgDlg& d) {
      ++shows;
      d.ButtonClick(N);
    });
  }
  void Provide(std::function<void(TfMsgDlg&)> Person) {
    // Person is copied into the provider, but whatever it captures by reference must outlive the
    // last report that opens a dialog.
    SetMsgDlgAnswerProvider([Person, this](TfMsgDlg& d) {
      ++shows;
      Person(d);
    });
  }
  int shows = 0;
  FakeLog log;
};

}  // namespace

// --- What the text shows ----------------------------------------------------------------------

TEST(MsgDlgText, FillsPlaceholdersAndMarksTheArguments) {
  // Span starts count UTF-16 units in the shown text and point past the opening quote. "%1 and %2"
  // with a and bc becomes 'a' and 'bc': the first argument starts at 1, the second at 9. A
  // placeholder without an argument shrinks to a bare percent sign, and a placeholder inside an
  // argument isn't filled again.
  struct Case {
    const char* text;
    TArgs args;
    const char* shown;
    std::vector<std::pair<int, int>> spans;  // argument, start
  } cases[] = {
      {"Command line file %1 not found.", {"x.txt"}, "Command line file 'x.txt' not found.", {{0, 19}}},
      {"%1 and %2", {"a", "bc"}, "'a' and 'bc'", {{0, 1}, {1, 9}}},
      {"%2 only", {"a"}, "% only", {}},
      {"%9", {}, "%", {}},
      {"% 1 spaced", {"a"}, "'a' spaced", {{0, 1}}},
      {"50 % off", {"a"}, "50 % off", {}},
      {"100%", {}, "100%", {}},
      {"%1", {"%1 stays"}, "'%1 stays'", {{0, 1}}},
      {"Error Code 2 - %1", {"f"}, "Error Code 2 - 'f'", {{0, 16}}},
      {"a\x01" "b\x7F" "c\td\ne", {}, "a\u2401b\u2421c\td\ne", {}},
      {"bad \xFF\xFE utf", {}, "bad \uFFFD\uFFFD utf", {}},
      {"\u05E9\u05DC\u05D5\u05DD %1", {"\u05E7"}, "\u05E9\u05DC\u05D5\u05DD '\u05E7'", {{0, 6}}},
  };
  for (const auto& c : cases) {
    const TShownText shown = MakeShownText(c.text, c.args);
    EXPECT_EQ(shown.Text, U(c.shown)) << c.text;
    // ASSERT, because the loop below indexes shown.Spans by the expected count.
    ASSERT_EQ(shown.Spans.size(), c.spans.size()) << c.text;
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(shown.Spans[i].Arg, c.spans[i].first) << c.text;
      EXPECT_EQ(shown.Spans[i].Start, c.spans[i].second) << c.text;
      // Measured after conversion from UTF-8: a Hebrew letter takes two bytes in the argument but
      // counts as one unit here.
      EXPECT_EQ(shown.Spans[i].Length, int(QString::fromUtf8(c.args[std::size_t(c.spans[i].first)]).size()));
    }
  }
}

TEST(MsgDlgText, TranslatesExceptSystemErrors) {
  // The angle brackets reveal which texts went through the translator. A text starting with "Error
  // Code" must come back without them.
  SetTranslator([](const std::string& s) { return "<" + s + ">"; });
  EXPECT_EQ(MakeShownText("Disk full %1", {"x"}).Text, U("<Disk full 'x'>"));
  EXPECT_EQ(MakeShownText("Error Code 28 - No space", {}).Text, U("Error Code 28 - No space"));
  SetTranslator(nullptr);
}

TEST(MsgDlgText, AHugeTextKeepsItsHeadAndTailAndTheArgumentsInThem) {
  // More than a million characters must shrink to under 20000, with an ellipsis where the middle
  // was removed.
  const std::string big = "%1 " + std::string(1 << 20, 'x') + " %2";
  const TShownText shown = MakeShownText(big, {"head", "tail"});
  EXPECT_LT(shown.Text.size(), 20000u);
  EXPECT_EQ(shown.Text.substr(0, 7), U("'head' "));
  EXPECT_EQ(shown.Text.substr(shown.Text.size() - 7), U(" 'tail'"));
  EXPECT_NE(shown.Text.find(u'\u2026'), std::u16string::npos);
  ASSERT_EQ(shown.Spans.size(), 2u);
  // The start of a span behind the cut has to be moved along with the text; the offset in the full
  // text would lie far beyond the end.
  EXPECT_EQ(shown.Text.substr(std::size_t(shown.Spans[1].Start), 4), U("tail"));
}

TEST(MsgDlgText, ArgumentColoursStepRoundTheWheel) {
  EXPECT_EQ(ArgumentColor(0), MixColors(clWindowText, SpectrumColor(0)));
  EXPECT_EQ(ArgumentColor(2), MixColors(clWindowText, SpectrumColor(256)));
  // Each argument moves 128 steps round a wheel of 1530. Argument 12 lands on 12 * 128 = 1536,
  // which wraps to 6.
  EXPECT_EQ(ArgumentColor(12), MixColors(clWindowText, SpectrumColor(1536 % 1530)));
  EXPECT_NE(ArgumentColor(0), ArgumentColor(1));
}

TEST(MsgDlgText, TimeLeft) {
  TRegionalSettings settings;
  settings.TimeSeparator = ".";
  SetRegionalSettings(settings);
  // Milliseconds are cut down to whole seconds, so 14999 shows 14, and a negative rest shows zero.
  // Hours appear once there is one: 36061000 is 10 h, 1 min and 1 s.
  const std::pair<std::int64_t, const char*> cases[] = {
      {14999, "0.14"}, {999, "0.00"}, {-5, "0.00"}, {61000, "1.01"}, {3600000, "1.00.00"}, {36061000, "10.01.01"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(TimeLeftText(ms), text) << ms;
  // This test has no fixture to put the separator back for the tests that follow.
  SetRegionalSettings(TRegionalSettings{});
}

// --- Nobody there -----------------------------------------------------------------------------

TEST_F(MsgDlgTest, WithoutADisplayNothingIsShownAndIgnoreIsTheOnlyAnswer) {
  // The offscreen platform and no provider: nobody can answer.
  EXPECT_FALSE(ErrorRetry("Cannot write"));  // Ignore: no retry loop spins
  // With nobody to answer, a question gives mbCancel even though Cancel isn't among its buttons.
  EXPECT_EQ(AskQuestion("Reload?", {mbYes, mbNo}), mbCancel);
  EXPECT_FALSE(IOErrorRetry("/x/y", "Cannot open"));
  ErrorMsg("Plain %1", {"a"});
  EXPECT_EQ(MessageCount(), 4);  // all kept in the history, unanswered
  // Answer holds the position of the clicked button; -1 means that none was clicked.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(MessageAt(i)->Answer, -1);
  int answered = 0;
  for (const auto& [text, level] : log.lines)
    if (text.find("Message not shown (no display)") == 0) ++answered;
  EXPECT_EQ(answered, 4);
  EXPECT_EQ(log.lines.back().first, "Message not shown (no display), answered nothing.");
}

TEST_F(MsgDlgTest, TheHistoryRecordsWhatWasReported) {
  IOErrorRetry("/tmp/f.txt", "Cannot open");
  const TIgnore* m = MessageAt(0);
  ASSERT_NE(m, nullptr);
  // The record keeps the placeholder and the file name apart; they are joined when the message is
  // shown or logged.
  EXPECT_EQ(*m->Text, "Cannot open\n%1");
  EXPECT_EQ(*m->Args, TArgs{"/tmp/f.txt"});
  EXPECT_EQ(*m->Buttons, (TCaptions{"&Retry", "&Ignore"}));
  EXPECT_EQ(m->Level, mlError);
  EXPECT_TRUE(m->RetryKind);
  EXPECT_EQ(m->TimeToClose, 15);
  EXPECT_GT(m->Created, 40000.0);
  // An index outside the history, at either end, gives null rather than an error.
  EXPECT_EQ(MessageAt(1), nullptr);
  EXPECT_EQ(MessageAt(-1), nullptr);
}

TEST_F(MsgDlgTest, TenThousandReportsCostOneRecordEach) {
  const std::string name(4096, 'n');
  for (int i = 0; i < 10000; ++i) IOErrorRetry(name, "Cannot read");
  ASSERT_EQ(MessageCount(), 10000);
  // Room for 10000 records is 16384, the next power of two. At 64 bytes or less a slot that is at
  // most 1 MiB, while separate copies of the 4096-byte name alone would take about 40 MB.
  EXPECT_EQ(MessageList->Capacity(), 16384);
  EXPECT_LE(MessageList->SlotSize(), 64u);
  // One copy of the texts for all of them.
  EXPECT_EQ(MessageAt(0)->Text, MessageAt(9999)->Text);
  EXPECT_EQ(MessageAt(0)->Args, MessageAt(9999)->Args);
  EXPECT_EQ(MessageAt(0)->Buttons, MessageAt(9999)->Buttons);

  // The dialog still opens on the newest and pages straight to the first.
  int shownIndex = -1, firstAfterPaging = -1;
  Provide([&](TfMsgDlg& d) {
    shownIndex = d.Index();
    // The edit field counts from 1 and Index() from 0, so typing 1 leads to index 0.
    d.EditIndex->setText("1");
    firstAfterPaging = d.Index();
  });
  ShowMessages();
  EXPECT_EQ(shownIndex, 9999);
  EXPECT_EQ(firstAfterPaging, 0);
}

// --- Answers ----------------------------------------------------------------------------------

TEST_F(MsgDlgTest, EachButtonGivesItsAnswer) {
  const std::pair<TDlgButtons, std::vector<TDlgBtn>> sets[] = {
      {{mbOK}, {mbOK}},
      {{mbYes, mbNo}, {mbYes, mbNo}},
      {{mbIgnore, mbRetry}, {mbRetry, mbIgnore}},  // shown in ordinal order
      {{mbNoToAll, mbYes, mbNo, mbYesToAll}, {mbYes, mbYesToAll, mbNo, mbNoToAll}}};
  for (const auto& [asked, shown] : sets) {
    for (std::size_t n = 0; n < shown.size(); ++n) {
      std::vector<std::string> captions;
      Provide([&](TfMsgDlg& d) {
        for (TDButton* b : d.AnswerButtons()) captions.push_back(b->Caption());
        d.ButtonClick(int(n));
      });
      // The call returns the button's value while the record stores its position. For Ignore and
      // Retry, shown as Retry, Ignore, a click on position 0 returns mbRetry and stores 0.
      EXPECT_EQ(MsgDlg("Question", {}, mlConfirmation, asked), shown[n]);
      ASSERT_EQ(captions.size(), shown.size());
      for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(captions[i], DlgBtnNames[shown[i]]);
      EXPECT_EQ(MessageAt(MessageCount() - 1)->Answer, int(n));
    }
  }
}

TEST_F(MsgDlgTest, AMouseClickOnAButtonAnswers) {
  Provide([](TfMsgDlg& d) { QTest::mouseClick(d.AnswerButtons()[1], Qt::LeftButton); });
  EXPECT_EQ(AskQuestion("Q", {mbYes, mbNo}), mbNo);
  // A disabled (answered) button ignores clicks.
  Provide([](TfMsgDlg& d) {
    // Argument 0 goes one message back, to the answered "Q", and argument 1 comes forward again.
    // The click in between must leave the old answer 1 untouched, and the last one answers "x".
    d.ButtonLeftClick(0);
    QTest::mouseClick(d.AnswerButtons()[0], Qt::LeftButton);
    EXPECT_EQ(MessageAt(0)->Answer, 1);
    d.ButtonLeftClick(1);
    QTest::mouseClick(d.AnswerButtons()[0], Qt::LeftButton);
  });
  Information("x");
  EXPECT_EQ(MessageAt(1)->Answer, 0);
}

TEST_F(MsgDlgTest, ClosingWithoutAnAnswerIsCancel) {
  Provide([](TfMsgDlg& d) { d.close(); });
  EXPECT_EQ(AskQuestion("Sure?", {mbYes, mbNo}), mbCancel);
  EXPECT_EQ(MessageAt(0)->Answer, -1);
  EXPECT_EQ(shows, 1);
  // A dialog that closed by itself asks the retry loop to go on.
  EXPECT_TRUE(ErrorRetry("Cannot write"));
}

TEST_F(MsgDlgTest, TheLayoutFollowsTheButtonsAndTheText) {
  Provide([](TfMsgDlg& d) {
    const auto buttons = d.AnswerButtons();
    // ASSERT inside a lambda leaves the lambda only. The test goes on after the reporting call, so
    // later checks can't rely on it having stopped.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0]->Default());
    EXPECT_TRUE(buttons[1]->Cancel());
    EXPECT_EQ(buttons[0]->height(), ScaleToDPI(23));
    EXPECT_GE(buttons[0]->width(), ScaleToDPI(81));
    // The buttons end at the right border, one border apart, on the row of "Use Answer for All".
    EXPECT_EQ(buttons[1]->geometry().right() + 1 + FormBorder(), d.width());
    // right() is the last pixel inside the button, so the - 1 turns the distance into the number
    // of free pixels between the two.
    EXPECT_EQ(buttons[1]->x() - buttons[0]->geometry().right() - 1, FormBorder());
    EXPECT_EQ(buttons[0]->y(), d.ButtonAll->y());
    EXPECT_EQ(d.ButtonAll->y(), d.MemoMsg->geometry().bottom() + 1 + FormBorder());
    EXPECT_EQ(d.height(), d.ButtonAll->geometry().bottom() + 1 + FormBorder());
    EXPECT_EQ(d.windowTitle(), "Confirmation");
    EXPECT_FALSE(d.Image->pixmap().isNull());
    EXPECT_EQ(Utf8(d.MemoMsg->toPlainText()), "Line one\nLine two 'arg'");
    d.ButtonClick(0);
  });
  AskQuestion("Line one\nLine two 'arg'", {mbYes, mbNo});
}

// The header's labels are as wide as their texts need, in each language the program ships:
// "Time to Close:" in a 73-pixel box came out as "Time to Cl...".
TEST_F(MsgDlgTest, TheTimeAndCreationLabelsShowTheirWholeText) {
  TDictionary czech;
  czech.ReadDictionaryFile(std::string(LETTRINO_SOURCE_DIR) + "/content/Languages/CommonCzech.csv");
  czech.SortEntries();
  const struct {
    const char* language;
    TTranslator translator;
    const char* timeLabel;
  } languages[] = {
      {"English", nullptr, "Time to Close:"},
      {"Czech",
       [&czech](const std::string& s) {
         // The text is looked up without its ampersands. If the dictionary knows nothing in it,
         // the original s is returned, so its ampersands survive.
         std::string t = DelAmpersands(s);
         return czech.ReplaceKnownTexts(t) ? t : s;
       },
       nullptr},
  };
  for (const auto& language : languages) {
    DoneMsgDlg();  // the next dialog is made, and so translated, anew
    InstallMsgDlg();
    SetTranslator(language.translator);
    std::vector<std::string> shownTimes;
    Provide([&](TfMsgDlg& d) {
      for (TDLabel* l : {d.LabelTimeLeft, d.PanelTimeLeft, d.LabelCreated, d.PanelCreated}) {
        l->FillBitmap();
        EXPECT_FALSE(l->CaptionShortened()) << language.language << ": " << l->Caption() << " in " << l->width();
        EXPECT_LE(l->geometry().right() + FormBorder(), d.width()) << l->Caption();
      }
      // The columns keep apart and the countdown stands under its label.
      EXPECT_LT(d.LabelTimeLeft->geometry().right(), d.LabelCreated->x());
      // The countdown has the size of its label and stands 16 scaled pixels lower. Widening one
      // without the other breaks this.
      EXPECT_EQ(d.PanelTimeLeft->geometry(), d.LabelTimeLeft->geometry().translated(0, ScaleToDPI(16)));
      shownTimes.push_back(d.LabelTimeLeft->Caption());
      shownTimes.push_back(d.PanelTimeLeft->Caption());
      d.ButtonClick(0);
    });
    MsgDlgRun("Fifteen seconds", {}, 15, {"&OK"}, mlWarning, false);
    MsgDlgRun("Ten hours", {}, 36000, {"&OK"}, mlWarning, false);  // the countdown shows hours
    // Two dialogs add two captions each: the label at 0 and 2, the countdown at 1 and 3.
    ASSERT_EQ(shownTimes.size(), 4u) << language.language;
    if (language.timeLabel) {
      EXPECT_EQ(shownTimes[0], language.timeLabel);
    } else {
      EXPECT_NE(shownTimes[0], "Time to Close:");  // the dictionary has it
    }
    // The countdown opens just under the full time, so 15 seconds begin at 0:14 and 36000 seconds,
    // ten hours, at 9:59:59.
    EXPECT_EQ(shownTimes[1], "0:14");
    EXPECT_EQ(shownTimes[3], "9:59:59");
  }
}

TEST_F(MsgDlgTest, ALongBoldFileNameKeepsToItsOwnLine) {
  int lines = 0;
  Provide([&](TfMsgDlg& d) {
    QTextDocument* doc = d.MemoMsg->document();
    // Lays the text out at the width the reader sees, since the number of wrapped lines depends on
    // it.
    doc->setTextWidth(d.MemoMsg->viewport()->width());
    // Asking for the document size makes Qt finish the layout, so that the line counts read next
    // are real.
    lines = doc->documentLayout()->documentSize().height() > 0 ? 0 : -1;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines += b.layout()->lineCount();
    EXPECT_EQ(d.MemoMsg->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    d.ButtonClick(1);
  });
  IOErrorRetry("/home/someone/program/Data/LetterWords_WWWWWWWWWW.csv",
               "Error Code 2 - No such file or directory");
  // One line for the error and one for the file name that follows its line break; a third would
  // mean that the name had wrapped.
  EXPECT_EQ(lines, 2);
}

TEST_F(MsgDlgTest, ArgumentsAreBoldAndColouredTheLogHasQuotesOnly) {
  TColor colour0 = 0, plain = 0;
  bool bold0 = false, boldPlain = true;
  Provide([&](TfMsgDlg& d) {
    QTextCursor c(d.MemoMsg->document());
    // A cursor reports the format of the character before it. Position 7 is just after the a of
    // a.txt, and position 2, used below, follows the i of File.
    c.setPosition(QString("File 'a").size());  // inside the first argument
    bold0 = c.charFormat().fontWeight() == QFont::Bold;
    const QColor q = c.charFormat().foreground().color();
    colour0 = MakeRGB(q.red(), q.green(), q.blue());
    c.setPosition(2);
    boldPlain = c.charFormat().fontWeight() == QFont::Bold;
    // Not a colour but a mark that the callback got this far; it is checked after the call.
    plain = 1;
    d.ButtonClick(0);
  });
  ErrorMsg("File %1 in %2", {"a.txt", "dir"});
  EXPECT_TRUE(bold0);
  EXPECT_FALSE(boldPlain);
  EXPECT_EQ(colour0, ColorToRGB(ArgumentColor(0)));
  EXPECT_EQ(plain, 1u);
  EXPECT_EQ(log.lines[0].first, "File 'a.txt' in 'dir'");
}

TEST_F(MsgDlgTest, UseAnswerForAllAnswersTheSameMessageWithoutAsking) {
  Provide([](TfMsgDlg& d) {
    // The button has to be down before the answer is clicked, because it is the click that stores
    // the answer for later messages.
    d.SetAllDown(true);
    d.ButtonClick(1);  // No
  });
  EXPECT_EQ(AskQuestion("Reload the file?", {mbYes, mbNo}), mbNo);
  EXPECT_EQ(ForAllMode, 1);
  EXPECT_EQ(MessageAt(0)->ForAll, 1);
  // This person would click Yes, so the No returned next can only be the remembered answer.
  Answer(0);
  shows = 0;
  EXPECT_EQ(AskQuestion("Reload the file?", {mbYes, mbNo}), mbNo);
  EXPECT_EQ(shows, 0);
  EXPECT_EQ(MessageCount(), 1);  // no new entry
  // Another text, level or kind is asked as usual.
  EXPECT_EQ(AskQuestion("Reload the other file?", {mbYes, mbNo}), mbYes);
  EXPECT_EQ(shows, 1);
  // The text is the same but the level is a warning, so the stored answer doesn't apply and the
  // dialog opens.
  ReportMessage(mlWarning, "Reload the file?");
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(MessageCount(), 3);
}

TEST_F(MsgDlgTest, NeverShowStopsTheDialogButKeepsLoggingAndCollecting) {
  Provide([](TfMsgDlg& d) {
    // Shift gives the button its second meaning. Pressed like this it sets ForAllMode to 2, not to
    // 1 as in the test above.
    d.SetShift(true);
    EXPECT_EQ(d.ButtonAll->Caption(), "Never Show");
    EXPECT_EQ(d.ButtonExit->Caption(), "Terminate");
    d.SetAllDown(true);
    d.ButtonClick(0);
  });
  Information("First");
  EXPECT_EQ(ForAllMode, 2);
  EXPECT_EQ(MessageAt(0)->ForAll, 2);
  shows = 0;
  log.lines.clear();
  Warning("Later %1", {"x"});
  // A retry question nobody sees is ignored, not retried for ever.
  EXPECT_FALSE(ErrorRetry("Cannot write"));
  EXPECT_EQ(shows, 0);
  // First, Later and Cannot write: messages that are no longer shown still get a record.
  EXPECT_EQ(MessageCount(), 3);
  ASSERT_GE(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].first, "Later 'x'");
}

TEST_F(MsgDlgTest, ShiftRelabelsTheTwoButtonsAndReleasingRestoresThem) {
  Provide([](TfMsgDlg& d) {
    // The key goes to the text field, a child of the dialog, so Shift must work wherever the focus
    // is.
    QTest::keyPress(d.MemoMsg, Qt::Key_Shift);
    EXPECT_TRUE(d.ShiftDown());
    EXPECT_EQ(d.ButtonAll->Caption(), "Never Show");
    QTest::keyRelease(d.MemoMsg, Qt::Key_Shift);
    EXPECT_FALSE(d.ShiftDown());
    EXPECT_EQ(d.ButtonAll->Caption(), "&Use Answer for All");
    EXPECT_EQ(d.ButtonExit->Caption(), "&Close Program");
  });
  Information("x");
}

TEST_F(MsgDlgTest, AMessageArrivingWhileOneIsShownWaitsAndComesNext) {
  int secondIndex = -1;
  bool stillOpen = false;
  TDlgBtn inner = mbOK;
  bool innerRetry = true;
  Provide([&](TfMsgDlg& d) {
    // A report made while the dialog is open can't wait for a click without blocking the dialog
    // beneath it. It joins the history and returns at once, with Cancel for a question and false
    // for a retry.
    inner = AskQuestion("Second", {mbYes, mbNo});  // answered at once: nobody saw it yet
    innerRetry = ErrorRetry("Third");
    EXPECT_EQ(Utf8(d.PanelCount->text()), "3");
    d.ButtonClick(0);  // answers "First"; the dialog moves on to "Second"
    stillOpen = d.Running();
    secondIndex = d.Index();
    d.ButtonClick(1);  // "Second": No
    d.ButtonClick(1);  // "Third": Ignore
  });
  // The last click is on position 1 of "Third", whose buttons are Retry and Ignore. The outer call
  // reads that position in its own set, Yes and No, and so returns mbNo although "First" itself
  // was answered with Yes.
  const TDlgBtn outer = AskQuestion("First", {mbYes, mbNo});
  EXPECT_EQ(inner, mbCancel);
  EXPECT_FALSE(innerRetry);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(secondIndex, 1);
  EXPECT_EQ(MessageAt(0)->Answer, 0);
  EXPECT_EQ(MessageAt(1)->Answer, 1);
  EXPECT_EQ(MessageAt(2)->Answer, 1);
  // The call gets the answer of the message shown last.
  EXPECT_EQ(outer, mbNo);
  // The dialog moved through three messages in a single run, so the provider was called once.
  EXPECT_EQ(shows, 1);
}

TEST_F(MsgDlgTest, PagingShowsEarlierMessagesWithTheirAnswerDown) {
  Answer(1);
  AskQuestion("One", {mbYes, mbNo});
  Answer(0);
  ErrorMsg("Two");
  std::vector<std::string> seen;
  Provide([&](TfMsgDlg& d) {
    // The newest message is shown first, so there is nothing to the right of it.
    EXPECT_FALSE(d.ButtonRight->Enabled());
    d.ButtonLeftClick(0);
    seen.push_back(Utf8(d.MemoMsg->toPlainText()));
    const auto buttons = d.AnswerButtons();
    EXPECT_EQ(Utf8(d.EditIndex->text()), "2");
    EXPECT_EQ(buttons.size(), 1u);
    // An earlier message shows its answer as a pressed button that can't be clicked, so the record
    // can't be changed by paging back.
    EXPECT_TRUE(buttons[0]->Down());
    EXPECT_FALSE(buttons[0]->Enabled());
    EXPECT_FALSE(d.ButtonAll->Enabled());
    d.ButtonLeftClick(0);
    seen.push_back(Utf8(d.MemoMsg->toPlainText()));
    EXPECT_FALSE(d.AnswerButtons()[0]->Down());
    EXPECT_TRUE(d.AnswerButtons()[1]->Down());
    EXPECT_FALSE(d.ButtonLeft->Enabled());
    d.ButtonLeftClick(0);  // nothing before the first
    EXPECT_EQ(d.Index(), 0);
    d.EditIndex->setText("three");  // unreadable: the page stays
    EXPECT_EQ(d.Index(), 0);
    d.EditIndex->setText("99");  // beyond the last: the last
    // 99 is limited to the third and last message, index 2.
    EXPECT_EQ(d.Index(), 2);
    d.ButtonClick(0);
  });
  Information("Three");
  EXPECT_EQ(seen, (std::vector<std::string>{"Two", "One"}));
}

TEST_F(MsgDlgTest, ViewMessagesWithNoHistoryReportsThatItselfFirst) {
  std::string text;
  Provide([&](TfMsgDlg& d) {
    text = Utf8(d.MemoMsg->toPlainText());
    d.ButtonClick(0);
  });
  // With an empty history there is nothing to open, so a message saying so is reported first and
  // becomes record 0.
  ShowMessages();
  EXPECT_EQ(text, "No message found.");
  EXPECT_EQ(MessageCount(), 1);
  // With a history, it opens on the newest and its answer stays given.
  ShowMessages();
  EXPECT_EQ(shows, 2);
}

// --- The countdown ----------------------------------------------------------------------------

TEST_F(MsgDlgTest, AnUntouchedDialogClosesAfterFifteenSeconds) {
  std::vector<std::string> left;
  bool openAt15 = false;
  Provide([&](TfMsgDlg& d) {
    EXPECT_TRUE(d.Timer1->isActive());
    left.push_back(d.PanelTimeLeft->Caption());
    // s is the time passed since opening: first 1 second, then 13 more to make 14. The display
    // reads 0:13 and 0:00, as it runs just under the true rest.
    for (int s : {1, 14}) {
      HandTicks += s == 1 ? 1000 : 13000;
      d.Timer1Timer();
      left.push_back(d.PanelTimeLeft->Caption());
    }
    HandTicks += 1000;  // exactly 15 s: not yet past
    d.Timer1Timer();
    openAt15 = d.Running();
    // The limit must be passed, not just reached: 15000 ms leaves the dialog open and 15001 closes
    // it.
    HandTicks += 1;
    d.Timer1Timer();
  });
  EXPECT_TRUE(ErrorRetry("Cannot write"));  // no answer: the caller retries
  EXPECT_EQ(left, (std::vector<std::string>{"0:14", "0:13", "0:00"}));
  EXPECT_TRUE(openAt15);
  EXPECT_EQ(MessageAt(0)->Answer, -1);
}

TEST_F(MsgDlgTest, MovingTheMouseRestartsTheCountdown) {
  bool open = false;
  Provide([&](TfMsgDlg& d) {
    HandTicks += 10000;
    // Sent to the viewport because that is the widget of a text field that receives mouse events
    // in Qt.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(d.MemoMsg->viewport(), &move);
    EXPECT_EQ(d.PanelTimeLeft->Caption(), "0:14");
    // 20 seconds after opening but 10 after the move, so the dialog stays open. The 5001 ms added
    // later make 15001 since the move and close it.
    HandTicks += 10000;
    d.Timer1Timer();
    open = d.Running();
    HandTicks += 5001;
    d.Timer1Timer();
  });
  IOError("/f", "Cannot read");
  EXPECT_TRUE(open);
}

TEST_F(MsgDlgTest, ClickingTheTimeStopsTheCountdownClickingTheDialogEndsThisMessagesClosing) {
  Provide([&](TfMsgDlg& d) {
    // The two clicks differ: this one stops the timer, while the one on the dialog sets the
    // record's TimeToClose to 0 and empties the display.
    QTest::mouseClick(d.PanelTimeLeft, Qt::LeftButton);
    EXPECT_FALSE(d.Timer1->isActive());
    QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(d.width() / 2, 2));
    EXPECT_EQ(MessageAt(0)->TimeToClose, 0);
    EXPECT_EQ(d.PanelTimeLeft->Caption(), "");
    HandTicks += 60000;
    // Called by hand after a minute to show that a time of 0 means no closing, even if a tick
    // arrives.
    d.Timer1Timer();
    EXPECT_TRUE(d.Running());
    d.ButtonClick(0);
  });
  Information("Stay");
  EXPECT_EQ(MessageAt(0)->Answer, 0);
}

// --- Leaving ----------------------------------------------------------------------------------

TEST_F(MsgDlgTest, CloseProgramClosesTheMainForm) {
  QWidget main;
  main.show();
  MsgDlgMainForm = &main;
  Provide([](TfMsgDlg& d) { d.ButtonExitClick(); });
  EXPECT_EQ(AskQuestion("Quit?", {mbYes, mbNo}), mbCancel);
  EXPECT_TRUE(main.isVisible());  // closed from the event loop, after the dialog returned
  // The close request waits in the event queue, and nothing else in this test would deliver it.
  QCoreApplication::processEvents();
  EXPECT_FALSE(main.isVisible());
}

TEST(MsgDlgDeathTest, TerminateEndsTheProcessAtOnce) {
  // The threadsafe style runs the test binary again for the child process, so the child builds its
  // own application instead of continuing in a fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 1 has to come from the Terminate button. If that returned, the block would reach
  // std::exit(0) and the test would fail.
  EXPECT_EXIT(
      {
        TestApp();
        InstallMsgDlg();
        SetMsgDlgAnswerProvider([](TfMsgDlg& d) {
          d.SetShift(true);
          d.ButtonExitClick();
        });
        Information("Bye");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

// --- Bad input --------------------------------------------------------------------------------

TEST_F(MsgDlgTest, HostileTextsShowWithoutCrashingAndFitTheScreen) {
  const std::string rtl = "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 %1";
  // The control character text is built with an explicit length, since a plain literal would end
  // at its zero byte.
  const std::pair<std::string, TArgs> cases[] = {
      {std::string(1 << 20, 'W'), {}},
      {std::string(5000, '\n'), {}},
      {"100% %9 %% %-1 %+ %", {}},
      {std::string("ctl \x00\x01\x1B[31m\x7F", 13), {}},
      {"bad \xC3\x28 \xF0\x28\x8C\x28 \xFF", {"\xFE\xFF"}},
      {rtl, {"\u05E7\u05D5\u05D1\u05E5.txt"}},
  };
  const QRect work = TestApp().primaryScreen()->availableGeometry();
  for (const auto& [text, args] : cases) {
    QSize size;
    bool scroll = false;
    Provide([&](TfMsgDlg& d) {
      size = d.size();
      scroll = d.MemoMsg->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
      d.ButtonClick(0);
    });
    ErrorMsg(text, args);
    // However long the text, the dialog must stay within the screen area that the desktop leaves
    // free.
    EXPECT_LE(size.width(), work.width());
    EXPECT_LE(size.height(), work.height());
    // The length picks out the case of 5000 line breaks, which can't fit any screen and so needs
    // the scroll bar.
    if (text.size() == 5000) {
      EXPECT_TRUE(scroll);
    }
  }
  // Captions from outside: a very long one is elided and kept whole as the hint.
  std::string hint;
  int width = 0;
  Provide([&](TfMsgDlg& d) {
    d.AnswerButtons()[0]->FillFace();  // the hint is set as the face is drawn
    hint = Utf8(d.AnswerButtons()[0]->toolTip());
    width = d.AnswerButtons()[0]->width();
    d.ButtonClick(0);
  });
  MsgDlgCustom("x", {}, 15, {std::string(2000, 'C')}, mlInformation, false);
  EXPECT_EQ(hint, std::string(2000, 'C'));
  // The button stops growing at 300 scaled pixels, far too few for 2000 letters.
  EXPECT_LE(width, ScaleToDPI(300));
}

// --- Looks and sounds -------------------------------------------------------------------------

// Each level's icon (the desktop theme's name) and system sound.
const struct {
  TMessageLevel level;
  const char* icon;
  const char* sound;
} LevelLooks[] = {
    {mlConfirmation, "dialog-question", "SystemQuestion"},
    {mlDebug, "application-x-executable", "SystemExclamation"},
    {mlInformation, "dialog-information", "SystemExclamation"},
    {mlWarning, "dialog-warning", "SystemExclamation"},
    {mlError, "dialog-error", "SystemHand"},
    {mlFatalError, "start-here", "SystemHand"},
};

TEST_F(MsgDlgTest, EachLevelPlaysItsSystemSoundAndShowsItsIcon) {
  QImage shown;
  Provide([&](TfMsgDlg& d) {
    shown = d.Image->pixmap().toImage();
    d.ButtonClick(0);
  });
  for (const auto& c : LevelLooks) {
    log.lines.clear();
    ReportMessage(c.level, "x");
    bool played = false;
    // The message itself is logged as well, so the sound may be on any line; one match is enough.
    for (const auto& [text, l] : log.lines) played |= text == std::string("Play windows sound ") + c.sound + ".";
    EXPECT_TRUE(played) << c.sound;
    // The expected icon is made at the pixel ratio of the shown one, otherwise the two images
    // would differ in size on a scaled screen.
    EXPECT_EQ(shown, LevelIcon(c.level, 32, shown.devicePixelRatio()).toImage()) << c.icon;
  }
  log.lines.clear();
  // mlNone isn't in the table: it plays no sound, and the test below expects it to have neither
  // icon name nor picture.
  ReportMessage(mlNone, "quiet");
  for (const auto& [text, l] : log.lines) EXPECT_EQ(text.find("Play windows sound"), std::string::npos);
}

TEST(MsgIcons, ThemeNamesAndTheDrawnFallback) {
  TestApp();
  std::vector<QImage> drawnIcons;
  for (const auto& c : LevelLooks) {
    EXPECT_STREQ(LevelIconName(c.level), c.icon);
    const QImage drawn = DrawnLevelIcon(c.level, 32);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << c.icon;        // transparent corner
    EXPECT_EQ(qAlpha(drawn.pixel(16, 24)), 255) << c.icon;    // solid body
    // Compares with the icons drawn so far, which covers every pair by the end of the loop.
    for (const QImage& other : drawnIcons) EXPECT_NE(drawn, other) << c.icon;  // every level its own
    drawnIcons.push_back(drawn);
  }
  EXPECT_EQ(LevelIconName(mlNone), nullptr);
  EXPECT_TRUE(LevelIcon(mlNone, 32).isNull());
  // A warning is a triangle (its top corners are empty).
  EXPECT_EQ(qAlpha(DrawnLevelIcon(mlWarning, 32).pixel(4, 6)), 0);
}

TEST(MsgIcons, TheDesktopThemeWinsOverTheDrawnIcon) {
  TestApp();
  QTemporaryDir dir;
  const QString theme = dir.path() + "/lettrino-test";
  QDir().mkpath(theme + "/32x32/status");
  // The temporary stream is closed at the end of the statement, so the index is complete on disk
  // before Qt reads the theme.
  std::ofstream(Utf8(theme + "/index.theme")) << "[Icon Theme]\nName=t\nDirectories=32x32/status\n\n"
                                                 "[32x32/status]\nSize=32\nType=Fixed\n";
  QImage green(32, 32, QImage::Format_ARGB32);
  green.fill(QColor(0, 255, 0));
  // Stands before the theme is switched: if saving fails, the test returns with the global icon
  // settings untouched.
  ASSERT_TRUE(green.save(theme + "/32x32/status/dialog-warning.png"));
  const QStringList paths = QIcon::themeSearchPaths();
  const QString name = QIcon::themeName();
  QIcon::setThemeSearchPaths({dir.path()});
  QIcon::setThemeName("lettrino-test");
  const QImage warning = LevelIcon(mlWarning, 32).toImage();
  // The test theme has no dialog-error file, so this call has to fall back to the drawn icon.
  const QImage error = LevelIcon(mlError, 32).toImage();
  // The search paths and theme name belong to the whole process. They are put back as soon as both
  // images are taken, before the checks.
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(name);
  EXPECT_EQ(warning.pixel(16, 16), qRgb(0, 255, 0));
  // QImage treats images of different formats as unequal even when they look the same, hence the
  // conversion.
  EXPECT_EQ(error.convertToFormat(QImage::Format_ARGB32_Premultiplied), DrawnLevelIcon(mlError, 32));
}
