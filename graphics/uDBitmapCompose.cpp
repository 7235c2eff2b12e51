// Drawing one bitmap onto another, and tiling.
#include <algorithm>
#include <vector>

#include "graphics/uDBitmap.h"
#include "graphics/uDBitmapKernels.h"

using namespace dbitmap;

void TDBitmap::Bmp(int X, int Y, const TDBitmap* Source, int SrcLeft, int SrcTop, int SrcRight, int SrcBottom,
                   TEffect Effect) {
  if (Effect == ef00 || Effect >= efDif || Source == nullptr || Source->FData == nullptr || FData == nullptr)
    return;
  // The source rectangle is cut to the source's clip, moving the target point along.
  const TRect& SC = Source->FClipRect;
  if (SrcRight < SC.Left || SrcBottom < SC.Top) return;
  SrcRight = std::min(SrcRight, SC.Right);
  SrcBottom = std::min(SrcBottom, SC.Bottom);
  if (SrcLeft < SC.Left) {
    X += SC.Left - SrcLeft;
    SrcLeft = SC.Left;
  }
  if (SrcTop < SC.Top) {
    Y += SC.Top - SrcTop;
    SrcTop = SC.Top;
  }
  // Then to this bitmap's clip.
  const TRect& C = FClipRect;
  if (X > C.Right) return;
  if (X < C.Left) {
    SrcLeft += C.Left - X;
    X = C.Left;
  }
  if (SrcLeft > Source->FWidth) return;
  if (SrcRight - SrcLeft + X > C.Right) SrcRight -= SrcRight - SrcLeft + X - C.Right;
  if (SrcRight < SrcLeft) return;
  if (Y > C.Bottom) return;
  if (Y < C.Top) {
    SrcTop += C.Top - Y;
    Y = C.Top;
  }
  if (SrcTop >= Source->FHeight) return;
  if (SrcBottom - SrcTop + Y > C.Bottom) SrcBottom -= SrcBottom - SrcTop + Y - C.Bottom;
  if (SrcBottom < SrcTop) return;

  int N = SrcRight - SrcLeft + 1, Rows = SrcBottom - SrcTop + 1;
  // Drawing a bitmap onto itself reads from a copy, so overlapping rows see the old pixels.
  std::vector<std::uint32_t> Copy;
  auto SourceRow = [&](int J) { return Source->ScanLine(SrcTop + J) + SrcLeft; };
  if (Source->FBlock == FBlock) {
    Copy.resize(std::size_t(N) * std::size_t(Rows));
    for (int J = 0; J < Rows; ++J) std::copy_n(SourceRow(J), N, Copy.data() + std::size_t(J) * N);
  }
  auto Row = [&](int J) -> const std::uint32_t* {
    return Copy.empty() ? SourceRow(J) : Copy.data() + std::size_t(J) * N;
  };
  // Whole rows of both lie back to back: one span from the bottom row up.
  if (Copy.empty() && X == 0 && SrcLeft == 0 && N == FWidth && N == Source->FWidth &&
      FByteX == std::uint32_t(N) * 4 && Source->FByteX == FByteX) {
    Y += Rows - 1;
    SrcTop += Rows - 1;
    N *= Rows;
    Rows = 1;
  }

  if (Source->FTransparent) {
    const std::uint32_t T = ColorToPixel(Source->FTransparentColor);
    const TBmpTransparentKernel K = BmpTransparentKernels[Effect];
    for (int J = 0; J < Rows; ++J) {
      std::uint32_t* D = ScanLine(Y + J) + X;
      K(D, Row(J), D + N, T);
    }
  } else {
    const TEffectKernel K = BmpKernels[Effect];
    for (int J = 0; J < Rows; ++J) {
      std::uint32_t* D = ScanLine(Y + J) + X;
      K(D, Row(J), D + N);
    }
  }
}

void TDBitmap::Bmp(int X, int Y, const TDBitmap* Source, TEffect Effect) {
  if (Source == nullptr) return;
  Bmp(X, Y, Source, 0, 0, Source->FWidth - 1, Source->FHeight - 1, Effect);
}

void TDBitmap::Texture(const TDBitmap* Source, const TRect& Rect, TEffect Effect) {
  // The clip narrows to Rect for this call only, whatever happens inside.
  struct TRestoreClip {
    TDBitmap& B;
    TRect Saved;
    ~TRestoreClip() { B.FClipRect = Saved; }
  } Restore{*this, FClipRect};
  SetClipRect(Rect);
  if (Source == nullptr || Source->Empty()) return;
  // Tiles start at the origin whatever Rect is, so separately drawn areas join seamlessly.
  const int SW = Source->FWidth, SH = Source->FHeight;
  const int NX = int((std::int64_t(FWidth) + SW - 1) / SW), NY = int((std::int64_t(FHeight) + SH - 1) / SH);
  const TRect& C = FClipRect;
  for (int J = 0; J < NY; ++J) {
    if (std::int64_t(J + 1) * SH <= C.Top || std::int64_t(J) * SH > C.Bottom) continue;
    for (int I = 0; I < NX; ++I) {
      if (std::int64_t(I + 1) * SW <= C.Left || std::int64_t(I) * SW > C.Right) continue;
      Bmp(I * SW, J * SH, Source, Effect);
    }
  }
}
