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
void ExecuteCommandLine(const std::vector<TParameter>& Table, const std::string& Line);
// One argument: quotes and a leading "-" or "/" removed, the first parameter whose name is a
// prefix of it (any letter case) gets the rest less one "=" and its quotes. Unknown arguments
// are reported as illegal; a handler's exception is logged.
void ExecuteParameter(const std::vector<TParameter>& Table, const std::string& Token);
