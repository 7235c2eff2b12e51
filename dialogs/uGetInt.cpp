#include "dialogs/uGetInt.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
#include "expr/uParserMsg.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"

TfGetInt* fGetInt = nullptr;

namespace {

QString Q(const std::string& S) { return QString::fromUtf8(S); }
QString T(const char* S) { return QString::fromUtf8(Translate(S)); }
int ToTrack(std::int64_t V) {
  return int(std::clamp<std::int64_t>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

TfGetInt::TfGetInt() : TDModalForm("fGetInt"), FMessages(std::make_unique<TParserMessages>()) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FSizeable = false;
  auto at = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(ScaleToDPI(x), ScaleToDPI(y), ScaleToDPI(width), ScaleToDPI(height));
  };
  auto button = [this](const char* name, const char* caption) { return new TDButton(name, Translate(caption), this); };
  LabelValue = new QLabel(T("&Value"), this);
  at(LabelValue, 8, 8, 100, 15);
  EditInput = new QLineEdit(this);
  EditInput->setObjectName("EditInput");
  EditInput->setMaxLength(15);
  at(EditInput, 8, 24, 161, 21);
  LabelValue->setBuddy(EditInput);
  UpDown = new TUpDown(this);
  at(UpDown, 169, 24, 17, 21);
  LabelNow = new QLabel(this);
  LabelNow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  at(LabelNow, 194, 24, 133, 21);
  ButtonMin = button("ButtonMin", "&Min");
  ButtonCur = button("ButtonCur", "C&ur");
  ButtonDef = button("ButtonDef", "&Def");
  ButtonMax = button("ButtonMax", "M&ax");
  int x = 8;
  for (TDButton* b : {ButtonMin, ButtonCur, ButtonDef, ButtonMax}) {
    at(b, x, 52, 48, 18);
    x += 52;
    b->OnClick = [this, b](TDButton*) { ButtonValueClick(b); };
  }
  EditError = new QPlainTextEdit(this);
  EditError->setReadOnly(true);
  EditError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  at(EditError, 8, 76, 319, 40);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  at(Bevel1, 8, 120, 319, 38);
  TrackBar = new QSlider(Qt::Horizontal, this);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  at(TrackBar, 12, 122, 311, 22);
  LabelMin = new QLabel(this);
  at(LabelMin, 12, 143, 150, 13);
  LabelMax = new QLabel(this);
  LabelMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  at(LabelMax, 173, 143, 150, 13);
  ButtonOk = button("ButtonOk", "&OK");
  ButtonOk->SetDefault(true);
  ButtonCancel = button("ButtonCancel", "&Cancel");
  ButtonCancel->SetCancel(true);
  ButtonApply = button("ButtonApply", "&Apply");
  ButtonApply->hide();
  at(ButtonCancel, 335 - 8 - 75, 193 - 8 - 23, 75, 23);
  at(ButtonOk, 335 - 16 - 150, 193 - 8 - 23, 75, 23);
  setFixedSize(ScaleToDPI(335), ScaleToDPI(193));

  connect(EditInput, &QLineEdit::textChanged, this, [this] { EditInputChange(); });
  connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  UpDown->OnClick = [this](TUpDown*, bool Up) { UpDownClick(Up); };
  ButtonOk->OnClick = [this](TDButton*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](TDButton*) { ButtonCancelClick(); };
  FinishCreate();
}

TfGetInt::~TfGetInt() {
  if (fGetInt == this) fGetInt = nullptr;
}

void TfGetInt::Init(const std::string& Caption, std::int64_t Value, std::int64_t Min, std::int64_t Default,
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
  setWindowTitle(Q(this->Caption()));
  LabelMin->setText(QString::number(FMin));
  LabelMax->setText(QString::number(FMax));
  LabelNow->setText(QString::number(FNow));
  {
    const QSignalBlocker block(TrackBar);
    const int step = int((std::min<std::int64_t>(FMax - FMin, 1073741823) + 19) / 20);
    TrackBar->setTickInterval(step);
    TrackBar->setPageStep(step);
    TrackBar->setRange(ToTrack(FMin), ToTrack(FMax));
  }
  UpdateButtons();
  UpdateEdit();
  UpdateTrackBar();
  // The typing handler once: no messages yet, and the callback hears the initial value.
  EditInputChange();
  EditInput->setFocus();
  EditInput->selectAll();
}

void TfGetInt::UpdateButtons() {
  ButtonMin->SetEnabled(FNow != FMin);
  ButtonCur->SetEnabled(FNow != FCur);
  ButtonDef->SetEnabled(FNow != FDef);
  ButtonMax->SetEnabled(FNow != FMax);
  LabelNow->setText(QString::number(FNow));
}

void TfGetInt::UpdateEdit() {
  const QSignalBlocker block(EditInput);
  EditInput->setText(QString::number(FNow));
  EditInput->selectAll();
}

void TfGetInt::UpdateTrackBar() {
  const QSignalBlocker block(TrackBar);
  TrackBar->setValue(ToTrack(FNow));
}

void TfGetInt::Notify() {
  if (FOnValue) FOnValue(FNow);
}

void TfGetInt::EditInputChange() {
  FNow = StrToValI64(EditInput->text().toStdString(), true, FMin, FNow, FMax, 1, FMessages.get());
  std::vector<std::string> lines;
  FMessages->ToStrings(lines);
  QStringList shown;
  for (const auto& l : lines) shown << Q(l);
  EditError->setPlainText(shown.join('\n'));
  FMessages->Clear();
  UpdateButtons();
  UpdateTrackBar();
  Notify();
}

void TfGetInt::TrackBarChange() {
  FNow = TrackBar->value();
  UpdateButtons();
  UpdateEdit();
  Notify();
}

void TfGetInt::ButtonValueClick(TDButton* Sender) {
  FNow = Sender == ButtonMin ? FMin : Sender == ButtonCur ? FCur : Sender == ButtonDef ? FDef : FMax;
  UpdateTrackBar();
  UpdateEdit();
  UpdateButtons();
  Notify();
}

void TfGetInt::UpDownClick(bool Up) {
  if (Up && FNow < FMax) ++FNow;
  if (!Up && FNow > FMin) --FNow;
  UpdateTrackBar();
  UpdateEdit();
  UpdateButtons();
  Notify();
}

void TfGetInt::ButtonOkClick() {
  if (Modal())
    SetModalResult(mrOk);
  else
    hide();
}

void TfGetInt::ButtonCancelClick() {
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  if (FNow != FCur && FOnValue) FOnValue(FCur);
  hide();
}

bool GetNumber(const std::string& Caption, std::int64_t& Value, std::int64_t Min, std::int64_t Default,
               std::int64_t Max, TOnValue OnValue) {
  if (fGetInt == nullptr) fGetInt = new TfGetInt;
  const bool modeless = static_cast<bool>(OnValue);
  fGetInt->Init(Caption, Value, Min, Default, Max, std::move(OnValue));
  if (modeless) {
    fGetInt->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (CanShowDialogs()) ShowForm(fGetInt);
    return true;
  }
  fGetInt->setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (fGetInt->ShowModal() != mrOk) return false;
  Value = fGetInt->FNow;
  return true;
}

bool GetNumber(const std::string& Caption, int& Value, int Min, int Default, int Max, TOnValue OnValue) {
  std::int64_t value = Value;
  if (!GetNumber(Caption, value, Min, Default, Max, std::move(OnValue))) return false;
  Value = int(value);
  return true;
}

bool AskJpegQuality(int& Quality) { return GetNumber("JPEG Quality", Quality, 1, 90, 100); }

void InstallValueDialogs() { JpegQualityQuestion = AskJpegQuality; }

void FreeValueDialogs() {
  if (JpegQualityQuestion == AskJpegQuality) JpegQualityQuestion = nullptr;
  delete fGetInt;
  delete fGetStr;
  delete fGetTime;
}
