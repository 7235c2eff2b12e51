// The surface's hot loops beside the plain memory operations and Qt's scaler they compete with.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/uDBitmap.h"

namespace {

constexpr int W = 3840, H = 2160;
// 3840 x 2160 pixels of 4 bytes come to 33 177 600 bytes, the amount the full-surface benchmarks
// report per iteration.
constexpr std::size_t Bytes = std::size_t(W) * H * 4;

// The fixed seed gives the same pixels at every run, so timings can be compared between runs.
void Noise(TDBitmap& B, int Width, int Height, unsigned Seed) {
  B.SetSize(Width, Height, clNone);
  std::mt19937 Rng(Seed);
  for (int Y = 0; Y < Height; ++Y) {
    std::uint32_t* Row = B.ScanLine(Y);
    // The mask leaves the top byte zero and keeps 24 random bits of colour.
    for (int X = 0; X < Width; ++X) Row[X] = Rng() & 0x00FFFFFF;
  }
}

void Memset(benchmark::State& State) {
  // Filling the buffer here touches its pages before the clock starts, so the first pass does not
  // pay for mapping them.
  std::vector<std::uint8_t> Dest(Bytes, 1);
  for (auto _ : State) {
    std::memset(Dest.data(), 0x7F, Bytes);
    // The two calls make the compiler assume that the buffer is read afterwards; without them it
    // could drop the memset.
    benchmark::DoNotOptimize(Dest.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Bytes));
}
BENCHMARK(Memset)->Unit(benchmark::kMillisecond);

void Memcpy(benchmark::State& State) {
  std::vector<std::uint8_t> Source(Bytes, 1), Dest(Bytes, 2);
  for (auto _ : State) {
    std::memcpy(Dest.data(), Source.data(), Bytes);
    benchmark::DoNotOptimize(Dest.data());
    benchmark::ClobberMemory();
  }
  // Each copied byte counts once, although it is both read and written.
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Bytes));
}
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

void ClearEf16(benchmark::State& State) {
  TDBitmap B;
  B.SetSize(W, H, clBlack);
  for (auto _ : State) {
    B.Clear(clSilver, ef16);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Bytes));
}
BENCHMARK(ClearEf16)->Unit(benchmark::kMillisecond);

void BarEf08(benchmark::State& State) {
  TDBitmap B;
  // The noise is made once, so each pass after the first works on the surface the previous one
  // left.
  Noise(B, W, H, 1);
  for (auto _ : State) {
    // The far corner is passed as the last pixel's indexes, 3839 and 2159, not as a width and
    // height.
    B.Bar(0, 0, W - 1, H - 1, clSilver, ef08);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Bytes));
}
BENCHMARK(BarEf08)->Unit(benchmark::kMillisecond);

void BmpEffect(benchmark::State& State, TEffect Effect) {
  TDBitmap Source, Dest;
  Noise(Source, W, H, 2);
  Noise(Dest, W, H, 3);
  for (auto _ : State) {
    Dest.Bmp(0, 0, &Source, Effect);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Bytes));
}
// The second argument only names the case in the report; the third is the value handed to Effect.
BENCHMARK_CAPTURE(BmpEffect, ef16, ef16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpEffect, ef08, ef08)->Unit(benchmark::kMillisecond);

void BmpTransparentEf08(benchmark::State& State) {
  TDBitmap Source, Dest;
  Noise(Source, W, H, 2);
  Source.FTransparent = true;
  // One given 24-bit colour is expected about 0.5 times in this noise (8 294 400 pixels over 16
  // 777 216 colours), so this measures the transparent path on a picture with almost nothing to
  // leave out.
  Source.FTransparentColor = clWhite;
  Noise(Dest, W, H, 3);
  for (auto _ : State) {
    Dest.Bmp(0, 0, &Source, ef08);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Bytes));
}
BENCHMARK(BmpTransparentEf08)->Unit(benchmark::kMillisecond);

// Arguments: source width, height, target width, height. Qt scales on worker threads, so the
// CPU column of these two is the whole process's.
void Resize(benchmark::State& State) {
  TDBitmap Source, Target;
  Noise(Source, int(State.range(0)), int(State.range(1)), 4);
  for (auto _ : State) {
    // Dropping the last result makes each pass start from the same state, as the Qt counterpart
    // does with its new image.
    Target.FreeImage();
    Target.Resize(int(State.range(2)), int(State.range(3)), nullptr, &Source);
    benchmark::DoNotOptimize(Target.Data());
  }
}
// One reduction and one doubling. The height 338 is 3000 * 450 / 4000 = 337.5 rounded up. Keep
// these sizes equal to those of QtScaledSmooth, or the two can't be compared.
BENCHMARK(Resize)->Args({4000, 3000, 450, 338})->Args({100, 80, 200, 160})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void QtScaledSmooth(benchmark::State& State) {
  TDBitmap Source;
  // Seed 4, as in Resize, gives both scalers the same pixels.
  Noise(Source, int(State.range(0)), int(State.range(1)), 4);
  QImage Image;
  // The conversion stays outside the loop, so only the scaling is timed.
  Source.ToBitmap(Image);
  for (auto _ : State) {
    QImage Scaled = Image.scaled(int(State.range(2)), int(State.range(3)), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    benchmark::DoNotOptimize(Scaled.constBits());
  }
}
BENCHMARK(QtScaledSmooth)->Args({4000, 3000, 450, 338})->Args({100, 80, 200, 160})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
