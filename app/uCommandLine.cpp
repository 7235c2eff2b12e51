/*
 * Turns a command line into handler calls: the line is logged and cut into tokens, then each token
 * is stripped and matched against the table, where the first match wins. No state outlives a call,
 * and a throwing handler does not stop the tokens after it.
 */
#include "app/uCommandLine.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "common/uLogger.h"
#include "common/uMsg.h"

static std::string Upper(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return Text;
}

// One leading and one trailing double quote off.
static void Unquote(std::string& Text) {
  if (!Text.empty() && Text.front() == '"') Text.erase(0, 1);
  if (!Text.empty() && Text.back() == '"') Text.pop_back();
}

void ExecuteParameter(const std::vector<TParameter>& Table, const std::string& Token) {
  std::string argument = Token;
  Unquote(argument);
  if (argument.empty()) return;
  if (argument[0] == '-' || argument[0] == '/') {
    argument.erase(0, 1);
    if (argument.empty()) return;
  }
  const std::string upper = Upper(argument);
  for (std::size_t i = 0; i < Table.size(); ++i) {
    const std::string name = Upper(Table[i].Name);
    // Table order decides between overlapping names: with "Log" ahead of "LogFile", -LogFile=x
    // reaches "Log" with the value File=x.
    if (upper.compare(0, name.size(), name) != 0) continue;
    std::string value = argument.substr(name.size());
    if (!value.empty() && value[0] == '=') value.erase(0, 1);
    // For -Log="a b" the first Unquote already took the closing quote, so this one removes the
    // opening quote left in the value.
    Unquote(value);
    try {
      if (Table[i].Handler) Table[i].Handler(value, int(i));
    } catch (const std::exception& E) {
      LogException(E);
    } catch (...) {
      LogException("Unknown exception");
    }
    return;
  }
  Warning("Illegal %1 command line parameter.", {argument});
}

void ExecuteCommandLine(const std::vector<TParameter>& Table, const std::string& Line) {
  MainLogAdd("Reading command line: " + Line, mlInformation);
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  for (const char c : Line) {
    // Quotes stay in the token, since ExecuteParameter strips them.
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  tokens.push_back(token);
  for (std::size_t i = 1; i < tokens.size(); ++i)
    if (tokens[i].size() >= 2) ExecuteParameter(Table, tokens[i]);
}
