/*
 * Carries the common frame of the value dialogs and the value logic of the limited ones. Ask calls
 * Init, which stores the limits and lets the derived form fill its controls, then Run shows it
 * modally or modelessly. Afterwards each user action sets FNow, refreshes the controls other than
 * its source and ends in Notify. The derived refresh methods have to block their controls'
 * signals, or these handlers would run again from inside a refresh.
 */
#include "dialogs/uGetValue.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "dialogs/ufOptions.h"
#include "expr/uParserMsg.h"
#include "graphics/uText.h"

// --- Every value dialog -----------------------------------------------------------------------

TfGetValue::TfGetValue(const std::string& Name) : TDModalForm(Name) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FSizeable = false;
}

void TfGetValue::Place(QWidget* Control, int X, int Y, int Width, int Height) {
  Control->setGeometry(ScaleToDPI(X), ScaleToDPI(Y), ScaleToDPI(Width), ScaleToDPI(Height));
}

TDButton* TfGetValue::NewButton(const char* Name, const char* Caption) {
  return new TDButton(Name, Translate(Caption), this);
}

void TfGetValue::FinishValueForm(int Width, int Height, const char* OkName, bool WithApply) {
  ButtonOk = NewButton(OkName, "&OK");
  ButtonOk->SetDefault(true);
  ButtonCancel = NewButton("ButtonCancel", "&Cancel");
  ButtonCancel->SetCancel(true);
  if (WithApply) {
    ButtonApply = NewButton("ButtonApply", "&Apply");
    ButtonApply->hide();
  }
  setFixedSize(ScaleToDPI(Width), ScaleToDPI(Height));
  // ButtonApply is still null here for a form made without it.
  ArrangeButtonRow(*this, {ButtonOk, ButtonCancel, ButtonApply});
  ButtonOk->OnClick = [this](TDButton*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](TDButton*) { ButtonCancelClick(); };
  FinishCreate();
}

void TfGetValue::SetTitle(const std::string& Caption) {
  SetCaption(Translate(DelAmpersands(Caption)));
  setWindowTitle(QString::fromUtf8(this->Caption()));
}

bool TfGetValue::Run(bool Modeless) {
  // Qt hides a window whose flags change, so this comes before showing. It is set both ways
  // because the same form may serve a modal question after a modeless one.
  setWindowFlag(Qt::WindowStaysOnTopHint, Modeless);
  if (!Modeless) return ShowModal() == mrOk;
  // Without a usable display nothing is shown, yet a modeless run still counts as started.
  if (CanShowDialogs()) ShowForm(this);
  return true;
}

void TfGetValue::ButtonOkClick() {
  if (Modal())
    SetModalResult(mrOk);
  else
    hide();
}

void TfGetValue::ButtonCancelClick() {
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  CancelModeless();
  hide();
}

// --- The number and duration dialogs ----------------------------------------------------------

TfGetLimited::TfGetLimited(const std::string& Name)
    : TfGetValue(Name), FMessages(std::make_unique<TParserMessages>()) {}

// Defined here because the header only declares TParserMessages, and unique_ptr needs the full
// type to delete it.
TfGetLimited::~TfGetLimited() = default;

void TfGetLimited::MakeEditInput(int X, int Y, int Width, int Height) {
  EditInput = new QLineEdit(this);
  EditInput->setObjectName("EditInput");
  EditInput->setMaxLength(15);
  Place(EditInput, X, Y, Width, Height);
  // textChanged fires for setText as well as for typing, which is why UpdateEdit has to block it.
  connect(EditInput, &QLineEdit::textChanged, this, [this] { EditInputChange(); });
}

void TfGetLimited::MakeValueButtons(const char* CurCaption, const char* MaxCaption, int X, int Y, int Step) {
  ButtonMin = NewButton("ButtonMin", "&Min");
  ButtonCur = NewButton("ButtonCur", CurCaption);
  ButtonDef = NewButton("ButtonDef", "&Def");
  ButtonMax = NewButton("ButtonMax", MaxCaption);
  for (TDButton* b : {ButtonMin, ButtonCur, ButtonDef, ButtonMax}) {
    Place(b, X, Y, 48, 18);
    X += Step;
    b->OnClick = [this, b](TDButton*) { ButtonValueClick(b); };
  }
}

void TfGetLimited::MakeEditError(int X, int Y, int Width, int Height) {
  EditError = new QPlainTextEdit(this);
  EditError->setReadOnly(true);
  EditError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Place(EditError, X, Y, Width, Height);
}

// The order matters: the callback is stored before Opened, which may already notify; the limits
// before SetRanges, which reads them; and the ranges before UpdateTrackBars, since a slider would
// clamp the value to the previous question's range.
void TfGetLimited::Init(const std::string& Caption, std::int64_t Value, std::int64_t Min, std::int64_t Default,
                        std::int64_t Max, TOnValue OnValue) {
  FOnValue = std::move(OnValue);
  ButtonApply->SetEnabled(static_cast<bool>(FOnValue));
  // Crossed limits collapse to the minimum: 5 … 3 becomes 5 … 5. The clamp below also needs Min
  // not above Max.
  if (Max < Min) Max = Min;
  FMin = Min;
  FMax = Max;
  FDef = Default;
  FCur = std::clamp(Value, Min, Max);
  FNow = FCur;
  SetTitle(Caption);
  SetRanges();
  UpdateButtons();
  UpdateEdit();
  UpdateTrackBars();
  Opened();
}

bool TfGetLimited::Ask(const std::string& Caption, std::int64_t& Value, std::int64_t Min, std::int64_t Default,
                       std::int64_t Max, TOnValue OnValue) {
  // Read before the move, after which OnValue no longer tells whether there was a callback.
  const bool modeless = static_cast<bool>(OnValue);
  Init(Caption, Value, Min, Default, Max, std::move(OnValue));
  if (!Run(modeless)) return false;
  if (!modeless) Value = FNow;
  return true;
}

void TfGetLimited::UpdateButtons() {
  ButtonMin->SetEnabled(FNow != FMin);
  ButtonCur->SetEnabled(FNow != FCur);
  ButtonDef->SetEnabled(FNow != FDef);
  ButtonMax->SetEnabled(FNow != FMax);
}

void TfGetLimited::Notify() {
  if (FOnValue) FOnValue(FNow);
}

void TfGetLimited::EditInputChange() {
  // FNow follows each keystroke, but the edit is not rewritten, so the cursor and half-typed
  // expressions survive.
  FNow = ReadInput(EditInput->text().toStdString(), *FMessages);
  std::vector<std::string> lines;
  FMessages->ToStrings(lines);
  QStringList shown;
  for (const auto& l : lines) shown << QString::fromUtf8(l);
  EditError->setPlainText(shown.join('\n'));
  // Emptied after listing, so the next keystroke shows only its own messages.
  FMessages->Clear();
  UpdateButtons();
  UpdateTrackBars();
  Notify();
}

void TfGetLimited::ButtonValueClick(TDButton* Sender) {
  FNow = Sender == ButtonMin ? FMin : Sender == ButtonCur ? FCur : Sender == ButtonDef ? FDef : FMax;
  StepTaken();
}

// Used when neither the edit nor a slider was the source, so both are rewritten.
void TfGetLimited::StepTaken() {
  UpdateTrackBars();
  UpdateEdit();
  UpdateButtons();
  Notify();
}

// Leaves the sliders alone, since the user may still be dragging one.
void TfGetLimited::TrackBarMoved() {
  UpdateEdit();
  UpdateButtons();
  Notify();
}

void TfGetLimited::CancelModeless() {
  // With a start of 90 and a preview at 40, Cancel delivers 90; if FNow is back at the start,
  // nothing is sent.
  if (FNow != FCur && FOnValue) FOnValue(FCur);
}
