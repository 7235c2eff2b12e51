// Resampling as an exact box filter. Both images span SW * NW by SH * NH units: a source pixel is
// NW x NH units, a target pixel SW x SH. Each target pixel is the weighted mean of the source
// pixels it overlaps, weight = shared units across times shared units down, rounded half away
// from zero. The filter is separable, so the vertical weights are applied first, into one row of
// column sums, and the horizontal ones after; the sums are the same integers either way.
#include <algorithm>
#include <memory>
#include <vector>

#include "graphics/uDBitmap.h"
#include "graphics/uDBitmapKernels.h"
#include "graphics/uMath.h"

using namespace dbitmap;

namespace {

// The source pixels one target pixel overlaps along one axis, with their shared units.
struct TSpan {
  int First = 0;             // first source index
  int Count = 0;             // consecutive source indexes
  std::uint32_t Offset = 0;  // into the weight list
};

// For target cells of Cell units over source cells of Unit units (Cell = source size, Unit =
// target size, total Target * Cell units).
void MakeSpans(int Target, int Cell, int Unit, std::vector<TSpan>& Spans, std::vector<std::uint32_t>& Weights) {
  Spans.resize(std::size_t(Target));
  Weights.clear();
  for (int T = 0; T < Target; ++T) {
    const std::int64_t Start = std::int64_t(T) * Cell, End = Start + Cell;  // [Start, End)
    const int First = int(Start / Unit), Last = int((End - 1) / Unit);
    Spans[std::size_t(T)] = {First, Last - First + 1, std::uint32_t(Weights.size())};
    for (int S = First; S <= Last; ++S) {
      const std::int64_t A = std::max(Start, std::int64_t(S) * Unit);
      const std::int64_t B = std::min(End, std::int64_t(S + 1) * Unit);
      Weights.push_back(std::uint32_t(B - A));
    }
  }
}

// Column sums of one band of source rows: per source column the vertically weighted blue,
// green, red and transparent weight. Rows that lie wholly inside the target row (weight = NH)
// are first summed unweighted into packed lanes (blue and red in 16-bit halves), which needs
// only adds and masks, and multiplied by NH once; at most two rows a band carry other weights.
template <class Sum>
struct TColumnSums {
  std::vector<Sum> B, G, R, T;
  std::vector<std::uint32_t> PackedRB, PackedG, PackedT;
  int PackedRows = 0;
  void Reset(int N) {
    B.assign(std::size_t(N), 0);
    G.assign(std::size_t(N), 0);
    R.assign(std::size_t(N), 0);
    T.assign(std::size_t(N), 0);
    PackedRB.assign(std::size_t(N), 0);
    PackedG.assign(std::size_t(N), 0);
    PackedT.assign(std::size_t(N), 0);
    PackedRows = 0;
  }
  // Moves the packed sums, each times Weight, into the wide ones.
  void Flush(Sum Weight, bool HasT) {
    if (PackedRows == 0) return;
    const std::size_t N = B.size();
    for (std::size_t X = 0; X < N; ++X) {
      B[X] += Weight * (PackedRB[X] & 0xFFFF);
      R[X] += Weight * (PackedRB[X] >> 16);
      G[X] += Weight * PackedG[X];
      PackedRB[X] = PackedG[X] = 0;
    }
    if (HasT)
      for (std::size_t X = 0; X < N; ++X) {
        T[X] += Weight * PackedT[X];
        PackedT[X] = 0;
      }
    PackedRows = 0;
  }
};

template <class Sum>
void AccumulateRow(TColumnSums<Sum>& Cols, const std::uint32_t* __restrict Row, int N, Sum W) {
  Sum* __restrict B = Cols.B.data();
  Sum* __restrict G = Cols.G.data();
  Sum* __restrict R = Cols.R.data();
  for (int X = 0; X < N; ++X) {
    const std::uint32_t P = Row[X];
    B[X] += W * (P & 0xFF);
    G[X] += W * (P >> 8 & 0xFF);
    R[X] += W * (P >> 16 & 0xFF);
  }
}

template <class Sum>
void AccumulateTransparent(std::vector<Sum>& T, const std::uint32_t* __restrict Row, int N, Sum W,
                           std::uint32_t Transparent) {
  Sum* __restrict Tw = T.data();
  for (int X = 0; X < N; ++X) Tw[X] += (Row[X] & ColorBytes) == Transparent ? W : 0;
}

void AccumulatePacked(std::uint32_t* __restrict RB, std::uint32_t* __restrict G, const std::uint32_t* __restrict Row,
                      int N) {
  for (int X = 0; X < N; ++X) {
    const std::uint32_t P = Row[X];
    RB[X] += P & 0x00FF00FF;
    G[X] += P >> 8 & 0xFF;
  }
}

// One pass over the target rows. Sum is 32-bit when 255 * SH fits, else 64-bit.
template <class Sum>
void ResizeRows(TDBitmap& Target, const TDBitmap& Source, TProgressFunc OnProgress, bool HasT,
                std::uint32_t T) {
  const int SW = Source.Width(), SH = Source.Height(), NW = Target.Width(), NH = Target.Height();
  std::vector<TSpan> HSpans, VSpans;
  std::vector<std::uint32_t> HW, VW;
  MakeSpans(NW, SW, NW, HSpans, HW);
  MakeSpans(NH, SH, NH, VSpans, VW);
  const std::uint64_t Total = std::uint64_t(SW) * std::uint64_t(SH);
  const std::uint64_t Half = Total / 2;
  TColumnSums<Sum> Cols;
  for (int Y = 0; Y < NH; ++Y) {
    if (OnProgress != nullptr && OnProgress(int(std::int64_t(Y) * 1024 / NH))) return;
    const TSpan& V = VSpans[std::size_t(Y)];
    Cols.Reset(SW);
    for (int K = 0; K < V.Count; ++K) {
      const std::uint32_t* Row = Source.ScanLine(V.First + K);
      const std::uint32_t W = VW[V.Offset + std::size_t(K)];
      if (W == std::uint32_t(NH)) {
        // 256 rows of bytes fill a 16-bit lane.
        if (Cols.PackedRows == 256) Cols.Flush(Sum(NH), HasT);
        AccumulatePacked(Cols.PackedRB.data(), Cols.PackedG.data(), Row, SW);
        if (HasT) AccumulateTransparent(Cols.PackedT, Row, SW, std::uint32_t(1), T);
        ++Cols.PackedRows;
      } else {
        AccumulateRow(Cols, Row, SW, Sum(W));
        if (HasT) AccumulateTransparent(Cols.T, Row, SW, Sum(W), T);
      }
    }
    Cols.Flush(Sum(NH), HasT);
    std::uint32_t* Out = Target.ScanLine(Y);
    for (int X = 0; X < NW; ++X) {
      const TSpan& H = HSpans[std::size_t(X)];
      const std::uint32_t* Wt = HW.data() + H.Offset;
      std::uint64_t B = 0, G = 0, R = 0, Tw = 0;
      for (int K = 0; K < H.Count; ++K) {
        const std::size_t C = std::size_t(H.First + K);
        B += std::uint64_t(Wt[K]) * Cols.B[C];
        G += std::uint64_t(Wt[K]) * Cols.G[C];
        R += std::uint64_t(Wt[K]) * Cols.R[C];
        if (HasT) Tw += std::uint64_t(Wt[K]) * Cols.T[C];
      }
      if (HasT && Tw >= Half) {
        Out[X] = T;
      } else {
        // Sums are non-negative, so this is the rounding of DivRound64.
        Out[X] = (Out[X] & 0xFF000000u) | std::uint32_t((B + Half) / Total) |
                 std::uint32_t((G + Half) / Total) << 8 | std::uint32_t((R + Half) / Total) << 16;
      }
    }
  }
}

}  // namespace

void TDBitmap::Resize(int NewWidth, int NewHeight, TProgressFunc OnProgress, const TDBitmap* Source) {
  if (NewWidth <= 0 || NewHeight <= 0) return;
  if (Source == nullptr) Source = this;
  const int SW = Source->FWidth, SH = Source->FHeight;
  if (NewWidth == SW && NewHeight == SH) {
    if (Source != this) CopyFrom(Source);
    return;
  }
  if (SW == 0 || SH == 0 || Source->FData == nullptr) {
    SetSize(NewWidth, NewHeight, clNone);
    return;
  }
  std::unique_ptr<TDBitmap> Temporary;
  TDBitmap* Target = this;
  if (Source->FBlock == FBlock) {
    Temporary = std::make_unique<TDBitmap>();
    Temporary->FRGBOrder = FRGBOrder;
    Target = Temporary.get();
  }
  Target->SetSize(NewWidth, NewHeight, clNone);
  Target->FTransparentColor = Source->FTransparentColor;
  Target->FTransparent = Source->FTransparent;
  if (Target->FData != nullptr) {
    const bool HasT = Target->FTransparent;
    const std::uint32_t T = HasT ? Target->ColorToPixel(Source->FTransparentColor) : 0;
    // 32-bit column sums while 255 * SH fits and the row total stays below 2^32 in the 64-bit
    // horizontal pass; the accumulators are what the vectoriser sees.
    if (std::uint64_t(SH) * 255 < (std::uint64_t(1) << 32))
      ResizeRows<std::uint32_t>(*Target, *Source, OnProgress, HasT, T);
    else
      ResizeRows<std::uint64_t>(*Target, *Source, OnProgress, HasT, T);
  }
  if (Temporary) {
    SetSize(NewWidth, NewHeight, clNone);
    CopyFrom(Temporary.get());
  }
}
