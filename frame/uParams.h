// Command-line arguments executed through a table of registered parameters: "-Log=Debug",
// "/log=debug" and "LogDebug" all reach the handler of "Log" with the value "Debug".
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TParameter {
  std::string Name;
  std::string Description;
  std::function<void(const std::string& Value, int Index)> Handler;
};

// Splits Line at blanks outside double quotes and executes every token after the first (the
// program) that has two characters or more; "Reading command line: " + Line goes to the log.
// The arguments no parameter takes are one warning, given before the others run.
void ExecuteCommandLine(const std::vector<TParameter>& Table, const std::string& Line);
// One argument: quotes and a leading "-" or "/" removed (in a quoted one, a doubled double
// quote is one), the first parameter whose name is a prefix of it (any letter case) gets the
// rest less one "=" and its quotes. An unknown argument is reported as illegal; a handler's
// exception is logged.
void ExecuteParameter(const std::vector<TParameter>& Table, const std::string& Token);
// One warning naming the unknown arguments (the first twenty, each cut to sixty bytes; the log
// holds the whole command line); nothing for none.
void ReportIllegalParameters(const std::vector<std::string>& Names);
// The tokens ExecuteCommandLine would pass on, in order.
std::vector<std::string> SplitArguments(const std::string& Line);

// --- The program's own table --------------------------------------------------------------

// Appends to the table; blanks in the name are dropped.
void RegisterParameter(const std::string& Name, const std::string& Description,
                       std::function<void(const std::string& Value, int Index)> Handler);
const std::vector<TParameter>& Parameters();
void ClearParameters();
void ExecuteCommandLine(const std::string& Line);
void ExecuteParameter(const std::string& Token);
// "Parameter<TAB>Description", a rule of 78 "-", one "name<TAB><TAB>description" line per
// parameter, then ".".
std::string ParametersText();
// The same text as an information message.
void ShowParameters();

// The process's arguments (the program first) as the application object left them: arguments
// of the toolkit itself are not ours. Set by the program entry.
extern std::vector<std::string> ProcessArguments;
// The same as one line, an argument holding a blank in double quotes.
extern std::string ProcessCommandLine;
void SetProcessArguments(int Argc, char** Argv);
