// A command line of arbitrary bytes, as a second start hands it over or a desktop entry passes
// it: split into arguments and executed through the program's table. Every argument passed on
// is a piece of the line with two characters or more, and the line's first token and the rest
// cover the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramParameters.h"
#include "storage/uFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string line(reinterpret_cast<const char*>(Data), Size);
  std::size_t total = 0;
  for (const std::string& argument : SplitArguments(line)) {
    if (argument.size() < 2) std::abort();
    total += argument.size() + 1;
  }
  if (total > line.size() + 1) std::abort();
  ExecuteCommandLine(FuzzParameters(), line);

  std::string file, parameters;
  SplitCommandLine(line, file, parameters);
  if (file.size() + parameters.size() > line.size()) std::abort();
  // What JoinCommandLine writes of quote-free arguments splits back into the same arguments.
  std::vector<std::string> plain;
  for (const std::string& argument : SplitArguments(line))
    if (argument.find('"') == std::string::npos && argument.back() != ' ') plain.push_back(argument);
  plain.insert(plain.begin(), "lettrino");
  std::vector<std::string> again = SplitArguments(JoinCommandLine(plain));
  again.insert(again.begin(), "lettrino");
  if (again != plain) std::abort();
  return 0;
}
