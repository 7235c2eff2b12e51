// The surface to and from Qt images, through the platform layer.
#include <QImage>
#include <QPainter>

#include "graphics/uDBitmap.h"
#include "platform/pImage.h"

// Moves pixels between the surface and a QImage or QPainter by handing block, size and channel
// order to the platform helpers; loading resizes first, and a null image changes nothing.
void TDBitmap::FromBitmap(const QImage& Source) {
  if (Source.isNull()) return;
  SetSize(Source.width(), Source.height(), clNone);
  ImageToPixels(Source, FBlock, FWidth, FHeight, FByteX, FRGBOrder);
}

void TDBitmap::ToBitmap(QImage& Target) const {
  Target = PixelsToImage(FBlock, FWidth, FHeight, FByteX, FRGBOrder);
}

void TDBitmap::DrawToDC(QPainter& Painter, int X, int Y) const {
  DrawPixels(Painter, X, Y, FBlock, FWidth, FHeight, FByteX, FRGBOrder);
}
