#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/pAppEvents.h"

TEST(PeriodicTimer, WaitsForTheApplicationThenTicksOnItsLoop) {
  int ticks = 0;
  TPeriodicTimer early(5, [&] { ++ticks; });  // made before any application exists: silent
  EXPECT_FALSE(HookApplicationActivated([] {}));

  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TPeriodicTimer timer(5, [&] {
    if (++ticks == 3) app.quit();
  });
  QTimer::singleShot(10000, &app, &QCoreApplication::quit);  // a broken timer must not hang the suite
  app.exec();
  EXPECT_EQ(ticks, 3);

  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_FALSE(HookApplicationActivated([] {}));  // a core application has no activation
}
