// A dictionary file and a language list of arbitrary bytes: loading must not read outside its
// buffers or hang, and the indexed covering must agree with the linear walk on fixed texts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lang/uDictionary.h"
#include "storage/uFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string folder = [] {
    InitPaths();
    char name[] = "/tmp/lettrino-fuzz-dictionary-XXXXXX";
    std::string root = std::string(mkdtemp(name)) + "/";
    std::filesystem::create_directories(root + "Languages");
    ExeDir = root;
    AppDataDir = root + "user/";
    return root;
  }();
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  std::ofstream(folder + "Languages/Codes.csv", std::ios::binary | std::ios::trunc) << bytes;
  {
    TDictionary list;
    if (list.LanguageNames().empty()) std::abort();
  }
  std::ofstream(folder + "Languages/Codes.csv", std::ios::binary | std::ios::trunc) << "cs,Czech\n";
  std::ofstream(folder + "Czech.csv", std::ios::binary | std::ios::trunc) << bytes;

  TDictionary dictionary;
  dictionary.SetLanguage(0);
  static const char* const texts[] = {"&Open File...", "Open:", "Opened", "OPEN", "Wait......", "",
                                      "x", "a  b", "Soubor %1 nebyl nalezen.", "/_é-1"};
  for (const char* text : texts) {
    dictionary.Translate(text);
    std::string fast = text, linear = text;
    const bool fastOk = dictionary.ReplaceKnownTexts(fast);
    if (fastOk != dictionary.ReplaceKnownTextsLinear(linear) || (fastOk && fast != linear)) std::abort();
  }
  return 0;
}
