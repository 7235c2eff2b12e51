/*
 * Checks the colour functions against tables of exact integer results, so a change in rounding or
 * truncation shows at once. Colours are converted to packed hue, lightness and saturation and
 * back, then shifted, mixed, scaled and contrasted. Where a function has to resolve a system
 * colour, PinnedSystemColor fixes its value until the end of the scope, which keeps the result
 * independent of the desktop.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/uColor.h"
#include "tests/graphics/PinnedSystemColor.h"

// Hue runs over six ramps of 255 steps, 0..1529, with 0xFFFF for greys. For (200, 150, 100) the
// lightness is (200 + 100) / 2 = 150, the saturation 100 * 255 / (510 - 300) = 121 and the hue 255
// * 50 / 100 = 127.5, truncated to 127.
TEST(RGBToHLS, PacksHueLightnessSaturation) {
  struct Case {
    std::uint32_t rgb;
    int h, l, s;
  };
  const Case cases[] = {
      {clRed, 0, 127, 255},
      {0x808080, 0xFFFF, 128, 0},  // grey: no hue, no saturation
      {clBlack, 0xFFFF, 0, 0},
      {clWhite, 0xFFFF, 255, 0},
      {clLime, 510, 127, 255},
      {clBlue, 1020, 127, 255},
      {clYellow, 255, 127, 255},  // red and green tie: the red ramp decides
      {clAqua, 765, 127, 255},
      {clFuchsia, 1275, 127, 255},  // negative hue wraps into 0..1529
      {MakeRGB(150, 50, 51), 1528, 100, 128},   // red ramp truncates -2.55 to -2; S 127.5 rounds up
      {MakeRGB(50, 150, 51), 513, 100, 128},    // green ramp rounds 2.55 to 3
      {MakeRGB(51, 150, 50), 507, 100, 128},    // ... and -2.55 to -3
      {MakeRGB(51, 50, 150), 1023, 100, 128},   // blue ramp rounds too
      {MakeRGB(200, 150, 100), 127, 150, 121},  // light: saturation over 510 - Max - Min
      {MakeRGB(255, 128, 128), 0, 191, 255},
  };
  for (const Case& c : cases) {
    const std::uint32_t hls = RGBToHLS(c.rgb);
    EXPECT_EQ(HLSHue(hls), c.h) << std::hex << c.rgb;
    EXPECT_EQ(HLSLightness(hls), c.l) << std::hex << c.rgb;
    EXPECT_EQ(HLSSaturation(hls), c.s) << std::hex << c.rgb;
  }
}

// For hue 100, lightness 127 and full saturation the channels span 0..254, and green is 254 * 100
// / 255 = 99.6, so 100. Above middle lightness the lower end rises instead: 191 gives 127..255.
TEST(HLSToRGB, FollowsTheHueRamps) {
  struct Case {
    int h, l, s;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {0xFFFF, 128, 0, 0x808080},       // no hue: grey of the lightness
      {700, 200, 0, 0xC8C8C8},          // no saturation: grey too
      {0xFFFF, 90, 255, 0x5A5A5A},      // no hue wins over saturation
      {0, 127, 255, MakeRGB(254, 0, 0)},   // red's HLS: lightness 127 stops one short
      {0, 191, 255, MakeRGB(255, 127, 127)},
      {100, 127, 255, MakeRGB(254, 100, 0)},  // rising green ramp
      {800, 127, 255, MakeRGB(0, 219, 254)},  // falling green ramp, blue held
      {1275, 127, 255, MakeRGB(254, 0, 254)},
      {1529, 127, 255, MakeRGB(254, 0, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HLSToRGB(PackHLS(c.h, c.l, c.s)), c.rgb) << c.h << " " << c.l << " " << c.s;
}

// Lightness, hue and saturation are whole numbers, so a channel may come back up to 2 away from
// where it started.
TEST(HLSToRGB, RoundTripsWithinOneStep) {
  for (std::uint32_t rgb : {0x123456u, 0xFEDCBAu, 0x00FF80u, 0x8040C0u, 0x0A0B0Cu}) {
    const std::uint32_t back = HLSToRGB(RGBToHLS(rgb));
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int(back >> shift & 0xFF), int(rgb >> shift & 0xFF), 2) << std::hex << rgb;
  }
}

// Red has lightness 127. Adding 64 gives 191, which is (255, 127, 127), and taking 64 away gives
// 63, whose top channel is 2 * 63 = 126. White and black stop at 255 and 0.
TEST(LighterDarker, MoveLightnessBy64WithinRange) {
  struct Case {
    std::uint32_t color, lighter, darker;
  };
  const Case cases[] = {
      {clWhite, clWhite, 0xBFBFBF},  // capped at 255; darker is a light grey of lightness 191
      {clBlack, 0x404040, clBlack},
      {clRed, MakeRGB(255, 127, 127), MakeRGB(126, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LighterColor(c.color), c.lighter) << std::hex << c.color;
    EXPECT_EQ(DarkerColor(c.color), c.darker) << std::hex << c.color;
  }
}

TEST(LighterDarker, ResolveSystemColours) {
  // Grey 128 moves to 192 (0xC0) and 64 (0x40), which holds only if the system colour is looked up
  // before the shift.
  PinnedSystemColor face(clBtnFace, 0x808080);
  EXPECT_EQ(LighterColor(clBtnFace), 0xC0C0C0u);
  EXPECT_EQ(DarkerColor(clBtnFace), 0x404040u);
}

// The change from white to black text comes at lightness 128. Yellow is (255 + 0) / 2 = 127 and
// gets white, while a blue of 2 lifts it to 128 and gets black.
TEST(ContrastColor, BlackOnLightWhiteOnDark) {
  EXPECT_EQ(ContrastColor(clWhite), clBlack);
  EXPECT_EQ(ContrastColor(0x808080), clBlack);  // lightness 128
  EXPECT_EQ(ContrastColor(0x7F7F7F), clWhite);
  EXPECT_EQ(ContrastColor(clRed), clWhite);  // lightness 127
  EXPECT_EQ(ContrastColor(clYellow), clWhite);
  EXPECT_EQ(ContrastColor(MakeRGB(255, 255, 2)), clBlack);
  PinnedSystemColor gray(clGrayText, 0x6D6D6D);
  EXPECT_EQ(ContrastColor(clGrayText), clWhite);
}

// These pairs are recognised by their constants, in either order, and answer with another system
// colour constant instead of an average.
TEST(MixColors, KeepsTheClassic3DPairs) {
  EXPECT_EQ(MixColors(clBtnShadow, clBtnHighlight), cl3DLight);
  EXPECT_EQ(MixColors(clBtnHighlight, clBtnShadow), cl3DLight);
  EXPECT_EQ(MixColors(cl3DDkShadow, cl3DLight), clBtnShadow);
  EXPECT_EQ(MixColors(cl3DLight, cl3DDkShadow), clBtnShadow);
}

// Each channel is (a + b) / 2 without rounding: 3 and 8 give 5. Pairs outside the table resolve
// their system colours first, so 0x204060 with black gives 0x102030.
TEST(MixColors, AveragesOtherPairsPerChannel) {
  EXPECT_EQ(MixColors(clRed, clBlue), MakeRGB(127, 0, 127));
  EXPECT_EQ(MixColors(clWhite, clBlack), 0x7F7F7Fu);
  EXPECT_EQ(MixColors(0x010203, 0x030508), 0x020305u);  // halves truncate
  PinnedSystemColor face(clBtnFace, 0x204060);
  PinnedSystemColor shadow(clBtnShadow, 0x102030);
  EXPECT_EQ(MixColors(clBtnFace, clBlack), 0x102030u);
  EXPECT_EQ(MixColors(clBtnShadow, clBtnFace), 0x183048u);  // not a special pair
}

TEST(MixColorsWeighted, WeighsIn65536ths) {
  EXPECT_EQ(MixColorsWeighted(clWhite, clBlack, 0x8000, 0x8000), 0x808080u);  // 127.5 + .5 rounds up
  EXPECT_EQ(MixColorsWeighted(clRed, clBlue, 0x4000, 0xC000), MakeRGB(64, 0, 191));
  EXPECT_EQ(MixColorsWeighted(0x123456, clBlack, 0x10000, 0), 0x123456u);
  EXPECT_EQ(MixColorsWeighted(clWhite, clWhite, 0x10000, 0x10000), 0xFFFFFFu);  // no carry
}

// The factor is also in 65536ths: 81920 is 1.25, so 200 becomes 250, and 63109 is about 0.963, so
// 100 becomes 96. Doubling 128 would give 256 and is held at 255.
TEST(ScaleColor, ScalesAndSaturates) {
  EXPECT_EQ(ScaleColor(0x804020, 0x8000), 0x402010u);
  EXPECT_EQ(ScaleColor(clRed, 0x10000), std::uint32_t(clRed));
  EXPECT_EQ(ScaleColor(0x00007F, 0x20000), 0x0000FEu);
  EXPECT_EQ(ScaleColor(0x000080, 0x20000), 0x0000FFu);  // 128 * 2.0 reaches $1000000
  EXPECT_EQ(ScaleColor(0x646464, 63109), 0x606060u);
  EXPECT_EQ(ScaleColor(0xC8C8C8, 81920), 0xFAFAFAu);
}

// Hue wraps modulo 1530 in both directions: 3160 - 2 * 1530 = 100, and -1 is 1529. One channel
// moves at a time, so 256 is one step into the fall of red.
TEST(SpectrumColor, WalksTheSixRamps) {
  struct Case {
    int h;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {0, MakeRGB(255, 0, 0)},       {1530, MakeRGB(255, 0, 0)},   {-1, MakeRGB(255, 0, 1)},
      {128, MakeRGB(255, 128, 0)},   {255, MakeRGB(255, 255, 0)},  {256, MakeRGB(254, 255, 0)},
      {510, MakeRGB(0, 255, 0)},     {600, MakeRGB(0, 255, 90)},   {765, MakeRGB(0, 255, 255)},
      {766, MakeRGB(0, 254, 255)},   {1020, MakeRGB(0, 0, 255)},   {1100, MakeRGB(80, 0, 255)},
      {1275, MakeRGB(255, 0, 255)},  {1276, MakeRGB(255, 0, 254)}, {1529, MakeRGB(255, 0, 1)},
      {3160, MakeRGB(255, 100, 0)},  {-1530, MakeRGB(255, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(SpectrumColor(c.h), c.rgb) << c.h;
}

// The second and fourth bytes stay where they are, and a second swap restores the input.
TEST(SwapRBBytes, ExchangesFirstAndThirdByte) {
  EXPECT_EQ(SwapRBBytes(0xAA112233u), 0xAA332211u);
  EXPECT_EQ(SwapRBBytes(SwapRBBytes(0x01020304u)), 0x01020304u);
}
