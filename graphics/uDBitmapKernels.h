// Row kernels of the bar-fill and bitmap-drawing families (the pixel family is public as
// EffectKernels). Internal to the surface's units.
#pragma once

#include <array>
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

}  // namespace dbitmap
