// Resampling as an exact box filter. Both images span SW * NW by SH * NH units: a source pixel is
// NW x NH units, a target pixel SW x SH. Each target pixel is the weighted mean of the source
// pixels it overlaps, weight = shared units across times shared units down, rounded half away
// from zero. The filter is separable, so the vertical weights are applied first, into one row of
// column sums, and the horizontal ones after; the sums are the same integers either way.
#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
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
// The band is walked in blocks of columns so that the packed sums stay in the first-level cache.
constexpr int ColumnBlock = 512;

template <class Sum>
struct TColumnSums {
  std::vector<Sum> B, G, R, T;
  std::uint32_t PackedRB[ColumnBlock], PackedG[ColumnBlock], PackedT[ColumnBlock];

  void Reset(int N, bool HasT) {
    B.assign(std::size_t(N), 0);
    G.assign(std::size_t(N), 0);
    R.assign(std::size_t(N), 0);
    T.assign(HasT ? std::size_t(N) : 0, 0);
  }
  void ClearPacked() {
    std::fill(std::begin(PackedRB), std::end(PackedRB), 0);
    std::fill(std::begin(PackedG), std::end(PackedG), 0);
    std::fill(std::begin(PackedT), std::end(PackedT), 0);
  }
  // Moves the packed sums of columns X0 … X0 + N - 1, each times Weight, into the wide ones.
  void Flush(int X0, int N, Sum Weight, bool HasT) {
    Sum* __restrict Bw = B.data() + X0;
    Sum* __restrict Gw = G.data() + X0;
    Sum* __restrict Rw = R.data() + X0;
    for (int X = 0; X < N; ++X) {
      Bw[X] += Weight * (PackedRB[X] & 0xFFFF);
      Rw[X] += Weight * (PackedRB[X] >> 16);
      Gw[X] += Weight * PackedG[X];
    }
    if (HasT) {
      Sum* __restrict Tw = T.data() + X0;
      for (int X = 0; X < N; ++X) Tw[X] += Weight * PackedT[X];
    }
    ClearPacked();
  }
};

template <class Sum>
void AccumulateRow(Sum* __restrict B, Sum* __restrict G, Sum* __restrict R, const std::uint32_t* __restrict Row,
                   int N, Sum W) {
  for (int X = 0; X < N; ++X) {
    const std::uint32_t P = Row[X];
    B[X] += W * (P & 0xFF);
    G[X] += W * (P >> 8 & 0xFF);
    R[X] += W * (P >> 16 & 0xFF);
  }
}

template <class Sum>
void AccumulateTransparent(Sum* __restrict Tw, const std::uint32_t* __restrict Row, int N, Sum W,
                           std::uint32_t Transparent) {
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

// The spans of both axes, shared read-only by every band of target rows.
struct TResizePlan {
  std::vector<TSpan> HSpans, VSpans;
  std::vector<std::uint32_t> HW, VW;
  std::uint64_t Total = 0, Half = 0;
  bool HasT = false;
  std::uint32_t T = 0;
  // Division by Total as a multiplication by ceil(2^64 / Total), exact for every dividend below
  // 2^64 / Total; dividends here stay below 256 * Total, so it serves while Total <= 2^28.
  std::uint64_t Reciprocal = 0;

  void SetTotal(std::uint64_t Value) {
    Total = Value;
    Half = Value / 2;
    Reciprocal = Value <= (std::uint64_t(1) << 28) ? ~std::uint64_t(0) / Value + 1 : 0;
  }
  std::uint32_t Divide(std::uint64_t Dividend) const {
    if (Reciprocal == 0) return std::uint32_t(Dividend / Total);
    return std::uint32_t((static_cast<unsigned __int128>(Dividend) * Reciprocal) >> 64);
  }
};

// Target rows First … Last - 1. Sum is 32-bit when 255 * SH fits, else 64-bit. False when the
// progress function asked to stop.
template <class Sum>
bool ResizeRows(TDBitmap& Target, const TDBitmap& Source, const TResizePlan& Plan, int First, int Last,
                TProgressFunc OnProgress) {
  const int SW = Source.Width(), NW = Target.Width(), NH = Target.Height();
  const bool HasT = Plan.HasT;
  const std::uint32_t T = Plan.T;
  const std::uint64_t Half = Plan.Half;
  auto Sums = std::make_unique<TColumnSums<Sum>>();
  TColumnSums<Sum>& Cols = *Sums;
  Cols.ClearPacked();
  for (int Y = First; Y < Last; ++Y) {
    if (OnProgress != nullptr && OnProgress(int(std::int64_t(Y) * 1024 / NH))) return false;
    const TSpan& V = Plan.VSpans[std::size_t(Y)];
    Cols.Reset(SW, HasT);
    for (int X0 = 0; X0 < SW; X0 += ColumnBlock) {
      const int N = std::min(ColumnBlock, SW - X0);
      int PackedRows = 0;
      for (int K = 0; K < V.Count; ++K) {
        const std::uint32_t* Row = Source.ScanLine(V.First + K) + X0;
        const std::uint32_t W = Plan.VW[V.Offset + std::size_t(K)];
        if (W == std::uint32_t(NH)) {
          // 256 rows of bytes fill a 16-bit lane.
          if (PackedRows == 256) {
            Cols.Flush(X0, N, Sum(NH), HasT);
            PackedRows = 0;
          }
          AccumulatePacked(Cols.PackedRB, Cols.PackedG, Row, N);
          if (HasT) AccumulateTransparent(Cols.PackedT, Row, N, std::uint32_t(1), T);
          ++PackedRows;
        } else {
          AccumulateRow(Cols.B.data() + X0, Cols.G.data() + X0, Cols.R.data() + X0, Row, N, Sum(W));
          if (HasT) AccumulateTransparent(Cols.T.data() + X0, Row, N, Sum(W), T);
        }
      }
      if (PackedRows > 0) Cols.Flush(X0, N, Sum(NH), HasT);
    }
    std::uint32_t* Out = Target.ScanLine(Y);
    for (int X = 0; X < NW; ++X) {
      const TSpan& H = Plan.HSpans[std::size_t(X)];
      const std::uint32_t* Wt = Plan.HW.data() + H.Offset;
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
        Out[X] = (Out[X] & 0xFF000000u) | Plan.Divide(B + Half) | Plan.Divide(G + Half) << 8 |
                 Plan.Divide(R + Half) << 16;
      }
    }
  }
  return true;
}

// Reading the source is the cost of a large reduction and one core's share of the memory bus
// is the limit, so large jobs without a progress function split the target rows between
// helper threads; each writes only its own rows and all are joined before Resize returns.
constexpr std::uint64_t ParallelSourcePixels = std::uint64_t(1) << 20;

template <class Sum>
void ResizeAll(TDBitmap& Target, const TDBitmap& Source, const TResizePlan& Plan, TProgressFunc OnProgress) {
  const int NH = Target.Height();
  const unsigned Cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  const std::uint64_t Pixels = std::uint64_t(Source.Width()) * std::uint64_t(Source.Height());
  if (OnProgress != nullptr || Cores < 2 || Pixels < ParallelSourcePixels || NH < int(Cores)) {
    ResizeRows<Sum>(Target, Source, Plan, 0, NH, OnProgress);
    return;
  }
  std::vector<std::thread> Helpers;
  try {
    for (unsigned I = 1; I < Cores; ++I) {
      const int First = int(std::int64_t(NH) * I / Cores), Last = int(std::int64_t(NH) * (I + 1) / Cores);
      Helpers.emplace_back([&, First, Last] { ResizeRows<Sum>(Target, Source, Plan, First, Last, nullptr); });
    }
  } catch (const std::system_error&) {
    // No thread to be had: this one does the rest.
    for (unsigned I = unsigned(Helpers.size()) + 1; I < Cores; ++I)
      ResizeRows<Sum>(Target, Source, Plan, int(std::int64_t(NH) * I / Cores),
                      int(std::int64_t(NH) * (I + 1) / Cores), nullptr);
  }
  ResizeRows<Sum>(Target, Source, Plan, 0, int(NH / Cores), nullptr);
  for (std::thread& H : Helpers) H.join();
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
    TResizePlan Plan;
    MakeSpans(NewWidth, SW, NewWidth, Plan.HSpans, Plan.HW);
    MakeSpans(NewHeight, SH, NewHeight, Plan.VSpans, Plan.VW);
    Plan.SetTotal(std::uint64_t(SW) * std::uint64_t(SH));
    Plan.HasT = Target->FTransparent;
    Plan.T = Plan.HasT ? Target->ColorToPixel(Source->FTransparentColor) : 0;
    // 32-bit column sums while 255 * SH fits; the horizontal pass is 64-bit either way.
    if (std::uint64_t(SH) * 255 < (std::uint64_t(1) << 32))
      ResizeAll<std::uint32_t>(*Target, *Source, Plan, OnProgress);
    else
      ResizeAll<std::uint64_t>(*Target, *Source, Plan, OnProgress);
  }
  if (Temporary) {
    SetSize(NewWidth, NewHeight, clNone);
    CopyFrom(Temporary.get());
  }
}
