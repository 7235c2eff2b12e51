// Colour arithmetic: hue/lightness/saturation, lighter and darker shades, mixing and scaling.
// RGB values here hold red in the low byte, then green, then blue, as ColorToRGB gives them.
#pragma once

#include <cstdint>

#include "platform/pSystemColors.h"

constexpr std::uint32_t MakeRGB(int R, int G, int B) {
  return std::uint32_t(R) | std::uint32_t(G) << 8 | std::uint32_t(B) << 16;
}
constexpr int RedOf(std::uint32_t RGB) { return int(RGB & 0xFF); }
constexpr int GreenOf(std::uint32_t RGB) { return int(RGB >> 8 & 0xFF); }
constexpr int BlueOf(std::uint32_t RGB) { return int(RGB >> 16 & 0xFF); }

// Packed HLS: bits 0-15 hue 0..1529 (six ramps of 255 steps, NoHue for greys), bits 16-23
// lightness, bits 24-31 saturation.
constexpr std::uint32_t NoHue = 0xFFFF;
constexpr int HueCount = 1530;

constexpr std::uint32_t PackHLS(int H, int L, int S) {
  return std::uint32_t(S) << 24 | std::uint32_t(L) << 16 | std::uint32_t(H);
}
constexpr int HLSHue(std::uint32_t HLS) { return int(HLS & 0xFFFF); }
constexpr int HLSLightness(std::uint32_t HLS) { return int((HLS >> 16) & 0xFF); }
constexpr int HLSSaturation(std::uint32_t HLS) { return int(HLS >> 24); }

std::uint32_t RGBToHLS(std::uint32_t RGB);
std::uint32_t HLSToRGB(std::uint32_t HLS);

// The colour with its lightness raised (lowered) by 64, capped at 255 (0). System colours are
// resolved first.
std::uint32_t LighterColor(TColor C);
std::uint32_t DarkerColor(TColor C);
// Black on light colours (lightness 128 or more), white on dark ones.
TColor ContrastColor(TColor C);

// The mean of two colours. The classic 3-D pairs keep their system meaning: button shadow with
// button highlight gives the 3-D light colour, 3-D dark shadow with 3-D light gives the button
// shadow, so a themed frame stays themed.
TColor MixColors(TColor A, TColor B);
// Per channel (WA * a + WB * b + $8000) shr 16, the weights in 65536ths; capped at 255.
std::uint32_t MixColorsWeighted(TColor A, TColor B, std::uint32_t WA, std::uint32_t WB);
// Per channel c * F shr 16, 255 once c * F reaches $1000000 (F is a 16.16 factor).
std::uint32_t ScaleColor(TColor C, std::uint32_t F);
// The fully saturated colour of hue H (any integer, taken modulo 1530): red, yellow, green,
// cyan, blue, magenta and back to red.
std::uint32_t SpectrumColor(int H);

// Exchanges the first and third byte: an RGB value becomes the stored B, G, R order and back.
constexpr std::uint32_t SwapRBBytes(std::uint32_t V) {
  return (V & 0xFF00FF00u) | (V & 0xFFu) << 16 | (V >> 16 & 0xFFu);
}
