#include "platform/pDrawImage.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

void DrawBottomUp(QPainter& Painter, int X, int Y, const std::uint8_t* Block, int Width, int Height,
                  std::uint32_t ByteX) {
  if (Block == nullptr || Width < 1 || Height < 1) return;
  // Qt draws a mirrored image through its general scaling loop, a pixel at a time, which on a
  // 4K screen cost more than drawing the board. Rows are put upright instead, a band at a time
  // through a small buffer that stays in the cache, and drawn with Qt's plain row copy. A
  // negative stride would spare the copy; Qt accepts it and then crashes.
  constexpr std::size_t BandBytes = 64 * 1024;
  const std::size_t rowBytes = std::size_t(Width) * 4;
  const int bandRows = int(std::clamp<std::size_t>(BandBytes / rowBytes, 1, std::size_t(Height)));
  static thread_local QImage band;
  if (band.width() < Width || band.height() < bandRows) {
    band = QImage(std::max(band.width(), Width), std::max(band.height(), bandRows), QImage::Format_RGB32);
    if (band.isNull()) return;
  }
  std::uint8_t* bits = band.bits();
  const qsizetype bandStride = band.bytesPerLine();
  for (int top = 0; top < Height; top += bandRows) {
    const int rows = std::min(bandRows, Height - top);
    for (int r = 0; r < rows; ++r)
      std::memcpy(bits + r * bandStride, Block + std::size_t(Height - 1 - top - r) * ByteX, rowBytes);
    Painter.drawImage(QPoint(X, Y + top), band, QRect(0, 0, Width, rows));
  }
}

void DrawBottomUpPart(QPainter& Painter, int X, int Y, const std::uint8_t* Block, int Width, int Height,
                      std::uint32_t ByteX, int Left, int Top, int Right, int Bottom) {
  if (Block == nullptr) return;
  Left = std::max(Left, 0);
  Top = std::max(Top, 0);
  Right = std::min(Right, Width - 1);
  Bottom = std::min(Bottom, Height - 1);
  if (Left > Right || Top > Bottom) return;
  // Row Bottom of the part is the lowest in memory.
  const std::uint8_t* partBlock = Block + std::size_t(Height - 1 - Bottom) * ByteX + std::size_t(Left) * 4;
  DrawBottomUp(Painter, X + Left, Y + Top, partBlock, Right - Left + 1, Bottom - Top + 1, ByteX);
}
