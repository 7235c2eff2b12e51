// The message dialog: every message of the run goes through one modal dialog and one history.
// The user pages through the history, sees when each message was made, and the dialog closes
// itself after a countdown unless someone is there. "Use Answer for All" answers later identical
// messages at once, "Never Show" stops showing for the rest of the run, "Close Program" ends it.
//
// It sits behind the reporting routines' handler seam (InstallMsgDlg). Where nobody can answer
// (no display, the offscreen platform) nothing is shown: a question offering Ignore is answered
// Ignore, anything else has no answer, and each such answer is logged. Tests drive the real
// dialog through an answer provider, which gets the dialog instead of a person.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/uMsg.h"
#include "controls/uDForm.h"

class QEventLoop;
class QFrame;
class QLabel;
class QTextEdit;
class QTimer;
class TData;
class TDButton;
class TDEdit;
class TDLabel;

using TCaptions = std::vector<std::string>;

// One message of the history. MessageList moves records as raw bytes, so the texts live in
// run-long pools and a record only points at them: a report repeated 10 000 times costs
// 10 000 records, not 10 000 copies of its text.
struct TIgnore {
  TMessageLevel Level;
  bool RetryKind;             // a Retry/Ignore file question
  std::uint8_t ForAll;        // 0, or how it was answered: 1 "Use Answer for All", 2 "Never Show"
  std::uint16_t TimeToClose;  // seconds until the dialog closes itself; 0 never
  std::int32_t Answer;        // index of the chosen caption, -1 while unanswered
  const std::string* Text;    // the untranslated template
  const TArgs* Args;
  const TCaptions* Buttons;
  TDateTime Created;
};

// The history, made with the first message and kept for the whole run; nullptr before.
extern TData* MessageList;
// 0; 1 after an answer with "Use Answer for All" down; 2 after one with "Never Show" down.
extern std::uint8_t ForAllMode;

int MessageCount();
// nullptr outside 0 … MessageCount() - 1. Valid until the next message is reported.
TIgnore* MessageAt(int Index);

// What the dialog shows for a template: the text with its arguments in single quotes, and
// where each inserted argument lies (UTF-16 positions, as the text widget counts).
struct TShownText {
  struct TArgSpan {
    int Arg;  // 0-based argument index
    int Start;
    int Length;
  };
  std::u16string Text;
  std::vector<TArgSpan> Spans;
};
// "%" followed by blanks, tabs, signs and digits that name an argument becomes that argument
// quoted; a number naming none leaves a single "%". A text beginning with "Error Code" is
// shown untranslated. Control characters other than line feed and tab become visible symbols,
// invalid UTF-8 the replacement character, and an overlong text keeps its head and tail.
TShownText MakeShownText(const std::string& Text, const TArgs& Args);
// The colour of argument I: the window text mixed with a hue stepping round the colour wheel.
TColor ArgumentColor(int I);
// "0:14" style, hours only when not 0, the locale's time separator; negative shows as 0:00.
std::string TimeLeftText(std::int64_t Milliseconds);

// The millisecond tick count the countdown reads. Tests drive it by hand; nullptr restores it.
using TTickSource = std::uint64_t (*)();
void SetMsgDlgTickSource(TTickSource Source);
std::uint64_t MsgDlgTicks();
// The countdown: it started at CountdownStart and was last read at CountdownNow.
extern std::uint64_t CountdownStart;
extern std::uint64_t CountdownNow;

class TfMsgDlg;
// Gets the open dialog in place of a person: it clicks, types and moves the clock, then
// returns; the dialog never waits. The answer is the one given when it returns.
using TMsgDlgAnswerProvider = std::function<void(TfMsgDlg& Dialog)>;
void SetMsgDlgAnswerProvider(TMsgDlgAnswerProvider Provider);

// The form whose closing ends the program ("Close Program"). Without one, it terminates.
extern QPointer<QWidget> MsgDlgMainForm;

// The core: records the message and shows it unless the answer is already known, "Never Show"
// is on, or the dialog is open (then it waits in the history). The chosen caption's index or
// -1; a question nobody could see that offers "&Ignore" is answered with that caption.
int MsgDlgRun(const std::string& Text, const TArgs& Args, int TimeToCloseSeconds,
              const TCaptions& Captions, TMessageLevel Level, bool RetryKind);

// The common menu's "View Messages...": the history, or "No message found." when empty.
void ShowMessages();
// Creates the dialog when needed, centres it and runs it on the newest message.
void ShowMsgDlg();

// Installs the dialog behind the reporting routines / removes it, frees the dialog and the
// history.
void InstallMsgDlg();
void DoneMsgDlg();

// The dialog while it exists.
extern TfMsgDlg* fMsgDlg;

class TfMsgDlg : public TDForm {
  Q_OBJECT

 public:
  TfMsgDlg();
  ~TfMsgDlg() override;

  QFrame* Bevel1 = nullptr;
  TDLabel* LabelMessage = nullptr;
  TDButton* ButtonLeft = nullptr;
  TDEdit* EditIndex = nullptr;
  QLabel* LabelX = nullptr;
  TDEdit* PanelCount = nullptr;
  TDButton* ButtonRight = nullptr;
  TDButton* ButtonExit = nullptr;
  QLabel* Image = nullptr;
  TDLabel* LabelTimeLeft = nullptr;
  TDLabel* PanelTimeLeft = nullptr;
  TDLabel* LabelCreated = nullptr;
  TDLabel* PanelCreated = nullptr;
  QTextEdit* MemoMsg = nullptr;
  TDButton* ButtonAll = nullptr;
  QTimer* Timer1 = nullptr;

  int Index() const { return FIndex; }
  // The answer buttons in use (captions of the shown message), left to right.
  std::vector<TDButton*> AnswerButtons() const;
  bool ShiftDown() const { return FShiftDown; }
  bool AllDown() const;
  void SetAllDown(bool Down);

  // Shows the message at Index (clamped) and lays the dialog out for it.
  void ShowPage(int Index);
  void UpdateTimeLeft();
  // One countdown step: reads the clock, updates the label, closes when the time is up.
  void Timer1Timer();
  // The user moved the mouse: the countdown starts again.
  void RestartCountdown();
  // A click on the time label: the dialog stays until answered.
  void StopCountdown();
  void ButtonLeftClick(int Tag);
  void ButtonClick(int Tag);
  void ButtonExitClick();
  void SetShift(bool Down);
  // Runs the dialog on the newest message: modal, or handed to the answer provider.
  void Run();
  // Ends the run (the message stays as it is).
  void CloseDialog();
  bool Running() const { return FRunning; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  void BuildComponents();
  void Watch(QWidget* Widget);
  void ShowText(const TShownText& Shown);
  void ArrangeHeader(const TIgnore& Message);
  void AnswerGiven();
  void EditIndexChange();
  TDButton* MakeButton(const std::string& Name, const std::string& Caption);
  TDLabel* MakeLabel(const std::string& Name, const std::string& Caption, bool Right);
  TDButton* AnswerButton(int N);

  int FIndex = 0;
  bool FShiftDown = false;
  bool FRunning = false;
  bool FUpdating = false;
  std::vector<TDButton*> FButtons;
  int FButtonsShown = 0;
  QEventLoop* FLoop = nullptr;
};
