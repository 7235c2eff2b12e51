/*
 * Runs one callback on a Qt timer and another when the application becomes active. The constructor
 * and SetEnabled both end in Apply, which creates the timer once an application exists; a timer
 * built earlier starts with the next SetEnabled call after that.
 */
#include "platform/pAppEvents.h"

#include <QGuiApplication>
#include <QTimer>

TPeriodicTimer::TPeriodicTimer(int IntervalMs, std::function<void()> OnTick)
    : FInterval(IntervalMs), FOnTick(std::move(OnTick)) {
  Apply();
}

TPeriodicTimer::~TPeriodicTimer() = default;

void TPeriodicTimer::SetEnabled(bool Enabled) {
  FEnabled = Enabled;
  Apply();
}

void TPeriodicTimer::Apply() {
  // A QTimer needs the application's event loop; before it exists the timer waits.
  if (!FTimer && QCoreApplication::instance() != nullptr) {
    FTimer = std::make_unique<QTimer>();
    FTimer->setInterval(FInterval);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
      if (FOnTick) FOnTick();
    });
  }
  if (!FTimer) return;
  // Starting a running timer restarts its interval, so a repeated SetEnabled(true) delays the next
  // tick.
  if (FEnabled)
    FTimer->start();
  else
    FTimer->stop();
}

static QMetaObject::Connection ActivationConnection;

bool HookApplicationActivated(std::function<void()> Handler) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return false;
  // Dropping the earlier connection first keeps at most one handler hooked.
  QObject::disconnect(ActivationConnection);
  ActivationConnection = QObject::connect(
      app, &QGuiApplication::applicationStateChanged, app,
      [Handler = std::move(Handler)](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive) Handler();
      });
  return true;
}

void UnhookApplicationActivated() { QObject::disconnect(ActivationConnection); }
