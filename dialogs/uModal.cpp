#include "dialogs/uModal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>

#include "common/uMsg.h"

namespace {
TModalAnswerProvider Provider;
}

bool CanShowDialogs() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void SetModalAnswerProvider(TModalAnswerProvider NewProvider) { Provider = std::move(NewProvider); }

void TDModalForm::SetModalResult(TModalResult Result) {
  FModalResult = Result;
  if (Result == mrNone) return;
  hide();
  if (FLoop != nullptr) FLoop->quit();
}

TModalResult TDModalForm::ShowModal() {
  FModalResult = mrNone;
  if (Provider) {
    FProvided = true;
    show();
    Provider(*this);
    FProvided = false;
    if (FModalResult == mrNone) SetModalResult(mrCancel);
    return FModalResult;
  }
  if (!CanShowDialogs()) {
    MainLogAdd("Dialog " + Name() + " not shown (no display), cancelled.", mlInformation);
    return mrCancel;
  }
  setWindowModality(Qt::ApplicationModal);
  CenterForm();
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  FLoop = &loop;
  loop.exec(QEventLoop::DialogExec);
  FLoop = nullptr;
  hide();
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TDModalForm::closeEvent(QCloseEvent* Event) {
  if (FModalResult == mrNone && Modal()) SetModalResult(mrCancel);
  TDForm::closeEvent(Event);
}
