// FitFontHeight of a 12-letter word into a 640 x 360 box: how many measurements and how long
// (again on the same canvas, as a repaint does, and the first time on a fresh canvas),
// against a bisection that assumes the extent grows with the height. The bisection is checked
// against the linear search over many boxes; "mismatches" counts boxes where they differ.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "graphics/uText.h"

namespace {

const std::string Word = "HIPPOPOTAMUS";

struct TSetup {
  TDBitmap Bitmap;
  TBitmapCanvas Canvas{Bitmap};
  TSetup() {
    Bitmap.SetSize(640, 360, clWhite);
    Canvas.Font.Name = "Arial";
    Canvas.Font.Style = fsBold;
    Canvas.Brush.Style = bsClear;
  }
};

bool Fits(TCanvas& C, const std::string& Text, int N, int W, int H) {
  C.Font.Height = -N;
  const TTextSize S = C.TextExtent(Text);
  return S.cx <= W && S.cy <= H;
}

// The largest N in 4 … start that fits, by bisection: exact only while fitting is monotone.
int FitByBisection(TCanvas& C, const std::string& Text, const TRect& R) {
  const int W = R.Right - R.Left, H = R.Bottom - R.Top;
  int Hi = std::max(4, 7 * W / 8);
  if (Fits(C, Text, Hi, W, H)) return Hi;
  int Lo = 4;
  if (!Fits(C, Text, Lo, W, H)) return 4;
  while (Hi - Lo > 1) {
    const int Mid = (Lo + Hi) / 2;
    (Fits(C, Text, Mid, W, H) ? Lo : Hi) = Mid;
  }
  C.Font.Height = -Lo;
  return Lo;
}

void FitFontHeightLinear(benchmark::State& State) {
  TSetup S;
  TFont F;
  std::uint64_t Count = 0, Calls = 0;
  for (auto _ : State) {
    const std::uint64_t Before = TextMeasureCount;
    FitFontHeight(Word, S.Canvas, {0, 0, 640, 360}, F);
    Count += TextMeasureCount - Before;
    ++Calls;
  }
  State.counters["measurements"] = double(Count) / double(Calls);
  State.counters["height"] = -F.Height;
}

// A new canvas every time: nothing remembered from an earlier fit (Qt's own font cache stays).
void FitFontHeightFirstTime(benchmark::State& State) {
  TFont F;
  for (auto _ : State) {
    TSetup S;
    FitFontHeight(Word, S.Canvas, {0, 0, 640, 360}, F);
  }
  State.counters["height"] = -F.Height;
}

void FitFontHeightBisection(benchmark::State& State) {
  TSetup S;
  std::uint64_t Count = 0, Calls = 0;
  int N = 0;
  for (auto _ : State) {
    const std::uint64_t Before = TextMeasureCount;
    N = FitByBisection(S.Canvas, Word, {0, 0, 640, 360});
    Count += TextMeasureCount - Before;
    ++Calls;
  }
  // Same answer as the linear search over a sweep of boxes?
  int Mismatches = 0;
  TFont F;
  for (int W = 20; W <= 700; W += 61)
    for (int H = 8; H <= 400; H += 47) {
      FitFontHeight(Word, S.Canvas, {0, 0, W, H}, F);
      Mismatches += FitByBisection(S.Canvas, Word, {0, 0, W, H}) != -F.Height;
    }
  State.counters["measurements"] = double(Count) / double(Calls);
  State.counters["height"] = N;
  State.counters["mismatches"] = Mismatches;
}

void DrawCaption(benchmark::State& State) {
  TSetup S;
  TFont F;
  FitFontHeight(Word, S.Canvas, {0, 0, 640, 360}, F);
  for (auto _ : State) DrawMultiLine(S.Canvas, {0, 0, 640, 360}, 0, 0, Word, true, 0);
}

BENCHMARK(FitFontHeightLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(FitFontHeightFirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(FitFontHeightBisection)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawCaption)->Unit(benchmark::kMillisecond);

}  // namespace

// Fonts need the application object, so this file carries the benchmarks' main.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
