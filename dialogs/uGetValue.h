// What the value dialogs share. Each form is made on first use and reused, with OK and Cancel
// at its bottom right. The number and duration dialogs add limits, buttons that jump to them,
// to the initial value and to the default, and the parser's messages listed while the user
// types. They run modally (the value comes back on OK) or, with an OnValue callback,
// modelessly with every change delivered at once (Cancel then restores the initial value
// through the callback).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/uModal.h"

class QLineEdit;
class QPlainTextEdit;
class TDButton;
class TParserMessages;

using TOnValue = std::function<void(std::int64_t Value)>;

// The dialog behind Instance, made on first use.
template <class TForm>
TForm& DialogOnce(TForm*& Instance) {
  if (Instance == nullptr) Instance = new TForm;
  return *Instance;
}

class TfGetValue : public TDModalForm {
  Q_OBJECT

 public:
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;  // never shown; enabled while a callback hears the changes

  // Modal: ends the run with OK. Modeless: closes (every value was delivered already).
  void ButtonOkClick();
  // Modal: ends the run with Cancel. Modeless: CancelModeless, then closes.
  void ButtonCancelClick();
  // Modeless: kept on top and shown where it can be seen; true at once. Modal: true on OK.
  bool Run(bool Modeless);

 protected:
  explicit TfGetValue(const std::string& Name);

  // A component at its 96-dpi place.
  static void Place(QWidget* Control, int X, int Y, int Width, int Height);
  TDButton* NewButton(const char* Name, const char* Caption);
  // The last step of the constructor: OK (named OkName), Cancel and, when asked for, Apply made
  // after every other component (so they come last in the tab order) and placed at the bottom
  // right of the client area of Width by Height at 96 dpi.
  void FinishValueForm(int Width, int Height, const char* OkName, bool WithApply);
  // The caption without its "&" marks, translated.
  void SetTitle(const std::string& Caption);
  virtual void CancelModeless() {}
};

// The number and duration dialogs. The derived form makes EditInput, the four value buttons and
// EditError, and keeps its own controls in step with FNow.
class TfGetLimited : public TfGetValue {
  Q_OBJECT

 public:
  ~TfGetLimited() override;

  QLineEdit* EditInput = nullptr;
  TDButton* ButtonMin = nullptr;
  TDButton* ButtonCur = nullptr;
  TDButton* ButtonDef = nullptr;
  TDButton* ButtonMax = nullptr;
  QPlainTextEdit* EditError = nullptr;

  std::int64_t FMin = 0, FCur = 0, FDef = 0, FMax = 0, FNow = 0;
  TOnValue FOnValue;

  // Prepares the form for one question (the opening steps).
  void Init(const std::string& Caption, std::int64_t Value, std::int64_t Min, std::int64_t Default,
            std::int64_t Max, TOnValue OnValue);
  // Prepares, runs and, when a modal run ends with OK, sets Value. False when cancelled.
  bool Ask(const std::string& Caption, std::int64_t& Value, std::int64_t Min, std::int64_t Default,
           std::int64_t Max, TOnValue OnValue);

  // Typing: the text read with the form's messages, which are listed; the edit keeps the text.
  void EditInputChange();
  void ButtonValueClick(TDButton* Sender);

 protected:
  explicit TfGetLimited(const std::string& Name);

  // EditInput: at most 15 characters, read as they are typed.
  void MakeEditInput(int X, int Y, int Width, int Height);
  // The four value buttons, 48 by 18, stepping Step pixels right from (X, Y) at 96 dpi.
  void MakeValueButtons(const char* CurCaption, const char* MaxCaption, int X, int Y, int Step);
  // Makes EditError: read-only, a vertical scroll bar always there.
  void MakeEditError(int X, int Y, int Width, int Height);

  // What the typed text means; its messages go to Messages.
  virtual std::int64_t ReadInput(const std::string& Text, TParserMessages& Messages) = 0;
  // The track bars' ranges and the limit labels, for new limits.
  virtual void SetRanges() = 0;
  // The last opening step, after the controls were filled.
  virtual void Opened() = 0;
  // The value buttons are enabled where FNow differs from their value.
  virtual void UpdateButtons();
  virtual void UpdateEdit() = 0;
  virtual void UpdateTrackBars() = 0;

  // FNow was set by a button or an arrow: track bars, edit, buttons and the callback follow.
  void StepTaken();
  // FNow was set by a track bar: edit, buttons and the callback follow.
  void TrackBarMoved();
  void Notify();
  void CancelModeless() override;

 private:
  std::unique_ptr<TParserMessages> FMessages;
};
