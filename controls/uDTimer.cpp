/*
 * Fires periodic events from the event loop's idle point, with time read from a replaceable clock.
 * The first TDTimer creates the shared IdleTimer and the last one deletes it. In between, an idle
 * pass calls TimerStep on the registered timers, which fire if due and lower NextDue, and the pass
 * turns that into a waiting time. Steps are held in clock ticks, so the clock has to be chosen
 * before timers are made. Enabled takes effect once Loaded has been called.
 */
#include "controls/uDTimer.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

#include "common/uMsg.h"
#include "graphics/uMath.h"
#include "platform/pIdle.h"

// --- Clock ---------------------------------------------------------------------------------

std::int64_t PerformanceFrequency = 1'000'000'000;

namespace {

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::int64_t TickMs() { return std::int64_t(GetTickCount32()); }

TCounterSource ChosenSource = SteadyNs;
TCounterSource ActiveSource = SteadyNs;

// Ticks rounded half away from zero.
std::int64_t RoundTicks(long double Value) { return std::int64_t(Value < 0 ? Value - 0.5L : Value + 0.5L); }

}  // namespace

std::int64_t PerformanceCounter() { return ActiveSource(); }

void InitPerformanceCounter(bool HighResolution) {
  using period = std::chrono::steady_clock::period;
  // A tick of num/den seconds is fine enough when num * 1000 <= den; for a nanosecond clock that
  // is 1000 <= 1000000000.
  const bool usable = HighResolution && period::num * 1000 <= period::den;
  ChosenSource = usable ? SteadyNs : TickMs;
  PerformanceFrequency = usable ? 1'000'000'000 : 1000;
  ActiveSource = ChosenSource;
}

void SetPerformanceCounterSource(TCounterSource Source) {
  ActiveSource = Source != nullptr ? Source : ChosenSource;
}

// --- Application activation ----------------------------------------------------------------

TDIdleTimer* IdleTimer = nullptr;
std::optional<std::int64_t> NextDue;
std::uint32_t TimersLoad = 0;

static QMetaObject::Connection StateConnection;

bool ApplicationActive() {
  // Without a GUI application there is no activation state, so timers count as active.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return true;
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// --- TDTimer -------------------------------------------------------------------------------

TDTimer::TDTimer() {
  if (IdleTimer == nullptr) IdleTimer = new TDIdleTimer;
  IdleTimer->FTimers.push_back(this);
  FHandlerEnd = PerformanceCounter();
  UpdateStep();
}

TDTimer::~TDTimer() {
  StopTimer();
  if (IdleTimer == nullptr) return;
  auto& list = IdleTimer->FTimers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty()) {
    delete IdleTimer;
    IdleTimer = nullptr;
  }
}

void TDTimer::Loaded() {
  FLoading = false;
  if (FEnabled) StartTimer();
}

void TDTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (FLoading) return;
  if (Value)
    StartTimer();
  else
    StopTimer();
}

void TDTimer::SetInterval(std::uint32_t Value) {
  FInterval = std::max<std::uint32_t>(1, Value);
  UpdateStep();
}

void TDTimer::SetEventStep(TEventStep Value) {
  FEventStep = Value;
  UpdateStep();
}

void TDTimer::SetActiveOnly(bool Value) {
  FActiveOnly = Value;
  if (!FRunning) return;
  if (Value && !ApplicationActive())
    Suspend();
  else if (!Value && FSuspended)
    // Nothing else would wake it: activation resumes only timers that pause while inactive.
    Resume();
}

// FStep is in clock ticks. With the nanosecond clock an FInterval of 20 gives 20000000 as an
// interval in ms and 50000000 as a frequency of 20 per second. For esCPU this is a placeholder
// that TimerStep replaces before comparing.
void TDTimer::UpdateStep() {
  switch (FEventStep) {
    case esInterval: FStep = RoundTicks((long double)FInterval * PerformanceFrequency / 1000); break;
    case esFrequency: FStep = RoundTicks((long double)PerformanceFrequency / FInterval); break;
    case esCPU: FStep = FInterval; break;
  }
  // With the millisecond clock a frequency of 3000 rounds to 0, and TimerStep divides by FStep.
  if (FStep == 0) FStep = 1;
}

void TDTimer::StartTimer() {
  StopTimer();
  const std::int64_t now = PerformanceCounter();
  FFrequency = 0;
  FFrequencyCount = 0;
  FEventCount = 0;
  FDue = 0;
  FFrequencyBase = 0;
  FLastEvent = now;
  FBusySum = FIdleSum = 0;
  FMissed = 0;
  FClock = 0;
  if (!(FActiveOnly && !ApplicationActive())) Resume();
  FRunning = true;
}

void TDTimer::StopTimer() {
  if (!FRunning) return;
  Suspend();
  FRunning = false;
}

void TDTimer::Resume() {
  // Starting the period afresh keeps the time spent suspended from being counted as missed events.
  FDue = FFrequencyBase = PerformanceCounter();
  FSuspended = false;
}

void TDTimer::ApplicationActivated(bool Active) {
  if (Active) {
    DoActivate();
    if (FRunning && FActiveOnly) Resume();
  } else {
    DoDeactivate();
    if (FRunning && FActiveOnly) Suspend();
  }
}

void TDTimer::DoActivate() {
  if (OnActivate) OnActivate(this);
}
void TDTimer::DoDeactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TDTimer::DoTimer() {
  if (!OnTimer) return;
  try {
    OnTimer(this);
  } catch (const std::exception& E) {
    LogException(E, "TDTimer");
  } catch (...) {
    LogException("Unknown exception", "TDTimer");
  }
}

void TDTimer::TimerStep(std::optional<std::int64_t>& NextDueTicks) {
  // A stopped timer is suspended too; only a running one reaches the clock.
  if (!FEnabled || !FRunning || FSuspended) return;
  std::int64_t now = PerformanceCounter();
  const std::int64_t idle = now - FHandlerEnd;
  // FDue is the start of the current period, so the event belongs at FDue + FStep.
  const std::int64_t elapsed = now - FDue;
  // FInterval is a percentage here: a handler that took 2 ms at 20 gets a step of 100 * 2 / 20 =
  // 10 ms, measured from start to start.
  if (FEventStep == esCPU) FStep = std::max<std::int64_t>(1, 100 * FBusy / FInterval);
  const std::int64_t tolerance = RoundTicks((long double)PerformanceFrequency / 50);
  // An event may come up to a fiftieth of a second early. A step of 1000 ms can fire at 985 ms;
  // FDue then lies 15 ms ahead of now, and elapsed > 0 holds back the next event until that moment
  // has passed.
  if (elapsed > 0 && elapsed + tolerance >= FStep) {
    ++FFrequencyCount;
    if (now - FFrequencyBase >= PerformanceFrequency) {
      const std::int64_t passed = now - FFrequencyBase;
      // Events per second times 1000: 50 events in 2 seconds give 25000.
      FFrequency = passed > 0 ? std::uint32_t(std::min<long double>(
                                    RoundTicks((long double)FFrequencyCount * PerformanceFrequency * 1000 / passed),
                                    std::numeric_limits<std::uint32_t>::max()))
                              : std::numeric_limits<std::uint32_t>::max();
      FFrequencyCount = 0;
      FFrequencyBase = now;
    }
    // Periods that went by are skipped at once: 3.5 steps late gives n = 3, so one event fires, 2
    // count as missed and FDue stays on its grid.
    const std::int64_t n = std::max<std::int64_t>(1, elapsed / FStep);
    if (n > 1) FMissed += std::uint32_t(n - 1);
    FDue += n * FStep;
    FClock += elapsed + n * FStep;
    FSinceLast = now - FLastEvent;
    FLastEvent = now;
    DoTimer();
    const std::int64_t end = PerformanceCounter();
    FHandlerEnd = end;
    FBusy = end - now;
    // Handler time against the gap before it: 2 ms busy after 8 ms idle gives 200.
    if (FBusy + idle > 0) FLoad = std::uint32_t(RoundTicks(1000.0L * FBusy / (FBusy + idle)));
    FBusySum += FBusy;
    FIdleSum += idle;
    if (FBusySum + FIdleSum >= PerformanceFrequency) {
      FLoadAvg = std::uint32_t(RoundTicks(1000.0L * FBusySum / (FBusySum + FIdleSum)));
      FLastMissed = FMissed;
      FMissed = 0;
      FBusySum = FIdleSum = 0;
    }
    ++FEventCount;
    // The wait is counted from the end of the handler, not from its start.
    now = end;
  }
  const std::int64_t remaining = FDue + FStep - now;
  if (!NextDueTicks || remaining < *NextDueTicks) NextDueTicks = remaining;
}

// --- TDIdleTimer ---------------------------------------------------------------------------

TDIdleTimer::TDIdleTimer() {
  FPassEnd = PerformanceCounter();
  SetIdleHandler([this](int& WaitMs) { return IdleHandler(WaitMs); });
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    StateConnection = QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                       [](Qt::ApplicationState State) {
                                         if (IdleTimer == nullptr) return;
                                         const bool active = State == Qt::ApplicationActive;
                                         // A handler may free timers: walk a copy.
                                         const auto timers = IdleTimer->FTimers;
                                         for (TDTimer* t : timers) t->ApplicationActivated(active);
                                       });
  }
}

TDIdleTimer::~TDIdleTimer() {
  QObject::disconnect(StateConnection);
  SetIdleHandler({});
  NextDue.reset();
}

bool TDIdleTimer::IdleHandler(int& WaitMs) {
  WaitMs = 0;
  NextDue.reset();
  const std::int64_t start = PerformanceCounter();
  const std::int64_t elsewhere = start - FPassEnd;
  // A timer's handler may free timers; walk a copy and skip the freed ones.
  const std::vector<TDTimer*> timers = FTimers;
  for (TDTimer* t : timers) {
    // Freeing the last timer also deletes this object, so no member may be touched after that.
    if (IdleTimer != this) return true;
    if (std::find(FTimers.begin(), FTimers.end(), t) == FTimers.end()) continue;
    t->TimerStep(NextDue);
  }
  if (IdleTimer != this) return true;
  FPassEnd = PerformanceCounter();
  FTimeInTimers += FPassEnd - start;
  FTimeTotal += FPassEnd - start + elsewhere;
  if (FTimeTotal >= PerformanceFrequency) {
    TimersLoad = std::uint32_t(RoundTicks(1000.0L * FTimeInTimers / FTimeTotal));
    FTimeInTimers = FTimeTotal = 0;
  }
  if (!NextDue) return true;
  // Half the remaining ticks in milliseconds: 60 ms left gives 30, and the next pass halves again.
  // An overdue timer gives a negative value and leaves WaitMs at 0.
  const std::int64_t halfMs = *NextDue * 500 / PerformanceFrequency;
  if (halfMs > 1) WaitMs = int(std::min<std::int64_t>(halfMs, 40));
  return false;
}
