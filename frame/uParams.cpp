#include "frame/uParams.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "common/uStrings.h"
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

namespace {

// An argument matched against the table: the parameter that takes it and its value, or the
// argument as reported when none does.
struct TMatch {
  int Index = -1;  // -1: no parameter takes it; -2: nothing to execute
  std::string Value;
};

TMatch Match(const std::vector<TParameter>& Table, const std::string& Token) {
  std::string argument = Token;
  const bool quoted = argument.size() >= 2 && argument.front() == '"' && argument.back() == '"';
  Unquote(argument);
  // A quoted argument writes a double quote of its own twice.
  if (quoted) argument = ReplaceAll(argument, "\"\"", "\"");
  if (argument.empty()) return {-2, {}};
  if (argument[0] == '-' || argument[0] == '/') {
    argument.erase(0, 1);
    if (argument.empty()) return {-2, {}};
  }
  const std::string upper = Upper(argument);
  for (std::size_t i = 0; i < Table.size(); ++i) {
    const std::string name = Upper(Table[i].Name);
    if (upper.compare(0, name.size(), name) != 0) continue;
    std::string value = argument.substr(name.size());
    if (!value.empty() && value[0] == '=') value.erase(0, 1);
    Unquote(value);
    return {int(i), value};
  }
  return {-1, argument};
}

void Run(const std::vector<TParameter>& Table, const TMatch& M) {
  if (M.Index < 0 || !Table[std::size_t(M.Index)].Handler) return;
  try {
    Table[std::size_t(M.Index)].Handler(M.Value, M.Index);
  } catch (const std::exception& E) {
    LogException(E);
  } catch (...) {
    LogException("Unknown exception");
  }
}

// How many unknown arguments one warning names, and how much of each: a line of a megabyte must
// still give a message that fits on the screen (the log has the whole line).
constexpr std::size_t NamedAtMost = 20, NameLengthAtMost = 60;

std::string Shortened(const std::string& Name) {
  if (Name.size() <= NameLengthAtMost) return Name;
  std::size_t cut = NameLengthAtMost;
  while (cut > 0 && (static_cast<unsigned char>(Name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return Name.substr(0, cut) + "\xE2\x80\xA6";
}

}  // namespace

void ReportIllegalParameters(const std::vector<std::string>& Names) {
  if (Names.empty()) return;
  if (Names.size() == 1) {
    Warning("Illegal %1 command line parameter.", {Shortened(Names[0])});
    return;
  }
  // One argument that the message puts in single quotes: the names joined by "', '" come out
  // each in quotes of its own.
  std::string list;
  const std::size_t named = std::min(Names.size(), NamedAtMost);
  for (std::size_t i = 0; i < named; ++i) list += (i > 0 ? "', '" : "") + Shortened(Names[i]);
  if (named == Names.size())
    Warning("Illegal command line parameters: %1.", {list});
  else
    Warning("Illegal command line parameters: %1 and %2 more.", {list, std::to_string(Names.size() - named)});
}

void ExecuteParameter(const std::vector<TParameter>& Table, const std::string& Token) {
  const TMatch match = Match(Table, Token);
  if (match.Index == -1) ReportIllegalParameters({match.Value});
  Run(Table, match);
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
  // The unknown arguments are one warning, before the others run (an "Exit" among them would
  // otherwise end the program under the warning).
  std::vector<TMatch> matches;
  std::vector<std::string> unknown;
  for (const std::string& argument : SplitArguments(Line)) {
    matches.push_back(Match(Table, argument));
    if (matches.back().Index == -1) unknown.push_back(matches.back().Value);
  }
  ReportIllegalParameters(unknown);
  for (const TMatch& match : matches) Run(Table, match);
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
