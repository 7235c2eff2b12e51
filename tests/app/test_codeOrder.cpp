// The program's link: the functions a start runs lie side by side at the front of the code, and
// the list that names them still names the program's functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ProgramWindow.h"

namespace {

struct TSymbol {
  uint64_t Address = 0, Size = 0;
};

// The binary's function symbols by name, from nm.
std::map<std::string, TSymbol> Functions(const std::string& Binary) {
  std::map<std::string, TSymbol> result;
  std::istringstream lines(Capture("nm -S --defined-only " + Binary));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, size, type, name;
    if (!(fields >> address >> size >> type >> name) || (type != "t" && type != "T" && type != "W")) continue;
    result[name] = {std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16)};
  }
  return result;
}

}  // namespace

TEST(CodeOrder, TheFunctionsAStartRunsLieTogetherAtTheFront) {
#if !LETTRINO_CODE_ORDER
  GTEST_SKIP() << "the linker cannot order the code";
#endif
  std::ifstream list(LETTRINO_SOURCE_DIR "/app/startup-functions.txt");
  ASSERT_TRUE(list) << "no app/startup-functions.txt";
  std::set<std::string> listed;
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#') listed.insert(line);
  const auto functions = Functions(LETTRINO_BINARY_DIR "/lettrino");
  ASSERT_GT(functions.size(), 1000u) << "nm read no symbols";

  uint64_t low = UINT64_MAX, high = 0, size = 0;
  size_t found = 0;
  for (const auto& name : listed) {
    const auto it = functions.find(name);
    if (it == functions.end()) continue;
    ++found;
    low = std::min(low, it->second.Address);
    high = std::max(high, it->second.Address + it->second.Size);
    size += it->second.Size;
  }
  // Renamed or removed functions only cost memory, but a list mostly gone is no list.
  EXPECT_GE(found * 10, listed.size() * 9)
      << found << " of " << listed.size() << " listed functions exist: run scripts/startup-order";
  // Side by side: the span holds little besides the listed code (alignment, the compiler's own
  // start-up code). A link that lost the order spreads them over the whole program.
  EXPECT_LE(high - low, size + size / 4 + 16 * 1024)
      << "the listed " << size / 1024 << " KiB of code are spread over " << (high - low) / 1024 << " KiB";
}
