// The effect kernels of the three families. Every operation works on whole 32-bit pixels with
// the colour bytes in separate lanes (red and blue 16 bits apart, green alone), so the weighted
// means need no per-byte unpacking and the loops vectorise.
#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/uDBitmapKernels.h"

namespace dbitmap {
namespace {

using u32 = std::uint32_t;
constexpr u32 RB = 0x00FF00FF, G = 0x0000FF00, Fourth = 0xFF000000;

// ((16 - W) * D + W * S + 8) div 16 per colour byte; no lane can carry into the next.
template <int W>
struct MixRound {
  static u32 Op(u32 D, u32 S) {
    const u32 rb = (((D & RB) * (16 - W) + (S & RB) * W + 0x00080008) >> 4) & RB;
    const u32 g = (((D & G) * (16 - W) + (S & G) * W + 0x00000800) >> 4) & G;
    return (D & Fourth) | rb | g;
  }
};

// ((16 - W) * D + W * S) div 16 per colour byte.
template <int W>
struct MixTrunc {
  static u32 Op(u32 D, u32 S) {
    const u32 rb = (((D & RB) * (16 - W) + (S & RB) * W) >> 4) & RB;
    const u32 g = (((D & G) * (16 - W) + (S & G) * W) >> 4) & G;
    return (D & Fourth) | rb | g;
  }
};

// (D + S) div 2 per colour byte.
struct Half {
  static u32 Op(u32 D, u32 S) {
    return (D & Fourth) | (((D & 0xFEFEFE) >> 1) + ((S & 0xFEFEFE) >> 1) + (D & S & 0x010101));
  }
};

struct Copy {
  static u32 Op(u32, u32 S) { return S; }
};

struct Add {
  static u32 Op(u32 D, u32 S) {
    u32 rb = (D & RB) + (S & RB);
    u32 over = rb & 0x01000100;
    rb = (rb | (over - (over >> 8))) & RB;
    u32 g = (D & G) + (S & G);
    over = g & 0x00010000;
    g = (g | (over - (over >> 8))) & G;
    return (D & Fourth) | rb | g;
  }
};

struct Sub {
  static u32 Op(u32 D, u32 S) {
    // Each lane holds 256 + D - S; its bit 8 tells D >= S.
    u32 rb = ((D & RB) | 0x01000100) - (S & RB);
    u32 keep = rb & 0x01000100;
    rb &= (keep - (keep >> 8)) & RB;
    u32 g = ((D & G) | 0x00010000) - (S & G);
    keep = g & 0x00010000;
    g &= (keep - (keep >> 8)) & G;
    return (D & Fourth) | rb | g;
  }
};

// Applies a lane operation to red and blue together (16-bit lanes) and to green alone; the
// operation gets the bytes of D and S in the low half of each lane and returns its result there.
template <class LaneOp>
inline u32 InLanes(u32 D, u32 S) {
  const u32 rb = LaneOp::Lanes(D & RB, S & RB) & RB;
  const u32 g = (LaneOp::Lanes(D >> 8 & 0xFF, S >> 8 & 0xFF) & 0xFF) << 8;
  return (D & Fourth) | rb | g;
}

// X holds 256 + an unclamped result in -128 … 383 per lane: below 256 gives 0, from 512 on 255.
inline u32 ClampLanes(u32 X) {
  const u32 In = X >> 8 & 0x00010001, Over = X >> 9 & 0x00010001;
  return (X & In * 0xFF) | Over * 0xFF;
}

struct Add127 {
  static u32 Lanes(u32 D, u32 S) { return ClampLanes(D + S + 0x00810081); }
  static u32 Op(u32 D, u32 S) { return InLanes<Add127>(D, S); }
};
struct Sub127 {
  static u32 Lanes(u32 D, u32 S) { return ClampLanes(D + 0x017F017F - S); }
  static u32 Op(u32 D, u32 S) { return InLanes<Sub127>(D, S); }
};
struct XorWhole {
  static u32 Op(u32 D, u32 S) { return D ^ S; }
};
struct XorColor {
  static u32 Op(u32 D, u32 S) { return D ^ (S & ColorBytes); }
};
// 255 where the byte is below 127: adding 129 carries into bit 8 exactly from 127 on.
inline u32 Below127(u32 V) { return 0x00FF00FF ^ ((V + 0x00810081) >> 8 & 0x00010001) * 0xFF; }
struct NegDest {
  static u32 Lanes(u32 D, u32) { return Below127(D); }
  static u32 Op(u32 D, u32 S) { return InLanes<NegDest>(D, S); }
};
struct NegSource {
  static u32 Lanes(u32, u32 S) { return Below127(S); }
  static u32 Op(u32 D, u32 S) { return InLanes<NegSource>(D, S); }
};

template <class O>
void TwoRows(u32* __restrict Dest, const u32* __restrict Source, u32* End) {
  ForRow(std::size_t(End - Dest), [&](std::size_t I) { Dest[I] = O::Op(Dest[I], Source[I]); });
}
void CopyRows(u32* Dest, const u32* Source, u32* End) {
  std::memmove(Dest, Source, std::size_t(End - Dest) * 4);
}
void Nothing(u32*, const u32*, u32*) {}

template <class O>
void BarRow(u32* __restrict Dest, u32* End, u32 Color) {
  ForRow(std::size_t(End - Dest), [&](std::size_t I) { Dest[I] = O::Op(Dest[I], Color); });
}
// Large fills bypass the cache as memset does: the bench shows plain stores at less than half
// of memset's rate on a whole screen, since every line is first read in before it is written.
void BarFill(u32* Dest, u32* End, u32 Color) {
#if defined(__SSE2__)
  if (std::size_t(End - Dest) * 4 >= StreamingBytes) {
    while (Dest < End && (reinterpret_cast<std::uintptr_t>(Dest) & 15) != 0) *Dest++ = Color;
    const __m128i V = _mm_set1_epi32(int(Color));
    for (; End - Dest >= 16; Dest += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(Dest), V);
      _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + 4), V);
      _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + 8), V);
      _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + 12), V);
    }
    _mm_sfence();
  }
#endif
  std::fill(Dest, End, Color);
}
void BarNothing(u32*, u32*, u32) {}

template <class O>
void BarRowT(u32* __restrict Dest, u32* End, u32 Color, u32 T) {
  ForRow(std::size_t(End - Dest), [&](std::size_t I) {
    const u32 D = Dest[I];
    Dest[I] = (D & ColorBytes) == T ? D : O::Op(D, Color);
  });
}
// The copy compares the whole pixel with the transparent value (fourth byte 0).
void BarFillT(u32* __restrict Dest, u32* End, u32 Color, u32 T) {
  ForRow(std::size_t(End - Dest), [&](std::size_t I) {
    const u32 D = Dest[I];
    Dest[I] = D == T ? D : Color;
  });
}
void BarNothingT(u32*, u32*, u32, u32) {}

template <class O>
void BmpRowT(u32* __restrict Dest, const u32* __restrict Source, u32* End, u32 T) {
  ForRow(std::size_t(End - Dest), [&](std::size_t I) {
    const u32 D = Dest[I], S = Source[I];
    Dest[I] = (S & ColorBytes) == T ? D : O::Op(D, S);
  });
}
void BmpNothingT(u32*, const u32*, u32*, u32) {}

}  // namespace

// One table per family from one list of operations per effect.
#define LETTRINO_TABLE(Row, Zero, Full, Mix, H, Xor, Neg)                                                    \
  {Zero,           &Row<Mix<1>>,  &Row<Mix<2>>,  &Row<Mix<3>>,  &Row<Mix<4>>,  &Row<Mix<5>>,                 \
   &Row<Mix<6>>,   &Row<Mix<7>>,  &Row<H>,       &Row<Mix<9>>,  &Row<Mix<10>>, &Row<Mix<11>>,                \
   &Row<Mix<12>>,  &Row<Mix<13>>, &Row<Mix<14>>, &Row<Mix<15>>, Full,          &Row<Add>,                    \
   &Row<Sub>,      &Row<Add127>,  &Row<Sub127>,  &Row<Xor>,     &Row<Neg>,     Zero}

const std::array<TBarKernel, EffectCount> BarKernels =
    LETTRINO_TABLE(BarRow, &BarNothing, &BarFill, MixTrunc, MixTrunc<8>, XorColor, NegDest);
const std::array<TBarTransparentKernel, EffectCount> BarTransparentKernels =
    LETTRINO_TABLE(BarRowT, &BarNothingT, &BarFillT, MixTrunc, MixTrunc<8>, XorColor, NegDest);
const std::array<TEffectKernel, EffectCount> BmpKernels =
    LETTRINO_TABLE(TwoRows, &Nothing, &CopyRows, MixTrunc, MixTrunc<8>, XorColor, NegSource);
const std::array<TBmpTransparentKernel, EffectCount> BmpTransparentKernels =
    LETTRINO_TABLE(BmpRowT, &BmpNothingT, &BmpRowT<Copy>, MixTrunc, MixTrunc<8>, XorColor, NegDest);

}  // namespace dbitmap

using namespace dbitmap;

const std::array<TEffectKernel, EffectCount> EffectKernels =
    LETTRINO_TABLE(TwoRows, &Nothing, &CopyRows, MixRound, Half, XorWhole, NegDest);

const std::array<std::string, EffectCount> EffectNames = {
    "0% (None)", "6.25%", "12.5%", "18.75%", "25%",   "31.25%", "37.5%", "43.75%",
    "50%",       "56.25%", "62.5%", "68.75%", "75%",  "81.25%", "87.5%", "93.75%",
    "100% (Copy)", "Add",  "Sub",   "Add-",   "Sub+", "Xor",    "Neg",   "Dif"};
