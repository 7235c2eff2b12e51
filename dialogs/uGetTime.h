// Asking for a duration in milliseconds: typed as an expression in seconds or as "[h:]m:ss",
// or set with one track bar and one up-down per hours, minutes, seconds and milliseconds.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/uGetValue.h"

class QLabel;
class QSlider;
class TUpDown;

bool GetTime(const std::string& Caption, std::uint32_t& Value, std::uint32_t Min, std::uint32_t Default,
             std::uint32_t Max, TOnValue OnValue = nullptr);

class TfGetTime : public TfGetLimited {
  Q_OBJECT

 public:
  TfGetTime();
  ~TfGetTime() override;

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

  void TrackBarChange();
  void SpinClick(TUpDown* Sender, bool Up);

 protected:
  std::int64_t ReadInput(const std::string& Text, TParserMessages& Messages) override;
  void SetRanges() override;
  void Opened() override;
  void UpdateButtons() override;
  void UpdateEdit() override;
  void UpdateTrackBars() override;
};

extern TfGetTime* fGetTime;
