// Showing bottom-up 32-bit pixel memory (row 0 at the highest address, rows ByteX bytes apart,
// blue, green, red, unused) on a painter without copying it first.
#pragma once

#include <cstdint>

class QPainter;

// One drawImage of the pixels, top-left corner at (X, Y): the memory is wrapped as an image
// whose rows run upwards (Block is the bottom row) and drawn mirrored. The unused byte is not
// read as alpha: the image is opaque RGB.
void DrawBottomUp(QPainter& Painter, int X, int Y, const std::uint8_t* Block, int Width, int Height,
                  std::uint32_t ByteX);
// Only the part Left, Top, Right, Bottom (inclusive, in pixel coordinates) of the pixels, drawn
// where it lies in the whole; a part outside the pixels draws nothing.
void DrawBottomUpPart(QPainter& Painter, int X, int Y, const std::uint8_t* Block, int Width, int Height,
                      std::uint32_t ByteX, int Left, int Top, int Right, int Bottom);
