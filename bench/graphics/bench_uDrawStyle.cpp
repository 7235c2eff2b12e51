// Pattern fills over a full-HD surface. memset and a plain pixel fill of the same bytes are the
// floor they are measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/uDrawStyle.h"

namespace {

constexpr int W = 1920, H = 1080;
const TGenColors Shades = {0xFFFFFD, 0xFBDAB9, 0xFFE6D6, 0xF1C3AE};

void SetBytes(benchmark::State& State) {
  State.SetBytesProcessed(State.iterations() * std::int64_t(W) * H * 4);
}

void BM_Memset_1920x1080(benchmark::State& State) {
  TDBitmap B;
  B.SetSize(W, H, clBlack);
  for (auto _ : State) {
    std::memset(B.Block(), 0x5A, std::size_t(B.ByteX()) * H);
    benchmark::ClobberMemory();
  }
  SetBytes(State);
}
BENCHMARK(BM_Memset_1920x1080)->Unit(benchmark::kMillisecond);

// A plain store of one 32-bit value per pixel: what a row loop can hope for.
void BM_FillPixels_1920x1080(benchmark::State& State) {
  TDBitmap B;
  B.SetSize(W, H, clBlack);
  auto* P = reinterpret_cast<std::uint32_t*>(B.Block());
  for (auto _ : State) {
    std::fill(P, P + std::size_t(W) * H, 0x00C0B0A0u);
    benchmark::ClobberMemory();
  }
  SetBytes(State);
}
BENCHMARK(BM_FillPixels_1920x1080)->Unit(benchmark::kMillisecond);

void BM_GenerateRGB_Style(benchmark::State& State) {
  const int Style = int(State.range(0));
  const TEffect Effect = TEffect(State.range(1));
  TDBitmap B;
  B.SetSize(W, H, clBlack);
  for (auto _ : State) {
    GenerateRGB(B, Style, Shades, Effect, nullptr);
    benchmark::ClobberMemory();
  }
  SetBytes(State);
}
// Style 12 is what every form and control face uses; ef16 copies, ef06 blends (menu images).
BENCHMARK(BM_GenerateRGB_Style)
    ->ArgNames({"style", "effect"})
    ->Args({12, ef16})
    ->Args({12, ef06})
    ->Args({0, ef16})
    ->Args({2, ef16})
    ->Args({10, ef16})
    ->Args({15, ef16})
    ->Unit(benchmark::kMillisecond);

void BM_GenerateRGB_Style12_Transparent(benchmark::State& State) {
  TDBitmap B;
  B.SetSize(W, H, clBlack);
  B.FTransparent = true;
  B.FTransparentColor = clWhite;
  for (auto _ : State) {
    GenerateRGB(B, 12, Shades, ef16, nullptr);
    benchmark::ClobberMemory();
  }
  SetBytes(State);
}
BENCHMARK(BM_GenerateRGB_Style12_Transparent)->Unit(benchmark::kMillisecond);

void BM_StandardBackground_1920x1080(benchmark::State& State) {
  TDBitmap B;
  B.SetSize(W, H, clBlack);
  for (auto _ : State) {
    StandardBackground(B, clBtnFace);
    benchmark::ClobberMemory();
  }
  SetBytes(State);
}
BENCHMARK(BM_StandardBackground_1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace
