#include "frame/uParams.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "storage/uFiles.h"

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
    if (upper.compare(0, name.size(), name) != 0) continue;
    std::string value = argument.substr(name.size());
    if (!value.empty() && value[0] == '=') value.erase(0, 1);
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

std::vector<std::string> SplitArguments(const std::string& Line) {
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  for (std::size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (c == '"') quoted = !quoted;
    // The line's very last character belongs to the last token, even a blank.
    if (c == ' ' && !quoted && i + 1 < Line.size()) {
      tokens.push_back(std::move(token));
      token.clear();
    } else {
      token += c;
    }
  }
  tokens.push_back(std::move(token));
  std::vector<std::string> arguments;
  for (std::size_t i = 1; i < tokens.size(); ++i)
    if (tokens[i].size() >= 2) arguments.push_back(std::move(tokens[i]));
  return arguments;
}

void ExecuteCommandLine(const std::vector<TParameter>& Table, const std::string& Line) {
  MainLogAdd("Reading command line: " + Line, mlInformation);
  for (const std::string& argument : SplitArguments(Line)) ExecuteParameter(Table, argument);
}

// --- The program's own table --------------------------------------------------------------

std::vector<std::string> ProcessArguments;
std::string ProcessCommandLine;

void SetProcessArguments(int Argc, char** Argv) {
  ProcessArguments.assign(Argv, Argv + Argc);
  ProcessCommandLine = JoinCommandLine(ProcessArguments);
}

static std::vector<TParameter>& Table() {
  static std::vector<TParameter> table;
  return table;
}

void RegisterParameter(const std::string& Name, const std::string& Description,
                       std::function<void(const std::string& Value, int Index)> Handler) {
  std::string name;
  for (const char c : Name)
    if (c != ' ') name += c;
  Table().push_back({name, Description, std::move(Handler)});
}

const std::vector<TParameter>& Parameters() { return Table(); }
void ClearParameters() { Table().clear(); }

// A handler may register or execute further parameters: each call works on a copy.
void ExecuteCommandLine(const std::string& Line) {
  const std::vector<TParameter> table = Table();
  ExecuteCommandLine(table, Line);
}

void ExecuteParameter(const std::string& Token) {
  const std::vector<TParameter> table = Table();
  ExecuteParameter(table, Token);
}

std::string ParametersText() {
  std::string text = "Parameter\tDescription\n" + std::string(78, '-') + "\n";
  for (const TParameter& p : Table()) text += p.Name + "\t\t" + p.Description + "\n";
  return text + ".";
}

void ShowParameters() { Information(ParametersText()); }
