/*
 * Adds a select-all key to Qt's plain text editor by catching it in keyPressEvent, and leaves
 * other keys to the base class.
 */
#include "controls/uDMemo.h"

#include <QKeyEvent>

#include "controls/uDEdit.h"

TDMemo::TDMemo(QWidget* Parent) : QPlainTextEdit(Parent) {}

TDMemo::TDMemo(const std::string& Name, QWidget* Parent) : TDMemo(Parent) {
  setObjectName(QString::fromStdString(Name));
}

void TDMemo::keyPressEvent(QKeyEvent* Event) {
  if (IsSelectAllKey(*Event)) {
    selectAll();
    Event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
}
