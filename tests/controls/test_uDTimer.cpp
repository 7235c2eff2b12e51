/*
 * Checks timers that fire from the event loop's idle point, mostly with a clock moved by hand. A
 * fixture test calls Loaded to start a timer, adds milliseconds to FakeNow and lets Pass run the
 * shared IdleTimer once, then reads events, due time, missed periods or wait. IdleTimer exists
 * only while there is a timer, so Pass needs one alive. The last test uses the real clock and a
 * running loop.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

#include "AppFixture.h"
#include "controls/uDTimer.h"
#include "tests/support/fakes.h"

namespace {

// A hand-driven clock in milliseconds.
std::int64_t FakeNow = 0;
std::int64_t FakeCounter() { return FakeNow; }

class TimerTest : public ::testing::Test {
 protected:
  // Runs before the test body, so timers created there read the fake clock from the start.
  void SetUp() override {
    InitPerformanceCounter(false);  // frequency 1000: ticks are milliseconds
    FakeNow = 1'000'000;
    SetPerformanceCounterSource(FakeCounter);
  }
  void TearDown() override {
    SetPerformanceCounterSource(nullptr);
    InitPerformanceCounter(true);
  }
  // One idle pass; returns whether the loop may wait for input.
  bool Pass(int* WaitMs = nullptr) {
    int wait = 0;
    const bool done = IdleTimer->IdleHandler(wait);
    if (WaitMs) *WaitMs = wait;
    return done;
  }
};

}  // namespace

TEST(PerformanceClock, SteadyNanosecondsOrMillisecondTicks) {
  InitPerformanceCounter(true);
  EXPECT_EQ(PerformanceFrequency, 1'000'000'000);
  const std::int64_t a = PerformanceCounter(), b = PerformanceCounter();
  EXPECT_LE(a, b);
  InitPerformanceCounter(false);
  EXPECT_EQ(PerformanceFrequency, 1000);
  InitPerformanceCounter(true);
}

TEST_F(TimerTest, StepFromIntervalFrequencyOrShare) {
  struct Case {
    TEventStep step;
    std::uint32_t interval;
    // At 1000 ticks a second a frequency of 25 gives 1000 / 25 = 40 ticks; the other two kinds
    // take the number as ticks here.
    std::int64_t ticks;
  } cases[] = {
      {esInterval, 1000, 1000}, {esInterval, 0, 1},     // 0 is stored as 1
      {esFrequency, 25, 40},    {esFrequency, 3, 333},  // 333.3 rounded
      {esFrequency, 2000, 1},                          // half a tick rounds up to 1
      {esCPU, 50, 50},
  };
  for (const Case& c : cases) {
    TDTimer timer;
    timer.SetEventStep(c.step);
    timer.SetInterval(c.interval);
    EXPECT_EQ(timer.Step(), c.ticks) << int(c.step) << " " << c.interval;
    EXPECT_GE(timer.Interval(), 1u);
  }
}

TEST_F(TimerTest, FiresOneStepAfterStartWithTheTolerance) {
  TDTimer timer;
  int events = 0;
  timer.OnTimer = [&](TDTimer*) { ++events; };
  timer.SetInterval(100);
  timer.Loaded();
  // 79 + 20 = 99 is still short of the step of 100.
  FakeNow += 79;
  Pass();
  EXPECT_EQ(events, 0);
  FakeNow += 1;  // 80 ms + 20 ms tolerance reaches the step
  Pass();
  EXPECT_EQ(events, 1);
  // Due keeps the nominal 100 although the event ran at 80; counting from 80 would let the timer
  // creep forward by the tolerance each time.
  EXPECT_EQ(timer.Due(), 1'000'000 + 100);  // the phase stays on whole periods
}

TEST_F(TimerTest, ABlockingHandlerCountsMissedPeriodsAndKeepsThePhase) {
  TDTimer timer;
  bool block = true;
  timer.OnTimer = [&](TDTimer*) {
    if (block) FakeNow += 1000;  // the handler takes a second
    block = false;
  };
  timer.SetInterval(100);
  timer.Loaded();
  const std::int64_t start = FakeNow;
  FakeNow += 100;
  Pass();  // fires and blocks until start + 1100
  EXPECT_EQ(timer.EventCount(), 1u);
  Pass();  // one event for the ten periods that passed
  EXPECT_EQ(timer.EventCount(), 2u);
  // After the first event at 100 the handler ends at 1100, when the periods 200 to 1100 are due:
  // ten periods, one event and nine missed, read as the sum of two counters.
  EXPECT_EQ(timer.Missed() + timer.LastMissed(), 9u);
  EXPECT_EQ(timer.Due(), start + 1100);
  FakeNow = start + 1180;  // the next event comes at its old phase
  Pass();
  EXPECT_EQ(timer.EventCount(), 3u);
  EXPECT_EQ(timer.Due(), start + 1200);
}

TEST_F(TimerTest, AnExceptionIsLoggedAndTheTimerGoesOn) {
  FakeLog log;
  TDTimer timer;
  int events = 0;
  timer.OnTimer = [&](TDTimer*) {
    ++events;
    throw std::runtime_error("broken handler");
  };
  timer.SetInterval(10);
  timer.Loaded();
  // Each pass is one whole step later, so every pass owes an event, also after a throw.
  for (int i = 0; i < 3; ++i) {
    FakeNow += 10;
    Pass();
  }
  EXPECT_EQ(events, 3);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines[0].first.find("broken handler"), std::string::npos);
  EXPECT_EQ(log.lines[0].second, mlFatalError);
}

TEST_F(TimerTest, IdleWaitsHalfTheRemainingTimeAndNotAtAllWithoutTimers) {
  TDTimer timer;
  timer.SetInterval(1000);
  timer.Loaded();
  int wait = -1;
  EXPECT_FALSE(Pass(&wait));
  EXPECT_EQ(wait, 40);  // 500 ms would be half; at most 40
  FakeNow += 1000 - 21 - 50;  // 50 ms before the tolerance window
  EXPECT_FALSE(Pass(&wait));
  // At 929 ms 71 are left to the due time and half of that, rounded down, is 35; the tolerance
  // plays no part in the wait.
  EXPECT_EQ(wait, 35);
  {
    TDTimer close;  // due in 3 ms: poll without waiting
    close.SetInterval(3);
    close.Loaded();
    EXPECT_FALSE(Pass(&wait));
    EXPECT_EQ(wait, 0);
  }
  // The short timer is gone with its block and the only other one is now switched off, so nothing
  // is due and the loop may wait for input.
  timer.SetEnabled(false);
  EXPECT_TRUE(Pass(&wait));
  EXPECT_FALSE(NextDue.has_value());
}

TEST_F(TimerTest, ActiveOnlyPausesWhileInactiveAndResumesOneStepLater) {
  TDTimer timer;
  int events = 0, activations = 0, deactivations = 0;
  timer.OnTimer = [&](TDTimer*) { ++events; };
  timer.OnActivate = [&](void*) { ++activations; };
  timer.OnDeactivate = [&](void*) { ++deactivations; };
  timer.SetInterval(100);
  timer.SetActiveOnly(true);
  timer.Loaded();
  timer.ApplicationActivated(false);
  EXPECT_EQ(deactivations, 1);
  FakeNow += 500;
  Pass();
  EXPECT_EQ(events, 0);
  timer.ApplicationActivated(true);
  EXPECT_EQ(activations, 1);
  // Counted from the reactivation, not from the old phase: the 500 ms away leave no event waiting.
  FakeNow += 79;
  Pass();
  EXPECT_EQ(events, 0);
  FakeNow += 1;
  Pass();
  EXPECT_EQ(events, 1);
}

TEST_F(TimerTest, ActiveOnlySwitchedOffWhileSuspendedRunsOnOneStepLater) {
  TDTimer timer;
  int events = 0;
  timer.OnTimer = [&](TDTimer*) { ++events; };
  timer.SetInterval(100);
  timer.SetActiveOnly(true);
  timer.Loaded();
  timer.ApplicationActivated(false);
  FakeNow += 500;
  Pass();
  ASSERT_EQ(events, 0);
  timer.SetActiveOnly(false);
  EXPECT_FALSE(timer.Suspended());
  FakeNow += 80;
  Pass();
  EXPECT_EQ(events, 1);
  FakeNow += 100;
  Pass();
  EXPECT_EQ(events, 2);
  // The suspended 500 ms do not count as missed periods.
  EXPECT_EQ(timer.Missed(), 0u);
}

TEST_F(TimerTest, LastTimerGoneTakesTheIdleTimerWithIt) {
  {
    TDTimer a, b;
    EXPECT_NE(IdleTimer, nullptr);
    EXPECT_EQ(IdleTimer->Timers().size(), 2u);
  }
  EXPECT_EQ(IdleTimer, nullptr);
}

TEST(TimerLoop, RunsFromTheEventLoopsIdlePoint) {
  TestApp();
  InitPerformanceCounter(true);
  TDTimer timer;
  int events = 0;
  timer.SetEventStep(esFrequency);
  timer.SetInterval(200);
  timer.OnTimer = [&](TDTimer*) {
    // At 200 events a second the fifth comes after about 25 ms; if the fallback below ends the
    // loop instead, the count check fails.
    if (++events == 5) QCoreApplication::quit();
  };
  timer.Loaded();
  QTimer::singleShot(10000, &TestApp(), &QCoreApplication::quit);  // a broken hook must not hang
  QCoreApplication::exec();
  EXPECT_EQ(events, 5);
}
