// The colour value shared by every layer: low byte red, then green, then blue. A value with the
// top bit set names a system colour (its low byte is the system index) and is resolved to RGB by
// the platform's system colours; clNone and clDefault are markers, never drawn as such.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;

// The whole top byte is set, while IsSystemColor tests only its highest bit.
constexpr TColor clSystemColor = 0xFF000000u;
// False for clNone and clDefault, whose top bit is clear, so code that resolves colours has to
// check for those two separately.
constexpr bool IsSystemColor(TColor C) { return (C & 0x80000000u) != 0; }
// Meaningful only when IsSystemColor holds: clBtnFace, 0xFF00000F, gives 15, but a plain colour
// would give its red byte.
constexpr int SystemColorIndex(TColor C) { return int(C & 0xFFu); }

// RGBColor(0x12, 0x34, 0x56) is 0x563412. Each byte is widened before its shift, and the top byte
// stays 0, so the result is never taken for a system colour.
constexpr TColor RGBColor(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return TColor(R) | TColor(G) << 8 | TColor(B) << 16;
}
// The narrowing cast drops the higher bytes. Resolve a system colour first, or this returns its
// index instead of red.
constexpr std::uint8_t GetRValue(std::uint32_t RGB) { return std::uint8_t(RGB); }
constexpr std::uint8_t GetGValue(std::uint32_t RGB) { return std::uint8_t(RGB >> 8); }
constexpr std::uint8_t GetBValue(std::uint32_t RGB) { return std::uint8_t(RGB >> 16); }

// Both markers lie above 0xFFFFFF, so no RGBColor result can equal them.
constexpr TColor clNone = 0x1FFFFFFFu;
constexpr TColor clDefault = 0x20000000u;

constexpr TColor clBlack = 0x000000u;
// The hex digits read blue, green, red: 0x000080 is red 128, and clNavy's 0x800000 is blue 128.
constexpr TColor clMaroon = 0x000080u;
constexpr TColor clGreen = 0x008000u;
constexpr TColor clOlive = 0x008080u;
constexpr TColor clNavy = 0x800000u;
constexpr TColor clPurple = 0x800080u;
constexpr TColor clTeal = 0x808000u;
constexpr TColor clGray = 0x808080u;
constexpr TColor clSilver = 0xC0C0C0u;
constexpr TColor clRed = 0x0000FFu;
constexpr TColor clLime = 0x00FF00u;
constexpr TColor clYellow = 0x00FFFFu;
constexpr TColor clBlue = 0xFF0000u;
constexpr TColor clFuchsia = 0xFF00FFu;
constexpr TColor clAqua = 0xFFFF00u;
constexpr TColor clWhite = 0xFFFFFFu;

// System colours by their classic indices.
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
// Index 25 has no name here, so the numbering jumps from 24 to 26.
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;
// One more than the highest index, 30, and so counting the unnamed 25: a table of this size can be
// indexed directly.
constexpr int SystemColorCount = 31;
