/*
 * Converts between bottom-up 32-bit pixel memory and QImage. WrapPixels shares the memory and
 * needs FlipPainter to paint upright, while PixelsToImage and ImageToPixels copy row by row
 * through RowOf, which does the flipping.
 */
#include "platform/pImage.h"

#include <QPainter>
#include <cstring>

QImage WrapPixels(std::uint8_t* Block, int Width, int Height, std::uint32_t ByteX) {
  if (Block == nullptr || Width < 1 || Height < 1) return QImage();
  // The image does not own Block, which must outlive it.
  return QImage(Block, Width, Height, qsizetype(ByteX), QImage::Format_RGB32);
}

void FlipPainter(QPainter& Painter, int Height) {
  Painter.translate(0, Height);
  Painter.scale(1, -1);
}

namespace {

// Exchanges red and blue and keeps the other two bytes: 0x00123456 becomes 0x00563412. Applying it
// twice restores the value.
inline std::uint32_t Swapped(std::uint32_t V) { return (V & 0xFF00FF00u) | (V >> 16 & 0xFF) | (V & 0xFF) << 16; }

const std::uint32_t* RowOf(const std::uint8_t* Block, int Height, std::uint32_t ByteX, int Y) {
  return reinterpret_cast<const std::uint32_t*>(Block + std::size_t(Height - 1 - Y) * ByteX);
}

}  // namespace

QImage PixelsToImage(const std::uint8_t* Block, int Width, int Height, std::uint32_t ByteX, bool RGBOrder) {
  if (Block == nullptr || Width < 1 || Height < 1) return QImage();
  QImage Image(Width, Height, QImage::Format_RGB32);
  if (Image.isNull()) return Image;
  for (int Y = 0; Y < Height; ++Y) {
    const std::uint32_t* Src = RowOf(Block, Height, ByteX, Y);
    auto* Dst = reinterpret_cast<std::uint32_t*>(Image.scanLine(Y));
    // Format_RGB32 expects 0xFF in the top byte, where the surface holds an unused one.
    for (int X = 0; X < Width; ++X) Dst[X] = (RGBOrder ? Swapped(Src[X]) : Src[X]) | 0xFF000000u;
  }
  return Image;
}

void ImageToPixels(const QImage& Image, std::uint8_t* Block, int Width, int Height, std::uint32_t ByteX,
                   bool RGBOrder) {
  // Sizes must match exactly; otherwise Block is left untouched, as nothing is scaled.
  if (Block == nullptr || Image.width() != Width || Image.height() != Height) return;
  // Both accepted formats share one 32-bit layout, so they are read without conversion.
  const QImage Rgb = Image.format() == QImage::Format_RGB32 || Image.format() == QImage::Format_ARGB32
                         ? Image
                         : Image.convertToFormat(QImage::Format_ARGB32);
  for (int Y = 0; Y < Height; ++Y) {
    const auto* Src = reinterpret_cast<const std::uint32_t*>(Rgb.constScanLine(Y));
    auto* Dst = const_cast<std::uint32_t*>(RowOf(Block, Height, ByteX, Y));
    for (int X = 0; X < Width; ++X) {
      // Alpha is dropped, not blended, leaving the unused byte 0.
      const std::uint32_t V = Src[X] & 0x00FFFFFFu;
      Dst[X] = RGBOrder ? Swapped(V) : V;
    }
  }
}

void DrawPixels(QPainter& Painter, int X, int Y, const std::uint8_t* Block, int Width, int Height,
                std::uint32_t ByteX, bool RGBOrder) {
  const QImage Image = PixelsToImage(Block, Width, Height, ByteX, RGBOrder);
  if (!Image.isNull()) Painter.drawImage(X, Y, Image);
}
