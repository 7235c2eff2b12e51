// TDMemo: the multi-line text of the framework's forms; Ctrl+A selects the whole text.
#pragma once

#include <QPlainTextEdit>
#include <string>

class TDMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TDMemo(QWidget* Parent = nullptr);
  TDMemo(const std::string& Name, QWidget* Parent = nullptr);

  std::string Text() const { return toPlainText().toStdString(); }
  void SetText(const std::string& Value) { setPlainText(QString::fromStdString(Value)); }
  int Tag = 0;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};
