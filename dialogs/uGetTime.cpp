/*
 * Runs the duration question on one reused form, with FNow in milliseconds as the single value
 * behind the text, four sliders and four arrow pairs. Reading the sliders adds their parts up and
 * clamps the sum; writing them splits FNow again. Limits arrive through SetRanges before the
 * sliders are filled, since a slider keeps its value inside its range.
 */
#include "dialogs/uGetTime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <limits>

#include "dialogs/uUpDown.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"

TfGetTime* fGetTime = nullptr;

namespace {
constexpr std::int64_t Hour = 3600000, Minute = 60000, Second = 1000;
int ToInt(std::int64_t V) {
  return int(std::clamp<std::int64_t>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

TfGetTime::TfGetTime() : TfGetLimited("fGetTime") {
  MakeEditInput(8, 8, 137, 21);
  MakeValueButtons("&Cur", "&Max", 150, 10, 52);
  MakeEditError(8, 36, 346, 40);
  // One row per unit, pointing at the members to fill, so the loop builds all four alike. The step
  // becomes the arrows' Tag, which SpinClick adds or subtracts.
  struct TRow {
    const char* name;
    QSlider** bar;
    QLabel** label;
    TUpDown** spin;
    int step;
  } rows[] = {{"H", &TrackBarH, &LabelH, &SpinButtonH, int(Hour)},
              {"M", &TrackBarM, &LabelM, &SpinButtonM, int(Minute)},
              {"S", &TrackBarS, &LabelS, &SpinButtonS, int(Second)},
              {"D", &TrackBarD, &LabelD, &SpinButtonD, 100}};
  int y = 84;
  for (const TRow& r : rows) {
    auto* name = new QLabel(r.name, this);
    Place(name, 8, y + 4, 16, 13);
    *r.bar = new QSlider(Qt::Horizontal, this);
    (*r.bar)->setTickPosition(QSlider::TicksBelow);
    Place(*r.bar, 24, y, 250, 30);
    *r.label = new QLabel(this);
    (*r.label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(*r.label, 278, y + 4, 50, 17);
    *r.spin = new TUpDown(this);
    (*r.spin)->Tag = r.step;
    Place(*r.spin, 334, y + 2, 17, 22);
    (*r.spin)->OnClick = [this](TUpDown* Sender, bool Up) { SpinClick(Sender, Up); };
    connect(*r.bar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
    y += 38;
  }
  TrackBarH->setRange(0, 23);
  TrackBarM->setRange(0, 59);
  TrackBarM->setPageStep(10);
  TrackBarS->setRange(0, 59);
  TrackBarS->setPageStep(10);
  TrackBarD->setRange(0, 1000);
  TrackBarD->setPageStep(10);
  TrackBarD->setTickInterval(10);
  FinishValueForm(362, 283, "ButtonOk", true);
}

TfGetTime::~TfGetTime() {
  if (fGetTime == this) fGetTime = nullptr;
}

void TfGetTime::SetRanges() {
  // Changing a range can move a slider, and TrackBarChange would then replace FNow with a sum of
  // half-updated sliders.
  const QSignalBlocker h(TrackBarH), m(TrackBarM), s(TrackBarS), d(TrackBarD);
  // From a span of 113 hours on, the hour slider goes without tick marks.
  const bool fewHours = FMax / Hour - FMin / Hour < 113;
  TrackBarH->setRange(ToInt(FMin / Hour), ToInt(FMax / Hour));
  TrackBarH->setTickPosition(fewHours ? QSlider::TicksBelow : QSlider::NoTicks);
  TrackBarH->setTickInterval(fewHours ? 1 : 0);
  // A unit's slider is narrowed only when the maximum lies below the next larger unit. With limits
  // 5000 … 90000 the minutes run 0 … 1, while seconds keep 0 … 59 because 90000 is over a minute;
  // TrackBarChange clamps what the sliders can still overshoot.
  if (FMax < Hour)
    TrackBarM->setRange(ToInt(FMin / Minute), ToInt(FMax / Minute));
  else
    TrackBarM->setRange(0, 59);
  if (FMax < Minute)
    TrackBarS->setRange(ToInt(FMin / Second), ToInt(FMax / Second));
  else
    TrackBarS->setRange(0, 59);
  if (FMax < Second)
    TrackBarD->setRange(ToInt(FMin), ToInt(FMax));
  else
    TrackBarD->setRange(0, 1000);
}

void TfGetTime::Opened() {
  // Drops the messages of the previous question. Unlike the number dialog, opening does not run
  // the typing handler, so the callback hears nothing until a change.
  EditError->clear();
  EditInput->setFocus();
}

std::int64_t TfGetTime::ReadInput(const std::string& Text, TParserMessages& Messages) {
  // The limits are passed as int, so one above 2147483647 ms, about 24.8 days, is cut to that.
  return StrToValMs(Text, ToInt(FMin), ToInt(FDef), ToInt(FMax), true, &Messages);
}

void TfGetTime::UpdateButtons() {
  TfGetLimited::UpdateButtons();
  // Hours do not wrap at 24, the smaller units do: 90061001 ms shows as 25, 1, 1 and 1.
  LabelH->setText(QString::number(FNow / Hour));
  LabelM->setText(QString::number(FNow / Minute % 60));
  LabelS->setText(QString::number(FNow / Second % 60));
  LabelD->setText(QString::number(FNow % Second));
}

void TfGetTime::UpdateEdit() {
  const QSignalBlocker block(EditInput);
  // The format follows the maximum rather than FNow, so it stays the same while the value changes.
  EditInput->setText(QString::fromUtf8(MsToStr(FMax < Hour ? 2 : 1, -3, false, FNow, nsRegional)));
  EditInput->selectAll();
}

void TfGetTime::UpdateTrackBars() {
  const QSignalBlocker h(TrackBarH), m(TrackBarM), s(TrackBarS), d(TrackBarD);
  TrackBarH->setValue(ToInt(FNow / Hour));
  TrackBarM->setValue(ToInt(FNow / Minute % 60));
  TrackBarS->setValue(ToInt(FNow / Second % 60));
  TrackBarD->setValue(ToInt(FNow % Second));
}

// The millisecond slider reaches 1000, which carries over: 59 s plus 1000 ms gives 60000, and the
// labels show 1 minute, 0 seconds. The sliders stay where the user put them, even when the sum is
// clamped.
void TfGetTime::TrackBarChange() {
  FNow = std::clamp(std::int64_t(TrackBarH->value()) * Hour + std::int64_t(TrackBarM->value()) * Minute +
                        std::int64_t(TrackBarS->value()) * Second + TrackBarD->value(),
                    FMin, FMax);
  TrackBarMoved();
}

// A step past a limit lands on it. With limits 5000 … 90000, an hour up from 60000 gives 90000,
// and a minute down from 30000 gives 5000.
void TfGetTime::SpinClick(TUpDown* Sender, bool Up) {
  const std::int64_t step = Sender->Tag;
  if (Up)
    FNow = FNow + step > FMax ? FMax : FNow + step;
  else
    FNow = FNow < FMin + step ? FMin : FNow - step;
  StepTaken();
}

bool GetTime(const std::string& Caption, std::uint32_t& Value, std::uint32_t Min, std::uint32_t Default,
             std::uint32_t Max, TOnValue OnValue) {
  std::int64_t value = Value;
  if (!DialogOnce(fGetTime).Ask(Caption, value, Min, Default, Max, std::move(OnValue))) return false;
  Value = std::uint32_t(value);
  return true;
}
