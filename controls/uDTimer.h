// Timers driven from the event loop's idle point and measured with the high-resolution clock:
// steady high-rate events without drift (missed periods are skipped, not piled up), rates given
// as an interval, a frequency or a share of processor time, and measured rate and load.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// --- The high-resolution clock -------------------------------------------------------------
// Ticks of the steady clock in nanoseconds, or milliseconds where no fine clock is usable.
extern std::int64_t PerformanceFrequency;
std::int64_t PerformanceCounter();
// Chooses the clock: the steady clock (ns) when it resolves at least a millisecond and
// HighResolution is true, else the millisecond tick count with a frequency of 1000.
void InitPerformanceCounter(bool HighResolution = true);
// Tests drive time by hand; nullptr restores the chosen clock.
using TCounterSource = std::int64_t (*)();
void SetPerformanceCounterSource(TCounterSource Source);

// --- Timers --------------------------------------------------------------------------------
enum TEventStep : std::uint8_t { esInterval, esFrequency, esCPU };

class TDTimer;
using TDTimerEvent = std::function<void(TDTimer* Sender)>;
using TNotifyEvent = std::function<void(void* Sender)>;

class TDTimer {
 public:
  TDTimer();
  virtual ~TDTimer();
  TDTimer(const TDTimer&) = delete;
  TDTimer& operator=(const TDTimer&) = delete;

  bool ActiveOnly() const { return FActiveOnly; }
  void SetActiveOnly(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t Value);
  TEventStep EventStep() const { return FEventStep; }
  void SetEventStep(TEventStep Value);

  TDTimerEvent OnTimer;
  TNotifyEvent OnActivate, OnDeactivate;

  // After the owner is built: starts the timer if Enabled. Until then Enabled only stores.
  void Loaded();
  void StartTimer();
  void StopTimer();
  void Suspend() { FSuspended = true; }
  void Resume();

  // The application became active / inactive.
  void ApplicationActivated(bool Active);

  // Figures.
  bool Running() const { return FRunning; }
  bool Suspended() const { return FSuspended; }
  std::int64_t Step() const { return FStep; }
  std::int64_t Due() const { return FDue; }
  std::int64_t Clock() const { return FClock; }
  std::int64_t SinceLast() const { return FSinceLast; }
  std::uint32_t Missed() const { return FMissed; }
  std::uint32_t LastMissed() const { return FLastMissed; }
  std::uint64_t EventCount() const { return FEventCount; }
  std::uint32_t Frequency() const { return FFrequency; }  // events per second x 1000
  std::int64_t Busy() const { return FBusy; }
  std::uint32_t Load() const { return FLoad; }        // per mille, last event
  std::uint32_t LoadAvg() const { return FLoadAvg; }  // per mille, about a second

 protected:
  virtual void DoActivate();
  virtual void DoDeactivate();
  // Fires OnTimer; an exception is logged and the timer goes on.
  virtual void DoTimer();

 private:
  friend class TDIdleTimer;
  void UpdateStep();
  // One idle pass for this timer; lowers NextDueTicks to the ticks until it is due next.
  void TimerStep(std::optional<std::int64_t>& NextDueTicks);

  bool FActiveOnly = false;
  bool FEnabled = true;
  bool FLoading = true;
  std::uint32_t FInterval = 1000;
  TEventStep FEventStep = esInterval;

  bool FRunning = false;
  bool FSuspended = false;
  std::int64_t FStep = 1;
  std::int64_t FDue = 0;
  std::int64_t FLastEvent = 0;
  std::int64_t FSinceLast = 0;
  std::uint32_t FMissed = 0;
  std::uint32_t FLastMissed = 0;
  std::uint64_t FEventCount = 0;
  std::int64_t FClock = 0;
  std::uint32_t FFrequency = 0;
  std::uint32_t FFrequencyCount = 0;
  std::int64_t FFrequencyBase = 0;
  std::int64_t FHandlerEnd = 0;
  std::int64_t FBusy = 0;
  std::uint32_t FLoad = 0;
  std::uint32_t FLoadAvg = 0;
  std::int64_t FBusySum = 0;
  std::int64_t FIdleSum = 0;
};

// Serves every timer from the idle point; exists while at least one timer exists.
class TDIdleTimer {
 public:
  TDIdleTimer();
  ~TDIdleTimer();
  TDIdleTimer(const TDIdleTimer&) = delete;
  TDIdleTimer& operator=(const TDIdleTimer&) = delete;

  // One idle pass: true when no timer is due in the future (the loop may wait for input);
  // otherwise WaitMs is how long it may wait first (half the remaining time, at most 40 ms,
  // 0 close to the due time).
  bool IdleHandler(int& WaitMs);

  const std::vector<TDTimer*>& Timers() const { return FTimers; }

 private:
  friend class TDTimer;
  std::vector<TDTimer*> FTimers;
  std::int64_t FPassEnd = 0;
  std::int64_t FTimeInTimers = 0;
  std::int64_t FTimeTotal = 0;
};

extern TDIdleTimer* IdleTimer;
// Ticks until the nearest timer is due, from the last idle pass; none when nothing is due.
extern std::optional<std::int64_t> NextDue;
// Per mille of the time spent in timer handlers over about a second.
extern std::uint32_t TimersLoad;
// Whether the application is active, as the timers see it.
bool ApplicationActive();
