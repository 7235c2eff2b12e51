#include "dialogs/uGetStr.h"

#include <QLineEdit>
#include <limits>

#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "graphics/uText.h"

TfGetStr* fGetStr = nullptr;

TfGetStr::TfGetStr() : TDModalForm("fGetStr") {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FSizeable = false;
  auto at = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(ScaleToDPI(x), ScaleToDPI(y), ScaleToDPI(width), ScaleToDPI(height));
  };
  auto button = [this](const char* name, const char* caption) { return new TDButton(name, Translate(caption), this); };
  EditInput = new QLineEdit(this);
  EditInput->setObjectName("EditInput");
  at(EditInput, 8, 8, 250, 21);
  ButtonCur = button("ButtonCur", "&Cur");
  ButtonDef = button("ButtonDef", "&Def");
  at(ButtonCur, 8, 37, 48, 18);
  at(ButtonDef, 60, 37, 48, 18);
  ButtonOK = button("ButtonOK", "&OK");
  ButtonOK->SetDefault(true);
  ButtonCancel = button("ButtonCancel", "&Cancel");
  ButtonCancel->SetCancel(true);
  at(ButtonOK, 266 - 16 - 150, 105 - 8 - 23, 75, 23);
  at(ButtonCancel, 266 - 8 - 75, 105 - 8 - 23, 75, 23);
  setFixedSize(ScaleToDPI(266), ScaleToDPI(105));
  connect(EditInput, &QLineEdit::textChanged, this, [this] { EditInputChange(); });
  ButtonCur->OnClick = [this](TDButton*) { EditInput->setText(QString::fromUtf8(FCurStr)); };
  ButtonDef->OnClick = [this](TDButton*) { EditInput->setText(QString::fromUtf8(FDefStr)); };
  ButtonOK->OnClick = [this](TDButton*) { SetModalResult(mrOk); };
  ButtonCancel->OnClick = [this](TDButton*) { SetModalResult(mrCancel); };
  FinishCreate();
}

TfGetStr::~TfGetStr() {
  if (fGetStr == this) fGetStr = nullptr;
}

void TfGetStr::Init(const std::string& Caption, const std::string& Value, const std::string& Default,
                    int MaxLength, bool Password) {
  SetCaption(Translate(DelAmpersands(Caption)));
  setWindowTitle(QString::fromUtf8(this->Caption()));
  EditInput->setMaxLength(MaxLength > 0 ? MaxLength : std::numeric_limits<int>::max());
  EditInput->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
  EditInput->setStyleSheet(Password ? "lineedit-password-character: 42" : "");  // "*"
  FCurStr = Value;
  FDefStr = Default;
  EditInput->setText(QString::fromUtf8(Value));
  EditInputChange();
  EditInput->selectAll();
  EditInput->setFocus();
}

void TfGetStr::EditInputChange() {
  const std::string text = EditInput->text().toStdString();
  ButtonCur->SetEnabled(text != FCurStr);
  ButtonDef->SetEnabled(text != FDefStr);
}

bool GetStr(const std::string& Caption, std::string& Value, const std::string& Default, int MaxLength,
            bool Password) {
  if (fGetStr == nullptr) fGetStr = new TfGetStr;
  fGetStr->Init(Caption, Value, Default, MaxLength, Password);
  if (fGetStr->ShowModal() != mrOk) return false;
  Value = fGetStr->EditInput->text().toStdString();
  return true;
}
