// Translation of one menu text against dictionaries of 1 000 and 100 000 entries (the indexed
// covering and the linear walk it replaces), and the loading of the larger file. The dictionary
// files are generated in a scratch folder that is removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lang/uDictionary.h"
#include "storage/uFiles.h"

namespace {

// 40 characters, as a long menu item.
const std::string MenuText = "&Open Recent Pictures in Other Folder...";

std::string ScratchDir;

void RemoveScratch() {
  std::error_code ec;
  if (!ScratchDir.empty()) std::filesystem::remove_all(ScratchDir, ec);
}

// Entries beginning with the words and the phrase of the menu text, then random words and
// phrases of one to four words: many share first letters and prefixes with the real keys.
std::string DictionaryRows(int Count) {
  std::mt19937 random(static_cast<unsigned>(Count));
  const std::string letters = "abcdefghijklmnopqrstuvwxyzOPRTF";
  // The real keys come first: a random key equal to one of them comes later and loses.
  std::string rows =
      "Open,Otevřít\nOpen Recent,Otevřít nedávné\nRecent,Nedávné\nPictures,obrázky\nin,v\n"
      "Other Folder,Jiné složce\nOther,Jiný\nFolder,Složka\n";
  for (int i = 0; i < Count - 8; ++i) {
    std::string key;
    const int words = 1 + static_cast<int>(random() % 4);
    for (int w = 0; w < words; ++w) {
      if (w > 0) key += ' ';
      const int length = 2 + static_cast<int>(random() % 9);
      for (int c = 0; c < length; ++c) key += letters[random() % letters.size()];
    }
    rows += key + ",přeloženo " + std::to_string(i) + "\n";
  }
  return rows;
}

// A program folder holding the dictionary of Count entries as Czech.
void UseDictionaryOf(int Count) {
  InitPaths();
  if (ScratchDir.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lettrino-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ScratchDir = std::string(mkdtemp(name.data())) + "/";
    std::atexit(RemoveScratch);
  }
  const std::string exe = ScratchDir + std::to_string(Count) + "/";
  if (!std::filesystem::exists(exe + "Czech.csv")) {
    std::filesystem::create_directories(exe + "Languages");
    std::ofstream(exe + "Languages/Codes.csv") << "cs,Czech\n";
    std::ofstream(exe + "Czech.csv") << DictionaryRows(Count);
  }
  ExeDir = exe;
  AppDataDir = exe + "user/";
}

// The dictionary is not destroyed: its per-user copy would be written at every run.
TDictionary& LoadedDictionary(int Count) {
  UseDictionaryOf(Count);
  auto* dictionary = new TDictionary;
  dictionary->SetLanguage(0);
  if (dictionary->Translate(MenuText) != "Otevřít nedávné obrázky v Jiné složce...") std::abort();
  return *dictionary;
}

void BM_Translate(benchmark::State& State) {
  TDictionary& dictionary = LoadedDictionary(static_cast<int>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(dictionary.Translate(MenuText));
}
BENCHMARK(BM_Translate)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_CoverLinear(benchmark::State& State) {
  TDictionary& dictionary = LoadedDictionary(static_cast<int>(State.range(0)));
  const std::string text = "Open Recent Pictures in Other Folder";
  for (auto _ : State) {
    std::string s = text;
    benchmark::DoNotOptimize(dictionary.ReplaceKnownTextsLinear(s));
  }
}
BENCHMARK(BM_CoverLinear)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& State) {
  UseDictionaryOf(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    TDictionary dictionary;
    dictionary.ReadDictionaryFile(ExeDir + "Czech.csv");
    dictionary.SortEntries();
    benchmark::DoNotOptimize(dictionary.EntryCount());
  }
}
BENCHMARK(BM_Load)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
