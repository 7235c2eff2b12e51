// TDEdit: the one-line edit of the framework's forms; Ctrl+A selects the whole text.
#pragma once

#include <QLineEdit>
#include <string>

class TDEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TDEdit(QWidget* Parent = nullptr);
  TDEdit(const std::string& Name, QWidget* Parent = nullptr);

  std::string Text() const { return text().toStdString(); }
  void SetText(const std::string& Value) { setText(QString::fromStdString(Value)); }
  // Kept for the forms that set it; Qt widgets always paint through a back buffer.
  bool DoubleBuffered = true;
  int Tag = 0;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

// Ctrl+A (and only Ctrl+A, whatever the desktop's key bindings say) as "select all".
bool IsSelectAllKey(const QKeyEvent& Event);
