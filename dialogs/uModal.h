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

// The base of the dialogs that run modally.
class TDModalForm : public TDForm {
  Q_OBJECT

 public:
  using TDForm::TDForm;

  TModalResult ModalResult() const { return FModalResult; }
  // Ends a modal run with Result; a form shown modelessly is hidden.
  void SetModalResult(TModalResult Result);
  // Shows the form modally and returns how it ended.
  TModalResult ShowModal();
  bool Modal() const { return FLoop != nullptr || FProvided; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  TModalResult FModalResult = mrNone;
  QEventLoop* FLoop = nullptr;
  bool FProvided = false;
};

using TModalAnswerProvider = std::function<void(TDModalForm& Form)>;
// The provider stands in for the person for every modal form; an empty one removes it.
void SetModalAnswerProvider(TModalAnswerProvider Provider);
