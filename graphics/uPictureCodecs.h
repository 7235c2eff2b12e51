// Internals shared by the picture codecs: a checked cursor over outside bytes, the size guard,
// and the decoders that LoadFromStreamByExt dispatches to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "graphics/uDBitmap.h"
#include "graphics/uPictureFiles.h"

namespace pictures {

// Reads little- or big-endian values from a byte span; a read past the end fails and leaves
// the cursor where it was.
class TCursor {
 public:
  TCursor(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  explicit TCursor(std::string_view S)
      : FData(reinterpret_cast<const std::uint8_t*>(S.data())), FSize(S.size()) {}

  std::size_t Pos() const { return FPos; }
  std::size_t Size() const { return FSize; }
  std::size_t Left() const { return FSize - FPos; }
  bool AtEnd() const { return FPos >= FSize; }
  const std::uint8_t* Here() const { return FData + FPos; }
  const std::uint8_t* Data() const { return FData; }

  bool Seek(std::size_t Pos) {
    if (Pos > FSize) return false;
    FPos = Pos;
    return true;
  }
  bool Skip(std::size_t N) {
    if (N > Left()) return false;
    FPos += N;
    return true;
  }
  bool U8(std::uint8_t& V) {
    if (Left() < 1) return false;
    V = FData[FPos++];
    return true;
  }
  bool U16LE(std::uint16_t& V) {
    if (Left() < 2) return false;
    V = std::uint16_t(FData[FPos] | FData[FPos + 1] << 8);
    FPos += 2;
    return true;
  }
  bool U32LE(std::uint32_t& V) {
    if (Left() < 4) return false;
    V = std::uint32_t(FData[FPos]) | std::uint32_t(FData[FPos + 1]) << 8 | std::uint32_t(FData[FPos + 2]) << 16 |
        std::uint32_t(FData[FPos + 3]) << 24;
    FPos += 4;
    return true;
  }
  bool Bytes(void* Dest, std::size_t N) {
    if (N > Left()) return false;
    std::memcpy(Dest, FData + FPos, N);
    FPos += N;
    return true;
  }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

// Throws unless 1 <= Width, Height and Width * Height <= MaxPicturePixels.
void CheckPictureSize(std::int64_t Width, std::int64_t Height);
// Throws "too large" unless a decoder's own working memory of Bytes (beside the surface) stays
// within the budget that the pixel cap gives the surface itself.
void CheckWorkingMemory(std::int64_t Width, std::int64_t Height, std::uint64_t Bytes);
std::uint64_t WorkingMemoryBudget();
[[noreturn]] void Fail(const std::string& Message);

// Byte order of stored pixels: blue, green, red, 0.
constexpr std::uint32_t PixelBGR(std::uint8_t B, std::uint8_t G, std::uint8_t R) {
  return std::uint32_t(B) | std::uint32_t(G) << 8 | std::uint32_t(R) << 16;
}
// A TColor (red low) as a stored pixel.
constexpr std::uint32_t ColorPixel(std::uint32_t RGB) {
  return (RGB >> 16 & 0xFF) | (RGB & 0xFF00) | (RGB & 0xFF) << 16;
}
// Source over Back by Alpha (0 … 255), per byte, rounded.
inline std::uint32_t Compose(std::uint32_t Source, std::uint32_t Back, std::uint32_t Alpha) {
  if (Alpha == 255) return Source & 0xFFFFFF;
  if (Alpha == 0) return Back & 0xFFFFFF;
  std::uint32_t R = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    const std::uint32_t S = Source >> Shift & 0xFF, B = Back >> Shift & 0xFF;
    const std::uint32_t V = (S * Alpha + B * (255 - Alpha) + 127) / 255;
    R |= V << Shift;
  }
  return R;
}

// Whole files with their headers.
void LoadBmpStream(TDBitmap& Bitmap, std::string_view Stream);
void LoadPngStream(TDBitmap& Bitmap, std::string_view Stream);
void LoadJpegStream(TDBitmap& Bitmap, std::string_view Stream);
void LoadGifStream(TDBitmap& Bitmap, std::string_view Stream);
void LoadIcoStream(TDBitmap& Bitmap, std::string_view Stream);

// A PNG decoded over Back: Width x Height straight BGRA rows, alpha kept in the fourth byte
// (for icons, which compose over their own colour).
void DecodePngRGBA(std::string_view Stream, TDBitmap& Bitmap);
// An icon's device-independent bitmap (no file header, height doubled by the AND mask),
// composed over the surface's current pixels.
void DecodeIconDib(std::string_view Dib, TDBitmap& Bitmap, std::uint32_t Back);

}  // namespace pictures
