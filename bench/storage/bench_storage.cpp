// Line reading of a 50 MB CSV file: TCSVFile, TFile::ReadLine and std::getline on the same
// file in the same run. The file is generated once in a scratch folder and removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/uCSVFile.h"
#include "storage/uFile.h"

namespace {

// A lower bound: the size is tested before each row, so the file passes 50,000,000 bytes by less
// than one row.
constexpr std::size_t TargetSize = 50u * 1000u * 1000u;

std::string ScratchDir;

// Runs from atexit. The error_code overload is used because an exception leaving an exit handler
// would end the program through std::terminate.
void RemoveScratch() {
  std::error_code ec;
  if (!ScratchDir.empty()) std::filesystem::remove_all(ScratchDir, ec);
}

// Rows like the letter table's, with quoted fields, Czech words and lines of varying length.
const std::string& CsvPath() {
  // Built on the first call and kept. Each benchmark calls CsvPath ahead of its timing loop, so
  // whichever runs first writes the file outside the measured time.
  static const std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lettrino-bench-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable copy with a closing null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ScratchDir = mkdtemp(name.data());
    std::atexit(RemoveScratch);
    const std::string file = ScratchDir + "/big.csv";
    std::ofstream out(file, std::ios::binary);
    static const char* const Words[] = {"čáp", "Auto", "Žába", "Banán", "ďábel", "Citron", "Ořech", "Dům",
                                        "Slon", "Tygr", "Učitel", "Zebra", "Myš", "Kůň", "Ryba", "Pes"};
    std::string row;
    std::size_t written = 0;
    unsigned seed = 12345;
    for (std::size_t i = 0; written < TargetSize; ++i) {
      // Unsigned arithmetic wraps, and the fixed start value gives the same rows on every run. The
      // low bits of such a generator repeat quickly, so the picks below use bits from 8 and 16
      // upwards.
      seed = seed * 1103515245u + 12345u;
      row = std::to_string(i) + ";\"" + Words[i % 16] + "\";" + Words[(seed >> 8) % 16] + ",";
      row.append((seed >> 16) % 60, 'a' + static_cast<char>(i % 26));
      row += "\t\"quoted \"\"text\"\"\";" + std::to_string(seed) + "\r\n";
      out << row;
      written += row.size();
    }
    // The stream is closed as the lambda ends, which flushes the last rows before a benchmark
    // opens the file.
    return file;
  }();
  return path;
}

void BM_StdGetline(benchmark::State& state) {
  const std::string& path = CsvPath();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::size_t count = 0;
    while (std::getline(in, line)) count += line.size();
    benchmark::DoNotOptimize(count);
    // getline drops the LF, so count falls short of the bytes read; the rate is based on the file
    // size instead.
    bytes += static_cast<std::int64_t>(std::filesystem::file_size(path));
  }
  state.SetBytesProcessed(bytes);
}

void BM_TFileReadLine(benchmark::State& state) {
  const std::string& path = CsvPath();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TFile file;
    if (!file.Open(path, fmReadOnly, ffSequentialScan)) state.SkipWithError("open failed");
    std::string line;
    std::size_t count = 0;
    while (file.ReadLine(line)) count += line.size();
    benchmark::DoNotOptimize(count);
    bytes += file.FileSize();
    file.Close();
  }
  state.SetBytesProcessed(bytes);
}

void BM_CSVFileReadLine(benchmark::State& state) {
  const std::string& path = CsvPath();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TCSVFile csv(0);
    if (!csv.Open(path)) state.SkipWithError("open failed");
    std::vector<std::string> row;
    // Adds up the elements of row, not bytes as in the other two loops; it only gives
    // DoNotOptimize a result to keep.
    std::size_t count = 0;
    while (csv.ReadLine(row)) count += row.size();
    benchmark::DoNotOptimize(count);
    bytes += csv.File().FileSize();
  }
  state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(BM_StdGetline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TFileReadLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSVFileReadLine)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
