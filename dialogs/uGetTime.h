// Asking for a duration in milliseconds: typed as an expression in seconds or as "[h:]m:ss",
// or set with one track bar and one up-down per hours, minutes, seconds and milliseconds.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/uGetInt.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDButton;
class QSlider;
class TParserMessages;
class TUpDown;

bool GetTime(const std::string& Caption, std::uint32_t& Value, std::uint32_t Min, std::uint32_t Default,
             std::uint32_t Max, TOnValue OnValue = nullptr);

class TfGetTime : public TDModalForm {
  Q_OBJECT

 public:
  TfGetTime();
  ~TfGetTime() override;

  QLineEdit* EditInput = nullptr;
  TDButton* ButtonMin = nullptr;
  TDButton* ButtonCur = nullptr;
  TDButton* ButtonDef = nullptr;
  TDButton* ButtonMax = nullptr;
  QPlainTextEdit* EditError = nullptr;
  QSlider* TrackBarH = nullptr;
  QSlider* TrackBarM = nullptr;
  QSlider* TrackBarS = nullptr;
  QSlider* TrackBarD = nullptr;
  QLabel* LabelH = nullptr;
  QLabel* LabelM = nullptr;
  QLabel* LabelS = nullptr;
  QLabel* LabelD = nullptr;
  TUpDown* SpinButtonH = nullptr;
  TUpDown* SpinButtonM = nullptr;
  TUpDown* SpinButtonS = nullptr;
  TUpDown* SpinButtonD = nullptr;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;

  std::int64_t FMin = 0, FCur = 0, FDef = 0, FMax = 0, FNow = 0;
  TOnValue FOnValue;

  void Init(const std::string& Caption, std::int64_t Value, std::int64_t Min, std::int64_t Default,
            std::int64_t Max, TOnValue OnValue);
  void EditInputChange();
  void TrackBarChange();
  void ButtonValueClick(TDButton* Sender);
  void SpinClick(TUpDown* Sender, bool Up);
  void ButtonOkClick();
  void ButtonCancelClick();

 private:
  void UpdateButtons();
  void UpdateEdit();
  void UpdateTrackBars();
  void Notify();

  std::unique_ptr<TParserMessages> FMessages;
};

extern TfGetTime* fGetTime;
