/*
 * Runs dialogs modally on a nested event loop and keeps a quit request from getting lost inside
 * it. ShowModal either lets an installed provider answer, cancels when nothing can be shown, or
 * loops until SetModalResult stores a result and ends the loop. A quit seen meanwhile is posted
 * again for the loop beneath. From then on Quitting stays set, and later dialogs without a
 * provider are cancelled at once.
 */
#include "dialogs/uModal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>

#include "common/uMsg.h"
#include "storage/uDIniFile.h"

namespace {
TModalAnswerProvider Provider;
bool Quitting = false;
}  // namespace

void ModalLoopEndedByQuit() {
  if (!Quitting) MainLogAdd("A dialog was ended by a request to quit.", mlInformation);
  Quitting = true;
  // Queued, so the quit reaches the loop below once the dialog's own loop has returned.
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
  // Only observes; the event still goes on to the application.
  return false;
}

bool CanShowDialogs() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void SetModalAnswerProvider(TModalAnswerProvider NewProvider) { Provider = std::move(NewProvider); }

bool TDModalForm::PlacementStored() const {
  return LocalIni != nullptr && LocalIni->ValueExists(Name(), "Left") && LocalIni->ValueExists(Name(), "Top");
}

// The user put the dialog where it was last closed; centring it again would undo that. The
// monitor it stood on may be gone since, so it is still kept inside a screen's work area.
void TDModalForm::PlaceForShow() {
  if (PlacementStored())
    KeepInWorkArea();
  else
    CenterForm();
}

void TDModalForm::SetModalResult(TModalResult Result) {
  FModalResult = Result;
  if (Result == mrNone) return;
  hide();
  // FLoop is null when a provider answers, as no loop runs then.
  if (FLoop != nullptr) FLoop->quit();
}

TModalResult TDModalForm::ShowModal() {
  FModalResult = mrNone;
  if (Provider) {
    FProvided = true;
    show();
    Provider(*this);
    FProvided = false;
    // A provider that sets no result counts as Cancel.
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
  PlaceForShow();
  show();
  raise();
  activateWindow();
  const TQuitWatch quit;
  QEventLoop loop;
  FLoop = &loop;
  loop.exec(QEventLoop::DialogExec);
  // The loop is a local, so the pointer must not outlive it.
  FLoop = nullptr;
  hide();
  // A loop that ended without a result was not ended by SetModalResult, so it is treated as a
  // quit. If a result was set as well, it is still returned.
  if (quit.Seen() || FModalResult == mrNone) ModalLoopEndedByQuit();
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TDModalForm::closeEvent(QCloseEvent* Event) {
  // Closing the window counts as Cancel, but a result already set is kept.
  if (FModalResult == mrNone && Modal()) SetModalResult(mrCancel);
  TDForm::closeEvent(Event);
}
