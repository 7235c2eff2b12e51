/*
 * Feeds whole command lines to the parser and checks what comes out at the far end: handler calls,
 * warning dialogs and log entries. A line is split into arguments, the unknown ones are reported
 * in one warning, then the known ones run their handlers in the order of the line. Several tests
 * pass a parameter table of their own, while the last one fills the program's shared table through
 * RegisterParameter and so clears it before and after. FakeLog and FakeDialog have to exist before
 * a line runs, as they collect what it reports.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/uParams.h"
#include "storage/uFiles.h"
#include "tests/support/fakes.h"

namespace {

// Every handler call as "Name:Value".
struct TCalls {
  std::vector<std::string> calls;
  // The handlers keep a pointer to this object, so it must stay where it is for as long as the
  // table is in use. What they record is the table's spelling of the name: /log=debug gives
  // "Log:debug".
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

// A leading sign is dropped, the name compared without regard to case, and a '=' right behind it
// skipped; the rest is the value. So LogDebug gives Debug, while -Logging=Debug matches Log and
// leaves "ging=Debug", its '=' being further in.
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
    // New fakes for each case, so that log.lines[0] and the collected dialogs belong to this line
    // alone.
    FakeLog log;
    FakeDialog dialog;
    TCalls calls;
    ExecuteCommandLine(calls.Table(), c.line);
    EXPECT_EQ(calls.calls, c.calls) << c.line;
    std::vector<std::string> illegal;
    for (const auto& shown : dialog.shown) {
      // The singular text holds since no case has more than one unknown argument. The name comes
      // apart from the text, without its sign.
      EXPECT_EQ(shown.text, "Illegal %1 command line parameter.") << c.line;
      illegal.insert(illegal.end(), shown.args.begin(), shown.args.end());
    }
    EXPECT_EQ(illegal, c.illegal) << c.line;
    // Without this stop an empty log would make lines[0] read past the end.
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
  // Index is the parameter's place in the table counted from 0, so a sum of 1 shows that Help ran
  // once after the throw and got its own index.
  EXPECT_EQ(later, 1);
  EXPECT_TRUE(dialog.shown.empty());
  bool logged = false;
  // The entry's place and full wording are left open: the exception's text and the level
  // mlFatalError must meet in one entry.
  for (const auto& [text, level] : log.lines) logged |= text.find("broken") != std::string::npos && level == mlFatalError;
  EXPECT_TRUE(logged);
}

TEST(CommandLine, SplittingKeepsQuotesNewlinesAndAnyBytes) {
  struct Case {
    std::string line;
    // The tokens as they stand in the line, with signs and quotes, the program's name left out.
    std::vector<std::string> arguments;
  } cases[] = {
      {"lettrino", {}},
      {"", {}},
      {"lettrino  -a  \"b c\"  ", {"-a", "\"b c\""}},
      // A blank at the very end stays in the last token, which then has two characters.
      {"lettrino x ", {"x "}},
      {"lettrino -x ", {"-x "}},
      {"\"/opt/my programs/lettrino\" -Exit", {"-Exit"}},
      {"lettrino -Log=\"Fatal Error\" \"unclosed quote -Exit", {"-Log=\"Fatal Error\"", "\"unclosed quote -Exit"}},
      {"lettrino line\nbreak \xff\xfe \xc3(", {"line\nbreak", "\xff\xfe", "\xc3("}},
      {"lettrino \t -x", {"-x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.line), c.arguments) << c.line;

  // From 8 bytes the line grows by 11 a round until it has reached 1048576, which makes 95325
  // quoted arguments, each with a blank that must not split it.
  std::string huge = "lettrino";
  std::vector<std::string> expected;
  while (huge.size() < (1u << 20)) {
    huge += " \"-Log=a b\"";
    expected.push_back("\"-Log=a b\"");
  }
  EXPECT_EQ(SplitArguments(huge), expected);
}

// The unknown arguments of a line are one warning, shown before the known ones run; a
// megabyte of them still gives one short message.
TEST(CommandLine, TheUnknownArgumentsOfALineAreOneWarning) {
  // A long name is cut after 60 characters: x with 100 y behind it has 101, of which x, 59 y and
  // an ellipsis (three bytes in UTF-8) are shown.
  struct Case {
    std::string line;
    std::vector<std::string> calls;
    std::string text;  // the dialog's text with its arguments filled in; empty: no warning
  } cases[] = {
      {"lettrino -Help", {"Help:"}, ""},
      {"lettrino -Foo -Help", {"Help:"}, "Illegal 'Foo' command line parameter."},
      {"lettrino -Foo \"with blank\" -Minimized /bar",
       {"Minimized:"},
       "Illegal command line parameters: 'Foo', 'with blank', 'bar'."},
      {"lettrino -x" + std::string(100, 'y'),
       {},
       "Illegal 'x" + std::string(59, 'y') + "\xE2\x80\xA6' command line parameter."},
  };
  for (const Case& c : cases) {
    FakeLog log;
    FakeDialog dialog;
    TCalls calls;
    // The warning comes first: each handler finds it shown already.
    std::vector<TParameter> table = calls.Table();
    // The init capture copies the old handler before the assignment replaces it; calling p.Handler
    // inside would make the wrapper call itself.
    for (TParameter& p : table)
      p.Handler = [&, inner = p.Handler](const std::string& Value, int Index) {
        EXPECT_EQ(dialog.shown.size(), c.text.empty() ? 0u : 1u) << c.line;
        inner(Value, Index);
      };
    ExecuteCommandLine(table, c.line);
    EXPECT_EQ(calls.calls, c.calls) << c.line;
    // The checks below read dialog.shown[0], which a line without unknown arguments does not have.
    if (c.text.empty()) {
      EXPECT_TRUE(dialog.shown.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(dialog.shown.size(), 1u) << c.line;
    EXPECT_EQ(dialog.shown[0].level, mlWarning);
    // ReplaceArgs also sets the quotes: the argument is Foo, the filled-in text says 'Foo'.
    EXPECT_EQ(ReplaceArgs(dialog.shown[0].text, dialog.shown[0].args), c.text);
    // The log has the same words.
    bool logged = false;
    for (const auto& [text, level] : log.lines) logged |= text == c.text && level == mlWarning;
    EXPECT_TRUE(logged) << c.line;
  }

  FakeLog log;
  FakeDialog dialog;
  TCalls calls;
  std::string line = "lettrino";
  int count = 0;
  // Each round adds two unknown arguments, a numbered name and two bytes that are not valid UTF-8,
  // hence the 2 * count below.
  for (; line.size() < (1u << 20); ++count) line += " -Foo" + std::to_string(count) + " \xff\xfe";
  ExecuteCommandLine(calls.Table(), line);
  EXPECT_TRUE(calls.calls.empty());
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].text, "Illegal command line parameters: %1 and %2 more.");
  ASSERT_EQ(dialog.shown[0].args.size(), 2u);
  // rfind at position 0 asks whether the text starts this way. The first quote is missing because
  // the names are joined with "', '" and the outer pair comes with the filling in of %1.
  EXPECT_EQ(dialog.shown[0].args[0].rfind("Foo0', '\xff\xfe', 'Foo1', ", 0), 0u) << dialog.shown[0].args[0];
  // Twenty names are listed and the rest counted: 81514 rounds give 163028 unknown arguments, so
  // 163008 more.
  EXPECT_EQ(dialog.shown[0].args[1], std::to_string(2 * count - 20));
  EXPECT_LT(dialog.shown[0].args[0].size(), 2000u);
}

// Whatever the program's path and arguments hold, the line made of them is read back to the
// same: the program's file and each argument as its parameter gets it, nothing illegal.
TEST(CommandLine, TheJoinedLineReadsBackToTheSameArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"/opt/lettrino/lettrino", "-Log=Debug"},
      {"/opt/my programs/lettrino", "-Log=Debug", "-Help"},
      {"/opt/a\"b/lettrino", "-Log=Debug", "-Help"},
      {"/opt/say \"hi\" there/lettrino", "-Log=Debug"},
      {"/opt/x\" y/lettrino", "-Log=Fatal Error", "-Log=a\"b", "-Help"},
      {"\"", "-Minimized"},
  };
  for (const auto& args : cases) {
    const std::string line = JoinCommandLine(args);
    // ExecuteCommandLine passes the program's name to no handler, so a name read back wrongly has
    // to be caught here.
    std::string file, rest;
    SplitCommandLine(line, file, rest);
    EXPECT_EQ(file, args[0]) << line;
    FakeLog log;
    FakeDialog dialog;
    TCalls calls;
    ExecuteCommandLine(calls.Table(), line);
    std::vector<std::string> expected;
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      const std::size_t eq = a.find('=');
      // Turns the argument into the recorder's form: in -Log=a"b the '=' is at 4, so three
      // characters from 1 on give Log and the rest a"b. Without a '=' the value is empty, as in
      // "Help:".
      expected.push_back(a.substr(1, eq == std::string::npos ? std::string::npos : eq - 1) + ":" +
                         (eq == std::string::npos ? "" : a.substr(eq + 1)));
    }
    EXPECT_EQ(calls.calls, expected) << line;
    EXPECT_TRUE(dialog.shown.empty()) << line;
  }
}

TEST(CommandLine, TheProgramsTableAndItsHelpText) {
  // The table is shared by the whole program; entries left in it would shift the indexes and the
  // help text expected below.
  ClearParameters();
  std::vector<std::string> calls;
  RegisterParameter("Log", "Logging level", [&](const std::string& Value, int Index) {
    calls.push_back("Log" + std::to_string(Index) + ":" + Value);
  });
  // The blank in the name is dropped: -minimized finds it, and the help text lists it as
  // Minimized.
  RegisterParameter("Mini mized", "Minimizes application", [&](const std::string& Value, int Index) {
    calls.push_back("Minimized" + std::to_string(Index) + ":" + Value);
    // A handler may register further parameters while the line runs.
    RegisterParameter("Late", "", nullptr);
  });
  FakeLog log;
  FakeDialog dialog;
  ExecuteCommandLine("lettrino -minimized -Log=Debug -Late");
  // Handlers run in the order of the line, while the index stays that of registration: Minimized
  // comes first with 1, Log second with 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"Minimized1:", "Log0:Debug"}));
  ASSERT_EQ(dialog.shown.size(), 1u);  // the late one counts from the next line on
  EXPECT_EQ(dialog.shown[0].args, TArgs{"Late"});
  // By now Late is registered, so no second warning appears, and its null handler raises no dialog
  // either.
  ExecuteParameter("/Late");
  EXPECT_EQ(dialog.shown.size(), 1u);

  EXPECT_EQ(ParametersText(), "Parameter\tDescription\n" + std::string(78, '-') +
                                  "\nLog\t\tLogging level\nMinimized\t\tMinimizes application\nLate\t\t\n.");
  ShowParameters();
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[1].text, ParametersText());
  EXPECT_EQ(dialog.shown[1].level, mlInformation);
  // The handlers refer to this test's calls and must not stay in the shared table once it is gone.
  ClearParameters();
}
