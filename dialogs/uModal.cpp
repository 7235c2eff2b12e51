#include "dialogs/uModal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>

#include "common/uMsg.h"

namespace {
TModalAnswerProvider Provider;
bool Quitting = false;
}  // namespace

void ModalLoopEndedByQuit() {
  if (!Quitting) MainLogAdd("A dialog was ended by a request to quit.", mlInformation);
  Quitting = true;
  if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool ApplicationQuitting() { return Quitting; }

TQuitWatch::TQuitWatch() {
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TQuitWatch::~TQuitWatch() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TQuitWatch::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Quit && Watched == QCoreApplication::instance()) FSeen = true;
  return false;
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
  if (!CanShowDialogs() || Quitting) {
    MainLogAdd("Dialog " + Name() + " not shown (" + (Quitting ? "the program is ending" : "no display") +
                   "), cancelled.",
               mlInformation);
    return mrCancel;
  }
  setWindowModality(Qt::ApplicationModal);
  CenterForm();
  show();
  raise();
  activateWindow();
  const TQuitWatch quit;
  QEventLoop loop;
  FLoop = &loop;
  loop.exec(QEventLoop::DialogExec);
  FLoop = nullptr;
  hide();
  if (quit.Seen() || FModalResult == mrNone) ModalLoopEndedByQuit();
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TDModalForm::closeEvent(QCloseEvent* Event) {
  if (FModalResult == mrNone && Modal()) SetModalResult(mrCancel);
  TDForm::closeEvent(Event);
}
