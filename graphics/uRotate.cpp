// Drawing turned by an angle: every source pixel is mapped forward through an integer sine table
// in 16.16 fixed point. Forward mapping may leave single target pixels unset; that is the look.
#include <cmath>
#include <memory>
#include <numbers>

#include "graphics/uDBitmap.h"
#include "graphics/uDBitmapKernels.h"
#include "graphics/uMath.h"

using namespace dbitmap;

const std::array<std::int16_t, 1024>& SinTable() {
  static const std::array<std::int16_t, 1024> Table = [] {
    std::array<std::int16_t, 1024> T{};
    for (int K = 0; K < 1024; ++K)
      T[std::size_t(K)] = std::int16_t(RoundReal(std::sin(2 * std::numbers::pi * K / 1024) * 32767));
    return T;
  }();
  return Table;
}

namespace {

// Table angles D1, E1, F1, G1 of each kind as (add the angle?, constant).
struct TAngle {
  bool WithA;
  int Add;
};
constexpr TAngle A(int Add) { return {true, Add}; }
constexpr TAngle K(int Value) { return {false, Value}; }
constexpr TAngle Kinds[15][4] = {
    {A(256), A(0), A(512), A(256)},   // 0: turn
    {A(0), A(-256), A(0), A(256)},    // 1
    {A(0), K(768), A(0), K(256)},     // 2
    {A(0), K(0), K(0), K(256)},       // 3
    {A(0), K(0), K(0), A(256)},       // 4
    {A(0), K(0), K(0), A(0)},         // 5
    {K(256), A(0), A(512), K(256)},   // 6
    {K(256), A(0), A(-256), K(256)},  // 7
    {A(-256), A(0), A(512), A(256)},  // 8
    {A(256), A(0), A(-256), A(256)},  // 9
    {A(512), A(256), A(512), A(512)}, // 10
    {A(256), A(0), K(512), A(256)},   // 11
    {A(0), K(0), A(-256), A(0)},      // 12
    {K(512), A(0), A(512), A(-256)},  // 13
    {A(256), A(512), A(0), A(-256)},  // 14
};

// 16.16 to a pixel, rounding toward zero.
constexpr std::int64_t ToPixel(std::int64_t V) { return (V < 0 ? V + 65535 : V) >> 16; }

}  // namespace

void TDBitmap::RotatedBmp(const TDBitmap* Source, int Kind, int Angle, TEffect Effect) {
  if (Effect == ef00 || Kind < 0 || Kind > 14 || Source == nullptr) return;
  if (Source == this) {
    // Turning in place draws into a purple copy; purple shows where no source pixel landed.
    TDBitmap Temporary;
    Temporary.FRGBOrder = FRGBOrder;
    Temporary.SetSize(FWidth, FHeight, clPurple);
    Temporary.FTransparentColor = FTransparentColor;
    Temporary.FTransparent = FTransparent;
    Temporary.RotatedBmp(this, Kind, Angle, Effect);
    CopyFrom(&Temporary);
    return;
  }
  if (Source->FData == nullptr || Source->Empty() || FData == nullptr || Effect >= efDif) return;

  const auto& S = SinTable();
  auto Sin = [&](const TAngle& T) -> std::int64_t { return S[std::size_t((T.WithA ? Angle + T.Add : T.Add) & 1023)]; };
  const std::int64_t D1 = Sin(Kinds[Kind][0]), E1 = Sin(Kinds[Kind][1]), F1 = Sin(Kinds[Kind][2]),
                     G1 = Sin(Kinds[Kind][3]);
  const int SW = Source->FWidth, SH = Source->FHeight;
  const std::int64_t CX = std::int64_t(FWidth / 2) * 65536, CY = std::int64_t(FHeight / 2) * 65536;
  const bool HasT = Source->FTransparent;
  const std::uint32_t T = HasT ? ColorToPixel(Source->FTransparentColor) : 0;
  const TEffectKernel Kernel = BmpKernels[Effect];
  for (int SY = 0; SY < SH; ++SY) {
    const std::uint32_t* Row = Source->ScanLine(SY);
    const std::int64_t G = 2 * std::int64_t(SY) - (SH - 1);
    const std::int64_t BaseX = G * E1 + CX, BaseY = G * D1 + CY;
    for (int SX = 0; SX < SW; ++SX) {
      if (HasT && (Row[SX] & ColorBytes) == T) continue;
      const std::int64_t I = 2 * std::int64_t(SX) - (SW - 1);
      const std::int64_t PX = ToPixel(I * G1 + BaseX), PY = ToPixel(I * F1 + BaseY);
      if (PX < 0 || PX >= FWidth || PY < 0 || PY >= FHeight) continue;
      std::uint32_t* D = PixelAddress(int(PX), int(PY));
      Kernel(D, Row + SX, D + 1);
    }
  }
}
