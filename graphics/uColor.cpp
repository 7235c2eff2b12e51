/*
 * Converts colours to and from a packed hue, lightness and saturation, and builds lighter, darker,
 * contrasting, mixed and scaled colours on integer arithmetic. The hue circle consists of six
 * ramps of 255 steps each, shared by both conversions and the spectrum. Functions taking a TColor
 * resolve it through ColorToRGB before touching its channels.
 */
#include "graphics/uColor.h"

#include <algorithm>

#include "graphics/uMath.h"

// Orange (255, 128, 0) gives lightness 127, saturation 255 and hue 128 * 255 / 255 = 128.
std::uint32_t RGBToHLS(std::uint32_t RGB) {
  const int R = RedOf(RGB), G = GreenOf(RGB), B = BlueOf(RGB);
  const int Max = std::max({R, G, B});
  const int Min = std::min({R, G, B});
  const int L = (Max + Min) / 2;
  // A grey has no hue, and leaving here keeps D, the divisor below, above zero.
  if (Max == Min) return PackHLS(NoHue, L, 0);

  const int D = Max - Min;
  const int S = RoundDiv(D * 255, L >= 128 ? 510 - Max - Min : Max + Min);
  int H;
  if (R == Max)
    H = (G - B) * 255 / D;  // truncated, unlike the other two ramps
  else if (G == Max)
    H = RoundDiv((B - R) * 255, D) + 510;
  else
    H = RoundDiv((R - G) * 255, D) + 1020;
  // Only the red ramp can go negative, when blue exceeds green: (255, 0, 128) gives -128, stored
  // as 1402.
  if (H < 0) H += HueCount;
  return PackHLS(H, L, S);
}

// One channel, scaled by 255: the hue ramp rises over the first sixth, holds the high value up
// to the half, falls over the next sixth and stays low.
static int HueChannel(int M1, int M2, int Hx) {
  // One correction is enough, because the callers shift a hue by no more than 510 either way.
  if (Hx < 0)
    Hx += HueCount;
  else if (Hx >= HueCount)
    Hx -= HueCount;
  if (Hx < 255) return M1 + Hx * (M2 - M1) / 255;
  if (Hx <= 764) return M2;
  if (Hx < 1020) return M1 + (1020 - Hx) * (M2 - M1) / 255;
  return M1;
}

std::uint32_t HLSToRGB(std::uint32_t HLS) {
  const int H = HLSHue(HLS), L = HLSLightness(HLS), S = HLSSaturation(HLS);
  if (S == 0 || std::uint32_t(H) == NoHue) return std::uint32_t(L) * 0x010101u;

  // The high and low channel values, both times 255. For L = 200, S = 255 they are 65025 and
  // 36975, so hue 0 gives (255, 145, 145).
  const int M2 = L >= 128 ? (L + S) * 255 - L * S : L * (S + 255);
  const int M1 = 510 * L - M2;
  const int R = RoundDiv(HueChannel(M1, M2, H + 510), 255);
  const int G = RoundDiv(HueChannel(M1, M2, H), 255);
  const int B = RoundDiv(HueChannel(M1, M2, H - 510), 255);
  return MakeRGB(R, G, B);
}

// Replaces only the lightness, held in bits 16 to 23, so hue and saturation survive. The clamp
// keeps the shift from spilling into the neighbouring fields.
static std::uint32_t ShiftLightness(TColor C, int Delta) {
  const std::uint32_t HLS = RGBToHLS(ColorToRGB(C));
  const int L = Range(0, HLSLightness(HLS) + Delta, 255);
  return HLSToRGB((HLS & 0xFF00FFFFu) | std::uint32_t(L) << 16);
}

std::uint32_t LighterColor(TColor C) { return ShiftLightness(C, 64); }
std::uint32_t DarkerColor(TColor C) { return ShiftLightness(C, -64); }

TColor ContrastColor(TColor C) {
  return HLSLightness(RGBToHLS(ColorToRGB(C))) >= 128 ? clBlack : clWhite;
}

static bool IsPair(TColor A, TColor B, TColor X, TColor Y) {
  return (A == X && B == Y) || (A == Y && B == X);
}

TColor MixColors(TColor A, TColor B) {
  // These two pairs, in either order, answer with a system colour instead of a computed average.
  if (IsPair(A, B, clBtnShadow, clBtnHighlight)) return cl3DLight;
  if (IsPair(A, B, cl3DDkShadow, cl3DLight)) return clBtnShadow;
  const std::uint32_t a = ColorToRGB(A), b = ColorToRGB(B);
  return MakeRGB((RedOf(a) + RedOf(b)) / 2, (GreenOf(a) + GreenOf(b)) / 2,
                  (BlueOf(a) + BlueOf(b)) / 2);
}

std::uint32_t MixColorsWeighted(TColor A, TColor B, std::uint32_t WA, std::uint32_t WB) {
  const std::uint32_t a = ColorToRGB(A), b = ColorToRGB(B);
  // Weights summing above 65536 would carry into the next channel; cap each channel instead.
  auto Mix = [&](int Shift) {
    // Weights are parts of 65536, and 0x8000 rounds: 255 and 0 at 32768 each give 128.
    const std::uint64_t V =
        (std::uint64_t(WA) * (a >> Shift & 0xFF) + std::uint64_t(WB) * (b >> Shift & 0xFF) + 0x8000) >> 16;
    return std::uint32_t(std::min<std::uint64_t>(V, 255)) << Shift;
  };
  return Mix(0) | Mix(8) | Mix(16);
}

// F is a factor with 16 fraction bits: 0x8000 turns 200 into 100. Results that would reach 256
// become 255.
std::uint32_t ScaleColor(TColor C, std::uint32_t F) {
  const std::uint32_t c = ColorToRGB(C);
  auto Scale = [&](int Shift) {
    const std::uint64_t V = std::uint64_t(c >> Shift & 0xFF) * F;
    return std::uint32_t(V >= 0x1000000 ? 255 : V >> 16) << Shift;
  };
  return Scale(0) | Scale(8) | Scale(16);
}

std::uint32_t SpectrumColor(int H) {
  H %= HueCount;
  // The remainder of a negative number is negative in C++, so -1 is brought round to the last hue,
  // (255, 0, 1).
  if (H < 0) H += HueCount;
  if (H <= 255) return MakeRGB(255, H, 0);
  if (H <= 510) return MakeRGB(510 - H, 255, 0);
  if (H <= 765) return MakeRGB(0, 255, H - 510);
  if (H <= 1020) return MakeRGB(0, 1020 - H, 255);
  if (H <= 1275) return MakeRGB(H - 1020, 0, 255);
  return MakeRGB(255, 0, HueCount - H);
}
