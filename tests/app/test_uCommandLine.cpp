/*
 * Feeds complete command lines to ExecuteCommandLine and checks which handlers ran, with what
 * value, and what was reported. Handlers from TCalls write their calls into a list, while FakeLog
 * and FakeDialog catch the log lines and messages. Both fakes have to exist before the call,
 * because they are what receives its reports.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/uCommandLine.h"
#include "tests/support/fakes.h"

namespace {

// Every handler call as "Name:Value".
struct TCalls {
  std::vector<std::string> calls;
  // The handlers keep a pointer to this TCalls, so it must stay alive and in place for as long as
  // the table is used.
  std::vector<TParameter> Table() {
    const auto record = [this](const char* Name) {
      return [this, Name](const std::string& Value, int) { calls.push_back(std::string(Name) + ":" + Value); };
    };
    return {{"Log", "Logging level", record("Log")},
            {"Help", "Displays this help dialog", record("Help")},
            {"Minimized", "Minimizes application", record("Minimized")}};
  }
};

}  // namespace

// Matching ignores case, and the sign and the "=" may be missing: "LogDebug" gives Log the value
// "Debug". What follows the name is the value, so "Logging=Debug" gives "ging=Debug", where the
// "=" stays because it does not come directly after the name.
TEST(CommandLine, ArgumentsReachTheirParameterWithTheValue) {
  struct Case {
    const char* line;
    std::vector<std::string> calls;
    std::vector<std::string> illegal;
  } cases[] = {
      {"lettrino -Log=Debug", {"Log:Debug"}, {}},
      {"lettrino /log=debug", {"Log:debug"}, {}},
      {"lettrino LogDebug", {"Log:Debug"}, {}},
      {"lettrino \"-Log=debug\"", {"Log:debug"}, {}},
      {"lettrino \"-Log=Fatal Error\"", {"Log:Fatal Error"}, {}},
      {"lettrino -Log=\"Warning\"", {"Log:Warning"}, {}},
      {"lettrino -Log", {"Log:"}, {}},
      {"lettrino /minimized -MINIMIZED Minimized", {"Minimized:", "Minimized:", "Minimized:"}, {}},
      // The name must be a prefix of the argument, not the reverse.
      {"lettrino -Min -Logging=Debug", {"Log:ging=Debug"}, {"Min"}},
      {"lettrino -Xyz", {}, {"Xyz"}},
      // One character, a lone sign and repeated blanks are no arguments.
      {"lettrino x -  /  \"\"  -Help", {"Help:"}, {}},
      // The program's own name is not an argument, whatever it is called.
      {"Log -Help", {"Help:"}, {}},
  };
  for (const Case& c : cases) {
    FakeLog log;
    FakeDialog dialog;
    TCalls calls;
    ExecuteCommandLine(calls.Table(), c.line);
    EXPECT_EQ(calls.calls, c.calls) << c.line;
    std::vector<std::string> illegal;
    // A handler call alone would not reveal a wrongly rejected argument, so the names from the
    // messages are gathered in order and compared as well.
    for (const auto& shown : dialog.shown) {
      EXPECT_EQ(shown.text, "Illegal %1 command line parameter.") << c.line;
      illegal.insert(illegal.end(), shown.args.begin(), shown.args.end());
    }
    EXPECT_EQ(illegal, c.illegal) << c.line;
    // Has to stop the test here, since lines[0] of an empty log would be undefined.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].first, std::string("Reading command line: ") + c.line);
  }
}

TEST(CommandLine, AFailingHandlerIsLoggedAndTheRestRuns) {
  FakeLog log;
  FakeDialog dialog;
  int later = 0;
  const std::vector<TParameter> table = {
      {"Log", "", [](const std::string&, int) { throw std::runtime_error("broken"); }},
      {"Help", "", [&](const std::string&, int Index) { later += Index; }}};
  ExecuteCommandLine(table, "lettrino -Log=Debug -Help");
  // Help adds its own table index, 1. A sum of 1 therefore shows both that it ran once after the
  // throw and that it was given its position in the table.
  EXPECT_EQ(later, 1);
  EXPECT_TRUE(dialog.shown.empty());
  bool logged = false;
  for (const auto& [text, level] : log.lines) logged |= text.find("broken") != std::string::npos && level == mlFatalError;
  EXPECT_TRUE(logged);
}
