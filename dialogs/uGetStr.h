// Asking for a text, with buttons that put back the current or the default text.
#pragma once

#include <string>

#include "dialogs/uGetValue.h"

class QLineEdit;
class TDButton;

// MaxLength 0: no limit. Password shows "*" for every character. False when cancelled, and
// Value stays as it was.
bool GetStr(const std::string& Caption, std::string& Value, const std::string& Default, int MaxLength = 0,
            bool Password = false);

class TfGetStr : public TfGetValue {
  Q_OBJECT

 public:
  TfGetStr();
  ~TfGetStr() override;

  QLineEdit* EditInput = nullptr;
  TDButton* ButtonCur = nullptr;
  TDButton* ButtonDef = nullptr;
  TDButton*& ButtonOK = ButtonOk;  // this form's name for it

  std::string FCurStr, FDefStr;

  void Init(const std::string& Caption, const std::string& Value, const std::string& Default, int MaxLength,
            bool Password);
  void EditInputChange();
};

extern TfGetStr* fGetStr;
