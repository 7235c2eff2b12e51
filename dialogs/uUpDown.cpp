/*
 * Stacks two auto-repeating arrow buttons that leave the keyboard focus where it is and report
 * clicks through OnClick; the lower one takes an odd pixel, so a height of 21 gives 10 and 11.
 */
#include "dialogs/uUpDown.h"

#include <QToolButton>

TUpDown::TUpDown(QWidget* Parent) : QWidget(Parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
  for (QToolButton* b : {FUp, FDown}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    const bool up = b == FUp;
    b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    connect(b, &QToolButton::clicked, this, [this, up] {
      if (OnClick) OnClick(this, up);
    });
  }
}

void TUpDown::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  FUp->setGeometry(0, 0, width(), half);
  FDown->setGeometry(0, half, width(), height() - half);
}
