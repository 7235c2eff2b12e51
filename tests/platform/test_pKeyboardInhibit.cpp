// What a Wayland compositor says about a request to keep its shortcuts away, turned into the
// answer the main form acts on: held, ask again soon, or not to be had (told to the parent).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/pKeyboardInhibit.h"

namespace {

using namespace std::chrono_literals;
using TTime = TInhibitDecision::TTime;

// One step of a compositor's conversation, at a time in ms after the request.
struct TStep {
  enum { Active, Inactive, Look } What;
  int AtMs;
  TInhibitAnswer Expected;
};

struct TCase {
  const char* Name;
  bool Offered;
  std::vector<TStep> Steps;
};

constexpr auto Held = TInhibitAnswer::Held;
constexpr auto Waiting = TInhibitAnswer::Waiting;
constexpr auto Refused = TInhibitAnswer::Refused;
const int Silence = int(TInhibitDecision::SilencePatience.count());
const int Inactive = int(TInhibitDecision::InactivePatience.count());

}  // namespace

TEST(InhibitDecision, FollowsWhatTheCompositorSays) {
  const std::vector<TCase> cases = {
      {"no protocol: refused at once and for good", false,
       {{TStep::Look, 0, Refused}, {TStep::Look, Silence * 10, Refused}}},
      {"granted at once", true, {{TStep::Active, 0, Held}, {TStep::Look, Silence * 10, Held}}},
      {"silent (a question to the user): waiting, then refused", true,
       {{TStep::Look, 0, Waiting}, {TStep::Look, Silence - 1, Waiting}, {TStep::Look, Silence, Refused}}},
      {"granted late, after the parent was told", true,
       {{TStep::Look, Silence, Refused}, {TStep::Active, Silence * 2, Held}}},
      {"a no to the question: refused after the short patience", true,
       {{TStep::Look, 20000, Waiting}, {TStep::Inactive, 20000, Waiting},
        {TStep::Look, 20000 + Inactive - 1, Waiting}, {TStep::Look, 20000 + Inactive, Refused}}},
      {"taken back: waiting for it to come back, then refused", true,
       {{TStep::Active, 0, Held},
        {TStep::Inactive, 50000, Waiting},
        {TStep::Look, 50000 + Inactive - 1, Waiting},
        {TStep::Look, 50000 + Inactive, Refused},
        {TStep::Active, 90000, Held}}},
      {"taken back and given again within the patience", true,
       {{TStep::Active, 0, Held}, {TStep::Inactive, 100, Waiting}, {TStep::Active, 200, Held},
        {TStep::Look, 200 + Silence * 2, Held}}},
  };
  const TTime start{std::chrono::hours(1)};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TInhibitDecision d;
    d.Asked(c.Offered, start);
    for (const TStep& s : c.Steps) {
      const TTime at = start + std::chrono::milliseconds(s.AtMs);
      if (s.What == TStep::Active) d.Active();
      if (s.What == TStep::Inactive) d.Inactive(at);
      EXPECT_EQ(d.Answer(at), s.Expected) << "at " << s.AtMs << " ms";
    }
  }
}

// A new request forgets what was said about the last one.
TEST(InhibitDecision, ANewRequestStartsAfresh) {
  const TTime start{std::chrono::hours(1)};
  TInhibitDecision d;
  d.Asked(true, start);
  d.Active();
  d.Asked(true, start + 10s);
  EXPECT_EQ(d.Answer(start + 10s), Waiting);
  d.Inactive(start + 11s);
  d.Asked(true, start + 12s);
  EXPECT_EQ(d.Answer(start + 12s + TInhibitDecision::InactivePatience), Waiting) << "silence again, not a no";
  d.Active();
  d.Asked(false, start + 20s);
  EXPECT_EQ(d.Answer(start + 20s), Refused);
}

// Outside Wayland nothing is asked and no module is loaded: an X11 start maps no Wayland library.
TEST(InhibitShortcuts, OutsideWaylandRefusesWithoutLoadingTheModule) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  QWindow window;
  window.show();
  EXPECT_EQ(InhibitShortcuts(window, true), Refused);
  EXPECT_FALSE(InhibitModuleLoaded());
}
