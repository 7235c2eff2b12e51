#include "graphics/uDrawStyle.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/uColor.h"
#include "graphics/uDBitmapKernels.h"
#include "graphics/uMath.h"
#include "graphics/uPictureFiles.h"
#include "storage/uFiles.h"

const std::array<std::string, GenerateStyleCount> GenerateStyleNames = {
    "Spectrum",
    "Spectrum - Rotated",
    "Triangle",
    "Triangle - Rotated",
    "Linear (C012)",
    "Linear - Rotated (C012)",
    "Custom Linear (C012)",
    "Custom Linear -  Rotated (C012)",
    "Random Lines (C0)",
    "Random (C0)",
    "Fade (C01)",
    "Fade - Rotated (C23)",
    "Fade 2x (C0123)",
    "Fade IO (C01)",
    "Fade IO - Rotated (C23)",
    "Fade 2x (C0123)",
    "None (C0)"};

const std::array<std::string_view, 5> TextureExtensions = {"png", "gif", "jpg", "jpeg", "ico"};

namespace {

// By blocks of 256: 255, falling, 0, 0, rising, 255, 255, falling, 0, 0. Read at i, i + 512 and
// i + 1024 for i < 1536 it gives the three channels of a spectrum that starts and ends at one hue.
struct TSpectrumTable {
  std::array<std::uint8_t, 2560> V;
  TSpectrumTable() {
    for (int i = 0; i < 2560; ++i) {
      const int k = i % 256;
      switch (i / 256) {
        case 0: case 5: case 6: V[i] = 255; break;
        case 1: case 7: V[i] = std::uint8_t(255 - k); break;
        case 4: V[i] = std::uint8_t(k); break;
        default: V[i] = 0; break;
      }
    }
  }
};

// 0 … 255 … 0 over 512 entries.
struct TTriangleTable {
  std::array<std::uint8_t, 512> V;
  TTriangleTable() {
    for (int j = 0; j < 512; ++j) V[j] = std::uint8_t(j < 256 ? j : 511 - j);
  }
};

const std::uint8_t* Spectrum() {
  static const TSpectrumTable Table;
  return Table.V.data();
}

const std::uint8_t* Triangle() {
  static const TTriangleTable Table;
  return Table.V.data();
}

constexpr std::uint32_t Pack(std::int64_t c0, std::int64_t c1, std::int64_t c2) {
  return std::uint32_t(std::clamp<std::int64_t>(c0, 0, 255)) |
         std::uint32_t(std::clamp<std::int64_t>(c1, 0, 255)) << 8 |
         std::uint32_t(std::clamp<std::int64_t>(c2, 0, 255)) << 16;
}

constexpr int Byte(std::uint32_t Pixel, int k) { return int(Pixel >> (8 * k) & 0xFF); }

// Floor mean of each byte, without carries between bytes.
constexpr std::uint32_t ByteMean(std::uint32_t A, std::uint32_t B) {
  return (A & B) + (((A ^ B) & 0xFEFEFEFEu) >> 1);
}

int PositiveMod(int A, int M) {
  const int R = A % M;
  return R < 0 ? R + M : R;
}


// Out[i] = the per-byte mean of Hor[i] and V.
[[gnu::noinline]] void MeanKernel(const std::uint32_t* __restrict Hor, std::uint32_t V,
                                  std::uint32_t* __restrict Out, std::size_t N) {
  dbitmap::ForRow(N, [=](std::size_t i) { Out[i] = ByteMean(Hor[i], V); });
}

// Column and row terms are kept in 16 bits, cut to +-TermLimit: every term of one side stays
// within +-1000 (only the height-scaled column term of style 7 can grow past that), so a cut
// term still sums to the same clamped byte.
constexpr int TermLimit = 4096;
using TTerm = std::int16_t;

inline std::uint32_t ClampByte(TTerm V) {
  return std::uint32_t(std::min<TTerm>(std::max<TTerm>(V, 0), 255));
}

// Out[i] = the clamped sums of the column terms c0..c2 at i and the row terms r0..r2.
[[gnu::noinline]] void SumKernel(const TTerm* __restrict c0, const TTerm* __restrict c1, const TTerm* __restrict c2,
                                 TTerm r0, TTerm r1, TTerm r2, std::uint32_t* __restrict Out, std::size_t N) {
  dbitmap::ForRow(N, [=](std::size_t i) {
    Out[i] = ClampByte(TTerm(c0[i] + r0)) | ClampByte(TTerm(c1[i] + r1)) << 8 | ClampByte(TTerm(c2[i] + r2)) << 16;
  });
}

// The pattern of one call. Coordinates x, y are pattern coordinates: 0 … W - 1, 0 … H - 1.
// Every style without random numbers is a sum of a column term and a row term per channel (each
// quotient of the style's formula is truncated on its own), so those terms are computed once per
// call and a pixel costs three additions and clamps. The terms are computed in 64 bits (a pattern
// may be wider than 2^31 / 1536 pixels) and stored cut to TermLimit.
class TGenerator {
 public:
  TGenerator(int Style, int W, int H, const std::array<std::uint32_t, 4>& C)
      : FStyle(Style), FW(W), FH(H), FWm(std::max(1, W - 1)), FHm(std::max(1, H - 1)), FC(C) {
    if (Style == 12) {
      // Both gradients once per call; dithered so that long gradients show no bands.
      FHor.resize(W);
      for (int x = 0; x < W; ++x) FHor[x] = Fade(FC[0], FC[1], x, FWm);
      FVer.resize(H);
      for (int y = 0; y < H; ++y) FVer[y] = Fade(FC[2], FC[3], y, FHm);
    } else if (!IsRandom()) {
      for (int k = 0; k < 3; ++k) {
        FCol[k].resize(W);
        FRow[k].resize(H);
      }
      std::int64_t T[3];
      for (int x = 0; x < W; ++x) {
        ColumnTerm(x, T);
        for (int k = 0; k < 3; ++k) FCol[k][x] = TTerm(std::clamp<std::int64_t>(T[k], -TermLimit, TermLimit));
      }
      for (int y = 0; y < H; ++y) {
        RowTerm(y, T);
        for (int k = 0; k < 3; ++k) FRow[k][y] = TTerm(std::clamp<std::int64_t>(T[k], -TermLimit, TermLimit));
      }
    }
  }

  // Row y of the pattern into Out[0 … W - 1], starting at pattern column X0 and wrapping.
  void Row(int y, int X0, std::uint32_t* Out) {
    const int W = FW;
    if (FStyle == 12) {
      MeanRow(FVer[y], X0, W, Out);
      MeanRow(FVer[y], 0, X0, Out + (W - X0));
      return;
    }
    if (!IsRandom()) {
      SumRow(y, X0, W, Out);
      SumRow(y, 0, X0, Out + (W - X0));
      return;
    }
    // Random numbers are drawn pixel by pixel in the order the pixels are stored.
    int x = X0;
    for (int i = 0; i < W; ++i) {
      Out[i] = RandomPixel(x, y);
      if (++x == W) x = 0;
    }
  }

 private:
  bool IsRandom() const { return FStyle >= 8 && FStyle <= 11; }

  void MeanRow(std::uint32_t V, int From, int To, std::uint32_t* Out) const {
    MeanKernel(FHor.data() + From, V, Out, std::size_t(To - From));
  }

  void SumRow(int y, int From, int To, std::uint32_t* Out) const {
    SumKernel(FCol[0].data() + From, FCol[1].data() + From, FCol[2].data() + From, FRow[0][y], FRow[1][y],
              FRow[2][y], Out, std::size_t(To - From));
  }

  // RandomDiv((M - t)·A + t·B, M) per byte; stays within 0 … 255.
  static std::uint32_t Fade(std::uint32_t A, std::uint32_t B, int t, int M) {
    std::uint32_t P = 0;
    for (int k = 0; k < 3; ++k) {
      const std::int64_t Sum = std::int64_t(M - t) * Byte(A, k) + std::int64_t(t) * Byte(B, k);
      P |= std::uint32_t(RandomDiv64(Sum, M)) << (8 * k);
    }
    return P;
  }

  // RandomDiv for the non-negative sums here; in 64 bits only where a 32-bit sum could overflow.
  static std::int64_t RandomDiv64(std::int64_t A, int B) {
    const std::int64_t Sum = A + Random(B);
    if (Sum <= 0xFFFFFFFF) return std::uint32_t(Sum) / std::uint32_t(B);
    return Sum / B;
  }

  int C(int Color, int k) const { return Byte(FC[Color], k); }

  static int Tri(std::int64_t v) { return Triangle()[v % 512]; }

  static void Set(std::int64_t T[3], std::int64_t c0, std::int64_t c1, std::int64_t c2) {
    T[0] = c0, T[1] = c1, T[2] = c2;
  }

  // The part of each channel that depends on x alone (constants included here).
  void ColumnTerm(int x, std::int64_t T[3]) const {
    const std::int64_t W = FW, H = FH, Wm = FWm, X = x;
    const std::uint8_t* Hues = Spectrum();
    switch (FStyle) {
      case 0: {
        const std::int64_t i = X * 1536 / W;
        return Set(T, Hues[i], Hues[i + 1024], Hues[i + 512]);
      }
      case 2:
        return Set(T, 355 - 256 * X / W, 320 - std::abs(2 * X - Wm) * 128 / W, 355 - 256 * (Wm - X) / W);
      case 3: return Set(T, 355 - 256 * X / W, 320 - 256 * (Wm - X) / W, 355 - 256 * X / W);
      case 4: return Set(T, 0, Tri(8 * X), 0);
      case 5: return Set(T, Tri(8 * X), 0, 256 * (Wm - X) / W);
      case 6:
        for (int k = 0; k < 3; ++k) T[k] = C(1, k) * Tri(8 * X) / 256;
        return;
      case 7: {
        // The x term is divided by the height, as the style has always been drawn.
        const std::int64_t v = 256 * (Wm - X) / H;
        for (int k = 0; k < 3; ++k) T[k] = C(2, k) * v / 256 + C(0, k) * Tri(8 * X) / 256;
        return;
      }
      case 13: case 14: case 15: {
        const std::int64_t DX = std::abs(2 * W - 2 - 2 * X);
        for (int k = 0; k < 3; ++k)
          T[k] = FStyle == 13   ? DX * C(1, k) / (2 * W)
                 : FStyle == 14 ? (2 * W - DX) * C(3, k) / (2 * W)
                                : (DX * C(1, k) + (2 * W - DX) * C(3, k)) / (2 * W);
        return;
      }
      case 16: return Set(T, C(0, 0), C(0, 1), C(0, 2));
      default: return Set(T, 0, 0, 0);
    }
  }

  // The part of each channel that depends on y alone.
  void RowTerm(int y, std::int64_t T[3]) const {
    const std::int64_t H = FH, Hm = FHm, Y = y;
    const std::uint8_t* Hues = Spectrum();
    switch (FStyle) {
      case 1: {
        const std::int64_t i = Y * 1536 / H;
        return Set(T, Hues[i], Hues[i + 1024], Hues[i + 512]);
      }
      case 2: {
        const std::int64_t g = 256 * Y / H;
        return Set(T, -g, -(256 * (Hm - Y) / H), -g);
      }
      case 3: return Set(T, -(256 * Y / H), -(256 * std::abs(Y - Hm / 2) / H), -(256 * (Hm - Y) / H));
      case 4: return Set(T, Tri(8 * Y), 0, 256 * (Hm - Y) / H);
      case 5: return Set(T, 0, Tri(8 * Y), 0);
      case 6: {
        const std::int64_t v = 256 * (Hm - Y) / H;
        for (int k = 0; k < 3; ++k) T[k] = C(0, k) * Tri(8 * Y) / 256 + C(2, k) * v / 256;
        return;
      }
      case 7:
        for (int k = 0; k < 3; ++k) T[k] = C(1, k) * Tri(8 * Y) / 256;
        return;
      case 13: case 14: case 15: {
        const std::int64_t DY = std::abs(2 * H - 2 - 2 * Y);
        for (int k = 0; k < 3; ++k)
          T[k] = FStyle == 13   ? DY * C(0, k) / (2 * H)
                 : FStyle == 14 ? C(2, k) * (2 * H - DY) / (2 * H)
                                : (DY * C(0, k) + (2 * H - DY) * C(2, k)) / (2 * H);
        return;
      }
      default: return Set(T, 0, 0, 0);
    }
  }

  std::uint32_t RandomPixel(int x, int y) {
    switch (FStyle) {
      case 8:
        // A random walk that runs through the whole fill; only the stored bytes are clamped.
        for (int k = 0; k < 3; ++k) FWalk[k] += C(0, k) - Random(2 * C(0, k) + 1);
        return Pack(FWalk[0], FWalk[1], FWalk[2]);
      case 9: {
        const int c0 = Random(C(0, 0) + 1);
        const int c1 = Random(C(0, 1) + 1);
        const int c2 = Random(C(0, 2) + 1);
        return Pack(c0, c1, c2);
      }
      case 10: return Fade(FC[0], FC[1], x, FWm);
      default: return Fade(FC[2], FC[3], y, FHm);
    }
  }

  int FStyle, FW, FH, FWm, FHm;
  std::array<std::uint32_t, 4> FC;
  std::int64_t FWalk[3] = {127, 127, 127};
  std::vector<std::uint32_t> FHor, FVer;
  std::vector<TTerm> FCol[3], FRow[3];
};

}  // namespace

void GenerateRGB(TDBitmap& Bitmap, int X1, int Y1, int X2, int Y2, int Style, const TGenColors& Colors,
                 TEffect Effect, int Phase, TProgressFunc OnProgress) {
  if (Bitmap.Data() == nullptr || Bitmap.ClipRectTest(X1, Y1, X2, Y2)) return;
  const int W = X2 - X1 + 1, H = Y2 - Y1 + 1;

  std::array<std::uint32_t, 4> C;
  for (int k = 0; k < 4; ++k) C[k] = Bitmap.ColorToPixel(Colors[k]) & 0xFFFFFF;
  const bool Transparent = Bitmap.FTransparent;
  const std::uint32_t T = Transparent ? Bitmap.ColorToPixel(Bitmap.FTransparentColor) & 0xFFFFFF : 0;

  TGenerator Generator(Style, W, H, C);
  // A copy without a transparent colour is composed straight into the surface.
  const bool Direct = Effect == ef16 && !Transparent;
  std::vector<std::uint32_t> Buffer(Direct ? 0 : W);
  const int X0 = PositiveMod(Phase, W);

  for (int Row = 0; Row < H; ++Row) {
    const int y = PositiveMod(Row + PositiveMod(Phase, H), H);
    if (OnProgress != nullptr && OnProgress(int(std::int64_t(y) * 1024 / H))) return;
    std::uint32_t* Dest = Bitmap.PixelAddress(X1, Y1 + Row);
    if (Direct) {
      Generator.Row(y, X0, Dest);
      continue;
    }
    Generator.Row(y, X0, Buffer.data());
    if (!Transparent) {
      TDBitmap::PixelsEffect(Dest, Buffer.data(), W, Effect);
      continue;
    }
    // Runs of pixels that are not the transparent colour, each with one kernel call.
    int i = 0;
    while (i < W) {
      while (i < W && (Dest[i] & 0xFFFFFF) == T) ++i;
      const int Start = i;
      while (i < W && (Dest[i] & 0xFFFFFF) != T) ++i;
      TDBitmap::PixelsEffect(Dest + Start, Buffer.data() + Start, i - Start, Effect);
    }
  }
}

void GenerateRGB(TDBitmap& Bitmap, int Style, const TGenColors& Colors, TEffect Effect,
                 TProgressFunc OnProgress) {
  GenerateRGB(Bitmap, 0, 0, Bitmap.Width() - 1, Bitmap.Height() - 1, Style, Colors, Effect, 0, OnProgress);
}

// The texture picture GraphDir + "Form." + the first of TextureExtensions that exists; without
// one the texture stays empty and backgrounds show the gradient alone.
static void LoadTexture(TDBitmap& Texture) {
  for (const std::string_view Ext : TextureExtensions) {
    const std::string FileName = GraphDir + "Form." + std::string(Ext);
    if (FileExistsEx(FileName)) {
      LoadFromFile(Texture, FileName);
      return;
    }
  }
}

TDBitmap& TextureBitmap() {
  static const std::unique_ptr<TDBitmap> Texture = [] {
    auto T = std::make_unique<TDBitmap>();
    LoadTexture(*T);
    return T;
  }();
  return *Texture;
}

void StandardBackground(TDBitmap& Bitmap, TColor Color) {
  const std::uint32_t C = ColorToRGB(Color);
  const TColor Light = LighterColor(C), Dark = DarkerColor(C);
  GenerateRGB(Bitmap, 12, {Light, Dark, Light, Dark}, ef16, nullptr);
  Bitmap.Texture(&TextureBitmap(), ef04);
}

// The arrow drawn as rows of a frame of AW x AH for the up direction: a centred triangle that
// widens by one pixel on each side every two rows, as long as the frame allows.
static void DrawArrow(TDBitmap& Bitmap, int BX1, int BY1, int BX2, int BY2, int Direction, TEffect Effect) {
  const bool Across = Direction == adLeft || Direction == adRight;
  const int AW = Across ? BY2 - BY1 + 1 : BX2 - BX1 + 1;
  const int AH = Across ? BX2 - BX1 + 1 : BY2 - BY1 + 1;
  const int Length = std::min(AH, 2 * ((AW + 1) / 2));
  const int Top = (AH - Length) / 2;
  for (int r = 0; r < Length; ++r) {
    const int Left = (AW - 1) / 2 - r / 2, Right = AW / 2 + r / 2;
    const int Yf = Top + r;
    switch (Direction) {
      case adUp: Bitmap.Line(BX1 + Left, BY1 + Yf, BX1 + Right, BY1 + Yf, ArrowColor, Effect); break;
      case adDown: Bitmap.Line(BX1 + Left, BY2 - Yf, BX1 + Right, BY2 - Yf, ArrowColor, Effect); break;
      case adLeft: Bitmap.Line(BX1 + Yf, BY1 + Left, BX1 + Yf, BY1 + Right, ArrowColor, Effect); break;
      case adRight: Bitmap.Line(BX2 - Yf, BY1 + Left, BX2 - Yf, BY1 + Right, ArrowColor, Effect); break;
      default: return;
    }
  }
}

void ArrowButton(TDBitmap& Bitmap, int X1, int Y1, int X2, int Y2, int Direction, bool Highlighted,
                 bool Pressed, TEffect Effect) {
  const TColor Frame = Pressed ? clSilver : clWhite;
  Bitmap.Line(X1 + 1, Y1 + 1, X2 - 1, Y1 + 1, Frame, Effect);
  Bitmap.Line(X1 + 2, Y2 - 1, X2 - 2, Y2 - 1, Frame, Effect);
  Bitmap.Line(X1 + 1, Y1 + 1, X1 + 1, Y2 - 2, Frame, Effect);
  Bitmap.Line(X2 - 1, Y1 + 1, X2 - 1, Y2 - 2, Frame, Effect);

  // A box too small for a face would have its face corners swapped into the frame.
  if (X1 + 2 <= X2 - 2 && Y1 + 2 <= Y2 - 2) {
    const TColor A = Highlighted ? 0xFFFFFD : 0xFFE6D6;
    const TColor B = Highlighted ? 0xFBDAB9 : 0xF1C3AE;
    GenerateRGB(Bitmap, X1 + 2, Y1 + 2, X2 - 2, Y2 - 2, 12, {A, B, A, B}, Effect, 0, nullptr);
  }

  if (Pressed) {
    ++X1, ++Y1, ++X2, ++Y2;
  }
  if (X2 - X1 + 1 < 7 || Y2 - Y1 + 1 < 7) return;
  DrawArrow(Bitmap, X1 + 3, Y1 + 3, X2 - 3, Y2 - 3, Direction, Effect);
}
