// The options file at scale: 10 000 keys in 100 sections loaded, read, changed and saved, and
// 50 registered routines reading 20 keys each (what a start-up costs).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    InitPaths();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
    std::string pattern = "/tmp/lettrino-bench-ini-XXXXXX";
    return std::string(mkdtemp(pattern.data())) + "/";
  }();
  return folder;
}

std::string BigIni() {
  static const std::string name = [] {
    std::string text = "\r\n";
    for (int s = 0; s < 100; ++s) {
      if (s > 0) text += "\r\n";
      text += "[Section" + std::to_string(s) + "]\r\n";
      // Values are unique across the file: Key7 of Section50 holds 50007.
      for (int k = 0; k < 100; ++k) text += "Key" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + "\r\n";
    }
    const std::string file = Folder() + "big.ini";
    // Binary mode keeps the line ends as written. The temporary stream closes at the end of this
    // statement, so the file is complete before its name is returned.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" << text;
    return file;
  }();
  return name;
}

void BM_LoadReadAllChangeOneSave(benchmark::State& state) {
  const std::string name = BigIni();
  // One pass adds about 495 million, so a 32-bit sum would overflow in the fifth.
  long long sum = 0;
  int round = 0;
  for (auto _ : state) {
    TDIniFile ini(name);
    for (int s = 0; s < 100; ++s) {
      const std::string section = "Section" + std::to_string(s);
      for (int k = 0; k < 100; ++k) sum += ini.ReadNum(section, "Key" + std::to_string(k), 0);
    }
    // The counter makes the value differ from the one stored by the previous pass, so there is a
    // real change to save.
    ini.WriteNum("Section50", "Key50", ++round);
    ini.Save();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_LoadReadAllChangeOneSave)->Unit(benchmark::kMillisecond);

struct Module {
  explicit Module(int index) : section("Module" + std::to_string(index)) {}
  void RW(bool Save) {
    for (int k = 0; k < 20; ++k) ini->RWNum(section, "Value" + std::to_string(k), values[k], Save);
  }
  // Must be set before RW runs, which uses it unchecked.
  TDIniFile* ini = nullptr;
  std::string section;
  int values[20] = {};
};

void BM_FiftyRoutinesRegisterAndUnregister(benchmark::State& state) {
  const std::string name = Folder() + "modules.ini";
  for (auto _ : state) {
    TDIniFile ini(name);
    std::vector<std::unique_ptr<Module>> modules;
    for (int m = 0; m < 50; ++m) {
      // Each module has its own allocation, so the pointer given to RegisterRW stays valid while
      // the vector grows.
      modules.push_back(std::make_unique<Module>(m));
      modules.back()->ini = &ini;
      ini.RegisterRW(RWMethod<&Module::RW>(modules.back().get()));
    }
    // Runs 50 routines of 20 keys, 1000 values in all.
    ini.RWData(true);
    // The routine is identified by an RWMethod built again from the same object, so this has to
    // happen while the modules still exist.
    for (auto& m : modules) ini.UnregisterRW(RWMethod<&Module::RW>(m.get()));
  }
}
BENCHMARK(BM_FiftyRoutinesRegisterAndUnregister)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
