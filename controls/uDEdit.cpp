/*
 * Key presses pass through one test here: Ctrl+A selects the text, and the rest go on to
 * QLineEdit.
 */
#include "controls/uDEdit.h"

#include <QKeyEvent>

bool IsSelectAllKey(const QKeyEvent& Event) {
  // Equality also rejects Ctrl+Shift+A.
  return Event.key() == Qt::Key_A && (Event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

TDEdit::TDEdit(QWidget* Parent) : QLineEdit(Parent) {}

TDEdit::TDEdit(const std::string& Name, QWidget* Parent) : TDEdit(Parent) {
  setObjectName(QString::fromStdString(Name));
}

void TDEdit::keyPressEvent(QKeyEvent* Event) {
  if (IsSelectAllKey(*Event)) {
    selectAll();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}
