// Asking for a whole number: the typed text is read as an expression, its messages are listed
// while the user types, the value stays inside its limits, and buttons jump to the minimum, the
// current (initial) value, the default and the maximum. Modal (the value comes back on OK) or,
// with an OnValue callback, modeless with every change delivered at once (a live preview; Cancel
// then restores the initial value through the callback).
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/uGetValue.h"

class QFrame;
class QLabel;
class QSlider;
class TUpDown;

bool GetNumber(const std::string& Caption, std::int64_t& Value, std::int64_t Min, std::int64_t Default,
               std::int64_t Max, TOnValue OnValue = nullptr);
bool GetNumber(const std::string& Caption, int& Value, int Min, int Default, int Max, TOnValue OnValue = nullptr);

// The JPEG writer's question: quality 1 … 100, default 90.
bool AskJpegQuality(int& Quality);

class TfGetInt : public TfGetLimited {
  Q_OBJECT

 public:
  TfGetInt();
  ~TfGetInt() override;

  QLabel* LabelValue = nullptr;
  TUpDown* UpDown = nullptr;
  QLabel* LabelNow = nullptr;
  QFrame* Bevel1 = nullptr;
  QSlider* TrackBar = nullptr;
  QLabel* LabelMin = nullptr;
  QLabel* LabelMax = nullptr;

  void TrackBarChange();
  void UpDownClick(bool Up);

 protected:
  std::int64_t ReadInput(const std::string& Text, TParserMessages& Messages) override;
  void SetRanges() override;
  void Opened() override;
  void UpdateButtons() override;
  void UpdateEdit() override;
  void UpdateTrackBars() override;
};

extern TfGetInt* fGetInt;
// The JPEG writer asks through AskJpegQuality from now on.
void InstallValueDialogs();
// Frees the three value forms (the main form's end) and removes the JPEG question.
void FreeValueDialogs();
