/*
 * Turns a system color index into a packed RGB value from one of three sources: an override set at
 * run time, the palette of the running Qt GUI application, or a fixed table when no such
 * application exists. ColorToRGB sends system colors down the same path and returns other values
 * unchanged. The overrides are shared by all callers and are not locked.
 */
#include "platform/pSystemColors.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace {

// Red takes the lowest byte: RGBOf(0, 84, 227) is 0xE35400. Each part must lie in 0 to 255, or it
// spills into its neighbour.
constexpr std::uint32_t RGBOf(int R, int G, int B) {
  return std::uint32_t(R) | std::uint32_t(G) << 8 | std::uint32_t(B) << 16;
}

// The classic desktop scheme; used when there is no GUI application to ask.
constexpr std::array<std::uint32_t, SystemColorCount> Fallback = {
    RGBOf(200, 200, 200), RGBOf(0, 0, 0),       RGBOf(0, 84, 227),    RGBOf(122, 150, 223),
    RGBOf(240, 240, 240), RGBOf(255, 255, 255), RGBOf(100, 100, 100), RGBOf(0, 0, 0),
    RGBOf(0, 0, 0),       RGBOf(255, 255, 255), RGBOf(212, 208, 200), RGBOf(212, 208, 200),
    RGBOf(128, 128, 128), RGBOf(49, 106, 197),  RGBOf(255, 255, 255), RGBOf(240, 240, 240),
    RGBOf(160, 160, 160), RGBOf(109, 109, 109), RGBOf(0, 0, 0),       RGBOf(0, 0, 0),
    RGBOf(255, 255, 255), RGBOf(105, 105, 105), RGBOf(227, 227, 227), RGBOf(0, 0, 0),
    RGBOf(255, 255, 225), RGBOf(0, 0, 0),       RGBOf(0, 102, 204),   RGBOf(185, 209, 234),
    RGBOf(215, 228, 242), RGBOf(51, 153, 255),  RGBOf(240, 240, 240)};

// ~0u marks an index without an override. A packed color leaves the top byte zero, so even white
// (0xFFFFFF) cannot be mistaken for the mark.
std::array<std::uint32_t, SystemColorCount> Overrides = [] {
  std::array<std::uint32_t, SystemColorCount> a{};
  a.fill(~0u);
  return a;
}();

std::uint32_t FromQColor(const QColor& C) { return RGBOf(C.red(), C.green(), C.blue()); }

// Index must already be in range, as SystemColorRGB checks, because the default case reads the
// table without a test. Index 25 has no case of its own and takes the table's black.
std::uint32_t FromPalette(int Index) {
  // The palette is fetched on each call, so a changed desktop theme shows at the next query.
  const QPalette P = QGuiApplication::palette();
  using R = QPalette::ColorRole;
  auto Get = [&](R Role, QPalette::ColorGroup Group = QPalette::Active) {
    return FromQColor(P.color(Group, Role));
  };
  switch (Index) {
    case 0: return Get(R::Button);                     // scroll bar
    case 1: return Get(R::Dark);                       // desktop
    case 2: case 13: case 26: case 29: return Get(R::Highlight);
    case 3: case 28: return Get(R::Mid);
    case 4: case 15: case 30: return Get(R::Button);   // menu, button face, menu bar
    case 5: return Get(R::Base);
    case 6: return Get(R::Shadow);
    case 7: return Get(R::WindowText);
    case 8: return Get(R::Text);
    case 9: case 14: return Get(R::HighlightedText);
    case 10: case 11: return Get(R::Window);
    case 12: return Get(R::Mid);                       // application workspace
    case 16: return Get(R::Dark);                      // button shadow
    case 17: return Get(R::Text, QPalette::Disabled);
    case 18: return Get(R::ButtonText);
    case 19: return Get(R::WindowText, QPalette::Inactive);
    case 20: return Get(R::Light);                     // button highlight
    case 21: return Get(R::Shadow);
    case 22: return Get(R::Midlight);
    case 23: return Get(R::ToolTipText);
    case 24: return Get(R::ToolTipBase);
    case 27: return Get(R::Highlight, QPalette::Inactive);
    default: return Fallback[Index];
  }
}

}  // namespace

std::uint32_t SystemColorRGB(int Index) {
  if (Index < 0 || Index >= SystemColorCount) return 0;
  if (Overrides[Index] != ~0u) return Overrides[Index];
  // The cast also gives null for a plain QCoreApplication, which has no palette.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return Fallback[Index];
  return FromPalette(Index);
}

std::uint32_t ColorToRGB(TColor Color) {
  if (IsSystemColor(Color)) return SystemColorRGB(int(Color & 0xFF));
  return Color;
}

// Passing ~0u removes an override again; an index out of range is ignored.
void OverrideSystemColor(int Index, std::uint32_t RGB) {
  if (Index >= 0 && Index < SystemColorCount) Overrides[Index] = RGB;
}
