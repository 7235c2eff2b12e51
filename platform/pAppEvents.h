// Main-thread timers and the application-activated notification, from the Qt event loop.
// Without a running Qt application they stay silent, so Qt-free code and tests can use them.
#pragma once

#include <functional>
#include <memory>

class QTimer;

// Calls OnTick every IntervalMs on the main thread while enabled.
class TPeriodicTimer {
 public:
  TPeriodicTimer(int IntervalMs, std::function<void()> OnTick);
  ~TPeriodicTimer();
  TPeriodicTimer(const TPeriodicTimer&) = delete;
  TPeriodicTimer& operator=(const TPeriodicTimer&) = delete;

  void SetEnabled(bool Enabled);
  bool Enabled() const { return FEnabled; }
  int Interval() const { return FInterval; }

 private:
  void Apply();

  int FInterval;
  bool FEnabled = true;
  std::function<void()> FOnTick;
  std::unique_ptr<QTimer> FTimer;
};

// Calls Handler whenever the application becomes active. Returns false when no Qt GUI
// application exists yet (nothing is hooked then).
bool HookApplicationActivated(std::function<void()> Handler);
void UnhookApplicationActivated();
