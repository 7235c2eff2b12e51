/*
 * Runs the text question modally on one reused form. GetStr fills it through Init, waits in Run
 * and reads the edit back after OK. The two buttons write their stored text into the edit, whose
 * change signal then disables the button that matches.
 */
#include "dialogs/uGetStr.h"

#include <QLineEdit>
#include <limits>

#include "controls/uDButton.h"

TfGetStr* fGetStr = nullptr;

TfGetStr::TfGetStr() : TfGetValue("fGetStr") {
  EditInput = new QLineEdit(this);
  EditInput->setObjectName("EditInput");
  Place(EditInput, 8, 8, 250, 21);
  ButtonCur = NewButton("ButtonCur", "&Cur");
  ButtonDef = NewButton("ButtonDef", "&Def");
  Place(ButtonCur, 8, 37, 48, 18);
  Place(ButtonDef, 60, 37, 48, 18);
  connect(EditInput, &QLineEdit::textChanged, this, [this] { EditInputChange(); });
  ButtonCur->OnClick = [this](TDButton*) { EditInput->setText(QString::fromUtf8(FCurStr)); };
  ButtonDef->OnClick = [this](TDButton*) { EditInput->setText(QString::fromUtf8(FDefStr)); };
  FinishValueForm(266, 105, "ButtonOK", false);
}

TfGetStr::~TfGetStr() {
  if (fGetStr == this) fGetStr = nullptr;
}

void TfGetStr::Init(const std::string& Caption, const std::string& Value, const std::string& Default,
                    int MaxLength, bool Password) {
  SetTitle(Caption);
  // The form is reused, so limit, echo mode and style are set for every question; otherwise a
  // password question would leave its settings to the next.
  EditInput->setMaxLength(MaxLength > 0 ? MaxLength : std::numeric_limits<int>::max());
  EditInput->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
  EditInput->setStyleSheet(Password ? "lineedit-password-character: 42" : "");  // "*"
  FCurStr = Value;
  FDefStr = Default;
  EditInput->setText(QString::fromUtf8(Value));
  // QLineEdit signals only a real change. If the last question left the same text, setText is
  // silent and the buttons would still reflect the old stored texts.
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
  TfGetStr& form = DialogOnce(fGetStr);
  form.Init(Caption, Value, Default, MaxLength, Password);
  if (!form.Run(false)) return false;
  Value = form.EditInput->text().toStdString();
  return true;
}
