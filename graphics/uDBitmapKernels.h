// Row kernels of the bar-fill and bitmap-drawing families (the pixel family is public as
// EffectKernels). Internal to the surface's units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/uDBitmap.h"

namespace dbitmap {

// Fills Dest … End with the effect of the constant pixel Color.
using TBarKernel = void (*)(std::uint32_t* Dest, std::uint32_t* End, std::uint32_t Color);
// The same, leaving every pixel whose colour bytes equal Transparent (for ef16: whose whole
// value equals it) untouched.
using TBarTransparentKernel = void (*)(std::uint32_t* Dest, std::uint32_t* End, std::uint32_t Color,
                                       std::uint32_t Transparent);
// Draws source pixels whose colour bytes differ from Transparent; the others are skipped.
using TBmpTransparentKernel = void (*)(std::uint32_t* Dest, const std::uint32_t* Source, std::uint32_t* End,
                                       std::uint32_t Transparent);

extern const std::array<TBarKernel, EffectCount> BarKernels;
extern const std::array<TBarTransparentKernel, EffectCount> BarTransparentKernels;
// Opaque source: weighted means truncated, efXor on the colour bytes, efNeg tests the source.
extern const std::array<TEffectKernel, EffectCount> BmpKernels;
// Source with a transparent colour: as BmpKernels, except that efNeg tests the destination.
extern const std::array<TBmpTransparentKernel, EffectCount> BmpTransparentKernels;

constexpr std::uint32_t ColorBytes = 0x00FFFFFF;
// From this size on a copy fill skips the cache.
constexpr std::size_t StreamingBytes = std::size_t(4) << 20;

// Rows are walked in blocks of eight so that -O2 (whose cost model vectorises only loops of a
// known trip count) turns each block into vector code; the rest goes one pixel at a time.
template <class F>
inline void ForRow(std::size_t N, F&& Body) {
  std::size_t I = 0;
  for (; I + 8 <= N; I += 8)
    for (std::size_t K = 0; K < 8; ++K) Body(I + K);
  for (; I < N; ++I) Body(I);
}

}  // namespace dbitmap
