/*
 * Owns the pixel block of a bitmap and draws lines, frames and fills into it. SetSize allocates
 * the block and sets the row address and clip that the drawing code relies on. Colours become
 * stored pixels through ColorToPixel. Lines and frames then end in Pix, which checks the clip for
 * one pixel at a time, while Bar cuts its rectangle once with ClipRectTest and hands whole spans
 * to the kernel tables. The remaining methods read or convert the image as a whole, among them the
 * vote that picks a transparent colour from the border.
 */
#include "graphics/uDBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/uMsg.h"
#include "graphics/uDBitmapKernels.h"
#include "graphics/uMath.h"

using namespace dbitmap;

namespace {

// Larger blocks are refused rather than promised by the kernel and lost to the OOM killer when
// they are filled.
constexpr std::size_t MaxBlockBytes = std::size_t(1) << 31;

// Its own inverse, so it serves both directions: 0x00112233 becomes 0x00332211 and back. The
// fourth byte is kept.
constexpr std::uint32_t SwapFirstThird(std::uint32_t V) {
  return (V & 0xFF00FF00u) | (V >> 16 & 0xFF) | (V & 0xFF) << 16;
}

}  // namespace

TDBitmap::~TDBitmap() { FreeBlock(); }

// Leaves the size fields alone, so a caller that goes on living must set them itself, as SetSize
// does. The null FData is what makes Bar and SwapRB return early.
void TDBitmap::FreeBlock() {
  std::free(FBlock);
  FBlock = nullptr;
  FData = nullptr;
}

void TDBitmap::SetSize(int Width, int Height, TColor FillColor) {
  // The upper bound keeps FByteX within 32 bits: 0x20000000 pixels take 0x80000000 bytes a row.
  const int W = Range(0, Width, 0x20000000);
  const int H = Range(0, Height, 0x40000000);
  if (W == FWidth && H == FHeight) return;
  FreeBlock();
  FWidth = W;
  FHeight = H;
  FByteX = std::uint32_t(W) * 4;
  ResetClip();
  if (Empty()) return;

  const std::size_t Bytes = std::size_t(FByteX) * std::size_t(H);
  // calloc delivers zero bytes, so neither clNone nor a colour whose pixel value is 0 needs a fill
  // pass below.
  void* Block = Bytes <= MaxBlockBytes ? std::calloc(Bytes, 1) : nullptr;
  if (Block == nullptr) {
    LogException(ReplaceArgs("Out of memory for a bitmap of %1 x %2 pixels",
                             {std::to_string(W), std::to_string(H)}),
                 "TDBitmap");
    // The size was already stored above, so it has to be taken back together with the clip;
    // otherwise Pix would accept coordinates with no memory behind them.
    FWidth = FHeight = 0;
    FByteX = 0;
    ResetClip();
    return;
  }
  FBlock = static_cast<std::uint8_t*>(Block);
  // Row 0 is the last row in memory: with 10 x 3 pixels ByteX is 40 and Data lies 80 bytes above
  // Block.
  FData = FBlock + std::size_t(FByteX) * std::size_t(H - 1);
  if (FillColor != clNone) {
    const std::uint32_t P = ColorToPixel(FillColor);
    if (P != 0) std::fill_n(reinterpret_cast<std::uint32_t*>(FBlock), std::size_t(W) * std::size_t(H), P);
  }
}

// For an empty bitmap this gives Right = Bottom = -1, a clip that no point can satisfy.
void TDBitmap::ResetClip() { FClipRect = {0, 0, FWidth - 1, FHeight - 1}; }

// Replaces the former clip instead of intersecting with it. A Rect wholly off the surface leaves
// Right < Left or Bottom < Top, and then nothing is drawn.
void TDBitmap::SetClipRect(const TRect& Rect) {
  FClipRect = {std::max(Rect.Left, 0), std::max(Rect.Top, 0), std::min(Rect.Right, FWidth - 1),
               std::min(Rect.Bottom, FHeight - 1)};
}

// The arguments are changed in place, even when the result is true, so they are usable only after
// false. With a clip of 0..99 in both directions, (120, 5, -10, 20) becomes (0, 5, 99, 20).
bool TDBitmap::ClipRectTest(int& X1, int& Y1, int& X2, int& Y2) const {
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  const TRect& C = FClipRect;
  if (X1 > C.Right) return true;
  if (X1 < C.Left) X1 = C.Left;
  if (Y1 > C.Bottom) return true;
  if (Y1 < C.Top) Y1 = C.Top;
  if (X2 < C.Left) return true;
  if (X2 > C.Right) X2 = C.Right;
  if (X2 < X1 || Y2 < C.Top) return true;
  if (Y2 > C.Bottom) Y2 = C.Bottom;
  return Y2 < Y1;
}

// The fourth byte comes out as 0. The transparent kernels depend on that, since they compare this
// value with pixels whose fourth byte is masked off or expected to be 0.
std::uint32_t TDBitmap::ColorToPixel(TColor Color) const {
  const std::uint32_t V = ColorToRGB(Color) & 0x00FFFFFF;
  return FRGBOrder ? V : SwapFirstThird(V);
}

// Pixel is already in stored byte order, not a TColor. The test on Effect guards the table index.
void TDBitmap::Pix(int X, int Y, std::uint32_t Pixel, TEffect Effect) {
  const TRect& C = FClipRect;
  if (X < C.Left || X > C.Right || Y < C.Top || Y > C.Bottom || Effect >= EffectCount) return;
  std::uint32_t* P = PixelAddress(X, Y);
  EffectKernels[Effect](P, &Pixel, P + 1);
}

// Knows no clip or surface: both runs must hold Count pixels. Except for ef16, which moves memory,
// they must not overlap, because the kernels declare them as restrict pointers.
void TDBitmap::PixelsEffect(void* Dest, const void* Source, int Count, TEffect Effect) {
  if (Count <= 0 || Effect >= EffectCount) return;
  auto* D = static_cast<std::uint32_t*>(Dest);
  EffectKernels[Effect](D, static_cast<const std::uint32_t*>(Source), D + Count);
}

void TDBitmap::Line(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect) {
  const std::uint32_t P = ColorToPixel(Color);
  if (X1 == X2) {
    if (X1 < 0 || X1 >= FWidth) return;
    if (Y2 < Y1) std::swap(Y1, Y2);
    // Cutting to the surface first spares the loop the steps outside it; the clip itself is still
    // applied by Pix.
    Y1 = std::max(Y1, 0);
    Y2 = std::min(Y2, FHeight - 1);
    for (int Y = Y1; Y <= Y2; ++Y) Pix(X1, Y, P, Effect);
    return;
  }
  if (Y1 == Y2) {
    if (Y1 < 0 || Y1 >= FHeight) return;
    if (X2 < X1) std::swap(X1, X2);
    X1 = std::max(X1, 0);
    X2 = std::min(X2, FWidth - 1);
    for (int X = X1; X <= X2; ++X) Pix(X, Y1, P, Effect);
    return;
  }
  // Bresenham; 64-bit error terms so that far-away end points cannot overflow.
  const std::int64_t DX = std::abs(std::int64_t(X2) - X1), DY = std::abs(std::int64_t(Y2) - Y1);
  // The longer axis is stepped, always upwards, so a line covers the same pixels whichever end is
  // given first.
  if (DY < DX) {
    if (X2 < X1) {
      std::swap(X1, X2);
      std::swap(Y1, Y2);
    }
    const int StepY = Y2 > Y1 ? 1 : -1;
    // E >= 0 means the minor axis moves with the next step. From (0, 0) to (4, 2) E starts at 0
    // and runs -4, 0, -4, 0, giving Y = 0, 1, 1, 2, 2.
    std::int64_t E = 2 * DY - DX;
    int Y = Y1;
    for (int X = X1;; ++X) {
      Pix(X, Y, P, Effect);
      // Leaving before the increment draws the end point and keeps X from passing the largest int.
      if (X == X2) break;
      if (E >= 0) {
        Y += StepY;
        E += 2 * (DY - DX);
      } else {
        E += 2 * DY;
      }
    }
  } else {
    if (Y2 < Y1) {
      std::swap(X1, X2);
      std::swap(Y1, Y2);
    }
    const int StepX = X2 > X1 ? 1 : -1;
    std::int64_t E = 2 * DX - DY;
    int X = X1;
    for (int Y = Y1;; ++Y) {
      Pix(X, Y, P, Effect);
      if (Y == Y2) break;
      if (E >= 0) {
        X += StepX;
        E += 2 * (DX - DY);
      } else {
        E += 2 * DX;
      }
    }
  }
}

void TDBitmap::LineWidth(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect, int Width) {
  if (Width < 1) Width = 1;
  // Width 3 gives offsets -1..1, width 4 gives -1..2: an even width has its extra strip to the
  // right or below.
  for (int I = -((Width - 1) / 2); I <= Width / 2; ++I) {
    const int A = std::abs(I);
    if (X1 == X2) {
      // The ends must be in order, because each strip is lengthened outwards by its distance A
      // from the middle one.
      if (Y2 < Y1) std::swap(Y1, Y2);
      Line(X1 + I, Y1 - A, X2 + I, Y2 + A, Color, Effect);
    } else if (Y1 == Y2) {
      if (X2 < X1) std::swap(X1, X2);
      Line(X1 - A, Y1 + I, X2 + A, Y2 + I, Color, Effect);
    }
  }
}

void TDBitmap::LineF(TColor Color, TEffect Effect, double X1, double Y1, double X2, double Y2, double Width) {
  LineWidth(RoundReal(X1), RoundReal(Y1), RoundReal(X2), RoundReal(Y2), Color, Effect, RoundReal(Width));
}

// Each side leaves out one corner that its neighbour draws, so no pixel is combined twice; with
// efXor a second pass would undo the first.
void TDBitmap::Rec(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect) {
  if (X1 == X2 || Y1 == Y2) return;
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  Line(X1, Y1, X2 - 1, Y1, Color, Effect);
  Line(X1, Y1 + 1, X1, Y2, Color, Effect);
  Line(X1 + 1, Y2, X2, Y2, Color, Effect);
  Line(X2, Y1, X2, Y2 - 1, Color, Effect);
}

void TDBitmap::Border(int X1, int Y1, int X2, int Y2, TColor TopLeftColor, TColor BottomRightColor, int Width,
                      TEffect Effect) {
  if (Width <= 0) return;
  const std::uint32_t A = ColorToRGB(TopLeftColor), B = ColorToRGB(BottomRightColor);
  std::uint32_t Mean = 0;
  // Halved per channel, rounding down: 255 and 0 give 127. It colours the two corners where the
  // light and dark sides meet.
  for (int Shift = 0; Shift < 24; Shift += 8) Mean |= (((A >> Shift & 0xFF) + (B >> Shift & 0xFF)) / 2) << Shift;
  const std::uint32_t M = ColorToPixel(Mean);
  for (int N = 0; N < Width; ++N) {
    const int L = X1 + N, T = Y1 + N, R = X2 - N, Bt = Y2 - N;
    Line(L, T, R - 1, T, TopLeftColor, Effect);
    Line(L, T + 1, L, Bt - 1, TopLeftColor, Effect);
    Line(L + 1, Bt, R, Bt, BottomRightColor, Effect);
    Line(R, T + 1, R, Bt - 1, BottomRightColor, Effect);
    Pix(L, Bt, M, Effect);
    Pix(R, T, M, Effect);
  }
}

void TDBitmap::BorderAll(TColor TopLeftColor, TColor BottomRightColor, int Width, TEffect Effect) {
  if (Width < FWidth && Width < FHeight) Border(0, 0, FWidth - 1, FHeight - 1, TopLeftColor, BottomRightColor, Width, Effect);
}

void TDBitmap::BorderF(int X1, int Y1, int X2, int Y2, TColor TopLeftColor, TColor BottomRightColor, double Width) {
  // Whole rings at full strength, the last one at its coverage in sixteenths.
  for (int N = 0; Width > 0; ++N, Width -= 1) {
    // The values of ef00 to ef16 equal their weights, so the number converts directly. Width 2.25
    // draws rings with 16, 16 and 4 sixteenths.
    const int E = Width >= 1 ? 16 : int(std::nearbyint(Width * 16));
    Border(X1 + N, Y1 + N, X2 - N, Y2 - N, TopLeftColor, BottomRightColor, 1, TEffect(E));
  }
}

void TDBitmap::Bar(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect) {
  if (Effect == ef00 || Effect >= efDif || Color == clNone || FData == nullptr) return;
  const std::uint32_t C = ColorToPixel(Color);
  if (ClipRectTest(X1, Y1, X2, Y2)) return;
  std::size_t N = std::size_t(X2 - X1 + 1);
  // Whole rows lie back to back: one span from the bottom row up.
  if (N == std::size_t(FWidth) && FByteX == std::uint32_t(FWidth) * 4) {
    N *= std::size_t(Y2 - Y1 + 1);
    // The bottom row has the lowest address, so a span starting there runs up through all the
    // rows; 100 x 50 pixels become one call for 5000.
    Y1 = Y2;
  }
  if (FTransparent) {
    const std::uint32_t T = ColorToPixel(FTransparentColor);
    const TBarTransparentKernel K = BarTransparentKernels[Effect];
    for (int Y = Y1; Y <= Y2; ++Y) {
      std::uint32_t* Row = ScanLine(Y) + X1;
      K(Row, Row + N, C, T);
    }
  } else {
    const TBarKernel K = BarKernels[Effect];
    for (int Y = Y1; Y <= Y2; ++Y) {
      std::uint32_t* Row = ScanLine(Y) + X1;
      K(Row, Row + N, C);
    }
  }
}

void TDBitmap::ButtonFace(int X1, int Y1, int X2, int Y2, TColor Color, TEffect Effect) {
  Bar(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1, Color, Effect);
  // Halving turns ef16 into ef08. The effects above it become plain weights too: efAdd, 17, gives
  // ef08 and efDif, 23, gives ef11.
  Border(X1, Y1, X2, Y2, clBlack, clWhite, 1, TEffect(Effect / 2));
}

void TDBitmap::SwapRB() {
  if (FData == nullptr) return;
  for (int Y = FClipRect.Top; Y <= FClipRect.Bottom; ++Y) {
    std::uint32_t* Row = ScanLine(Y);
    for (int X = 0; X < FWidth; ++X) Row[X] = SwapFirstThird(Row[X]);
  }
}

void TDBitmap::CopyFrom(const TDBitmap* Source) {
  if (Source == nullptr || Source == this) return;
  SetSize(Source->FWidth, Source->FHeight, clNone);
  // The block is missing if SetSize failed or the source is empty; the transparency fields are
  // taken over even then.
  if (FBlock != nullptr && Source->FBlock != nullptr)
    std::memcpy(FBlock, Source->FBlock, std::size_t(FByteX) * std::size_t(FHeight));
  FTransparentColor = Source->FTransparentColor;
  FTransparent = Source->FTransparent;
}

int TDBitmap::ColorCount(int Limit) const {
  if (Empty() || FData == nullptr) return 0;
  // Up to 1024 distinct values a sorted list is cheapest; beyond that a bit per possible colour.
  std::vector<std::uint32_t> Sorted;
  bool Overflow = false;
  for (int Y = 0; Y < FHeight && !Overflow; ++Y) {
    const std::uint32_t* Row = ScanLine(Y);
    for (int X = 0; X < FWidth; ++X) {
      const auto It = std::lower_bound(Sorted.begin(), Sorted.end(), Row[X]);
      if (It != Sorted.end() && *It == Row[X]) continue;
      // Finding a 1025th value abandons the list, and the count starts again from the first row.
      if (Sorted.size() == 1024) {
        Overflow = true;
        break;
      }
      Sorted.insert(It, Row[X]);
      // A result above Limit therefore means only "more than Limit", not the true number.
      if (int(Sorted.size()) > Limit) return int(Sorted.size());
    }
  }
  if (!Overflow) return int(Sorted.size());

  // 2^18 words of 64 bits hold one bit for each of the 2^24 colours, 2 MB in all. Value 65 is bit
  // 1 of word 1.
  std::vector<std::uint64_t> Seen(std::size_t(1) << 18);
  int Count = 0;
  for (int Y = 0; Y < FHeight; ++Y) {
    const std::uint32_t* Row = ScanLine(Y);
    for (int X = 0; X < FWidth; ++X) {
      const std::uint32_t V = Row[X] & 0x00FFFFFF;
      std::uint64_t& Word = Seen[V >> 6];
      const std::uint64_t Bit = std::uint64_t(1) << (V & 63);
      if (Word & Bit) continue;
      Word |= Bit;
      if (++Count > Limit) return Count;
    }
  }
  return Count;
}

TColor TDBitmap::FindTransparentColor() const {
  if (FWidth <= 1 || FHeight <= 1 || FData == nullptr) return clNone;
  struct TVote {
    std::uint32_t Value;
    int Count;
  };
  std::vector<TVote> Votes;
  auto Sample = [&](int X, int Y) {
    const std::uint32_t V = GetPixel(X, Y);
    for (TVote& Vote : Votes)
      if (Vote.Value == V) {
        ++Vote.Count;
        return;
      }
    Votes.push_back({V, 1});
  };
  // Gives the value with the most votes, or clNone when the top count is shared: counts 2, 2 give
  // clNone, 2, 2, 3 give the third.
  auto Decide = [&]() -> TColor {
    int Max = 0;
    TColor Result = clNone;
    for (const TVote& Vote : Votes) {
      if (Vote.Count == Max) {
        Result = clNone;
      } else if (Vote.Count > Max) {
        Max = Vote.Count;
        Result = SwapFirstThird(Vote.Value);
      }
    }
    return Result;
  };
  const int W = FWidth, H = FHeight;
  Sample(0, 0);
  Sample(W - 1, 0);
  Sample(W - 1, H - 1);
  Sample(0, H - 1);
  // With two rows, H - 2 is row 0 again, so the next samples would count corners twice.
  if (H < 3) return Decide();
  Sample(0, H - 2);
  Sample(W - 1, H - 2);
  Sample(W - 2, 0);
  Sample(W - 2, H - 1);
  TColor Result = Decide();
  if (Result != clNone) return Result;
  // No clear winner among eight votes: four more neighbours of the corners are added to the same
  // tally before the last decision.
  Sample(0, 1);
  Sample(W - 1, 1);
  Sample(1, 0);
  Sample(1, H - 1);
  return Decide();
}

// Without a clear winner transparency is switched off, even if it was on before.
void TDBitmap::UseBorderTransparency() {
  const TColor C = FindTransparentColor();
  FTransparentColor = C;
  FTransparent = C != clNone;
}
