#include "platform/pDrawImage.h"

#include <QImage>
#include <QPainter>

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
