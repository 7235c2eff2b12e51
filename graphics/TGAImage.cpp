/*
 * Checks the fixed header, then decodes by one of three routes: a single block copy, uncompressed
 * rows, or run-length packets. File pixels are blue, green, red, which is also the surface's byte
 * order here, so nothing is swapped on reading. Writing emits a header and the whole block, then
 * exchanges red and blue in the output if the surface is in RGB order.
 */
#include "graphics/TGAImage.h"

#include <algorithm>
#include <cstring>

#include "graphics/uPictureCodecs.h"

using namespace pictures;

namespace {

// Read and written as raw bytes, so it must have no padding. Sizes are byte pairs rather than
// 16-bit fields, which also keeps them independent of the host's byte order.
struct TTgaHeader {
  std::uint8_t IdLength;
  std::uint8_t ColorMapType;
  std::uint8_t ImageType;
  std::uint8_t ColorMap[9];  // colour-map fields and origin, not used
  std::uint8_t Width[2];
  std::uint8_t Height[2];
  std::uint8_t Bits;
  std::uint8_t Descriptor;
};
static_assert(sizeof(TTgaHeader) == 18);

constexpr const char* Refusal = "Only 24/32 bit color uncompressed tga image is supported.";
constexpr std::uint8_t TopLeftOrigin = 0x20;

}  // namespace

void TTGAImage::LoadFromStream(std::string_view Stream) {
  FBitmap.SetSize(0, 0, clNone);
  TCursor In(Stream);
  TTgaHeader Hd;
  if (!In.Bytes(&Hd, sizeof Hd)) Fail(Refusal);
  if ((Hd.ImageType != 2 && Hd.ImageType != 10) || Hd.ColorMapType != 0 || Hd.Bits < 24) Fail(Refusal);
  if (!In.Skip(Hd.IdLength)) return;
  // Low byte first: 0x80, 0x02 gives 0x0280 = 640.
  const int W = Hd.Width[0] | Hd.Width[1] << 8, H = Hd.Height[0] | Hd.Height[1] << 8;
  if (W == 0 || H == 0) return;
  CheckPictureSize(W, H);
  FBitmap.SetSize(W, H, clNone);
  if (FBitmap.Empty()) Fail("Out of memory.");
  const std::size_t BytesPerPixel = (std::size_t(Hd.Bits) + 7) / 8;

  // The file's layout is the surface's: one copy.
  const std::size_t BlockBytes = std::size_t(W) * std::size_t(H) * 4;
  // The remaining length must match exactly, so a file with anything behind its pixels takes the
  // row loop below. Unlike Put, this copy also carries over the fourth byte.
  if (Hd.ImageType == 2 && Hd.Descriptor == 0 && Hd.Bits == 32 && In.Left() == BlockBytes) {
    std::memcpy(FBitmap.Block(), In.Here(), BlockBytes);
    return;
  }

  const bool TopDown = (Hd.Descriptor & TopLeftOrigin) != 0;
  auto RowOf = [&](int R) { return FBitmap.ScanLine(TopDown ? R : H - 1 - R); };
  auto Put = [](std::uint32_t* D, const std::uint8_t* S) {
    auto* B = reinterpret_cast<std::uint8_t*>(D);
    B[0] = S[0], B[1] = S[1], B[2] = S[2];
  };
  if (Hd.ImageType == 2) {
    const std::size_t RowBytes = std::size_t(W) * BytesPerPixel;
    for (int R = 0; R < H && !In.AtEnd(); ++R) {
      std::uint32_t* D = RowOf(R);
      // A row cut short still gives its whole pixels: 50 bytes left at 3 bytes each fill 16.
      const std::size_t N = std::min<std::size_t>(std::size_t(W), In.Left() / BytesPerPixel);
      const std::uint8_t* S = In.Here();
      for (std::size_t X = 0; X < N; ++X, S += BytesPerPixel) Put(D + X, S);
      if (!In.Skip(std::min(RowBytes, In.Left()))) break;
    }
    return;
  }
  // Run-length packets that are expected not to cross rows: the rest of one that does is
  // dropped and the next row starts with a new packet.
  for (int R = 0; R < H; ++R) {
    std::uint32_t* D = RowOf(R);
    int X = 0;
    while (X < W) {
      std::uint8_t Packet;
      if (!In.U8(Packet)) return;
      // The top bit selects the kind and the low seven bits hold the count less one: 0x83 repeats
      // one pixel 4 times, 0x03 is followed by 4 separate pixels.
      const int Count = (Packet & 0x7F) + 1;
      const int N = std::min(Count, W - X);
      if (Packet & 0x80) {
        if (In.Left() < BytesPerPixel) return;
        for (int K = 0; K < N; ++K) Put(D + X + K, In.Here());
        In.Skip(BytesPerPixel);
      } else {
        // Runs to Count, not N, so that the cursor also passes the pixels beyond the row's end and
        // lands on the next packet byte.
        for (int K = 0; K < Count; ++K) {
          if (In.Left() < BytesPerPixel) return;
          if (K < N) Put(D + X + K, In.Here());
          In.Skip(BytesPerPixel);
        }
      }
      X += N;
    }
  }
}

void TTGAImage::SaveToStream(std::string& Stream) const {
  const int W = FBitmap.Width(), H = FBitmap.Height();
  TTgaHeader Hd{};
  Hd.ImageType = 2;
  Hd.Width[0] = std::uint8_t(W), Hd.Width[1] = std::uint8_t(W >> 8);
  Hd.Height[0] = std::uint8_t(H), Hd.Height[1] = std::uint8_t(H >> 8);
  Hd.Bits = 32;
  // Size fields are 16 bits wide. The test precedes the first append, so a refused picture leaves
  // the stream as it was.
  if (W > 0xFFFF || H > 0xFFFF) throw EInvalidGraphic("Picture is too large for the Targa format.");
  Stream.append(reinterpret_cast<const char*>(&Hd), sizeof Hd);
  if (FBitmap.Empty()) return;
  const std::size_t Start = Stream.size(), Bytes = std::size_t(W) * std::size_t(H) * 4;
  Stream.resize(Start + Bytes);
  std::memcpy(Stream.data() + Start, FBitmap.Block(), Bytes);
  // The exchange is done in the copy, because the surface itself is const here and must keep its
  // order.
  if (FBitmap.FRGBOrder) {
    auto* P = reinterpret_cast<std::uint8_t*>(Stream.data() + Start);
    for (std::size_t I = 0; I < Bytes; I += 4) std::swap(P[I], P[I + 2]);
  }
}
