/*
 * Runs the whole-number question on one reused form. The text, slider, arrows and jump buttons
 * write the same FNow, and the base class then refreshes the other controls and tells the
 * callback. Refreshes here that write to the edit or the slider block that control's signals, so
 * one change does not come back as a second one. The shared clean-up for the number, text and
 * duration forms is here too.
 */
#include "dialogs/uGetInt.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <limits>

#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "dialogs/uGetStr.h"
#include "dialogs/uGetTime.h"
#include "dialogs/uUpDown.h"
#include "expr/uInputFormat.h"
#include "graphics/uPictureFiles.h"

TfGetInt* fGetInt = nullptr;

namespace {

// QSlider holds an int, so a 64-bit value beyond it is pinned to the nearer end: 3000000000
// becomes 2147483647. FNow itself is not changed by this.
int ToTrack(std::int64_t V) {
  return int(std::clamp<std::int64_t>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

TfGetInt::TfGetInt() : TfGetLimited("fGetInt") {
  LabelValue = new QLabel(QString::fromUtf8(Translate("&Value")), this);
  Place(LabelValue, 8, 8, 100, 15);
  MakeEditInput(8, 24, 161, 21);
  LabelValue->setBuddy(EditInput);
  UpDown = new TUpDown(this);
  Place(UpDown, 169, 24, 17, 21);
  LabelNow = new QLabel(this);
  LabelNow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(LabelNow, 194, 24, 133, 21);
  MakeValueButtons("C&ur", "M&ax", 8, 52, 52);
  MakeEditError(8, 76, 319, 40);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Place(Bevel1, 8, 120, 319, 38);
  TrackBar = new QSlider(Qt::Horizontal, this);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  Place(TrackBar, 12, 122, 311, 22);
  LabelMin = new QLabel(this);
  Place(LabelMin, 12, 143, 150, 13);
  LabelMax = new QLabel(this);
  LabelMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(LabelMax, 173, 143, 150, 13);
  connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  UpDown->OnClick = [this](TUpDown*, bool Up) { UpDownClick(Up); };
  FinishValueForm(335, 193, "ButtonOk", true);
}

TfGetInt::~TfGetInt() {
  if (fGetInt == this) fGetInt = nullptr;
}

void TfGetInt::SetRanges() {
  LabelMin->setText(QString::number(FMin));
  LabelMax->setText(QString::number(FMax));
  LabelNow->setText(QString::number(FNow));
  // A new range can move the slider's value, and its signal would overwrite FNow through
  // TrackBarChange while the form is still being filled.
  const QSignalBlocker block(TrackBar);
  // A twentieth of the span, rounded up: limits 1 … 100 give (99 + 19) / 20 = 5. The cap keeps the
  // result within int.
  const int step = int((std::min<std::int64_t>(FMax - FMin, 1073741823) + 19) / 20);
  TrackBar->setTickInterval(step);
  TrackBar->setPageStep(step);
  TrackBar->setRange(ToTrack(FMin), ToTrack(FMax));
}

void TfGetInt::Opened() {
  // The typing handler once: no messages yet, and the callback hears the initial value.
  EditInputChange();
  EditInput->setFocus();
  EditInput->selectAll();
}

std::int64_t TfGetInt::ReadInput(const std::string& Text, TParserMessages& Messages) {
  return StrToValI64(Text, true, FMin, FNow, FMax, 1, &Messages);
}

void TfGetInt::UpdateButtons() {
  TfGetLimited::UpdateButtons();
  LabelNow->setText(QString::number(FNow));
}

void TfGetInt::UpdateEdit() {
  const QSignalBlocker block(EditInput);
  EditInput->setText(QString::number(FNow));
  EditInput->selectAll();
}

void TfGetInt::UpdateTrackBars() {
  const QSignalBlocker block(TrackBar);
  TrackBar->setValue(ToTrack(FNow));
}

void TfGetInt::TrackBarChange() {
  FNow = TrackBar->value();
  TrackBarMoved();
}

// At a limit FNow stays put, yet StepTaken still runs, so the callback hears the same value again.
void TfGetInt::UpDownClick(bool Up) {
  if (Up && FNow < FMax) ++FNow;
  if (!Up && FNow > FMin) --FNow;
  StepTaken();
}

bool GetNumber(const std::string& Caption, std::int64_t& Value, std::int64_t Min, std::int64_t Default,
               std::int64_t Max, TOnValue OnValue) {
  return DialogOnce(fGetInt).Ask(Caption, Value, Min, Default, Max, std::move(OnValue));
}

bool GetNumber(const std::string& Caption, int& Value, int Min, int Default, int Max, TOnValue OnValue) {
  std::int64_t value = Value;
  // A modeless run returns true at once and leaves the local copy alone, so Value gets back what
  // it held; changes arrive through OnValue.
  if (!GetNumber(Caption, value, Min, Default, Max, std::move(OnValue))) return false;
  Value = int(value);
  return true;
}

bool AskJpegQuality(int& Quality) { return GetNumber("JPEG Quality", Quality, 1, 90, 100); }

void InstallValueDialogs() { JpegQualityQuestion = AskJpegQuality; }

void FreeValueDialogs() {
  // A question installed by other code in the meantime stays in place.
  if (JpegQualityQuestion == AskJpegQuality) JpegQualityQuestion = nullptr;
  // Each destructor clears its global pointer, so a later question makes a new form.
  delete fGetInt;
  delete fGetStr;
  delete fGetTime;
}
