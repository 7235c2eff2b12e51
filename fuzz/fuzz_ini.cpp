// Arbitrary options files: loading, every kind of typed read, a save and a second load. What a
// save writes must read back as the same sections and keys.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string folder = [] {
    InitPaths();
    char name[] = "/tmp/lettrino-fuzz-ini-XXXXXX";
    return std::string(mkdtemp(name)) + "/";
  }();
  const std::string input = folder + "input.ini", output = folder + "output.ini";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  unlink(output.c_str());

  TDIniFile ini(input);
  ini.FindSection("");  // loads
  if (!ini.Sections().empty()) {
    const TIniSection first = ini.Sections().front();
    for (const TStringPair& key : first.Keys) {
      ini.ReadNum(first.Name, key.Name, 0);
      ini.ReadFloat(first.Name, key.Name, 0.0L);
      ini.ReadDateTime(first.Name, key.Name, 0);
      std::string escaped;
      ini.RWEscapedString(first.Name, key.Name, escaped, false);
      TWindowState state = wsNormal;
      ini.RWEnum(first.Name, WindowStateInfo, state, false);
    }
  }
  if (!ini.SaveAs(output)) return 0;
  TDIniFile again(output);
  again.FindSection("");
  if (again.Text() != ini.Text()) std::abort();
  return 0;
}
