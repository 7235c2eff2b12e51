// The board's repaint with the shipped content: a cached character (clear, one bitmap draw,
// five text draws) and a first show (file search, PNG decoding, resampling), at the designed
// size, at full HD and at 4K. Run from the build folder, where the content lies beside the binary.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "game/uBoard.h"
#include "graphics/uText.h"
#include "storage/uFiles.h"

namespace {

TLetterTable& Words() {
  static TLetterTable words = [] {
    TLetterTable w;
    w.LoadWords();
    return w;
  }();
  return words;
}

void CachedBoard(benchmark::State& State) {
  TDBitmap board;
  board.SetSize(int(State.range(0)), int(State.range(1)), clWhite);
  TBitmapCanvas canvas(board);
  TPictureCache pictures;
  const char keys[] = "ABCDEFGHIJ";
  for (char c : keys)
    if (c) DrawBoard(board, canvas, c, Words(), pictures);
  int i = 0;
  for (auto _ : State) {
    DrawBoard(board, canvas, keys[i], Words(), pictures);
    i = (i + 1) % 10;
  }
}
BENCHMARK(CachedBoard)->Args({259, 263})->Args({1920, 1050})->Args({3840, 2130})->Unit(benchmark::kMillisecond);

void FirstShow(benchmark::State& State) {
  TDBitmap board;
  board.SetSize(int(State.range(0)), int(State.range(1)), clWhite);
  TBitmapCanvas canvas(board);
  int i = 0;
  for (auto _ : State) {
    TPictureCache pictures;
    DrawBoard(board, canvas, 'A' + i, Words(), pictures);
    i = (i + 1) % 26;
  }
}
BENCHMARK(FirstShow)->Args({259, 263})->Args({1920, 1050})->Args({3840, 2130})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  TPathsSource source = SystemPathsSource();
  source.ModuleFileName = std::string(LETTRINO_BINARY_DIR) + "/lettrino";
  source.CommandLine = source.ModuleFileName;
  InitPathsFrom(source);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
