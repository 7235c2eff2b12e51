// An up-down control: two arrow buttons, one above the other, that step a value held elsewhere.
#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

class TUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit TUpDown(QWidget* Parent = nullptr);

  // The step of a duration control, in milliseconds.
  int Tag = 0;
  std::function<void(TUpDown* Sender, bool Up)> OnClick;

  QToolButton* UpButton() const { return FUp; }
  QToolButton* DownButton() const { return FDown; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  QToolButton* FUp;
  QToolButton* FDown;
};
