// Asking for a whole number: the typed text is read as an expression, its messages are listed
// while the user types, the value stays inside its limits, and buttons jump to the minimum, the
// current (initial) value, the default and the maximum. Modal (the value comes back on OK) or,
// with an OnValue callback, modeless with every change delivered at once (a live preview; Cancel
// then restores the initial value through the callback).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/uModal.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDButton;
class QSlider;
class TParserMessages;
class TUpDown;

using TOnValue = std::function<void(std::int64_t Value)>;

bool GetNumber(const std::string& Caption, std::int64_t& Value, std::int64_t Min, std::int64_t Default,
               std::int64_t Max, TOnValue OnValue = nullptr);
bool GetNumber(const std::string& Caption, int& Value, int Min, int Default, int Max, TOnValue OnValue = nullptr);

// The JPEG writer's question: quality 1 … 100, default 90.
bool AskJpegQuality(int& Quality);

class TfGetInt : public TDModalForm {
  Q_OBJECT

 public:
  TfGetInt();
  ~TfGetInt() override;

  QLabel* LabelValue = nullptr;
  QLineEdit* EditInput = nullptr;
  TUpDown* UpDown = nullptr;
  TDButton* ButtonMin = nullptr;
  TDButton* ButtonCur = nullptr;
  TDButton* ButtonDef = nullptr;
  TDButton* ButtonMax = nullptr;
  QLabel* LabelNow = nullptr;
  QPlainTextEdit* EditError = nullptr;
  QFrame* Bevel1 = nullptr;
  QSlider* TrackBar = nullptr;
  QLabel* LabelMin = nullptr;
  QLabel* LabelMax = nullptr;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;

  std::int64_t FMin = 0, FCur = 0, FDef = 0, FMax = 0, FNow = 0;
  TOnValue FOnValue;

  // Prepares the form for one question (the opening steps).
  void Init(const std::string& Caption, std::int64_t Value, std::int64_t Min, std::int64_t Default,
            std::int64_t Max, TOnValue OnValue);
  void EditInputChange();
  void TrackBarChange();
  void ButtonValueClick(TDButton* Sender);
  void UpDownClick(bool Up);
  void ButtonOkClick();
  void ButtonCancelClick();

 private:
  void UpdateButtons();
  void UpdateEdit();
  void UpdateTrackBar();
  void Notify();

  std::unique_ptr<TParserMessages> FMessages;
};

extern TfGetInt* fGetInt;
// The JPEG writer asks through AskJpegQuality from now on.
void InstallValueDialogs();
// Frees the three value forms (the main form's end) and removes the JPEG question.
void FreeValueDialogs();
