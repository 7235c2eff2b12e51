#include "platform/pDrawImage.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

void DrawBottomUp(QPainter& Painter, int X, int Y, const std::uint8_t* Block, int Width, int Height,
                  std::uint32_t ByteX) {
  if (Block == nullptr || Width < 1 || Height < 1) return;
  // A positive stride from the lowest row; a negative one is accepted by Qt and then crashes.
  const QImage image(Block, Width, Height, qsizetype(ByteX), QImage::Format_RGB32);
  Painter.save();
  Painter.translate(X, Y + Height);
  Painter.scale(1, -1);
  Painter.drawImage(0, 0, image);
  Painter.restore();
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
