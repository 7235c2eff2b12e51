// Running a form as a modal dialog: a nested event loop until the form sets its modal result.
// Where nobody can answer (no display) the dialog is not shown and counts as cancelled; a test
// sets an answer provider that gets the shown form instead of a person.
#pragma once

#include <functional>
#include <string>

#include "controls/uDForm.h"

class QEventLoop;

enum TModalResult : unsigned char { mrNone, mrOk, mrCancel };

// True where a dialog can be seen: a widget application on a real display.
bool CanShowDialogs();

// A request to end the program (a termination signal, the session ending) that arrives while a
// dialog waits ends the dialog's loop, not the program's main loop, which may not be running
// yet. The dialog passes it on with this: the main loop is asked to quit once it runs, and no
// further dialog waits meanwhile.
void ModalLoopEndedByQuit();
bool ApplicationQuitting();

// Watches, while it lives, for the application's request to quit (which closes every window,
// the dialog too, as if the user had closed it).
class TQuitWatch : public QObject {
 public:
  TQuitWatch();
  ~TQuitWatch() override;
  bool Seen() const { return FSeen; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FSeen = false;
};

// The base of the dialogs that run modally.
class TDModalForm : public TDForm {
  Q_OBJECT

 public:
  using TDForm::TDForm;

  TModalResult ModalResult() const { return FModalResult; }
  // Ends a modal run with Result; a form shown modelessly is hidden.
  void SetModalResult(TModalResult Result);
  // Shows the form modally and returns how it ended. A form whose placement the local options
  // file keeps (RWFormPos) opens there, moved onto a screen if need be; any other is centred
  // over the active form.
  TModalResult ShowModal();
  bool Modal() const { return FLoop != nullptr || FProvided; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  bool PlacementStored() const;
  void PlaceForShow();

  TModalResult FModalResult = mrNone;
  QEventLoop* FLoop = nullptr;
  bool FProvided = false;
};

using TModalAnswerProvider = std::function<void(TDModalForm& Form)>;
// The provider stands in for the person for every modal form; an empty one removes it.
void SetModalAnswerProvider(TModalAnswerProvider Provider);
