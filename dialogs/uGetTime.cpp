#include "dialogs/uGetTime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <limits>

#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "dialogs/uUpDown.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "graphics/uText.h"

TfGetTime* fGetTime = nullptr;

namespace {
constexpr std::int64_t Hour = 3600000, Minute = 60000, Second = 1000;
int ToInt(std::int64_t V) {
  return int(std::clamp<std::int64_t>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

TfGetTime::TfGetTime() : TDModalForm("fGetTime"), FMessages(std::make_unique<TParserMessages>()) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FSizeable = false;
  auto at = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(ScaleToDPI(x), ScaleToDPI(y), ScaleToDPI(width), ScaleToDPI(height));
  };
  auto button = [this](const char* name, const char* caption) { return new TDButton(name, Translate(caption), this); };
  EditInput = new QLineEdit(this);
  EditInput->setObjectName("EditInput");
  EditInput->setMaxLength(15);
  at(EditInput, 8, 8, 137, 21);
  ButtonMin = button("ButtonMin", "&Min");
  ButtonCur = button("ButtonCur", "&Cur");
  ButtonDef = button("ButtonDef", "&Def");
  ButtonMax = button("ButtonMax", "&Max");
  int x = 150;
  for (TDButton* b : {ButtonMin, ButtonCur, ButtonDef, ButtonMax}) {
    at(b, x, 10, 48, 18);
    x += 52;
    b->OnClick = [this, b](TDButton*) { ButtonValueClick(b); };
  }
  EditError = new QPlainTextEdit(this);
  EditError->setReadOnly(true);
  EditError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  at(EditError, 8, 36, 346, 40);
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
    at(name, 8, y + 4, 16, 13);
    *r.bar = new QSlider(Qt::Horizontal, this);
    (*r.bar)->setTickPosition(QSlider::TicksBelow);
    at(*r.bar, 24, y, 250, 30);
    *r.label = new QLabel(this);
    (*r.label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    at(*r.label, 278, y + 4, 50, 17);
    *r.spin = new TUpDown(this);
    (*r.spin)->Tag = r.step;
    at(*r.spin, 334, y + 2, 17, 22);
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
  ButtonOk = button("ButtonOk", "&OK");
  ButtonOk->SetDefault(true);
  ButtonCancel = button("ButtonCancel", "&Cancel");
  ButtonCancel->SetCancel(true);
  ButtonApply = button("ButtonApply", "&Apply");
  ButtonApply->hide();
  at(ButtonOk, 362 - 16 - 150, 283 - 8 - 23, 75, 23);
  at(ButtonCancel, 362 - 8 - 75, 283 - 8 - 23, 75, 23);
  setFixedSize(ScaleToDPI(362), ScaleToDPI(283));
  connect(EditInput, &QLineEdit::textChanged, this, [this] { EditInputChange(); });
  ButtonOk->OnClick = [this](TDButton*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](TDButton*) { ButtonCancelClick(); };
  FinishCreate();
}

TfGetTime::~TfGetTime() {
  if (fGetTime == this) fGetTime = nullptr;
}

void TfGetTime::Init(const std::string& Caption, std::int64_t Value, std::int64_t Min, std::int64_t Default,
                     std::int64_t Max, TOnValue OnValue) {
  FOnValue = std::move(OnValue);
  ButtonApply->SetEnabled(static_cast<bool>(FOnValue));
  if (Max < Min) Max = Min;
  FMin = Min;
  FMax = Max;
  FDef = Default;
  FCur = std::clamp(Value, Min, Max);
  FNow = FCur;
  SetCaption(Translate(DelAmpersands(Caption)));
  setWindowTitle(QString::fromUtf8(this->Caption()));
  {
    const QSignalBlocker h(TrackBarH), m(TrackBarM), s(TrackBarS), d(TrackBarD);
    const bool fewHours = Max / Hour - Min / Hour < 113;
    TrackBarH->setRange(ToInt(Min / Hour), ToInt(Max / Hour));
    TrackBarH->setTickPosition(fewHours ? QSlider::TicksBelow : QSlider::NoTicks);
    TrackBarH->setTickInterval(fewHours ? 1 : 0);
    if (Max < Hour)
      TrackBarM->setRange(ToInt(Min / Minute), ToInt(Max / Minute));
    else
      TrackBarM->setRange(0, 59);
    if (Max < Minute)
      TrackBarS->setRange(ToInt(Min / Second), ToInt(Max / Second));
    else
      TrackBarS->setRange(0, 59);
    if (Max < Second)
      TrackBarD->setRange(ToInt(Min), ToInt(Max));
    else
      TrackBarD->setRange(0, 1000);
  }
  UpdateButtons();
  UpdateEdit();
  UpdateTrackBars();
  EditError->clear();
  EditInput->setFocus();
}

void TfGetTime::UpdateButtons() {
  ButtonMin->SetEnabled(FNow != FMin);
  ButtonCur->SetEnabled(FNow != FCur);
  ButtonDef->SetEnabled(FNow != FDef);
  ButtonMax->SetEnabled(FNow != FMax);
  LabelH->setText(QString::number(FNow / Hour));
  LabelM->setText(QString::number(FNow / Minute % 60));
  LabelS->setText(QString::number(FNow / Second % 60));
  LabelD->setText(QString::number(FNow % Second));
}

void TfGetTime::UpdateEdit() {
  const QSignalBlocker block(EditInput);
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

void TfGetTime::Notify() {
  if (FOnValue) FOnValue(FNow);
}

void TfGetTime::EditInputChange() {
  FNow = StrToValMs(EditInput->text().toStdString(), ToInt(FMin), ToInt(FDef), ToInt(FMax), true, FMessages.get());
  std::vector<std::string> lines;
  FMessages->ToStrings(lines);
  QStringList shown;
  for (const auto& l : lines) shown << QString::fromUtf8(l);
  EditError->setPlainText(shown.join('\n'));
  FMessages->Clear();
  UpdateButtons();
  UpdateTrackBars();
  Notify();
}

void TfGetTime::TrackBarChange() {
  FNow = std::clamp(std::int64_t(TrackBarH->value()) * Hour + std::int64_t(TrackBarM->value()) * Minute +
                        std::int64_t(TrackBarS->value()) * Second + TrackBarD->value(),
                    FMin, FMax);
  UpdateEdit();
  UpdateButtons();
  Notify();
}

void TfGetTime::ButtonValueClick(TDButton* Sender) {
  FNow = Sender == ButtonMin ? FMin : Sender == ButtonCur ? FCur : Sender == ButtonDef ? FDef : FMax;
  UpdateTrackBars();
  UpdateEdit();
  UpdateButtons();
  Notify();
}

void TfGetTime::SpinClick(TUpDown* Sender, bool Up) {
  const std::int64_t step = Sender->Tag;
  if (Up)
    FNow = FNow + step > FMax ? FMax : FNow + step;
  else
    FNow = FNow < FMin + step ? FMin : FNow - step;
  UpdateTrackBars();
  UpdateEdit();
  UpdateButtons();
  Notify();
}

void TfGetTime::ButtonOkClick() {
  if (Modal())
    SetModalResult(mrOk);
  else
    hide();
}

void TfGetTime::ButtonCancelClick() {
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  if (FNow != FCur && FOnValue) FOnValue(FCur);
  hide();
}

bool GetTime(const std::string& Caption, std::uint32_t& Value, std::uint32_t Min, std::uint32_t Default,
             std::uint32_t Max, TOnValue OnValue) {
  if (fGetTime == nullptr) fGetTime = new TfGetTime;
  const bool modeless = static_cast<bool>(OnValue);
  fGetTime->Init(Caption, Value, Min, Default, Max, std::move(OnValue));
  if (modeless) {
    fGetTime->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (CanShowDialogs()) ShowForm(fGetTime);
    return true;
  }
  fGetTime->setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (fGetTime->ShowModal() != mrOk) return false;
  Value = std::uint32_t(fGetTime->FNow);
  return true;
}
