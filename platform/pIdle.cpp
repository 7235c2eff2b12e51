#include "platform/pIdle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <memory>

namespace {

TIdleHandler Handler;
QMetaObject::Connection BlockConnection;
// Wakes the loop when a handler wants to run again after a pause; while it waits the loop
// sleeps in the system's poll and still answers input at once.
std::unique_ptr<QTimer> WakeTimer;
bool Running = false;

void RunIdle() {
  if (!Handler || Running) return;
  Running = true;
  int waitMs = 0;
  // The handler may replace itself (the last timer freed from its own event).
  const TIdleHandler handler = Handler;
  const bool done = handler(waitMs);
  Running = false;
  if (done) return;
  if (waitMs > 0) {
    if (!WakeTimer) {
      WakeTimer = std::make_unique<QTimer>();
      WakeTimer->setSingleShot(true);
      WakeTimer->setTimerType(Qt::PreciseTimer);
      // The timer's only job is to end the wait; the idle point follows by itself.
      QObject::connect(WakeTimer.get(), &QTimer::timeout, [] {});
    }
    WakeTimer->start(waitMs);
  } else if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    dispatcher->wakeUp();
  }
}

}  // namespace

void SetIdleHandler(TIdleHandler NewHandler) {
  Handler = std::move(NewHandler);
  QObject::disconnect(BlockConnection);
  if (!Handler) {
    WakeTimer.reset();
    return;
  }
  if (QCoreApplication::instance() == nullptr) return;
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return;
  BlockConnection =
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, RunIdle);
  dispatcher->wakeUp();
}

bool IdleHandlerInstalled() { return static_cast<bool>(BlockConnection); }
